#include "runs/LoadedDocument.h"

namespace zedi {

LoadedDocument::LoadedDocument(const std::string& path, char16_t delimiter, char16_t quote)
    : lines_(DataLines::load(path, &identity_, &dataSha256_)),
      kind_(&documentKind(reportKindOf(lines_))),
      report_(kind_->makeForm(FormSource{lines_, wrapBoxes_, delimiter, quote})) {}

LoadedDocument::~LoadedDocument() {
    kind_->freeOutputCells(*report_);
}

}  // namespace zedi
