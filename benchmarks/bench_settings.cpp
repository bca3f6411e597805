// Cost of reading a settings file of many destinations: the time per group stays the same
// however many groups the file holds.
#include <benchmark/benchmark.h>

#include <string>

#include "office/Settings.h"

namespace {

void BM_PrinterGroups(benchmark::State& state) {
    std::string text;
    for (std::int64_t i = 0; i < state.range(0); ++i) {
        text += "[printer.Q" + std::to_string(i) + "]\noffset_x_mm=1.5\ninput_slot=Tray2\n";
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(zedi::parseSettings(text, "bench.conf"));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PrinterGroups)
    ->RangeMultiplier(10)
    ->Range(100, 100'000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
