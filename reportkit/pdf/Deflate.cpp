#include "reportkit/pdf/Deflate.h"

#include <libdeflate.h>

#include <new>
#include <stdexcept>

namespace rk::pdf {

namespace {

// zlib's own level 6 ratio: libdeflate reaches it (a little smaller) in a fifth of zlib's time,
// and every stream here is compressed whole in one call, which is what libdeflate does.
constexpr int kLevel = 6;

// One compressor a thread: setting one up costs more than compressing a page's content.
class Deflater {
public:
    Deflater() : compressor_(libdeflate_alloc_compressor(kLevel)) {
        if (compressor_ == nullptr) {
            throw std::bad_alloc();
        }
    }
    ~Deflater() { libdeflate_free_compressor(compressor_); }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    std::string compress(std::string_view raw) {
        std::string out(libdeflate_zlib_compress_bound(compressor_, raw.size()), '\0');
        const std::size_t size =
            libdeflate_zlib_compress(compressor_, raw.data(), raw.size(), out.data(), out.size());
        if (size == 0) {
            throw std::runtime_error("deflate: output too small");
        }
        out.resize(size);
        return out;
    }

private:
    libdeflate_compressor* compressor_;
};

}  // namespace

std::string deflate(std::string_view raw) {
    thread_local Deflater deflater;
    return deflater.compress(raw);
}

}  // namespace rk::pdf
