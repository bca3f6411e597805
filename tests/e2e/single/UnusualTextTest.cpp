// Values as customers deliver them: a control character among rare characters, or a value far
// longer than its box. The document prints, alone and in a batch, and the run ends.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "JobFiles.h"
#include "ProgramRun.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A small Roman numeral (drawn by the second face), a vertical tab, and characters of GBK's
// extension that only the third face holds: about as wide as the postcode's box and a
// statement's fund name cell.
const std::string kTabAmongRare =
    "\u2170\v\u520f\u522f\u5248\u5276\u5286\u528e\u52ca\u52ce\u520f\u522f1";
// What the page shows of it: the tab prints as a blank.
const std::string kRareShown = "\u520f\u522f\u5248\u5276";

std::string repeated(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) {
        out += piece;
    }
    return out;
}

// A bundled sample with one value replaced (both UTF-8; the file is GBK).
std::string sampleWith(const std::string& sample, const std::string& value,
                       const std::string& replacement) {
    std::string bytes = readFile(fs::path(EXAMPLES_DIR) / sample);
    const std::string from = gbk(value);
    const std::size_t at = bytes.find(from);
    EXPECT_NE(at, std::string::npos) << value;
    if (at != std::string::npos) {
        bytes.replace(at, from.size(), gbk(replacement));
    }
    return bytes;
}

struct UnusualCase {
    const char* name;
    std::string data;
    std::string shown;  // printed text the page holds
};
void PrintTo(const UnusualCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<UnusualCase> unusualCases() {
    return {
        {"TabAmongRareInPostcode",
         sampleWith("certificate.dat", "\"518057\"", "\"" + kTabAmongRare + "\""), kRareShown},
        {"TabAmongRareInFundName", sampleWith("statement.dat", "华信成长精选混合A", kTabAmongRare),
         kRareShown},
        {"LongPostcodeOfRareAndTabs",
         sampleWith("certificate.dat", "\"518057\"",
                    "\"" + repeated("\u520f\v\u2170\u52ce", 2000) + "\""),
         "\u520f"},
    };
}

class UnusualTextTest : public testing::TestWithParam<UnusualCase> {};

TEST_P(UnusualTextTest, PrintsAloneAndInABatch) {
    TempDir dir;
    writeFile(dir / "single.dat", GetParam().data);
    writeFile(dir / "first.dat", GetParam().data);
    writeFile(dir / "second.dat", GetParam().data);
    writeFile(dir / "list", "first.dat\nsecond.dat\n");

    // Generous bounds for a hang, not measures of speed.
    RunningProgram single({"--pdf", "single.pdf", "single.dat"}, dir.path());
    ASSERT_TRUE(endsWithin(single, 120s));
    const RunResult alone = single.finish();
    EXPECT_EQ(alone.exitStatus, 0) << alone.err;
    EXPECT_FALSE(fs::exists(dir / "single.dat"));
    const std::optional<std::string> text = pdfText(dir / "single.pdf");
    ASSERT_TRUE(text.has_value());
    EXPECT_NE(text->find(GetParam().shown), std::string::npos) << *text;

    // Two of them in one process, side by side: the faces are shared.
    RunningProgram batch({"--jobs", "2", "--pdf-dir", "out", "--batch", "list"}, dir.path());
    ASSERT_TRUE(endsWithin(batch, 120s));
    const RunResult both = batch.finish();
    EXPECT_EQ(both.exitStatus, 0) << both.err << both.out;
    EXPECT_EQ(folderEntries(dir / "out"), (std::vector<std::string>{"first.pdf", "second.pdf"}));
    EXPECT_EQ(pdfText(dir / "out" / "first.pdf"), text);
    EXPECT_EQ(pdfText(dir / "out" / "second.pdf"), text);
}

INSTANTIATE_TEST_SUITE_P(Values, UnusualTextTest, testing::ValuesIn(unusualCases()),
                         [](const testing::TestParamInfo<UnusualCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace e2e
