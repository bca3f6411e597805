#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/DataLines.h"
#include "office/JobError.h"

namespace zedi {
namespace {

const std::string kData = ZEDI_DRIVER_TEST_DATA;

std::vector<Text> allLines(const DataLines& lines) {
    std::vector<Text> out;
    for (std::size_t i = 0; i < lines.count(); ++i) {
        out.emplace_back(lines.line(static_cast<std::ptrdiff_t>(i)));
    }
    return out;
}

std::string jobErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const JobError& e) {
        return e.what();
    }
    return "(no error)";
}

struct FileCase {
    const char* file;
    std::vector<Text> lines;
};

class DataFile : public testing::TestWithParam<FileCase> {};

TEST_P(DataFile, SplitsIntoLinesKeptAsRead) {
    EXPECT_EQ(allLines(DataLines::load(kData + "/" + GetParam().file)), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, DataFile,
    testing::Values(FileCase{"breaks_mixed.txt", {u"a", u"b", u"c", u"d"}},
                    FileCase{"final_break.txt", {u"a", u"", u"b"}},
                    FileCase{"lf_cr.txt", {u"a", u"", u"b", u""}}, FileCase{"empty.txt", {}},
                    FileCase{"invalid_gbk.txt", {u"A\uFFFD B\uFFFD€\u4e2d\uFFFD\x7f\uFFFD"}},
                    FileCase{"control_only.txt", {u"0", u"0", u"20240101", u"20241231"}},
                    FileCase{"certificate.txt",
                             {u"0", u"1", u"", u"",
                              u"\"1\",\"1\",\"张三\",\"上海市浦东新区张江路 690 "
                              u"号\",\"200120\",\"F00000123456\",\"中国银行\",\" 13800138000 "
                              u"\",\"\""}}),
    [](const auto& info) {
        std::string name = info.param.file;
        return name.substr(0, name.find('.'));
    });

struct BytesCase {
    const char* name;
    std::string bytes;
    std::vector<Text> lines;
};

class DataBytes : public testing::TestWithParam<BytesCase> {};

TEST_P(DataBytes, SplitsAtCrLfLoneCrAndLoneLf) {
    EXPECT_EQ(allLines(DataLines::fromBytes(GetParam().bytes)), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(Bytes, DataBytes,
                         testing::Values(BytesCase{"crlf", "1\r\n2\r\n", {u"1", u"2"}},
                                         BytesCase{"lone_cr", "1\r2\r", {u"1", u"2"}},
                                         BytesCase{"lone_lf", "1\n2", {u"1", u"2"}},
                                         BytesCase{"only_a_break", "\r\n", {u""}},
                                         BytesCase{"two_final_breaks", "1\n\n", {u"1", u""}},
                                         BytesCase{"blanks_kept", " 1 \t\r\n", {u" 1 \t"}},
                                         BytesCase{"cr_cr_lf", "1\r\r\n2", {u"1", u"", u"2"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DataLines, KeepsALineLongerThan4096BytesWhole) {
    const DataLines lines = DataLines::load(kData + "/long_line.txt");
    ASSERT_EQ(lines.count(), 3u);
    EXPECT_EQ(lines.line(1), Text(2500, u'中'));
    EXPECT_EQ(lines.line(2), u"end");
}

TEST(DataLines, IndexOutsideTheLinesReadsEmpty) {
    const DataLines lines = DataLines::fromBytes("0\r\n1\r\n");
    EXPECT_EQ(lines.line(-1), u"");
    EXPECT_EQ(lines.line(2), u"");
    EXPECT_EQ(lines.line(1000), u"");
    EXPECT_EQ(DataLines().line(0), u"");
}

TEST(DataLines, RefusesANulByteNamingItsLine) {
    EXPECT_EQ(jobErrorOf([] { DataLines::load(kData + "/nul_line3.txt"); }),
              "Data file holds a NUL byte in line 3");
    EXPECT_EQ(jobErrorOf([] { DataLines::fromBytes(std::string("\0", 1)); }),
              "Data file holds a NUL byte in line 1");
    EXPECT_EQ(jobErrorOf([] { DataLines::fromBytes(std::string("a\r\nb\r\n\0", 7)); }),
              "Data file holds a NUL byte in line 3");
}

TEST(DataLines, RefusesMoreThanTheCapacity) {
    EXPECT_EQ(
        jobErrorOf([] { DataLines::fromBytes(std::string(DataLines::kCapacityBytes + 1, '\n')); }),
        "Text exceeds memo capacity");

    // A sparse file takes no disk space: the size alone must refuse it.
    const std::string path = testing::TempDir() + "/zedi_over_capacity.txt";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(DataLines::kCapacityBytes + 1)), 0);
    ::close(fd);
    EXPECT_EQ(jobErrorOf([&] { DataLines::load(path); }), "Text exceeds memo capacity");
    std::remove(path.c_str());
}

struct OpenCase {
    const char* name;
    std::string path;
    std::string message;
};

class CannotOpen : public testing::TestWithParam<OpenCase> {};

TEST_P(CannotOpen, NamesThePathAsGivenAndWhy) {
    EXPECT_EQ(jobErrorOf([] { DataLines::load(GetParam().path); }), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, CannotOpen,
    testing::Values(
        // The classic run's words: the empty path after "Cannot open file ".
        OpenCase{"empty_path", "", "Cannot open file "},
        OpenCase{"missing", kData + "/no_such_file.txt",
                 "Cannot open file " + kData + "/no_such_file.txt: No such file or directory"},
        OpenCase{"directory", kData, "Cannot open file " + kData + ": is a folder"},
        OpenCase{"gbk_bytes_in_path", "/no_such_dir/\xd6\xd0.txt",
                 "Cannot open file /no_such_dir/\xd6\xd0.txt: No such file or directory"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zedi
