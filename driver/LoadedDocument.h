#pragma once
// One data file read and its form made by its kind's factory, set up for output: the one way
// from a data file to a document. A single run reads into the driver form's line store and
// wrap boxes; a batch's documents each have their own, as they are rendered side by side.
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
    // Reads the data file into a line store of its own, with wrap boxes of its own (control
    // line 1 is not read). Throws JobError as DataLines::load does.
    LoadedDocument(const std::string& path, char16_t delimiter, char16_t quote);
    // Reads the data file into lineStore, replacing what it held; the form breaks its long
    // values with wrapBoxes. Both outlive the document. Throws JobError as DataLines::load does.
    LoadedDocument(DataLines& lineStore, WrapBoxes& wrapBoxes, const std::string& path,
                   char16_t delimiter, char16_t quote);
    ~LoadedDocument();
    LoadedDocument(const LoadedDocument&) = delete;
    LoadedDocument& operator=(const LoadedDocument&) = delete;

    rk::Report& report() { return *report_; }
    const DocumentKind& documentKind() const { return *kind_; }
    ReportKind kind() const { return kind_->kind; }
    const DataLines& lines() const { return lines_; }
    // The file that was read: only that one is deleted.
    const FileIdentity& identity() const { return identity_; }
    // The SHA-256 of the bytes that were read (lower-case hexadecimal).
    const std::string& dataSha256() const { return dataSha256_; }
    // What the file system told of the file as it was read: with the digest, the request.
    const FileStamp& stamp() const { return stamp_; }

    // Frees what the form holds only for output (the statement's grid cells); the form stays.
    void freeOutputCells() { kind_->freeOutputCells(*report_); }

private:
    // A batch's document keeps its line store and wrap boxes here.
    struct OwnStore {
        DataLines lines;
        WrapBoxes wrapBoxes;
    };

    // own: the store of a batch's document; lineStore and wrapBoxes: the driver form's, or
    // null for own's.
    LoadedDocument(std::unique_ptr<OwnStore> own, DataLines* lineStore, WrapBoxes* wrapBoxes,
                   const std::string& path, char16_t delimiter, char16_t quote);

    std::unique_ptr<OwnStore> own_;  // none when reading into the driver form's
    FileIdentity identity_;          // before lines_: loading the lines sets it, and the digest
    std::string dataSha256_;
    FileStamp stamp_;
    DataLines& lines_;
    const DocumentKind* kind_ = nullptr;
    std::unique_ptr<rk::Report> report_;
};

}  // namespace zedi
