// Arbitrary bytes as a data file; every line split with both quote settings, with a delimiter
// and a quote taken from the first two bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "driver/DataLines.h"
#include "driver/FieldSplitter.h"
#include "office/JobError.h"
#include "tests/fuzz/FuzzCheck.h"

using namespace zedi;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const char16_t delimiter = size > 0 ? data[0] : u',';
    const char16_t quote = size > 1 ? data[1] : u'"';

    DataLines lines;
    try {
        lines = DataLines::fromBytes(bytes);
    } catch (const JobError&) {
        FUZZ_CHECK(bytes.find('\0') != std::string_view::npos);
        return 0;
    }
    FUZZ_CHECK(lines.count() <= size);
    FUZZ_CHECK(lines.line(static_cast<std::ptrdiff_t>(lines.count())).empty());

    for (std::size_t i = 0; i < lines.count(); ++i) {
        const Text line = lines.line(static_cast<std::ptrdiff_t>(i));
        FUZZ_CHECK(line.find_first_of(u"\r\n") == TextView::npos);
        (void)recordKind(line);
        for (const bool stripQuotes : {false, true}) {
            int expected = 1;
            splitFields(line, delimiter, quote, stripQuotes, [&](int number, const Text& value) {
                FUZZ_CHECK(number == expected++);
                FUZZ_CHECK(value.size() <= line.size());
                FUZZ_CHECK(trimmed(value).size() == value.size() || stripQuotes);
            });
        }
    }
    return 0;
}
