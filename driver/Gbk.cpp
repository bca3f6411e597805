#include "driver/Gbk.h"

#include <iconv.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>

namespace zedi {

namespace {

constexpr char16_t kReplacement = 0xFFFD;
constexpr const char* kNativeUtf16 =
    std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";

iconv_t openGbk() {
    for (const char* name : {"CP936", "GBK"}) {
        iconv_t cd = iconv_open(kNativeUtf16, name);
        if (cd != reinterpret_cast<iconv_t>(-1)) {
            return cd;
        }
    }
    return reinterpret_cast<iconv_t>(-1);
}

// One converter per thread, opened on first use: opening one per call would
// dominate the cost of decoding a file line by line.
class Converter {
public:
    Converter() : cd_(openGbk()) {}
    ~Converter() {
        if (valid()) {
            iconv_close(cd_);
        }
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts as much as it can; on failure errno tells why and the pointers stop at the
    // offending input. Returns false on failure.
    bool convert(const char*& in, std::size_t& inLeft, char*& out, std::size_t& outLeft) {
        char* inPtr = const_cast<char*>(in);
        const std::size_t result = iconv(cd_, &inPtr, &inLeft, &out, &outLeft);
        in = inPtr;
        if (result == static_cast<std::size_t>(-1)) {
            return false;
        }
        return true;
    }

    void reset() { iconv(cd_, nullptr, nullptr, nullptr, nullptr); }

private:
    iconv_t cd_;
};

Converter& decoder() {
    thread_local Converter converter;
    return converter;
}

}  // namespace

Text decodeGbk(std::string_view bytes) {
    const auto firstNonAscii = std::find_if(
        bytes.begin(), bytes.end(), [](char b) { return static_cast<unsigned char>(b) >= 0x80; });
    const auto asciiPrefix = static_cast<std::size_t>(firstNonAscii - bytes.begin());
    // Every GBK character takes at least one byte and gives one UTF-16 unit.
    Text out(bytes.size(), u'\0');
    std::transform(bytes.begin(), firstNonAscii, out.begin(),
                   [](char b) { return static_cast<char16_t>(b); });
    if (asciiPrefix == bytes.size()) {
        return out;
    }

    const char* in = bytes.data() + asciiPrefix;
    std::size_t inLeft = bytes.size() - asciiPrefix;
    std::size_t written = asciiPrefix;
    Converter& converter = decoder();
    if (converter.valid()) {
        converter.reset();
    }
    while (inLeft > 0) {
        char* outPtr = reinterpret_cast<char*>(out.data() + written);
        std::size_t outLeft = (out.size() - written) * sizeof(char16_t);
        const std::size_t outBefore = outLeft;
        const bool done = converter.valid() && converter.convert(in, inLeft, outPtr, outLeft);
        written += (outBefore - outLeft) / sizeof(char16_t);
        if (done) {
            break;
        }
        if (converter.valid() && errno == E2BIG) {
            out.resize(out.size() + inLeft + 16);
            continue;
        }
        // Not GBK (EILSEQ), cut off at the end (EINVAL), or no converter: the conversion
        // consumed nothing, so step over one byte and mark it.
        if (written == out.size()) {
            out.resize(out.size() + inLeft + 16);
        }
        const auto byte = static_cast<unsigned char>(*in);
        out[written++] = !converter.valid() && byte < 0x80 ? char16_t{byte} : kReplacement;
        ++in;
        --inLeft;
        if (converter.valid()) {
            converter.reset();
        }
    }
    out.resize(written);
    return out;
}

}  // namespace zedi
