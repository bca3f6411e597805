// The picture of the blank form: behind the values in the preview and, with --with-background,
// in a PDF; never on paper.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "JobFiles.h"
#include "ProgramRun.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

constexpr const char* kProgramName = "澄屿基金单封打印";
// The form's colour: wherever no value stands, a page shows it.
constexpr const char* kFormColour = "51,102,204";  // #3366cc
constexpr const char* kSvgColour = "204,51,51";    // #cc3333

// A folder with a PNG and an SVG of the blank form and a settings file naming them by relative
// paths (read from the settings file's folder).
class FormFolder {
public:
    FormFolder() {
        fs::create_directories(dir_ / "forms");
        shellOutput("convert -size 2100x2970 xc:'#3366cc' " +
                    shellWord((dir_ / "forms/c.png").string()));
        writeFile(dir_ / "forms/s.svg",
                  "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"210mm\" height=\"297mm\" "
                  "viewBox=\"0 0 210 297\"><rect width=\"210\" height=\"297\" fill=\"#cc3333\"/>"
                  "</svg>\n");
        writeFile(dir_ / "office.conf",
                  "[certificate]\nbackground=forms/c.png\n[statement]\nbackground=forms/s.svg\n");
    }
    const TempDir& dir() const { return dir_; }
    std::string conf() const { return (dir_ / "office.conf").string(); }

private:
    TempDir dir_;
};

struct ImageRow {
    int width = 0;
    int height = 0;
    double xPpi = 0;
    double yPpi = 0;
};

// pdfimages -list: the raster images of a PDF.
std::vector<ImageRow> rasterImages(const fs::path& pdf) {
    std::vector<ImageRow> rows;
    const auto listing = shellOutput("pdfimages -list " + shellWord(pdf.string()));
    if (!listing) {
        return rows;
    }
    std::istringstream lines(*listing);
    std::string line;
    for (int skip = 0; skip < 2 && std::getline(lines, line); ++skip) {
    }
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string page, num, type, color, comp, bpc, enc, interp, object, generation;
        ImageRow row;
        fields >> page >> num >> type >> row.width >> row.height >> color >> comp >> bpc >> enc >>
            interp >> object >> generation >> row.xPpi >> row.yPpi;
        rows.push_back(row);
    }
    return rows;
}

// The colour ("r,g,b") of the page at (x, y) millimetres, rendered at 10 dpi.
std::string colourAt(const fs::path& pdf, double xMm, double yMm) {
    const auto x = static_cast<int>(xMm / 25.4 * 10);
    const auto y = static_cast<int>(yMm / 25.4 * 10);
    const auto out = shellOutput(
        "pdftoppm -r 10 -f 1 -l 1 -png " + shellWord(pdf.string()) +
        " | convert png:- -format '%[fx:int(255*p{" + std::to_string(x) + "," + std::to_string(y) +
        "}.r)],%[fx:int(255*p{" + std::to_string(x) + "," + std::to_string(y) +
        "}.g)],%[fx:int(255*p{" + std::to_string(x) + "," + std::to_string(y) + "}.b)]' info:");
    return out.value_or("");
}

bool near(const std::string& colour, const std::string& expected) {
    int r = 0, g = 0, b = 0, er = 0, eg = 0, eb = 0;
    if (std::sscanf(colour.c_str(), "%d,%d,%d", &r, &g, &b) != 3 ||
        std::sscanf(expected.c_str(), "%d,%d,%d", &er, &eg, &eb) != 3) {
        return false;
    }
    // The PDF writer may store a picture compressed with loss.
    return std::abs(r - er) <= 8 && std::abs(g - eg) <= 8 && std::abs(b - eb) <= 8;
}

TEST(BackgroundPdfTest, OnlyWithTheFlagAndThenOverTheWholePage) {
    FormFolder forms;
    const TempDir& dir = forms.dir();
    writeFile(dir / "job.dat", dataFile("0", "0"));
    ASSERT_EQ(runProgram({"--config", forms.conf(), "--pdf", "plain.pdf", "job.dat"}, dir.path())
                  .exitStatus,
              0);
    EXPECT_TRUE(rasterImages(dir / "plain.pdf").empty());
    EXPECT_TRUE(near(colourAt(dir / "plain.pdf", 5, 290), "255,255,255"));

    writeFile(dir / "job.dat", dataFile("0", "0"));
    const RunResult run =
        runProgram({"--config", forms.conf(), "--pdf", "form.pdf", "--with-background", "job.dat"},
                   dir.path());
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_FALSE(fs::exists(dir / "job.dat"));
    const std::vector<ImageRow> images = rasterImages(dir / "form.pdf");
    ASSERT_EQ(images.size(), 1U);
    // Drawn over the full page: its pixels at its resolution (told to a whole ppi) span A4.
    EXPECT_NEAR(images[0].width / images[0].xPpi * 25.4, 210, 1);
    EXPECT_NEAR(images[0].height / images[0].yPpi * 25.4, 297, 1);
    EXPECT_TRUE(near(colourAt(dir / "form.pdf", 5, 290), kFormColour));
}

