#include "appkit/X11Display.h"

#include <xcb/xcb.h>

namespace appkit {

bool x11DisplayAnswers(const char* name) {
    xcb_connection_t* connection = xcb_connect(name, nullptr);
    // xcb_connect never returns null: a failed connection is an object that reports its error.
    const bool answers = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return answers;
}

}  // namespace appkit
