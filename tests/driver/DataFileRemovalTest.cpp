// The data file goes once its document is out; when it cannot, that is said, with the reason.
#include "office/DataFileRemoval.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace zedi {
namespace {

namespace fs = std::filesystem;

FileIdentity identity(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

TEST(DataFileRemoval, AFileThatCannotBeDeletedIsTold) {
    // Readable, never deletable, whoever runs the test (root too).
    const std::string path = "/proc/version";
    EXPECT_EQ(deleteDataFile(path, identity(path)),
              "the document is out, but its data file could not be deleted: Operation not "
              "permitted; do not print it again");
}

TEST(DataFileRemoval, GoneIsGoneWhoeverTookIt) {
    char pattern[] = "/tmp/zedi-removal-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path root = pattern;
    const std::string path = (root / "c.dat").string();
    std::ofstream(path) << "first";
    const FileIdentity read = identity(path);
    // Another document took the name since (made while ours still existed, so it is another
    // file): ours is gone, the other one stays.
    std::ofstream((root / "next.dat").string()) << "second";
    fs::rename(root / "next.dat", path);
    EXPECT_EQ(deleteDataFile(path, read), std::nullopt);
    EXPECT_TRUE(fs::exists(path));

    const FileIdentity next = identity(path);
    EXPECT_EQ(deleteDataFile(path, next), std::nullopt);
    EXPECT_FALSE(fs::exists(path));
    // Already gone: nothing to tell.
    EXPECT_EQ(deleteDataFile(path, next), std::nullopt);
    fs::remove_all(root);
}

}  // namespace
}  // namespace zedi
