#include "TerminalRun.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace e2e {

namespace {

// What a terminal shows for bytes, line by line: the cursor moves within the current line on a
// carriage return, ESC [ K erases from the cursor to the line's end, LF starts a new line. The
// terminal's own CR LF for a program's LF ends up the same.
std::vector<std::string> screenOf(const std::string& bytes) {
    std::vector<std::string> lines(1);
    std::size_t column = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        std::string& line = lines.back();
        if (c == '\r') {
            column = 0;
        } else if (c == '\n') {
            lines.emplace_back();
            column = 0;
        } else if (c == '\033' && bytes.compare(i, 3, "\033[K") == 0) {
            line.resize(column);
            i += 2;
        } else {
            if (column < line.size()) {
                line[column] = c;
            } else {
                line.push_back(c);
            }
            ++column;
        }
    }
    if (lines.back().empty()) {
        lines.pop_back();
    }
    return lines;
}

}  // namespace

TerminalRun runOnTerminal(const std::vector<std::string>& args,
                          const std::filesystem::path& workDir, const EnvChanges& env,
                          const std::function<void(const std::string& soFar, int pid)>& watch) {
    std::vector<std::string> argStore{ZEDI_PROGRAM};
    argStore.insert(argStore.end(), args.begin(), args.end());
    std::vector<char*> argv = execList(argStore);
    std::vector<std::string> envStore = childEnvironment(workDir, env);
    std::vector<char*> envp = execList(envStore);

    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (pid < 0) {
        throw std::runtime_error("forkpty failed");
    }
    if (pid == 0) {
        const int none = ::open("/dev/null", O_RDONLY);
        if (none < 0 || ::chdir(workDir.c_str()) != 0) {
            _exit(127);
        }
        ::dup2(none, 0);
        ::execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    TerminalRun run;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n > 0) {
            run.bytes.append(buffer, static_cast<std::size_t>(n));
            if (watch) {
                watch(run.bytes, pid);
            }
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break;  // EIO once the program has closed its side
        }
    }
    ::close(master);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.screen = screenOf(run.bytes);
    return run;
}

}  // namespace e2e
