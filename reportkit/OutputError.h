#pragma once
// An output (print, preview, PDF) that did not produce the document. The message (UTF-8) names
// the cause and is what the user is shown.
#include <stdexcept>

namespace rk {

class OutputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An output failure the user was told of when it happened (a printing from the preview that
// failed): the job ends as failed without telling it a second time.
class ReportedOutputError : public OutputError {
public:
    using OutputError::OutputError;
};

// The user stopped the output (Cancel in the progress window) before anything was sent: nothing
// was produced, on purpose.
class OutputCancelled : public OutputError {
public:
    using OutputError::OutputError;
};

// A PDF not written because its name is another file's, which is never replaced.
class OutputExists : public OutputError {
public:
    using OutputError::OutputError;
};

}  // namespace rk
