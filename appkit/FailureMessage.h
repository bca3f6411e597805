#pragma once
// The message a failure tells the user, whichever room raised it: a job's own error carries
// it; an output's or the spooler's is made from its fault and parts.
#include <exception>

#include "office/Message.h"
#include "reportkit/OutputError.h"

namespace zedi {

// The message of an output that failed.
Message messageOf(const rk::OutputError& error);
// The message of any failure: a JobError's own, an output's (as above), "Out of memory", or
// the text of an exception that has no id.
Message messageOf(const std::exception& error);

}  // namespace zedi
