// Reading a data, settings or list file whole: what is not a plain file is refused before it is
// opened (a FIFO would wait for a writer forever), while a list may still come through a pipe;
// and a source without end is refused at its limit.
#include "office/WholeFile.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace zedi {
namespace {

namespace fs = std::filesystem;

class WholeFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/zedi-wholefile-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
    }
    void TearDown() override {
        for (const int fd : open_) {
            ::close(fd);
        }
        fs::remove_all(root_);
    }
    std::string at(const std::string& name) const { return (root_ / name).string(); }
    int keep(int fd) {
        open_.push_back(fd);
        return fd;
    }

    fs::path root_;
    std::vector<int> open_;
};

TEST_F(WholeFileTest, AFifoADeviceOrASocketIsRefusedUnopened) {
    // A FIFO holding bytes, kept open for writing by the test: a reader that opened it would
    // take them, then wait for more for ever.
    ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0600), 0);
    const int writer = keep(::open(at("fifo").c_str(), O_RDWR | O_NONBLOCK));
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::write(writer, "waiting", 7), 7);
    const int listening = keep(::socket(AF_UNIX, SOCK_STREAM, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, at("socket").c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    for (const std::string& path : {at("fifo"), std::string("/dev/null"), at("socket")}) {
        SCOPED_TRACE(path);
        const WholeFile file = readWholeFile(path, 1 << 20);
        EXPECT_TRUE(file.notRegular);
        EXPECT_FALSE(file.ok());
        EXPECT_TRUE(file.bytes.empty());
    }
    char left[8] = {};
    EXPECT_EQ(::read(writer, left, sizeof left), 7) << "the FIFO was read";
}

TEST_F(WholeFileTest, AListMayComeThroughAPipe) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    keep(ends[0]);
    ASSERT_EQ(::write(ends[1], "c.dat\n", 6), 6);
    ::close(ends[1]);
    // What <(...) gives a program: the pipe under a name.
    const std::string name = "/proc/self/fd/" + std::to_string(ends[0]);
    const WholeFile file = readWholeFile(name, 1 << 20, FileKinds::AnyReadable);
    ASSERT_TRUE(file.ok()) << std::strerror(file.error);
    EXPECT_EQ(file.bytes, "c.dat\n");
}

TEST_F(WholeFileTest, AStreamIsReadWholeAndRefusedPastItsLimit) {
    const std::string bytes(3 << 20, 'x');  // several pieces
    const int fd = keep(::open(at("list").c_str(), O_RDWR | O_CREAT, 0600));
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ASSERT_EQ(::lseek(fd, 0, SEEK_SET), 0);
    const WholeFile whole = readWholeStream(fd, bytes.size());
    ASSERT_TRUE(whole.ok());
    EXPECT_EQ(whole.bytes, bytes);

    ASSERT_EQ(::lseek(fd, 0, SEEK_SET), 0);
    const WholeFile tooLarge = readWholeStream(fd, bytes.size() - 1);
    EXPECT_TRUE(tooLarge.tooLarge);
    EXPECT_TRUE(tooLarge.bytes.empty());
}

TEST_F(WholeFileTest, AFolderIsStillSaidToBeOne) {
    const WholeFile file = readWholeFile(root_.string(), 1 << 20);
    EXPECT_EQ(file.error, EISDIR);
    EXPECT_FALSE(file.notRegular);
}

}  // namespace
}  // namespace zedi
