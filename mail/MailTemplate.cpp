/*
 * Turns customer records into named UTF-8 values and fills templates with them. customerValues
 * builds the map; expandTemplate and checkTemplate both run expand, which copies literal text and
 * hands the inside of a brace pair to placeholder. Checking is the same walk with a null map, so
 * both report the same errors. Counts in a placeholder are characters, not bytes.
 */
#include "mail/MailTemplate.h"

#include <algorithm>
#include <charconv>
#include <iterator>

#include "driver/DataLines.h"
#include "driver/FieldSplitter.h"

namespace zedi::mail {

namespace {

// Characters of UTF-8 text: the positions each starts at.
std::vector<std::size_t> characterStarts(std::string_view utf8) {
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        // A byte of the form 10xxxxxx continues a character, so only other bytes mark a start: a
        // 3-byte character followed by "a" gives the starts 0 and 3.
        if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80) {
            starts.push_back(i);
        }
    }
    return starts;
}

// The value of one placeholder's inside ("id_number:-6").
std::string placeholder(std::string_view inside, const RecordValues* values) {
    const std::size_t colon = inside.find(':');
    const std::string_view name = inside.substr(0, colon);
    const bool known = name == "document" ||
                       std::any_of(std::begin(kRecordFields), std::end(kRecordFields),
                                   [name](const FieldName& field) { return field.name == name; });
    if (!known) {
        throw TemplateError("unknown field {" + std::string(name) + "}");
    }
    std::optional<int> count;
    if (colon != std::string_view::npos) {
        const std::string_view countText = inside.substr(colon + 1);
        int n = 0;
        // The sign is skipped here and put back once the number is checked: "-6" parses as 6 and
        // is stored as -6, while "", "-", "0", "--6" and "3x" all throw.
        const char* first = countText.data() + (countText.starts_with('-') ? 1 : 0);
        const auto [end, error] = std::from_chars(first, countText.data() + countText.size(), n);
        if (error != std::errc() || end != countText.data() + countText.size() || n <= 0 ||
            first == countText.data() + countText.size()) {
            throw TemplateError("{" + std::string(inside) + "}: the count is not a number from 1");
        }
        count = countText.starts_with('-') ? -n : n;
    }
    // This return must stay below the name and count tests, so that a check without values still
    // runs them.
    if (values == nullptr) {
        return {};
    }
    const auto found = values->find(name);
    const std::string value = found == values->end() ? std::string() : found->second;
    if (!count) {
        return value;
    }
    const std::vector<std::size_t> starts = characterStarts(value);
    const std::size_t n = static_cast<std::size_t>(std::abs(*count));
    // A value no longer than the count comes back whole, which also keeps both indexes below in
    // range. With 18 one-byte characters, -6 takes the text from starts[12] on, and 6 takes the
    // text before starts[6].
    if (n >= starts.size()) {
        return value;
    }
    return *count > 0 ? value.substr(0, starts[n]) : value.substr(starts[starts.size() - n]);
}

std::string expand(std::string_view text, const RecordValues* values) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A backslash before another character, or at the end of the text, is kept as it stands.
        if (c == '\\' && i + 1 < text.size() && (text[i + 1] == 'n' || text[i + 1] == '\\')) {
            out += text[++i] == 'n' ? '\n' : '\\';
        } else if ((c == '{' || c == '}') && i + 1 < text.size() && text[i + 1] == c) {
            // Pairs are tested before single braces, so "{{{name}}}" gives a brace, the field's
            // value and a brace.
            out += c;
            ++i;
        } else if (c == '{') {
            const std::size_t close = text.find('}', i);
            if (close == std::string_view::npos) {
                throw TemplateError("a \"{\" has no closing \"}\"");
            }
            out += placeholder(text.substr(i + 1, close - i - 1), values);
            // Scanning goes on after the closing brace. The inserted value is not scanned again,
            // so braces and backslashes in customer data stay literal.
            i = close;
        } else if (c == '}') {
            throw TemplateError("a \"}\" has no opening \"{\"");
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

RecordValues customerValues(const DataLines& lines, char16_t delimiter, char16_t quote,
                            const Text& documentTitle) {
    RecordValues values;
    for (const FieldName& field : kRecordFields) {
        values.emplace(std::string(field.name), std::string());
    }
    values.insert_or_assign("document", toUtf8(documentTitle));
    // The reports read records from line 4 on.
    for (std::size_t i = 4; i < lines.count(); ++i) {
        const Text line = lines.line(static_cast<std::ptrdiff_t>(i));
        if (recordKind(line) != u'1') {
            continue;
        }
        splitFields(line, delimiter, quote, true, [&values](int number, const Text& value) {
            for (const FieldName& field : kRecordFields) {
                if (field.number == number) {
                    values.insert_or_assign(std::string(field.name), toUtf8(value));
                }
            }
        });
    }
    return values;
}

std::string expandTemplate(std::string_view text, const RecordValues& values) {
    return expand(text, &values);
}

void checkTemplate(std::string_view text) {
    expand(text, nullptr);
}

}  // namespace zedi::mail
