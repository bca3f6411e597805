#include "driver/Text.h"

#include <type_traits>

namespace zedi {

namespace {

template <typename Char>
std::basic_string_view<Char> trimmedCodes(std::basic_string_view<Char> text) {
    const auto blank = [](Char c) {
        return isBlankOrControl(static_cast<std::make_unsigned_t<Char>>(c));
    };
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && blank(text[begin])) {
        ++begin;
    }
    while (end > begin && blank(text[end - 1])) {
        --end;
    }
    return text.substr(begin, end - begin);
}

}  // namespace

TextView trimmed(TextView text) {
    return trimmedCodes(text);
}

std::string_view trimmed(std::string_view bytes) {
    return trimmedCodes(bytes);
}

}  // namespace zedi
