#pragma once
// Whether the X server a DISPLAY value names takes a connection. A display that is set but
// gone (a closed session, a stale variable in a service's environment) would make Qt's default
// platform abort the program.
//
// The connection that asked is held until the caller lets it go: an X server started without
// -noreset (xvfb-run, a bare Xvfb) resets when its last client leaves, and turns away a client
// that connects during the reset. Qt connects right after the question; with the asking
// connection still open the server has a client all along and never resets in between.
#include <memory>

namespace appkit {

class X11Connection {
public:
    // name: a DISPLAY value such as ":0" or "host:10.0".
    explicit X11Connection(const char* name);
    ~X11Connection();
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    bool answers() const { return answers_; }

private:
    struct Handle;
    std::unique_ptr<Handle> handle_;
    bool answers_ = false;
};

}  // namespace appkit
