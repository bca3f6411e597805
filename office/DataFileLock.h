#pragma once
// A data file is worked on by one run at a time: while its document is under way the run holds
// an exclusive flock(2) on the file (the file itself is never written). The lock is the open
// file description's, so it goes with the process however the process ends: a killed run leaves
// none behind.
//
// flock, not an fcntl lock: an exclusive fcntl lock (POSIX or open-file-description) needs the
// file open for writing, and a data file may be read-only to the run; flock(LOCK_EX) holds on a
// descriptor opened read-only. On NFS the kernel carries flock out as a whole-file fcntl lock on
// the server (Linux 2.6.12 on), which does need write access: the file is opened for reading and
// writing where its mode allows, and read-only only where it does not.
#include <string>

namespace zedi {

class DataFileLock {
public:
    enum class State {
        Held,       // this run holds the lock
        Busy,       // another run holds it
        Gone,       // the path names no file (any more): deleted by the run that had it
        NotLocked,  // the file cannot be locked here (not a plain file, no lock service): the
                    // document goes on unlocked, as it would without locks
    };

    // Takes the lock on the file at path without waiting.
    explicit DataFileLock(const std::string& path);
    ~DataFileLock();
    DataFileLock(const DataFileLock&) = delete;
    DataFileLock& operator=(const DataFileLock&) = delete;
    DataFileLock(DataFileLock&& other) noexcept;
    DataFileLock& operator=(DataFileLock&& other) = delete;

    State state() const { return state_; }
    // errno of the open or the flock that failed (NotLocked, Gone).
    int error() const { return error_; }

private:
    int fd_ = -1;
    State state_ = State::NotLocked;
    int error_ = 0;
};

}  // namespace zedi