TEST(BackgroundPdfTest, AnSvgFormStaysAVectorDrawingOnEveryPage) {
    FormFolder forms;
    const TempDir& dir = forms.dir();
    writeFile(dir / "job.dat", statementFile(30));
    const RunResult run = runProgram(
        {"--config", forms.conf(), "--with-background", "--pdf", "s.pdf", "job.dat"}, dir.path());
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_TRUE(rasterImages(dir / "s.pdf").empty());
    const auto pages = shellOutput("pdfinfo " + shellWord((dir / "s.pdf").string()) +
                                   " | sed -n 's/^Pages: *//p'");
    ASSERT_TRUE(pages);
    EXPECT_GT(std::stoi(*pages), 1);
    EXPECT_TRUE(near(colourAt(dir / "s.pdf", 5, 290), kSvgColour));
}

struct RefusalCase {
    const char* name;
    std::string settings;
    std::string kindLine;
    std::string message;  // after the program's name; a path inside is relative to the folder
};
void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.name;
}

class BackgroundRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(BackgroundRefusalTest, WithTheFlagAFormThatIsNotThereFailsTheJob) {
    const RefusalCase& c = GetParam();
    TempDir dir;
    writeFile(dir / "office.conf", c.settings);
    writeFile(dir / "job.dat", dataFile(c.kindLine, "0"));
    const RunResult run = runProgram({"--config", (dir / "office.conf").string(), "--pdf", "o.pdf",
                                      "--with-background", "job.dat"},
                                     dir.path());
    EXPECT_EQ(run.exitStatus, 1);
    std::string message = c.message;
    if (const auto at = message.find("@/"); at != std::string::npos) {
        message.replace(at, 1, dir.path().string());
    }
    // A message that ends in ": " continues with the reason the picture library gives.
    if (!message.ends_with(": ")) {
        message += "; the data file is kept\n";
    }
    EXPECT_EQ(run.err.rfind(std::string(kProgramName) + ": " + message, 0), 0U) << run.err;
    EXPECT_TRUE(fs::exists(dir / "job.dat"));
    EXPECT_FALSE(fs::exists(dir / "o.pdf"));
}

INSTANTIATE_TEST_SUITE_P(
    Refused, BackgroundRefusalTest,
    ::testing::Values(RefusalCase{"NoneSetForTheKind", "[certificate]\nbackground=c.png\n", "1",
                                  "no background picture is set for the statement"},
                      RefusalCase{"Missing", "[certificate]\nbackground=gone.png\n", "0",
                                  "cannot read the background picture @/gone.png: no such file"},
                      RefusalCase{"NotAPicture", "[certificate]\nbackground=office.conf\n", "0",
                                  "cannot read the background picture @/office.conf: "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BackgroundPrintTest, PaperNeverGetsTheForm) {
    PrivateSpooler spooler;
    if (!spooler.available()) {
        GTEST_SKIP() << "no private spooler here (cupsd and cups-pdf, as root)";
    }
    ASSERT_TRUE(spooler.tool("cupsdisable", "PDF"));
    FormFolder forms;
    const TempDir& dir = forms.dir();
    writeFile(dir / "job.dat", dataFile("0", "0"));
    const RunResult run = runProgram({"--config", forms.conf(), "job.dat"}, dir.path(),
                                     {{"CUPS_SERVER", spooler.socket()}});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const fs::path spooled = spooler.folder() / "spool" / "d00001-001";
    ASSERT_TRUE(fs::exists(spooled));
    EXPECT_TRUE(rasterImages(spooled).empty());
    EXPECT_TRUE(near(colourAt(spooled, 5, 290), "255,255,255"));
}

TEST(BackgroundPreviewTest, TheWindowShowsTheFormWhereNoValueStands) {
    VirtualDisplay display;
    if (!display.available()) {
        GTEST_SKIP() << "no Xvfb here";
    }
    FormFolder forms;
    const TempDir& dir = forms.dir();
    writeFile(dir / "job.dat", dataFile("0", "1"));
    RunningProgram program({"--config", forms.conf(), "job.dat"}, dir.path(),
                           {{"DISPLAY", display.name()}});
    const std::string onDisplay = "DISPLAY=" + display.name() + " LC_ALL=C.UTF-8 ";
    const std::string find = onDisplay + "xdotool search --onlyvisible --name " +
                             shellWord(kCertificateTitle) + " 2>/dev/null";
    // The screen's point (640, 60) lies on the page's top area, above every value, once the
    // window shows the page; the picture is taken from the X server.
    const std::string screenPixel =
        onDisplay +
        "xwd -root -silent 2>/dev/null | convert xwd:- -format "
        "'%[fx:int(255*p{640,60}.r)],%[fx:int(255*p{640,60}.g)],%[fx:int(255*p{640,60}.b)]' "
        "info: 2>/dev/null";
    std::optional<std::string> window;
    std::string colour;
    for (int tries = 0; tries < 300 && program.running() && !near(colour, kFormColour); ++tries) {
        window = window ? window : shellOutput(find);
        colour = window ? shellOutput(screenPixel).value_or("") : "";
        if (!near(colour, kFormColour)) {
            ::usleep(100'000);
        }
    }
    EXPECT_TRUE(near(colour, kFormColour)) << colour;
    const std::string id = window ? window->substr(0, window->find('\n')) : "";
    for (int tries = 0; tries < 600 && program.running(); ++tries) {
        shellOutput(onDisplay + "xdotool windowfocus " + id + " key Escape 2>/dev/null");
        ::usleep(50'000);
    }
    const RunResult run = program.finish();
    EXPECT_EQ(run.exitStatus, 0) << run.err;
}

}  // namespace
}  // namespace e2e
