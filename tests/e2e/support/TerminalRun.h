#pragma once
// Runs the program with standard output and standard error on one pseudo-terminal, as an
// operator at a terminal starts it, and reads back what the terminal would show.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ProgramRun.h"

namespace e2e {

struct TerminalRun {
    int exitStatus = -1;
    std::string bytes;  // everything written to the terminal, as written
    // The lines as the terminal shows them at the end: a carriage return goes back to the
    // line's start, ESC [ K clears the rest of the line.
    std::vector<std::string> screen;
};

// watch, when given, is called with everything read so far and the program's process id
// whenever more has been read (to send a signal at a chosen moment).
TerminalRun runOnTerminal(const std::vector<std::string>& args,
                          const std::filesystem::path& workDir, const EnvChanges& env = {},
                          const std::function<void(const std::string& soFar, int pid)>& watch = {});

}  // namespace e2e
