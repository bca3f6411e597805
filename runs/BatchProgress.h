#pragma once
// The batch's progress line on standard error, where that is a terminal, and its totals at the
// end.
#include <chrono>
#include <cstddef>
#include <map>
#include <string>

namespace zedi {

// What the documents told so far came to.
struct BatchTally {
    std::size_t written = 0;  // documents told (a line written, or skipped as done earlier)
    std::size_t done = 0;
    std::size_t failed = 0;
    std::size_t busy = 0;
    std::size_t earlier = 0;                       // done in an earlier run: not told again
    std::map<std::string, std::size_t> undecided;  // by status ("unknown", "at spooler")
};

// Not thread-safe: the batch calls it under the lock its result lines are written under.
class BatchProgress {
public:
    // Looks at standard error and standard output.
    BatchProgress();

    // Whether standard error is a terminal: only then is there a progress line.
    bool shown() const { return shown_; }

    // Before a result line: one written to the terminal the progress line is on starts at the
    // left, on a line of its own.
    void clearForResultLine() const;
    // A passing state in place of the counts ("waiting for the spooler ...").
    void status(const std::string& text) const;
    // "<n> / <total>: done <d>, failed <f>" and documents a second since started.
    void counts(const BatchTally& tally, std::size_t total,
                std::chrono::steady_clock::time_point started) const;
    // The totals in place of the progress line: "done <d>, failed <f>", the busy, earlier and
    // undecided ones where there are any, and after a stop how many were never started.
    void summary(const BatchTally& tally, std::size_t listed, bool stopped) const;

private:
    bool shown_ = false;
    bool sharesResults_ = false;  // the results go to the terminal the progress is on
};

}  // namespace zedi
