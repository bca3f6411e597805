// Arbitrary GBK values through the two-line fit at every width the reports use.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "driver/FitTwoLines.h"
#include "driver/Gbk.h"
#include "driver/WrapBox.h"
#include "tests/fuzz/FuzzCheck.h"

using namespace zedi;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Text value = decodeGbk(std::string_view(reinterpret_cast<const char*>(data), size));
    WrapBox box(204);
    for (const int width : {141, 204, 292, 357}) {
        const TwoLines fit = FitTwoLines(box, width, value);
        FUZZ_CHECK(box.width() == width);
        FUZZ_CHECK(fit.lineCount >= 1);

        // The display lines are the value cut into pieces, nothing lost or added.
        const std::vector<Text> lines = box.displayLines(value);
        FUZZ_CHECK(static_cast<int>(lines.size()) == fit.lineCount);
        Text joined;
        for (const Text& line : lines) {
            FUZZ_CHECK(!line.empty() || value.empty());
            joined += line;
        }
        FUZZ_CHECK(joined == value);
        FUZZ_CHECK(fit.line1 == lines[0]);
        FUZZ_CHECK(fit.line2 == (lines.size() > 1 ? lines[1] : Text()));
    }
    return 0;
}
