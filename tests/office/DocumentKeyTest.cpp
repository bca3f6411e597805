// The key a printed job carries: the data's digest, and for a batch's document its list line,
// in a form the spooler keeps as it stands.
#include "office/DocumentKey.h"

#include <gtest/gtest.h>

#include <string>

namespace zedi {
namespace {

const std::string kDigest = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";

TEST(DocumentKeyTest, SingleRunIsTheDigestAlone) {
    EXPECT_EQ(documentKey(kDigest, std::nullopt), "sha256=" + kDigest);
}

TEST(DocumentKeyTest, BatchDocumentAddsItsListLine) {
    EXPECT_EQ(documentKey(kDigest, 12), "sha256=" + kDigest + ",line=12");
}

// A document name is a name of at most 255 octets; the key is plain ASCII far below that.
TEST(DocumentKeyTest, FitsAnIppNameAsAscii) {
    const std::string key = documentKey(kDigest, UINT64_MAX);
    EXPECT_LE(key.size(), 97u);
    for (const char c : key) {
        EXPECT_TRUE(c > 0x20 && c < 0x7f) << key;
    }
}

}  // namespace
}  // namespace zedi
