#include "reportkit/pdf/Deflate.h"

#include <zlib.h>

#include <stdexcept>

namespace rk::pdf {

namespace {

// One compressor a thread, reset between uses: setting one up costs more than compressing a
// page's content.
class Deflater {
public:
    Deflater() {
        if (deflateInit(&z_, Z_DEFAULT_COMPRESSION) != Z_OK) {
            throw std::runtime_error("deflate: cannot start");
        }
    }
    ~Deflater() { deflateEnd(&z_); }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    std::string compress(std::string_view raw) {
        deflateReset(&z_);
        std::string out(deflateBound(&z_, static_cast<uLong>(raw.size())), '\0');
        z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
        z_.avail_in = static_cast<uInt>(raw.size());
        z_.next_out = reinterpret_cast<Bytef*>(out.data());
        z_.avail_out = static_cast<uInt>(out.size());
        if (::deflate(&z_, Z_FINISH) != Z_STREAM_END) {
            throw std::runtime_error("deflate: output too small");
        }
        out.resize(out.size() - z_.avail_out);
        return out;
    }

private:
    z_stream z_{};
};

}  // namespace

std::string deflate(std::string_view raw) {
    thread_local Deflater deflater;
    return deflater.compress(raw);
}

}  // namespace rk::pdf
