#pragma once
// Every kind of document the program prints, in one table: the form's code and title, the name
// the settings group, the archive copy and the calibration sheet know it by, where its fund
// account stands in the customer record, how many pages it can have, and what makes its form.
// Every room that treats the kinds apart reads them here.
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "driver/CommandLine.h"
#include "driver/Text.h"

namespace rk {
class Report;
}

namespace zedi {

class DataLines;
struct WrapBoxes;

// What a form is made from: the data lines (its records from line 4 on), the wrap boxes its
// long values are broken with, and the delimiter and quote of its record lines. The lines and
// the wrap boxes outlive the form.
struct FormSource {
    const DataLines& lines;
    WrapBoxes& wrapBoxes;
    char16_t delimiter = u',';
    char16_t quote = u'"';
};

struct DocumentKind {
    ReportKind kind;
    // The document's code, the end of its form's name ("JJZHQRS").
    std::string_view code;
    // The report's title, which the print job is named with.
    std::u16string_view title;
    // "certificate", "statement": its settings group, the kind an archive copy's name and
    // metadata give, the form --test-page names.
    std::string_view name;
    // The customer record's field that holds the fund account.
    int fundAccountField;
    // The statement reads its first customer record; on the certificate a later record's value
    // prints over an earlier one.
    bool firstCustomerRecordOnly;
    // The highest field number the document reads from the customer record.
    int highestFieldRead;
    // The most pages a document of the kind can have.
    long long mostPages;
    // The form stays until the program ends (the statement), or goes with its job.
    bool formOutlivesJob;
    // Makes the form as the driver hands it over before output: the statement with its grid
    // cells made (upper grid first).
    std::unique_ptr<rk::Report> (*makeForm)(const FormSource& source);
    // Frees what the form holds only for output (the statement's grid cells); the form stays.
    void (*freeOutputCells)(rk::Report& form);
};

// Every kind, the certificate first.
std::span<const DocumentKind> documentKinds();

// The row of a kind.
const DocumentKind& documentKind(ReportKind kind);

// The kind called name ("certificate", "statement"); none for any other name.
const DocumentKind* documentKindNamed(std::string_view name);

// The longest name of a kind, in bytes: an archive folder must take copies of every kind.
std::string_view longestKindName();

// A customer record the form reads that has fewer fields than the form reads from it: its
// later labels keep their captions.
struct CutOffRecord {
    std::ptrdiff_t line;  // the data file's line, from 1
    int fields;           // the fields it gives (the last field of a line is never one)
    int fieldsRead;       // the kind's highest field read
};

// The first cut-off customer record of the customer records the kind reads; none when every
// one is whole.
std::optional<CutOffRecord> firstCutOffRecord(const DataLines& lines, ReportKind kind,
                                              char16_t delimiter, char16_t quote);

// The fund account the document prints: its kind's field from the customer records (the
// certificate's last value, the statement's first record); empty when there is none.
Text fundAccountOf(const DataLines& lines, ReportKind kind, char16_t delimiter, char16_t quote);

}  // namespace zedi
