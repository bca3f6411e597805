// Streams built from fresh bytes and shared chunks inflate to the bytes in order.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "reportkit/pdf/Deflate.h"

namespace {

std::string inflate(const std::string& stream, std::size_t length) {
    std::string out(length + 1, '\0');
    uLongf size = static_cast<uLongf>(out.size());
    const int status = uncompress(reinterpret_cast<Bytef*>(out.data()), &size,
                                  reinterpret_cast<const Bytef*>(stream.data()),
                                  static_cast<uLong>(stream.size()));
    EXPECT_EQ(status, Z_OK);
    out.resize(size);
    return out;
}

struct Piece {
    bool shared;
    std::string bytes;
};

class DeflateStreamTest : public testing::TestWithParam<std::vector<Piece>> {};

TEST_P(DeflateStreamTest, InflatesToThePiecesInOrder) {
    std::vector<rk::pdf::SharedChunk> chunks;
    chunks.reserve(GetParam().size());
    rk::pdf::DeflateStream stream;
    std::string expected;
    for (const Piece& piece : GetParam()) {
        expected += piece.bytes;
        if (piece.shared) {
            chunks.push_back(rk::pdf::makeSharedChunk(piece.bytes));
            stream.addShared(chunks.back());
        } else {
            stream.add(piece.bytes);
        }
    }
    EXPECT_EQ(stream.uncompressedLength(), expected.size());
    EXPECT_EQ(inflate(stream.finish(), expected.size()), expected);
}

std::string repeated(const std::string& part, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) {
        out += part;
    }
    return out;
}

INSTANTIATE_TEST_SUITE_P(
    Pieces, DeflateStreamTest,
    testing::Values(std::vector<Piece>{}, std::vector<Piece>{{false, "fresh only"}},
                    std::vector<Piece>{{true, "shared only"}},
                    // A shared chunk repeats what came before; it must not refer back to it.
                    std::vector<Piece>{{false, repeated("abcabc", 100)},
                                       {true, repeated("abcabc", 100)},
                                       {false, repeated("abcabc", 100)},
                                       {true, ""},
                                       {true, repeated("xyz", 5000)}}));

}  // namespace
