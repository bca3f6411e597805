#pragma once
// The texts of an e-statement made from the customer record: the settings' templates name the
// record's fields ({name}, {email}), and the attachment's password rule reads them too.
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

#include "driver/Text.h"

namespace zedi {
class DataLines;
}

namespace zedi::mail {

// The customer record's fields a template may name, by the number they have in the record.
struct FieldName {
    std::string_view name;
    int number;
};
inline constexpr FieldName kRecordFields[] = {
    {"receiver", 4},      {"address", 5}, {"postcode", 6}, {"name", 7},
    {"fund_account", 10}, {"agency", 11}, {"id_type", 13}, {"id_number", 14},
    {"phone", 15},        {"mobile", 16}, {"email", 17},
};

// UTF-8 values by field name; a field the record does not deliver is empty.
using RecordValues = std::map<std::string, std::string, std::less<>>;

// The fields of the customer records (kind "1") of lines, split as the reports split them: a
// field takes the value of the last record that delivers it. Besides the record's fields,
// "document" is the document's title. (The mail room makes "fund_account" the account the
// document is filed under, field 42 for a statement.)
RecordValues customerValues(const DataLines& lines, char16_t delimiter, char16_t quote,
                            const Text& documentTitle);

// A template names a field the record has not, or is not well formed. what() says which, in
// English.
class TemplateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The template with every {field} replaced by the field's value; {field:-N} is its last N
// characters, {field:N} its first N; "{{" and "}}" are braces; "\n" a line break, "\\" a
// backslash. Throws TemplateError for an unknown field, an unclosed brace or a bad count.
std::string expandTemplate(std::string_view text, const RecordValues& values);

// Checks that a template names only known fields, ahead of any document. Throws TemplateError.
void checkTemplate(std::string_view text);

}  // namespace zedi::mail
