// The key a printed job carries: the data's digest, and for a batch's document its list line,
// in a form the spooler keeps as it stands.
#include "office/DocumentKey.h"

#include <gtest/gtest.h>

#include <string>

namespace zedi {
namespace {

const std::string kDigest = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";

const FileStamp kFile{1234567, 812, 1797000000123456789, 1797000000987654321};
const std::string kFileText =
    ",inode=1234567,size=812,mtime=1797000000123456789,ctime=1797000000987654321";

TEST(DocumentKeyTest, SingleRunIsTheDigestAndTheFile) {
    EXPECT_EQ(documentKey(kDigest, kFile, std::nullopt), "sha256=" + kDigest + kFileText);
}

TEST(DocumentKeyTest, BatchDocumentAddsItsListLine) {
    EXPECT_EQ(documentKey(kDigest, kFile, 12), "sha256=" + kDigest + kFileText + ",line=12");
}

// The same bytes in another file, or the file written again, are another request: each part of
// the file's stamp makes a key of its own.
TEST(DocumentKeyTest, EveryPartOfTheFileCounts) {
    const std::string key = documentKey(kDigest, kFile, std::nullopt);
    for (FileStamp other : {FileStamp{1234568, 812, kFile.modifiedNs, kFile.changedNs},
                            FileStamp{1234567, 813, kFile.modifiedNs, kFile.changedNs},
                            FileStamp{1234567, 812, kFile.modifiedNs + 1, kFile.changedNs},
                            FileStamp{1234567, 812, kFile.modifiedNs, kFile.changedNs + 1}}) {
        EXPECT_NE(documentKey(kDigest, other, std::nullopt), key);
    }
}

// A document name is a name of at most 255 octets; the key is plain ASCII below that, whatever
// the numbers (a time before the epoch is negative).
TEST(DocumentKeyTest, FitsAnIppNameAsAscii) {
    const std::string key =
        documentKey(kDigest, FileStamp{UINT64_MAX, UINT64_MAX, INT64_MIN, INT64_MIN}, UINT64_MAX);
    EXPECT_LE(key.size(), 204u);
    for (const char c : key) {
        EXPECT_TRUE(c > 0x20 && c < 0x7f) << key;
    }
}

}  // namespace
}  // namespace zedi
