#include "VirtualDisplay.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Above the numbers that desktops and CI servers usually take.
constexpr int kFirstNumber = 90;
constexpr int kNumbers = 400;

bool exists(const std::string& path) {
    return ::access(path.c_str(), F_OK) == 0;
}

}  // namespace

VirtualDisplay::VirtualDisplay(Reset reset) {
    for (int number = kFirstNumber; number < kFirstNumber + kNumbers; ++number) {
        const std::string lock = "/tmp/zedi-test-display-" + std::to_string(number) + ".lock";
        lockFd_ = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (lockFd_ < 0) {
            return;
        }
        // Another test's server on this number, or one that has not yet been reaped.
        if (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
            ::close(lockFd_);
            lockFd_ = -1;
            continue;
        }
        // A server that is not ours, or the leftovers of one that died: leave the number alone.
        const std::string n = std::to_string(number);
        if (!exists("/tmp/.X11-unix/X" + n) && !exists("/tmp/.X" + n + "-lock") &&
            start(number, reset)) {
            name_ = ":" + n;
            return;
        }
        ::close(lockFd_);
        lockFd_ = -1;
    }
}

bool VirtualDisplay::start(int number, Reset reset) {
    int ready[2];
    if (::pipe(ready) != 0) {
        return false;
    }
    const std::string display = ":" + std::to_string(number);
    pid_ = ::fork();
    if (pid_ == 0) {
        ::close(ready[0]);
        const int devNull = ::open("/dev/null", O_WRONLY);
        ::dup2(devNull, 1);
        ::dup2(devNull, 2);
        const std::string fd = std::to_string(ready[1]);
        // -noreset: by default the server resets whenever its last client leaves, and a client
        // that connects during the reset (the program under test, while the test's xdotool
        // calls come and go) is turned away.
        const char* noReset = reset == Reset::Never ? "-noreset" : nullptr;
        ::execlp("Xvfb", "Xvfb", display.c_str(), "-displayfd", fd.c_str(), "-screen", "0",
                 "1280x1024x24", "-nolisten", "tcp", noReset, static_cast<char*>(nullptr));
        _exit(127);
    }
    ::close(ready[1]);
    // Xvfb writes its display number once it accepts clients; nothing arrives when it fails.
    std::string told;
    char c = 0;
    while (pid_ > 0 && ::read(ready[0], &c, 1) == 1 && c != '\n') {
        told += c;
    }
    ::close(ready[0]);
    if (told == std::to_string(number)) {
        return true;
    }
    stop();
    return false;
}

void VirtualDisplay::stop() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
}

VirtualDisplay::~VirtualDisplay() {
    // The number is given up only once its server has exited and removed its socket.
    stop();
    if (lockFd_ >= 0) {
        ::close(lockFd_);
    }
}
