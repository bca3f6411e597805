#pragma once
// A request to the spooler that did not do what was asked. The code says what happened and is
// what callers decide on; the message (UTF-8, the spooler's own words in it may be in the
// user's language) is only shown.
#include <string>

#include "reportkit/OutputError.h"

namespace spooler {

enum class ErrorCode {
    // The spooler holds as many jobs as it keeps, or is busy: the same job may be sent again
    // later.
    Full,
    // The destination refused the job (not accepting jobs, a document it cannot take, ...).
    Refused,
    // The spooler is not running or cannot be reached.
    Unreachable,
    // The request was given up because the process is asked to stop.
    Stopped,
    // No printer or class of that name.
    NoSuchDestination,
    // No printer is installed at all.
    NoPrinter,
    // Printers are installed, but none is the default.
    NoDefault,
    // The spooler did not answer within the request time limit.
    TimedOut,
    // The document to send could not be read.
    Unreadable,
    // The spooler answered, but not with what was asked for (a job's state it cannot tell).
    Failed,
};

class SpoolerError : public rk::OutputError {
public:
    SpoolerError(ErrorCode code, const std::string& message)
        : rk::OutputError(message), code_(code) {}

    ErrorCode code() const { return code_; }

private:
    ErrorCode code_;
};

}  // namespace spooler
