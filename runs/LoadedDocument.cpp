#include "runs/LoadedDocument.h"

#include "reports/untZediRararJJJYDZD.h"
#include "reports/untZediRararJJZHQRS.h"

namespace zedi {

LoadedDocument::LoadedDocument(const std::string& path, char16_t delimiter, char16_t quote)
    : lines_(DataLines::load(path, &identity_, &dataSha256_)), kind_(reportKindOf(lines_)) {
    const std::ptrdiff_t lastLine = static_cast<std::ptrdiff_t>(lines_.count()) - 1;
    if (kind_ == ReportKind::Statement) {
        auto statement = std::make_unique<TfrmZediRararJJJYDZD>(wrapBoxes_);
        statement->FDelimiter = delimiter;
        statement->FQuoteChar = quote;
        statement->FBeginDate = lines_.line(2);
        statement->FEndDate = lines_.line(3);
        statement->FLines = &lines_;
        statement->FFirstLine = 4;
        statement->FLastLine = lastLine;
        statement->CreateUpperCells();
        statement->CreateLowerCells();
        statement_ = statement.get();
        report_ = std::move(statement);
    } else {
        auto certificate = std::make_unique<TfrmZediRararJJZHQRS>(wrapBoxes_);
        certificate->FDelimiter = delimiter;
        certificate->FQuoteChar = quote;
        certificate->FLines = &lines_;
        certificate->FFirstLine = 4;
        certificate->FLastLine = lastLine;
        report_ = std::move(certificate);
    }
}

LoadedDocument::~LoadedDocument() {
    if (statement_ != nullptr) {
        statement_->FreeUpperCells();
        statement_->FreeLowerCells();
    }
}

}  // namespace zedi
