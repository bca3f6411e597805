#pragma once
// An output (print, preview, PDF) that did not produce the document. fault says what went wrong
// and parts the names, paths and reasons it names, for the message made from them; what() is
// that message in English (UTF-8).
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace rk {

enum class OutputFault : std::uint8_t {
    Unnamed,               // what() alone says it
    PreviewNeedsDisplay,   //
    PdfNotWritable,        // path, reason
    PdfExists,             // path
    BackgroundUnreadable,  // path, reason
    // Printing, before and after the spooler (whose own faults are spooler::SpoolerError);
    // what() starts "cannot print: ".
    NoRoomForPages,       // reason
    PagesUnreadable,      // reason
    StoppedWhileWaiting,  // job id
};

class OutputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    OutputError(OutputFault fault, std::vector<std::string> parts, const std::string& text)
        : std::runtime_error(text), fault_(fault), parts_(std::move(parts)) {}

    OutputFault fault() const { return fault_; }
    const std::vector<std::string>& parts() const { return parts_; }

private:
    OutputFault fault_ = OutputFault::Unnamed;
    std::vector<std::string> parts_;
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
