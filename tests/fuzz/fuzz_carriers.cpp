// Arbitrary bytes as the command line: arguments 1 to 3 separated by NUL bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "driver/CommandLine.h"
#include "tests/fuzz/FuzzCheck.h"

using namespace zedi;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> args(1);
    for (std::size_t i = 0; i < size && args.size() <= 3; ++i) {
        if (data[i] == 0) {
            args.emplace_back();
        } else {
            args.back().push_back(static_cast<char>(data[i]));
        }
    }
    if (args.size() > 3) {
        args.pop_back();
    }
    const JobArguments job = readJobArguments(args);
    FUZZ_CHECK(job.path.size() <= args[0].size());
    FUZZ_CHECK(job.path.empty() || static_cast<unsigned char>(job.path.front()) > 32);
    FUZZ_CHECK(job.path.empty() || static_cast<unsigned char>(job.path.back()) > 32);
    FUZZ_CHECK(job.delimiter > 32);
    FUZZ_CHECK(job.quote > 32 && job.quote != u'@');
    for (const std::string& arg : args) {
        FUZZ_CHECK(delimiterFromCarrier(arg) > 32);
        FUZZ_CHECK(quoteFromCarrier(arg) > 32);
    }
    return 0;
}
