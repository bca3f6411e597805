#pragma once
// The message a failure tells the user, whichever room raised it: a job's own error carries
// it; an output's or the spooler's is made from its fault and parts.
#include <exception>
#include <optional>

#include "office/Message.h"
#include "reportkit/OutputError.h"
#include "spooler/SpoolerError.h"

namespace zedi {

// The message of an output that failed.
Message messageOf(const rk::OutputError& error);
// The message the spooler raised; one with words from outside alone takes its code's cause.
Message messageOf(const spooler::SpoolerError& error);
// The cause "cannot print: <cause>" says for code, where the code alone tells it.
std::optional<MessageId> causeOf(spooler::ErrorCode code);
// The message of any failure: a JobError's own, an output's (as above), "Out of memory", or
// the text of an exception that has no id.
Message messageOf(const std::exception& error);

}  // namespace zedi
