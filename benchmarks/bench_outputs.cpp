// Measuring text with the printing font (a long statement measures every cell), and writing
// PDF pages of 100 lines each.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <string>

#include "appkit/Application.h"
#include "reportkit/qt/Fonts.h"
#include "reportkit/qt/PdfOutput.h"
#include "reportkit/qt/QtTextMeasurer.h"

using namespace Qt::StringLiterals;

namespace {

std::u16string cell(int number) {
    return u"基金" + QString::number(number * 7919 % 100000 + 0.25, 'f', 2).toStdU16String();
}

void BM_MeasureCell(benchmark::State& state) {
    const rk::qt::QtTextMeasurer measurer;
    const rk::FontSpec fonts[] = {{u"宋体", 9}, {u"宋体", 11}, {u"新宋体", 9, true}};
    int number = 0;
    for (auto _ : state) {
        ++number;
        benchmark::DoNotOptimize(measurer.advanceMm(fonts[number % 3], cell(number)));
    }
}
BENCHMARK(BM_MeasureCell);

// One detail band per page with 100 one-line cells.
class GridReport : public rk::Report {
public:
    explicit GridReport(int pages) : pages_(pages) {
        title = u"开放式基金 对账单";
        rk::Band& detail = addBand("detail", rk::BandKind::Detail);
        detail.height = 2700;
        detail.forceNewPage = true;
        for (int i = 0; i < 100; ++i) {
            rk::Label label;
            label.name = "cell" + std::to_string(i);
            label.left = (i % 5) * 380;
            label.top = (i / 5) * 130;
            label.font = {u"宋体", 9};
            cells_.push_back(&detail.addLabel(label));
        }
    }
    bool hasNeedData() const override { return true; }
    void beforePrint(bool&) override { served_ = 0; }
    void needData(bool& moreData) override { moreData = served_++ < pages_; }
    void bandBeforePrint(rk::Band&, const rk::PageInfo& page, bool&) override {
        for (std::size_t i = 0; i < cells_.size(); ++i) {
            cells_[i]->caption = cell(page.pageNumber * 100 + static_cast<int>(i));
        }
    }

private:
    int pages_;
    int served_ = 0;
    std::vector<rk::Label*> cells_;
};

void BM_WritePdf(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"bench.pdf"_s);
    GridReport report(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(rk::qt::writePdf(report, path));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WritePdf)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    const auto displayProbe = appkit::prepareEnvironment();
    QApplication app(argc, argv);
    rk::qt::installFontSubstitutions();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
