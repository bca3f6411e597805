// A whole statement rendered (need-data, grids, label layout) for 100 to 50,000 rows, half of
// them holdings and half transactions, into a sink that keeps nothing.
#include <benchmark/benchmark.h>

#include <string>

#include "driver/DataLines.h"
#include "driver/WrapBox.h"
#include "reportkit/core/FixedPitchMeasurer.h"
#include "reportkit/core/PageSink.h"
#include "reportkit/core/Renderer.h"
#include "reports/untZediRararJJJYDZD.h"

namespace {

class CountingSink : public rk::PageSink {
public:
    void beginPage(int) override { ++pages; }
    void drawText(const rk::TextItem& item) override { characters += item.text.size(); }
    void drawLine(const rk::LineItem&) override {}
    void endPage() override {}
    long pages = 0;
    long characters = 0;
};

std::string record(char kind, int number, int fields) {
    std::string line = std::string("\"") + kind + "\"";
    for (int field = 2; field <= fields; ++field) {
        line += ",\"" + std::to_string(number * 7 + field) + ".25\"";
    }
    return line + "\r\n";
}

std::string statementFile(int rows) {
    std::string bytes = "1\r\n0\r\n20260101\r\n20261130\r\n";
    bytes += "\"1\"";
    for (int field = 2; field <= 43; ++field) {
        bytes += ",\"customer field " + std::to_string(field) + "\"";
    }
    bytes += "\r\n";
    for (int row = 0; row < rows / 2; ++row) {
        bytes += record('2', row, 14);
    }
    for (int row = 0; row < rows - rows / 2; ++row) {
        bytes += record('3', row, 32);
    }
    return bytes;
}

void BM_RenderStatement(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    const zedi::DataLines lines = zedi::DataLines::fromBytes(statementFile(rows));
    zedi::WrapBoxes boxes;
    zedi::TfrmZediRararJJJYDZD report(boxes);
    report.FBeginDate = lines.line(2);
    report.FEndDate = lines.line(3);
    report.FLines = &lines;
    report.FLastLine = static_cast<std::ptrdiff_t>(lines.count()) - 1;
    report.CreateUpperCells();
    report.CreateLowerCells();
    const rk::FixedPitchMeasurer measurer;
    long pages = 0;
    for (auto _ : state) {
        CountingSink sink;
        pages = rk::Renderer::render(report, sink, measurer).pages;
        benchmark::DoNotOptimize(sink.characters);
    }
    report.FreeUpperCells();
    report.FreeLowerCells();
    state.counters["pages"] = static_cast<double>(pages);
    state.counters["rows/s"] = benchmark::Counter(static_cast<double>(rows),
                                                  benchmark::Counter::kIsIterationInvariantRate);
    state.SetComplexityN(rows);
}

BENCHMARK(BM_RenderStatement)
    ->Arg(100)
    ->Arg(10'000)
    ->Arg(50'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
