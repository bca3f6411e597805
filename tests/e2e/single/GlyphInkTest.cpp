// Every character prints with ink, on paper and in the PDFs, in the face that draws it: a face
// that maps a character to an empty glyph does not hold it. And the font programs the program's
// own writer embeds load in a reader nobody here wrote, every glyph within the head's box.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "JobFiles.h"
#include "PdfWords.h"
#include "ProgramRun.h"
#include "driver/Gbk.h"
#include "driver/Text.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

constexpr int kDotsPerInch = 150;
constexpr double kMmPerInch = 25.4;
constexpr std::size_t kCharactersPerDocument = 10;

// What AR PL SungtiL GB maps to empty glyphs while AR PL UMing CN draws them: the small Roman
// numerals, the vertical forms and four Latin letters, 33 characters (A6EC, A6ED and A6F3 are
// not GBK).
std::vector<std::string> emptyInTheFirstFace() {
    std::vector<std::string> characters;
    const auto add = [&](int lead, int trail) {
        const zedi::Text c =
            zedi::decodeGbk(std::string{static_cast<char>(lead), static_cast<char>(trail)});
        if (c.size() == 1 && c[0] != 0xfffd) {
            characters.push_back(zedi::toUtf8(c));
        }
    };
    for (int trail = 0xa1; trail <= 0xaa; ++trail) {
        add(0xa2, trail);
    }
    for (int trail = 0xe0; trail <= 0xf5; ++trail) {
        add(0xa6, trail);
    }
    for (const int trail : {0xbb, 0xbd, 0xbe, 0xc0}) {
        add(0xa8, trail);
    }
    EXPECT_EQ(characters.size(), 33U);
    return characters;
}

bool printable(char16_t c) {
    // Not a space, a control, a user-defined (private use) character or an undecodable one.
    return c > 0x7f && c != u'\u3000' && (c < 0xe000 || c > 0xf8ff) && c != 0xfffd;
}

// The characters of the bundled samples, and every 97th character of GBK's double-byte table.
std::vector<std::string> sampleCorpus() {
    std::set<char16_t> seen;
    std::vector<std::string> characters;
    const auto take = [&](char16_t c) {
        if (printable(c) && seen.insert(c).second) {
            characters.push_back(zedi::toUtf8(std::u16string(1, c)));
        }
    };
    for (const char* sample : {"certificate.dat", "statement.dat"}) {
        for (const char16_t c : zedi::decodeGbk(readFile(fs::path(EXAMPLES_DIR) / sample))) {
            take(c);
        }
    }
    int step = 0;
    for (int lead = 0x81; lead <= 0xfe; ++lead) {
        for (int trail = 0x40; trail <= 0xfe; ++trail) {
            if (trail != 0x7f && step++ % 97 == 0) {
                const zedi::Text decoded =
                    zedi::decodeGbk(std::string{static_cast<char>(lead), static_cast<char>(trail)});
                if (decoded.size() == 1) {
                    take(decoded[0]);
                }
            }
        }
    }
    return characters;
}

// Certificates whose address holds the characters a few at a time, each a word of its own.
std::vector<std::string> writeCorpus(const TempDir& dir, const std::vector<std::string>& all) {
    std::vector<std::string> names;
    std::string list;
    for (std::size_t first = 0; first < all.size(); first += kCharactersPerDocument) {
        std::string address;
        for (std::size_t i = first; i < std::min(all.size(), first + kCharactersPerDocument); ++i) {
            address += (address.empty() ? "" : " ") + all[i];
        }
        std::vector<std::string> fields(43, "x");
        fields[0] = "1";
        fields[4] = address;  // field 5
        const std::string name = "c" + std::to_string(names.size() + 1);
        writeFile(dir / (name + ".dat"), dataFile("0", "0", recordLine(fields, ',', '"')));
        list += name + ".dat\n";
        names.push_back(name);
    }
    writeFile(dir / "list", list);
    return names;
}

// A grey picture of a page, pdftoppm's binary PGM.
struct Picture {
    int width = 0, height = 0;
    std::string dots;
    bool inkWithin(double leftMm, double topMm, double rightMm, double bottomMm) const {
        const auto dot = [](double mm) { return static_cast<int>(mm / kMmPerInch * kDotsPerInch); };
        for (int y = std::max(0, dot(topMm)); y <= std::min(height - 1, dot(bottomMm)); ++y) {
            for (int x = std::max(0, dot(leftMm)); x <= std::min(width - 1, dot(rightMm)); ++x) {
                if (static_cast<unsigned char>(dots[static_cast<std::size_t>(y * width + x)]) <
                    192) {
                    return true;
                }
            }
        }
        return false;
    }
};

Picture firstPage(const fs::path& pdf) {
    const fs::path prefix = pdf.parent_path() / (pdf.stem().string() + "-page");
    Picture picture;
    if (!shellOutput("pdftoppm -r " + std::to_string(kDotsPerInch) + " -gray -singlefile " +
                     shellWord(pdf.string()) + " " + shellWord(prefix.string()))) {
        ADD_FAILURE() << "pdftoppm cannot read " << pdf;
        return picture;
    }
    std::ifstream in(prefix.string() + ".pgm", std::ios::binary);
    std::string magic;
    int maximum = 0;
    in >> magic >> picture.width >> picture.height >> maximum;
    in.get();
    picture.dots.resize(static_cast<std::size_t>(picture.width) * picture.height);
    in.read(picture.dots.data(), static_cast<std::streamsize>(picture.dots.size()));
    EXPECT_TRUE(magic == "P5" && maximum == 255 && in) << pdf << " gave no 8-bit PGM";
    return picture;
}

