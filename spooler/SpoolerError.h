#pragma once
// A request to the spooler that did not do what was asked. The code says what happened and is
// what callers decide on; the message says it to the user, as an id and its parts (the
// spooler's own words in it may be in the user's language). what() is that message in English.
#include <utility>

#include "office/Message.h"
#include "reportkit/OutputError.h"

namespace spooler {

enum class ErrorCode {
    // The spooler holds as many jobs as it keeps, or is busy: the same job may be sent again
    // later.
    Full,
    // The destination refused the job (not accepting jobs, a document it cannot take, ...).
    Refused,
    // The spooler is not running or cannot be reached: the request never reached it.
    Unreachable,
    // The connection closed before the spooler's answer arrived (a spooler stopping or
    // restarting): the request may have been done or not. A job the spooler had made for the
    // document by then is named by jobId().
    AnswerLost,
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
    // The spooler answered, but not with what was asked for (a job's state it cannot tell), or
    // a followed job did not end printed.
    Failed,
};

class SpoolerError : public rk::OutputError {
public:
    SpoolerError(ErrorCode code, zedi::Message message, int jobId = 0)
        : rk::OutputError(zedi::englishText(message)),
          code_(code),
          message_(std::move(message)),
          jobId_(jobId) {}

    ErrorCode code() const { return code_; }
    const zedi::Message& message() const { return message_; }
    // The spooler's job for the document the request was about; 0 when none was made yet.
    int jobId() const { return jobId_; }

private:
    ErrorCode code_;
    zedi::Message message_;
    int jobId_ = 0;
};

// "cannot print: <cause>", the cause's id with its parts.
inline zedi::Message cannotPrint(zedi::MessageId cause, std::vector<zedi::MessagePart> parts = {}) {
    return zedi::Message(zedi::MessageId::CannotPrint,
                         {zedi::messagePart(zedi::Message(cause, std::move(parts)))});
}

}  // namespace spooler
