#include "office/DataFileLock.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace zedi {
namespace {

class DataFileLockTest : public testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("lock-test-" + std::to_string(::getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        path_ = (dir_ / "job.dat").string();
        std::ofstream(path_) << "0\n0\n\n\n";
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::filesystem::path dir_;
    std::string path_;
};

TEST_F(DataFileLockTest, ASecondLockOnTheFileIsBusyUntilTheFirstGoes) {
    std::optional<DataFileLock> first(std::in_place, path_);
    ASSERT_EQ(first->state(), DataFileLock::State::Held);
    EXPECT_EQ(DataFileLock(path_).state(), DataFileLock::State::Busy);
    first.reset();
    EXPECT_EQ(DataFileLock(path_).state(), DataFileLock::State::Held);
}

TEST_F(DataFileLockTest, AReadOnlyFileIsLockedAndNotChanged) {
    ::chmod(path_.c_str(), 0444);
    const auto before = std::filesystem::last_write_time(path_);
    {
        DataFileLock first(path_);
        EXPECT_EQ(first.state(), DataFileLock::State::Held);
        EXPECT_EQ(DataFileLock(path_).state(), DataFileLock::State::Busy);
    }
    EXPECT_EQ(std::filesystem::last_write_time(path_), before);
    EXPECT_EQ(std::filesystem::file_size(path_), 6u);
}

TEST_F(DataFileLockTest, AMissingFileIsGone) {
    EXPECT_EQ(DataFileLock((dir_ / "none.dat").string()).state(), DataFileLock::State::Gone);
}

// A run that had the lock deleted the file when it was done: a run that opened it before that
// finds it gone once it has the lock, not a file of its own to print.
TEST_F(DataFileLockTest, AFileDeletedOrReplacedUnderTheLockIsGone) {
    {
        DataFileLock first(path_);
        ASSERT_EQ(first.state(), DataFileLock::State::Held);
        std::filesystem::remove(path_);
    }
    EXPECT_EQ(DataFileLock(path_).state(), DataFileLock::State::Gone);
}

TEST_F(DataFileLockTest, AFolderIsNotLocked) {
    EXPECT_EQ(DataFileLock(dir_.string()).state(), DataFileLock::State::NotLocked);
}

// Locks go with the process: a run killed with SIGKILL leaves the file free.
TEST_F(DataFileLockTest, AKilledHolderLeavesNoLock) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const DataFileLock held(path_);
        const char state = held.state() == DataFileLock::State::Held ? 'h' : 'n';
        (void)::write(ready[1], &state, 1);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char state = 0;
    ASSERT_EQ(::read(ready[0], &state, 1), 1);
    ::close(ready[0]);
    EXPECT_EQ(state, 'h');
    EXPECT_EQ(DataFileLock(path_).state(), DataFileLock::State::Busy);
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_EQ(DataFileLock(path_).state(), DataFileLock::State::Held);
}

}  // namespace
}  // namespace zedi
