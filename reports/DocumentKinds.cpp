/*
 * Keeps one table row for each kind of form, with its names, the fields it reads and the functions
 * that build it and free its cells. Callers look a row up by kind or by name and work through it
 * instead of branching on the form. fundAccountOf and firstCutOffRecord walk the customer records
 * of a data file, guided by the same row, without building a report.
 */
#include "reports/DocumentKinds.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "driver/DataLines.h"
#include "driver/FieldSplitter.h"
#include "driver/WrapBox.h"
#include "reports/JJJYDZDLayout.h"
#include "reports/JJZHQRSLayout.h"
#include "reports/untZediRararJJJYDZD.h"
#include "reports/untZediRararJJZHQRS.h"

namespace zedi {

namespace {

// Counted from 0, so records start on the file's fifth line; makeStatement takes its dates from
// indexes 2 and 3 before them.
constexpr std::ptrdiff_t kFirstRecordLine = 4;

std::ptrdiff_t lastLineOf(const DataLines& lines) {
    // Signed on purpose: a file without lines gives -1 and the record loops do not run, where an
    // unsigned count would wrap round.
    return static_cast<std::ptrdiff_t>(lines.count()) - 1;
}

// The mailing block's fields 4 to 6, the fields the form prints as they stand and the one it
// fits on two lines last.
int highestFieldRead(std::span<const FieldLabel> plainFields, int fittedField) {
    int highest = std::max(6, fittedField);
    for (const FieldLabel& field : plainFields) {
        highest = std::max(highest, field.field);
    }
    return highest;
}

std::unique_ptr<rk::Report> makeCertificate(const FormSource& source) {
    auto certificate = std::make_unique<TfrmZediRararJJZHQRS>(source.wrapBoxes);
    certificate->FDelimiter = source.delimiter;
    certificate->FQuoteChar = source.quote;
    // The report gets a pointer to the lines, not a copy, so they must outlive it.
    certificate->FLines = &source.lines;
    certificate->FFirstLine = kFirstRecordLine;
    certificate->FLastLine = lastLineOf(source.lines);
    return certificate;
}

std::unique_ptr<rk::Report> makeStatement(const FormSource& source) {
    auto statement = std::make_unique<TfrmZediRararJJJYDZD>(source.wrapBoxes);
    statement->FDelimiter = source.delimiter;
    statement->FQuoteChar = source.quote;
    statement->FBeginDate = source.lines.line(2);
    statement->FEndDate = source.lines.line(3);
    statement->FLines = &source.lines;
    statement->FFirstLine = kFirstRecordLine;
    statement->FLastLine = lastLineOf(source.lines);
    statement->CreateUpperCells();
    statement->CreateLowerCells();
    return statement;
}

void noOutputCells(rk::Report& /*form*/) {}

void freeStatementCells(rk::Report& form) {
    // The cast is unchecked: the form must come from makeStatement, which the table ensures by
    // keeping both functions in one row.
    auto& statement = static_cast<TfrmZediRararJJJYDZD&>(form);
    statement.FreeUpperCells();
    statement.FreeLowerCells();
}

// A statement's page shows six rows of each grid at most; the shortest row is three bytes (two
// characters and a line end), so the largest data file makes no more pages than this.
constexpr long long kStatementPages = DataLines::kCapacityBytes / 3 / 6 + 1;

const std::array<DocumentKind, 2>& table() {
    // Built at the first call, since the rows are computed from the layouts' field lists, and kept
    // until the program ends, so references and pointers to rows stay valid.
    static const std::array<DocumentKind, 2> kinds{{
        {ReportKind::Certificate, "JJZHQRS", jjzhqrs::kTitle, "certificate", 10, false,
         // The certificate fits the ID number (field 14) on two lines.
         highestFieldRead(jjzhqrs::plainFields(), 14), 1, false, makeCertificate, noOutputCells},
        {ReportKind::Statement, "JJJYDZD", jjjydzd::kTitle, "statement", 42, true,
         // The statement fits the customer name (field 7) on two lines.
         highestFieldRead(jjjydzd::plainFields(), 7), kStatementPages, true, makeStatement,
         freeStatementCells},
    }};
    return kinds;
}

}  // namespace

std::span<const DocumentKind> documentKinds() {
    return table();
}

const DocumentKind& documentKind(ReportKind kind) {
    for (const DocumentKind& row : table()) {
        if (row.kind == kind) {
            return row;
        }
    }
    // A missing row is a mistake in the program and throws, while documentKindNamed answers an
    // unknown name with null.
    throw std::logic_error("a kind of document without its row");
}

const DocumentKind* documentKindNamed(std::string_view name) {
    for (const DocumentKind& row : table()) {
        if (row.name == name) {
            return &row;
        }
    }
    return nullptr;
}

std::string_view longestKindName() {
    std::string_view longest;
    for (const DocumentKind& row : table()) {
        // On a tie the earlier row stays: both names have seven characters, so the result is
        // JJZHQRS.
        longest = row.name.size() > longest.size() ? row.name : longest;
    }
    return longest;
}

Text fundAccountOf(const DataLines& lines, ReportKind kind, char16_t delimiter, char16_t quote) {
    const DocumentKind& row = documentKind(kind);
    Text account;
    const std::ptrdiff_t last = lastLineOf(lines);
    for (std::ptrdiff_t i = kFirstRecordLine; i <= last; ++i) {
        const Text line = lines.line(i);
        if (recordKind(line) != u'1') {
            continue;
        }
        splitFields(line, delimiter, quote, true, [&](int number, const Text& value) {
            if (number == row.fundAccountField) {
                // Without firstCustomerRecordOnly a later customer record overwrites the account,
                // so the last one holding the field wins. With no customer record the result is
                // empty.
                account = value;
            }
        });
        if (row.firstCustomerRecordOnly) {
            break;
        }
    }
    return account;
}

std::optional<CutOffRecord> firstCutOffRecord(const DataLines& lines, ReportKind kind,
                                              char16_t delimiter, char16_t quote) {
    const DocumentKind& row = documentKind(kind);
    const std::ptrdiff_t last = lastLineOf(lines);
    for (std::ptrdiff_t i = kFirstRecordLine; i <= last; ++i) {
        const Text line = lines.line(i);
        if (recordKind(line) != u'1') {
            continue;
        }
        // Fields are delivered in increasing number, each once.
        int fields = 0;
        splitFields(line, delimiter, quote, false,
                    [&](int number, const Text& /*value*/) { fields = number; });
        if (fields < row.highestFieldRead) {
            return CutOffRecord{i + 1, fields, row.highestFieldRead};
        }
        if (row.firstCustomerRecordOnly) {
            break;
        }
    }
    return std::nullopt;
}

}  // namespace zedi
