// Breaking long values into the lines of a box, measured with the printing font: the cost grows
// with the value's length, not with its length times its lines.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <string>

#include "appkit/Application.h"
#include "reportkit/core/LabelText.h"
#include "reportkit/core/LayoutTable.h"
#include "reportkit/qt/Fonts.h"
#include "reportkit/qt/QtTextMeasurer.h"

namespace {

// Characters of GBK's extension only the third face holds, with a vertical tab among them.
std::u16string rareText(std::int64_t characters) {
    const std::u16string piece = u"\u520f\u522f\v\u5248\u5276\u2170\u5286\u528e";
    std::u16string text;
    while (static_cast<std::int64_t>(text.size()) < characters) {
        text += piece;
    }
    text.resize(static_cast<std::size_t>(characters));
    return text;
}

// The certificate's postcode box: 18 pt bold, one line high.
const rk::LabelSpec kPostcode{"qrlblPostCode",     62, 112, 294, 25, u"宋体", 18, true, false,
                              rk::Alignment::Left, u""};

void BM_PostcodeLabel(benchmark::State& state) {
    const rk::qt::QtTextMeasurer measurer;
    rk::Label label = rk::makeLabel(kPostcode);
    label.caption = rareText(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(rk::layoutLabel(label, 0, 0, label.font, measurer));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_PostcodeLabel)->RangeMultiplier(8)->Range(1000, 64000)->Complexity();

// Every line of the value, as a box tall enough for all of them would print.
void BM_BreakAllLines(benchmark::State& state) {
    const rk::qt::QtTextMeasurer measurer;
    const rk::Label label = rk::makeLabel(kPostcode);
    const std::u16string text = rareText(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            rk::breakLines(text, rk::tenthsMmToMm(label.width), label.font, measurer));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_BreakAllLines)
    ->RangeMultiplier(8)
    ->Range(500, 32000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace

int main(int argc, char** argv) {
    appkit::prepareEnvironment();
    QGuiApplication app(argc, argv);
    rk::qt::installFontSubstitutions();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
