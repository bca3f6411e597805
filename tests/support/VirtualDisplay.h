#pragma once
// A private X server (Xvfb) for tests that need a display.
//
// A display number is only ever used by one of our servers at a time, and only once the server
// that used it before has fully exited: each number has a lock file that the test process holds
// from before its server starts until after that server has been reaped. Letting Xvfb pick a
// free number itself (-displayfd alone) is not enough: a server still shutting down has given
// up its number but not yet removed its socket file, and removes the new server's socket.
#include <string>

class VirtualDisplay {
public:
    // Whether the server resets when its last client leaves, as Xvfb does by default (and so
    // under xvfb-run): a client that connects during the reset is turned away.
    enum class Reset { Never, WhenLastClientLeaves };

    explicit VirtualDisplay(Reset reset = Reset::Never);  // check available() before use
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    bool available() const { return !name_.empty(); }
    const std::string& name() const { return name_; }  // ":N"

private:
    // Starts Xvfb on display number; true once it accepts clients.
    bool start(int number, Reset reset);
    void stop();

    int pid_ = -1;
    int lockFd_ = -1;
    std::string name_;
};
