#pragma once
// Whether the X server a DISPLAY value names takes a connection. A display that is set but
// gone (a closed session, a stale variable in a service's environment) would make Qt's default
// platform abort the program.

namespace appkit {

// name: a DISPLAY value such as ":0" or "host:10.0".
bool x11DisplayAnswers(const char* name);

}  // namespace appkit
