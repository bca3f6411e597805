#pragma once
// A private X server (Xvfb) for tests that need a display. Xvfb picks a free display number
// itself (-displayfd) and tells it once it accepts clients, so tests running side by side never
// race for one.
#include <string>

class VirtualDisplay {
public:
    VirtualDisplay();  // check available() before use
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    bool available() const { return !name_.empty(); }
    const std::string& name() const { return name_; }  // ":N"

private:
    int pid_ = -1;
    std::string name_;
};
