#include "reportkit/pdf/Deflate.h"

#include <zlib.h>

#include <stdexcept>

namespace rk::pdf {

namespace {

// One compressor a thread, reset between uses: setting one up costs more than compressing a
// small piece.
class RawDeflater {
public:
    RawDeflater() {
        if (deflateInit2(&z_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) !=
            Z_OK) {
            throw std::runtime_error("deflate: cannot start");
        }
    }
    ~RawDeflater() { deflateEnd(&z_); }
    RawDeflater(const RawDeflater&) = delete;
    RawDeflater& operator=(const RawDeflater&) = delete;

    // Raw deflate of raw, ended with a full flush: the output is byte aligned, not final, and
    // does not look back past its own start.
    void compress(std::string_view raw, std::string& out) {
        deflateReset(&z_);
        // Into a buffer kept between calls, then appended: no zero-filling or growing of out
        // for the worst case.
        const std::size_t bound = deflateBound(&z_, static_cast<uLong>(raw.size())) + 16;
        if (scratch_.size() < bound) {
            scratch_.resize(bound);
        }
        z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
        z_.avail_in = static_cast<uInt>(raw.size());
        z_.next_out = reinterpret_cast<Bytef*>(scratch_.data());
        z_.avail_out = static_cast<uInt>(bound);
        const int status = ::deflate(&z_, Z_FULL_FLUSH);
        if (status != Z_OK || z_.avail_in != 0) {
            throw std::runtime_error("deflate: output too small");
        }
        out.append(scratch_.data(), bound - z_.avail_out);
    }

private:
    z_stream z_{};
    std::string scratch_;
};

void deflateRaw(std::string_view raw, std::string& out) {
    thread_local RawDeflater deflater;
    deflater.compress(raw, out);
}

std::uint32_t adlerOf(std::string_view raw) {
    return static_cast<std::uint32_t>(
        adler32(1, reinterpret_cast<const Bytef*>(raw.data()), static_cast<uInt>(raw.size())));
}

// A document's font program compresses to some 20 KB.
constexpr std::size_t kTypicalStreamSize = 32 * 1024;

}  // namespace

SharedChunk makeSharedChunk(std::string_view raw) {
    SharedChunk chunk;
    chunk.length = raw.size();
    chunk.adler = adlerOf(raw);
    deflateRaw(raw, chunk.deflated);
    return chunk;
}

DeflateStream::DeflateStream() {
    out_.reserve(kTypicalStreamSize);
    out_.push_back(static_cast<char>(0x78));
    out_.push_back(static_cast<char>(0x9c));
}

DeflateStream::~DeflateStream() = default;

void DeflateStream::add(std::string_view fresh) {
    pending_.append(fresh);
}

void DeflateStream::flushFresh() {
    if (pending_.empty()) {
        return;
    }
    const std::uint32_t adler = adlerOf(pending_);
    adler_ = static_cast<std::uint32_t>(
        adler32_combine(adler_, adler, static_cast<z_off_t>(pending_.size())));
    length_ += pending_.size();
    deflateRaw(pending_, out_);
    pending_.clear();
}

void DeflateStream::addShared(const SharedChunk& chunk) {
    flushFresh();
    adler_ = static_cast<std::uint32_t>(
        adler32_combine(adler_, chunk.adler, static_cast<z_off_t>(chunk.length)));
    length_ += chunk.length;
    out_.append(chunk.deflated);
}

std::string DeflateStream::finish() {
    flushFresh();
    // The final block: an empty fixed-Huffman block with BFINAL set (bits 1, 01, then the
    // end-of-block code 0000000), padded to the byte.
    out_.push_back(static_cast<char>(0x03));
    out_.push_back(static_cast<char>(0x00));
    for (int shift = 24; shift >= 0; shift -= 8) {
        out_.push_back(static_cast<char>((adler_ >> shift) & 0xff));
    }
    return std::move(out_);
}

std::string deflate(std::string_view raw) {
    DeflateStream stream;
    stream.add(raw);
    return stream.finish();
}

}  // namespace rk::pdf
