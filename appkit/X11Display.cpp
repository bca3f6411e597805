#include "appkit/X11Display.h"

#include <xcb/xcb.h>

namespace appkit {

struct X11Connection::Handle {
    xcb_connection_t* connection;
};

X11Connection::X11Connection(const char* name)
    : handle_(std::make_unique<Handle>(Handle{xcb_connect(name, nullptr)})) {
    // xcb_connect never returns null: a failed connection is an object that reports its error.
    answers_ = xcb_connection_has_error(handle_->connection) == 0;
}

X11Connection::~X11Connection() {
    xcb_disconnect(handle_->connection);
}

}  // namespace appkit
