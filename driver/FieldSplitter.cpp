#include "driver/FieldSplitter.h"

#include <algorithm>

namespace zedi {

namespace {

char16_t otherCase(char16_t c) {
    if (c >= u'a' && c <= u'z') {
        return static_cast<char16_t>(c - u'a' + u'A');
    }
    if (c >= u'A' && c <= u'Z') {
        return static_cast<char16_t>(c - u'A' + u'a');
    }
    return c;
}

Text withoutQuotes(TextView value, char16_t quote) {
    const char16_t quoteOtherCase = otherCase(quote);
    Text out;
    out.reserve(value.size());
    for (const char16_t c : value) {
        if (c != quote && c != quoteOtherCase) {
            out.push_back(c);
        }
    }
    return out;
}

}  // namespace

char16_t recordKind(TextView line) {
    return line.size() >= 2 ? line[1] : char16_t{0};
}

void splitFields(TextView line, char16_t delimiter, char16_t quote, bool stripQuotes,
                 const FieldSink& deliver) {
    TextView rest = line;
    int number = 1;
    while (!rest.empty()) {
        const std::size_t at = rest.find(delimiter);
        if (at == TextView::npos) {
            // What is left is the last field with its quotes: it is never delivered.
            return;
        }
        // Everything before the delimiter except the one character just before it (the
        // closing quote).
        const TextView raw = trimmed(rest.substr(0, at == 0 ? 0 : at - 1));
        deliver(number, stripQuotes ? withoutQuotes(raw, quote) : Text(raw));
        // The field, the delimiter and the one character after it (the next opening quote).
        rest.remove_prefix(std::min(at + 2, rest.size()));
        ++number;
    }
}

}  // namespace zedi
