// Cost of taking in a data file: reading, splitting into lines, decoding GBK and splitting
// every record into fields, on files of realistic records up to the line store's capacity.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>

#include "GbkEncoding.h"
#include "driver/DataLines.h"
#include "driver/FieldSplitter.h"

namespace {

using zedi::DataLines;
using zedi::Text;

// Control lines, one customer record, then statement rows until the file reaches size bytes.
std::string recordFile(std::size_t size) {
    std::string bytes = zedi::encodeGbk(
        u"1\r\n0\r\n20240101\r\n20241231\r\n"
        u"\"1\",\"1\",\"张三\",\"上海市浦东新区张江高科技园区碧波路 690 号 5 幢 1201 室\","
        u"\"200120\",\"F00000123456\",\"中国银行上海分行\",\"身份证\",\"11010519491231002X\","
        u"\"13800138000\",\"zhang@example.com\",\"\"\r\n");
    std::string row;
    for (unsigned n = 0; bytes.size() < size; ++n) {
        const Text kind = n % 3 == 0 ? u"3" : u"2";
        const std::u16string number = [n] {
            std::u16string s;
            for (char c : std::to_string(100000 + n)) {
                s.push_back(static_cast<char16_t>(c));
            }
            return s;
        }();
        row = zedi::encodeGbk(u"\"" + kind + u"\",\"20240" + number.substr(5, 1) +
                              u"15\",\"华夏成长混合型证券投资基金\",\"申购\",\"" + number +
                              u".00\",\"1.2345\",\"" + number +
                              u".45\",\"0.00\",\"确认成功\",\"柜台\",\"\"\r\n");
        bytes += row;
    }
    bytes.resize(std::min(bytes.size(), size));
    return bytes;
}

const std::string& cachedRecordFile(std::size_t size) {
    static std::map<std::size_t, std::string> files;
    auto it = files.find(size);
    if (it == files.end()) {
        it = files.emplace(size, recordFile(size)).first;
    }
    return it->second;
}

std::size_t splitAll(const DataLines& lines) {
    std::size_t fields = 0;
    for (std::size_t i = 4; i < lines.count(); ++i) {
        zedi::splitFields(lines.line(static_cast<std::ptrdiff_t>(i)), u',', u'"', true,
                          [&fields](int, const Text&) { ++fields; });
    }
    return fields;
}

// The whole road of a job's data: the file on disk, loaded and every record split.
void BM_LoadAndSplitRecordFile(benchmark::State& state) {
    const std::size_t size = static_cast<std::size_t>(state.range(0));
    char path[] = "/tmp/zedi_bench_XXXXXX";
    const int fd = ::mkstemp(path);
    if (fd < 0) {
        state.SkipWithError("cannot create a temporary file");
        return;
    }
    ::close(fd);
    std::ofstream(path, std::ios::binary) << cachedRecordFile(size);
    for (auto _ : state) {
        const DataLines lines = DataLines::load(path);
        benchmark::DoNotOptimize(splitAll(lines));
    }
    std::remove(path);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}
BENCHMARK(BM_LoadAndSplitRecordFile)->Arg(10 << 20)->Unit(benchmark::kMillisecond);

// Splitting into lines and decoding alone, up to just below the capacity: the cost must grow
// linearly with the size.
void BM_FromBytes(benchmark::State& state) {
    const std::size_t size = static_cast<std::size_t>(state.range(0));
    const std::string& bytes = cachedRecordFile(size);
    for (auto _ : state) {
        benchmark::DoNotOptimize(DataLines::fromBytes(bytes).count());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
    state.SetComplexityN(static_cast<int64_t>(size));
}
BENCHMARK(BM_FromBytes)
    ->Arg(8 << 20)
    ->Arg(16 << 20)
    ->Arg(32 << 20)
    ->Arg(static_cast<int64_t>(DataLines::kCapacityBytes) - 1024)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
