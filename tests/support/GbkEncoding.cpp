#include "GbkEncoding.h"

#include <iconv.h>

#include <bit>
#include <stdexcept>

namespace zedi {

namespace {

constexpr const char* kNativeUtf16 =
    std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";

class Encoder {
public:
    Encoder() {
        for (const char* name : {"CP936", "GBK"}) {
            cd_ = iconv_open(name, kNativeUtf16);
            if (cd_ != reinterpret_cast<iconv_t>(-1)) {
                return;
            }
        }
        throw std::runtime_error("no GBK converter");
    }
    ~Encoder() { iconv_close(cd_); }
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;

    // One character (one or two UTF-16 units) as GBK; empty when GBK cannot hold it.
    std::string character(TextView units) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char out[8];
        char* in = const_cast<char*>(reinterpret_cast<const char*>(units.data()));
        std::size_t inLeft = units.size() * sizeof(char16_t);
        char* outPtr = out;
        std::size_t outLeft = sizeof out;
        if (iconv(cd_, &in, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) {
            return {};
        }
        return std::string(out, outPtr);
    }

private:
    iconv_t cd_ = reinterpret_cast<iconv_t>(-1);
};

}  // namespace

std::string encodeGbk(TextView text) {
    thread_local Encoder encoder;
    std::string out;
    out.reserve(text.size() * 2);
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] < 0x80) {
            out += static_cast<char>(text[i++]);
            continue;
        }
        const std::size_t units =
            isHighSurrogate(text[i]) && i + 1 < text.size() && isLowSurrogate(text[i + 1]) ? 2 : 1;
        const std::string bytes = encoder.character(text.substr(i, units));
        out += bytes.empty() ? std::string("?") : bytes;
        i += units;
    }
    return out;
}

}  // namespace zedi
