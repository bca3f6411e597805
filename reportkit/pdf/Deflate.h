#pragma once
// zlib streams for PDF (FlateDecode), built from fresh bytes and from pieces compressed once and
// reused: a glyph's outline is the same in every document, so it is compressed once per process
// and copied into every font stream that needs it.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace rk::pdf {

// Bytes compressed on their own as raw deflate blocks that end on a byte boundary and refer to
// nothing before them, so they can stand anywhere inside a deflate stream.
struct SharedChunk {
    std::size_t length = 0;   // uncompressed
    std::uint32_t adler = 1;  // Adler-32 of the uncompressed bytes
    std::string deflated;
};

SharedChunk makeSharedChunk(std::string_view raw);

// Builds one zlib stream in order from fresh bytes and shared chunks.
class DeflateStream {
public:
    DeflateStream();
    ~DeflateStream();
    DeflateStream(const DeflateStream&) = delete;
    DeflateStream& operator=(const DeflateStream&) = delete;

    void add(std::string_view fresh);
    void addShared(const SharedChunk& chunk);
    // The whole stream: zlib header, the blocks, the final block and the checksum.
    std::string finish();
    std::size_t uncompressedLength() const { return length_ + pending_.size(); }

private:
    void flushFresh();

    std::string out_;
    std::string pending_;
    std::uint32_t adler_ = 1;
    std::size_t length_ = 0;
};

// One-shot compression of bytes into a zlib stream.
std::string deflate(std::string_view raw);

}  // namespace rk::pdf
