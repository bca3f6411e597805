#pragma once
// One data file read and its report set up for output, with a set of wrap boxes of its own:
// documents of a batch are rendered side by side.
#include <memory>
#include <string>

#include "driver/CommandLine.h"
#include "driver/DataLines.h"
#include "driver/WrapBox.h"
#include "office/FileIdentity.h"
#include "reportkit/core/Report.h"
#include "reports/DocumentKinds.h"

namespace zedi {

class LoadedDocument {
public:
    // Reads the data file as a single run does (control line 1 is not read). Throws JobError
    // as DataLines::load does.
    LoadedDocument(const std::string& path, char16_t delimiter, char16_t quote);
    ~LoadedDocument();
    LoadedDocument(const LoadedDocument&) = delete;
    LoadedDocument& operator=(const LoadedDocument&) = delete;

    rk::Report& report() { return *report_; }
    ReportKind kind() const { return kind_->kind; }
    const DataLines& lines() const { return lines_; }
    // The file that was read: only that one is deleted.
    const FileIdentity& identity() const { return identity_; }
    // The SHA-256 of the bytes that were read (lower-case hexadecimal).
    const std::string& dataSha256() const { return dataSha256_; }

private:
    FileIdentity identity_;  // before lines_: loading the lines sets it, and the digest
    std::string dataSha256_;
    DataLines lines_;
    WrapBoxes wrapBoxes_;
    const DocumentKind* kind_;
    std::unique_ptr<rk::Report> report_;
};

}  // namespace zedi
