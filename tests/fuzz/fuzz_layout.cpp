// Arbitrary GBK values laid out as the forms print them: in a label box of the certificate or the
// statement or a cell of a grid column (the first byte chooses which), and in the driver's wrap
// boxes, measured with the real fonts and faces.
#include <QGuiApplication>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "driver/FitTwoLines.h"
#include "driver/Gbk.h"
#include "driver/WrapBox.h"
#include "reportkit/core/LabelText.h"
#include "reportkit/core/LayoutTable.h"
#include "reportkit/qt/Fonts.h"
#include "reportkit/qt/QtTextMeasurer.h"
#include "reports/JJJYDZDLayout.h"
#include "reports/JJZHQRSLayout.h"
#include "tests/fuzz/FuzzCheck.h"

namespace {

// Longer values add nothing the layout has not seen, and cost the fuzzer its speed.
constexpr std::size_t kMaxInput = 1024;

struct Box {
    rk::Label label;
    rk::FontSpec font;
};

// One label of each geometry and font the forms print a value in.
std::vector<Box> formBoxes() {
    std::vector<Box> boxes;
    const auto add = [&](const rk::LabelSpec& labelSpec, const rk::FontSpec& bandFont) {
        Box box{rk::makeLabel(labelSpec), {}};
        box.font = box.label.font.family.empty() ? bandFont : box.label.font;
        for (const Box& known : boxes) {
            if (known.font == box.font && known.label.width == box.label.width &&
                known.label.height == box.label.height &&
                known.label.autoSize == box.label.autoSize &&
                known.label.alignment == box.label.alignment) {
                return;
            }
        }
        boxes.push_back(box);
    };
    using namespace zedi;
    const rk::FontSpec certificate{jjzhqrs::kBand.fontFamily, jjzhqrs::kBand.pointSize, false};
    for (const rk::LabelSpec& labelSpec : jjzhqrs::labels()) {
        add(labelSpec, certificate);
    }
    const rk::FontSpec statement{jjjydzd::kReportFontFamily, jjjydzd::kReportFontPoints, false};
    for (const rk::LabelSpec& labelSpec : jjjydzd::pageHeaderLabels()) {
        add(labelSpec, statement);
    }
    const rk::FontSpec detail{jjjydzd::kDetailFontFamily, jjjydzd::kDetailFontPoints, false};
    for (const rk::LabelSpec& labelSpec : jjjydzd::detailLabels()) {
        add(labelSpec, detail);
    }
    const rk::FontSpec cell{jjjydzd::kDetailFontFamily, jjjydzd::kCellFontPoints, false};
    for (const jjjydzd::GridLayout* grid : {&jjjydzd::upperGrid(), &jjjydzd::lowerGrid()}) {
        for (const jjjydzd::GridColumn& column : grid->columns) {
            add(rk::LabelSpec{"cell", column.leftPx, grid->rowTopPx(1), column.widthPx,
                              grid->rowPitchPx, jjjydzd::kDetailFontFamily,
                              jjjydzd::kCellFontPoints, false, false, column.alignment, u""},
                cell);
        }
    }
    return boxes;
}

const rk::qt::QtTextMeasurer* measurer = nullptr;
const std::vector<Box>* boxes = nullptr;

// Every line is the next piece of the text (the blanks at a break belong to no line), and
// measures as wide again as the layout found it.
void checkLines(const std::u16string& text, const std::vector<rk::BrokenLine>& lines,
                const rk::FontSpec& font) {
    std::size_t pos = 0;
    for (const rk::BrokenLine& line : lines) {
        FUZZ_CHECK(!line.text.empty());
        FUZZ_CHECK(text.compare(pos, line.text.size(), line.text) == 0);
        pos += line.text.size();
        while (pos < text.size() && text[pos] == u' ') {
            ++pos;
        }
        FUZZ_CHECK(measurer->advanceMm(font, line.text) == line.widthMm);
    }
}

}  // namespace

// Fontconfig keeps the patterns Qt's font database asks it for until the process ends.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Kept for the whole process: the faces are loaded once.
    new QGuiApplication(*argc, *argv);
    rk::qt::installFontSubstitutions();
    measurer = new rk::qt::QtTextMeasurer;
    boxes = new std::vector<Box>(formBoxes());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > kMaxInput) {
        return 0;
    }
    const Box& box = (*boxes)[data[0] % boxes->size()];
    const zedi::Text value =
        zedi::decodeGbk(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
    const std::u16string& text = value;
    rk::Label label = box.label;
    label.caption = text;
    const std::vector<rk::TextItem> items = rk::layoutLabel(label, 10, 10, box.font, *measurer);
    FUZZ_CHECK(!text.empty() || items.empty());
    if (label.autoSize && !text.empty()) {
        FUZZ_CHECK(items.size() == 1 && items[0].text == text);
        FUZZ_CHECK(items[0].textWidthMm == measurer->advanceMm(box.font, text));
    }
    // Every line the width gives, not only those the box's height prints.
    const double widthMm = rk::tenthsMmToMm(label.width);
    const std::vector<rk::BrokenLine> lines = rk::breakLines(text, widthMm, box.font, *measurer);
    checkLines(text, lines, box.font);
    if (!label.autoSize) {
        FUZZ_CHECK(items.empty() == lines.empty());
        FUZZ_CHECK(items.size() <= lines.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            FUZZ_CHECK(items[i].text == lines[i].text);
        }
    }

    zedi::WrapBox wrap(204);
    for (const int width : {141, 204, 292, 357}) {
        const zedi::TwoLines fit = zedi::FitTwoLines(wrap, width, value);
        FUZZ_CHECK(fit.lineCount >= 1);
        zedi::Text joined;
        for (const zedi::Text& line : wrap.displayLines(value)) {
            joined += line;
        }
        FUZZ_CHECK(joined == value);
    }
    return 0;
}
