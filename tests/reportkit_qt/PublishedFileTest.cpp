// A file that takes its name only once complete: never over another file when it is not to
// replace one, also against a writer racing for the same name; a replaced file passes nothing on
// (least of all its permissions), a link is replaced rather than followed, and a FIFO or a device
// under the name is never replaced.
#include "office/PublishedFile.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

namespace rk::qt {
namespace {

namespace fs = std::filesystem;

mode_t currentUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// Writes text whole to fd; throws std::system_error with the errno of a failed write.
void writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw std::system_error(errno, std::generic_category());
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

class PublishedFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/zedi-published-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
    }
    void TearDown() override { fs::remove_all(root_); }
    std::string at(const std::string& name) const { return (root_ / name).string(); }
    std::string content(const std::string& name) const {
        std::ifstream in(at(name), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(root_)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }
    // Writes text to name; the errno publishing failed with, 0 when it did not.
    int publish(const std::string& name, const std::string& text, ExistingFile existing) const {
        try {
            PublishedFile file(at(name));
            writeAll(file.descriptor(), text);
            file.publish(existing);
            return 0;
        } catch (const std::system_error& error) {
            return error.code().value();
        }
    }

    fs::path root_;
};

TEST_F(PublishedFileTest, ATakenNameIsNeverReplacedWhenItMustNotBe) {
    ASSERT_EQ(publish("c.pdf", "first", ExistingFile::Refuse), 0);
    EXPECT_EQ(publish("c.pdf", "second", ExistingFile::Refuse), EEXIST);
    EXPECT_EQ(content("c.pdf"), "first");
    // A link under the name is not followed to be written over either.
    fs::create_symlink("c.pdf", root_ / "link.pdf");
    EXPECT_EQ(publish("link.pdf", "third", ExistingFile::Refuse), EEXIST);
    EXPECT_EQ(content("c.pdf"), "first");
    // Nothing half written is left beside them.
    EXPECT_EQ(entries().size(), 2U);
}

TEST_F(PublishedFileTest, OfWritersRacingForANameExactlyOneWins) {
    constexpr int kNames = 50;
    std::atomic<int> wins[kNames] = {};
    std::vector<std::thread> writers;
    for (int writer = 0; writer < 4; ++writer) {
        writers.emplace_back([&, writer] {
            for (int i = 0; i < kNames; ++i) {
                const std::string text = "writer " + std::to_string(writer);
                if (publish(std::to_string(i) + ".pdf", text, ExistingFile::Refuse) == 0) {
                    ++wins[i];
                }
            }
        });
    }
    for (std::thread& writer : writers) {
        writer.join();
    }
    for (int i = 0; i < kNames; ++i) {
        EXPECT_EQ(wins[i].load(), 1) << i;
    }
    EXPECT_EQ(entries().size(), static_cast<std::size_t>(kNames));
}

TEST_F(PublishedFileTest, AReplacedFileOrLinkPassesNothingOnAndOnlyThoseAreReplaced) {
    ASSERT_EQ(publish("c.pdf", "first", ExistingFile::Replace), 0);
    ASSERT_EQ(::chmod(at("c.pdf").c_str(), 06666), 0);
    ASSERT_EQ(publish("c.pdf", "second", ExistingFile::Replace), 0);
    EXPECT_EQ(content("c.pdf"), "second");
    struct stat info {};
    ASSERT_EQ(::stat(at("c.pdf").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, kCustomerFileMode & ~currentUmask());

    // The link goes, its target stays as it was.
    fs::create_symlink("c.pdf", root_ / "link.pdf");
    ASSERT_EQ(publish("link.pdf", "third", ExistingFile::Replace), 0);
    ASSERT_EQ(::lstat(at("link.pdf").c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(content("link.pdf"), "third");
    EXPECT_EQ(content("c.pdf"), "second");
    ASSERT_EQ(::unlink(at("link.pdf").c_str()), 0);

    ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0600), 0);
    EXPECT_NE(publish("fifo", "third", ExistingFile::Replace), 0);
    ASSERT_EQ(::lstat(at("fifo").c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_EQ(entries().size(), 2U);
}

}  // namespace
}  // namespace rk::qt