struct WriterCase {
    const char* name;
    std::vector<std::string> options;  // before the batch
    std::string language;
};
void PrintTo(const WriterCase& c, std::ostream* os) {
    *os << c.name;
}

class GlyphInkTest : public ::testing::TestWithParam<WriterCase> {};

// A character's word with no ink in its box is a character printed blank.
TEST_P(GlyphInkTest, EveryCharacterOfTheCorpusHasInk) {
    const WriterCase& c = GetParam();
    TempDir dir;
    std::vector<std::string> corpus = emptyInTheFirstFace();
    const std::vector<std::string> samples = sampleCorpus();
    corpus.insert(corpus.end(), samples.begin(), samples.end());
    const std::vector<std::string> documents = writeCorpus(dir, corpus);
    // Qt's writer, where a form is printed behind the values: a white one.
    fs::create_directories(dir / "forms");
    ASSERT_TRUE(shellOutput("convert -size 1050x1485 xc:white " +
                            shellWord((dir / "forms/c.png").string())));
    writeFile(dir / "office.conf", "[certificate]\nbackground=forms/c.png\n");

    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"--pdf-dir", "out", "--batch", "list"});
    const RunResult run = runProgram(args, dir.path(), {{"LANG", c.language}});
    ASSERT_EQ(run.exitStatus, 0) << run.err;

    std::set<std::string> read;
    for (const std::string& document : documents) {
        SCOPED_TRACE(document);
        const fs::path pdf = dir / "out" / (document + ".pdf");
        const Picture picture = firstPage(pdf);
        for (const test_support::PdfWord& word : test_support::readPdfWords(pdf.string())) {
            read.insert(word.text);
            EXPECT_TRUE(picture.inkWithin(word.leftMm, word.topMm, word.rightMm, word.bottomMm))
                << "\"" << word.text << "\" prints blank";
        }
    }
    for (const std::string& character : emptyInTheFirstFace()) {
        EXPECT_EQ(read.count(character), 1U)
            << "U+" << std::hex << static_cast<int>(zedi::fromUtf8(character)[0])
            << " is not in the text layer";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Writers, GlyphInkTest,
    ::testing::Values(
        WriterCase{"ProgramsOwnWriter", {}, "C"},
        WriterCase{"ProgramsOwnWriterChinese", {}, "zh_CN.UTF-8"},
        WriterCase{"QtsWriterAsPrinted", {"--config", "office.conf", "--with-background"}, "C"},
        WriterCase{"QtsWriterAsPrintedChinese",
                   {"--config", "office.conf", "--with-background"},
                   "zh_CN.UTF-8"}),
    [](const auto& info) { return std::string(info.param.name); });

// fontTools reads each TrueType program the program's own writer embeds: every glyph parses
// and lies within the head's box, bold composites included.
TEST(EmbeddedFontProgramTest, EveryGlyphLoadsWithinTheHeadsBox) {
    if (!shellOutput("/usr/bin/python3 -c 'import fontTools' 2>/dev/null")) {
        GTEST_SKIP() << "no fontTools here (Debian python3-fonttools)";
    }
    TempDir dir;
    std::vector<std::string> corpus = emptyInTheFirstFace();
    const std::vector<std::string> samples = sampleCorpus();
    corpus.insert(corpus.end(), samples.begin(), samples.end());
    std::vector<std::string> documents = writeCorpus(dir, corpus);
    for (const char* sample : {"certificate", "statement"}) {
        fs::copy_file(fs::path(EXAMPLES_DIR) / (std::string(sample) + ".dat"),
                      dir / (std::string(sample) + ".dat"));
        documents.emplace_back(sample);
    }
    writeFile(dir / "long.dat", statementFile(40));
    documents.emplace_back("long");
    std::string list;
    for (const std::string& document : documents) {
        list += document + ".dat\n";
    }
    writeFile(dir / "list", list);
    const RunResult run = runProgram({"--pdf-dir", "out", "--batch", "list"}, dir.path());
    ASSERT_EQ(run.exitStatus, 0) << run.err;

    std::string pdfs;
    for (const std::string& document : documents) {
        pdfs += " " + shellWord((dir / "out" / (document + ".pdf")).string());
    }
    const std::optional<std::string> said =
        shellOutput("/usr/bin/python3 " +
                    shellWord(std::string(TEST_SUPPORT_DIR) + "/check_font_programs.py") + pdfs);
    ASSERT_TRUE(said.has_value()) << "the font programs could not be read";
    std::size_t read = 0;
    std::string faults;
    std::istringstream lines(*said);
    for (std::string line; std::getline(lines, line);) {
        if (line.ends_with(" font programs read")) {
            ++read;
        } else {
            faults += "\n  " + line;
        }
    }
    EXPECT_EQ(read, documents.size()) << *said;
    EXPECT_EQ(faults, "");
}

}  // namespace
}  // namespace e2e
