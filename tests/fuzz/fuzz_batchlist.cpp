// Arbitrary bytes as a batch's list: every entry is a trimmed, non-empty path, its PDF name lies
// in the folder unless the line was refused, a repeated PDF name points back at the first entry
// that has it, and every result line is one line of valid UTF-8.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "office/BatchList.h"
#include "office/ResultLine.h"
#include "tests/fuzz/FuzzCheck.h"

using namespace zedi;

namespace {

bool isValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        if ((lead >= 0x80 && lead < 0xC2) || lead > 0xF4 || i + length > text.size()) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
                return false;
            }
        }
        i += length;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string dir = "out";
    const auto entries = readBatchList(text, dir);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const BatchEntry& entry = entries[i];
        FUZZ_CHECK(entry.path.find('\n') == std::string::npos);
        // A line holding a NUL byte (even nothing but one) is refused and names no file; a
        // refused line that names one (the same PDF as an earlier line) says why.
        if (entry.refusal) {
            FUZZ_CHECK(!entry.refusal->empty());
        }
        if (entry.pdfPath.empty()) {
            FUZZ_CHECK(entry.refusal && !entry.sameOutputAs);
        } else {
            FUZZ_CHECK(!entry.path.empty());
            FUZZ_CHECK(static_cast<unsigned char>(entry.path.front()) > 32);
            FUZZ_CHECK(static_cast<unsigned char>(entry.path.back()) > 32);
            FUZZ_CHECK(entry.pdfPath.starts_with("out/") && entry.pdfPath.ends_with(".pdf"));
            FUZZ_CHECK(entry.pdfPath.find('/', 4) == std::string::npos);
        }
        if (entry.sameOutputAs) {
            FUZZ_CHECK(*entry.sameOutputAs < i);
            FUZZ_CHECK(entries[*entry.sameOutputAs].pdfPath == entry.pdfPath);
            FUZZ_CHECK(!entries[*entry.sameOutputAs].sameOutputAs);
        }
        BatchResult result;
        result.data = entry.path;
        result.error = entry.pdfPath;
        const std::string line = resultLine(result);
        FUZZ_CHECK(line.ends_with("}\n"));
        FUZZ_CHECK(line.find('\n') == line.size() - 1);
        FUZZ_CHECK(isValidUtf8(line));
    }
    // Without a folder nothing is named for a PDF.
    for (const BatchEntry& entry : readBatchList(text, {})) {
        FUZZ_CHECK(entry.pdfPath.empty() && !entry.sameOutputAs);
    }
    return 0;
}
