/*
 * Runs the program as a child process in a controlled environment and collects its exit status and
 * output. RunningProgram sends standard output and error to files in the work folder; running()
 * and finish() share status_, which is set once, when waitpid reaps the child. runProgram and
 * endsWithin build on these. Command line tools for the spooler, PDFs and windows go through
 * shellOutput, with shellWord quoting paths and names put into the command. PrivateSpooler.jobs()
 * asks the spooler over IPP instead.
 */
#include "ProgramRun.h"

#include <cups/cups.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace e2e {

namespace {

const std::string kSpoolerScript = std::string(TEST_SUPPORT_DIR) + "/spooler.sh";
const std::string kCupsPdfPpd = "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd";

}  // namespace

std::vector<char*> execList(std::vector<std::string>& texts) {
    std::vector<char*> list;
    list.reserve(texts.size() + 1);
    // Taken by reference: the data() of a loop copy would dangle as soon as the loop moved on.
    for (std::string& text : texts) {
        list.push_back(text.data());
    }
    list.push_back(nullptr);
    return list;
}

std::vector<std::string> childEnvironment(const std::filesystem::path& workDir,
                                          const EnvChanges& changes) {
    // nullopt marks a variable to remove and a value one to set, so a single lookup by name tells
    // whether an inherited entry is dropped.
    EnvChanges all = {
        {"DISPLAY", std::nullopt},
        {"WAYLAND_DISPLAY", std::nullopt},
        {"QT_QPA_PLATFORM", std::nullopt},
        {"CUPS_SERVER", (workDir / "no-spooler.sock").string()},
        // No settings file of the machine's or the user's: a run reads one only when the test
        // gives it.
        {"XDG_CONFIG_HOME", (workDir / "no-config").string()},
        {"XDG_CONFIG_DIRS", (workDir / "no-config").string()},
        // In a sanitizer build: what system libraries keep until exit is not the program's, and
        // the tally of what was passed over is no message of the program's on standard error.
        {"LSAN_OPTIONS",
         "suppressions=" + std::string(TEST_SUPPORT_DIR) + "/lsan.supp:print_suppressions=0"},
    };
    // The test's changes are applied last and win: a value for DISPLAY replaces the nullopt that
    // would have removed it.
    for (const auto& [name, value] : changes) {
        all[name] = value;
    }
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        // Every name in all is left out here, to be removed or to be set again below, so an old
        // value does not stand beside the new one. DISPLAY=:0 is cut at the equals sign and looked
        // up as DISPLAY.
        if (!all.contains(entry.substr(0, entry.find('=')))) {
            env.push_back(entry);
        }
    }
    for (const auto& [name, value] : all) {
        if (value) {
            env.push_back(name + "=" + *value);
        }
    }
    return env;
}

// The output files have fixed names in workDir, so two programs running at the same time need a
// folder each.
RunningProgram::RunningProgram(const std::vector<std::string>& args,
                               const std::filesystem::path& workDir, const EnvChanges& env,
                               const std::optional<std::string>& input)
    : outPath_(workDir / ".run.out"), errPath_(workDir / ".run.err") {
    const std::filesystem::path inPath = workDir / ".run.in";
    if (input) {
        writeFile(inPath, *input);
    }
    start(args, workDir, env, input ? std::optional(inPath) : std::nullopt, -1);
}

RunningProgram::RunningProgram(const std::vector<std::string>& args,
                               const std::filesystem::path& workDir, const EnvChanges& env,
                               int inputFd)
    : outPath_(workDir / ".run.out"), errPath_(workDir / ".run.err") {
    start(args, workDir, env, std::nullopt, inputFd);
}

void RunningProgram::start(const std::vector<std::string>& args,
                           const std::filesystem::path& workDir, const EnvChanges& env,
                           const std::optional<std::filesystem::path>& inPath, int inputFd) {
    // The program's path is both argv[0] and the file execve runs.
    std::vector<std::string> argStore{ZEDI_PROGRAM};
    argStore.insert(argStore.end(), args.begin(), args.end());
    std::vector<char*> argv = execList(argStore);
    // Both lists are built before the fork, so the child need not allocate memory: a lock that
    // another thread held at the fork would stay locked in the child.
    std::vector<std::string> envStore = childEnvironment(workDir, env);
    std::vector<char*> envp = execList(envStore);

    pid_ = fork();
    if (pid_ < 0) {
        throw std::runtime_error("fork failed");
    }
    // The child never leaves this block: either execve replaces it or _exit ends it. A failed
    // setup or execve therefore shows up as exit status 127.
    if (pid_ == 0) {
        const int out = ::open(outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0 || ::chdir(workDir.c_str()) != 0) {
            _exit(127);
        }
        if (inPath) {
            // This open comes after the chdir, so workDir must be an absolute path when input is
            // given.
            const int in = ::open(inPath->c_str(), O_RDONLY);
            if (in < 0) {
                _exit(127);
            }
            ::dup2(in, 0);
        } else if (inputFd >= 0) {
            ::dup2(inputFd, 0);
        }
        ::dup2(out, 1);
        ::dup2(err, 2);
        ::execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
}

std::string RunningProgram::outputSoFar() const {
    return readFile(outPath_);
}

RunningProgram::~RunningProgram() {
    // A program nobody waited for must not outlive its object. SIGKILL cannot be caught, and
    // finish() then reaps the child and removes its output files.
    if (!status_) {
        ::kill(pid_, SIGKILL);
        finish();
    }
}

bool RunningProgram::running() {
    int status = 0;
    // WNOHANG makes waitpid return 0 while the child runs. Once the child has ended, its status
    // can be fetched only this one time, so it is kept in status_ for finish().
    if (!status_ && ::waitpid(pid_, &status, WNOHANG) == pid_) {
        status_ = status;
    }
    return !status_;
}

void RunningProgram::signal(int number) {
    // Once the child is reaped its pid may be given to another process, so running() is asked
    // first.
    if (running()) {
        ::kill(pid_, number);
    }
}

RunResult RunningProgram::finish() {
    int status = 0;
    while (!status_) {
        // waitpid returns -1 when a signal interrupts it, and the loop then waits again. If
        // running() has already reaped the child, the loop is skipped.
        if (::waitpid(pid_, &status, 0) == pid_) {
            status_ = status;
        }
    }
    RunResult result;
    // A program that exits with 3 gives exitStatus 3 and endedBySignal 0; one ended by SIGKILL
    // gives -1 and 9.
    result.exitStatus = WIFEXITED(*status_) ? WEXITSTATUS(*status_) : -1;
    result.endedBySignal = WIFSIGNALED(*status_) ? WTERMSIG(*status_) : 0;
    result.out = readFile(outPath_);
    result.err = readFile(errPath_);
    // The output files go once they are read, so later calls of outputSoFar() or finish() find no
    // output, though the status stays known. The input file .run.in is left in place.
    std::error_code ignored;
    std::filesystem::remove(outPath_, ignored);
    std::filesystem::remove(errPath_, ignored);
    return result;
}

bool waitFor(const std::function<bool()>& state, std::chrono::milliseconds within) {
    // The steady clock does not jump when the system time is changed.
    const auto giveUp = std::chrono::steady_clock::now() + within;
    // The state is asked before the time is checked, so it is looked at once even when within is
    // zero, and once more after the last sleep.
    while (!state()) {
        if (std::chrono::steady_clock::now() >= giveUp) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

bool endsWithin(RunningProgram& program, std::chrono::milliseconds within) {
    const bool ended = waitFor([&program] { return !program.running(); }, within);
    if (!ended) {
        // This only sends the signal; the caller's finish() or the destructor still reaps the
        // child.
        program.signal(SIGKILL);
    }
    return ended;
}

RunResult runProgram(const std::vector<std::string>& args, const std::filesystem::path& workDir,
                     const EnvChanges& env, const std::optional<std::string>& input) {
    return RunningProgram(args, workDir, env, input).finish();
}

PrivateSpooler::PrivateSpooler(const std::string& option) {
    // Short: the spooler's socket path must fit sockaddr_un.
    std::string pattern = "/tmp/zedi-cups-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        return;
    }
    // mkdtemp has written the real name over the X's in pattern.
    folder_ = pattern;
    socket_ = (folder_ / "cups.sock").string();
    // The closing echo lets the shell itself end with 0, so the script's status arrives as text:
    // "0\n" when it succeeded. Without it shellOutput would give nullopt for any failure.
    const auto status =
        shellOutput("bash " + shellWord(kSpoolerScript) + " start " + shellWord(folder_.string()) +
                    " " + option + " >/dev/null 2>&1; echo $?");
    started_ = status && *status == "0\n";
}

PrivateSpooler::~PrivateSpooler() {
    stop();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

void PrivateSpooler::stop() {
    // Clearing started_ lets a test stop the spooler itself; the destructor's call then does
    // nothing.
    if (started_) {
        shellOutput("bash " + shellWord(kSpoolerScript) + " stop " + shellWord(folder_.string()));
        started_ = false;
    }
}

bool PrivateSpooler::restart() const {
    const auto status = shellOutput("bash " + shellWord(kSpoolerScript) + " restart " +
                                    shellWord(folder_.string()) + " >/dev/null 2>&1; echo $?");
    return status && *status == "0\n";
}

bool PrivateSpooler::addQueue(const std::string& name, const std::string& ppd) const {
    // After -p, the -E option enables the queue and lets it accept jobs; before -p, lpadmin would
    // take it as a request for encryption.
    return tool("lpadmin", "-p " + shellWord(name) + " -E -v cups-pdf:/ -P " +
                               shellWord(ppd.empty() ? kCupsPdfPpd : ppd) + " >/dev/null")
        .has_value();
}

bool PrivateSpooler::addJammedQueue(const std::string& name) const {
    // With abort-job the spooler drops the failed job and goes on, rather than trying it again or
    // stopping the queue.
    return tool("lpadmin", "-p " + shellWord(name) + " -E -v zedi-fail:/ -P " +
                               shellWord(kCupsPdfPpd) +
                               " -o printer-error-policy=abort-job >/dev/null")
        .has_value();
}

bool PrivateSpooler::addNullQueue(const std::string& name) const {
    return tool("lpadmin", "-p " + shellWord(name) + " -E -v zedi-null:/ -P " +
                               shellWord(kCupsPdfPpd) + " >/dev/null")
        .has_value();
}

std::vector<SpooledJob> PrivateSpooler::jobs() const {
    std::vector<SpooledJob> found;
    // The connection is blocking, and connecting gives up after 30000 ms.
    http_t* http = httpConnect2(socket_.c_str(), ippPort(), nullptr, AF_UNSPEC,
                                HTTP_ENCRYPTION_NEVER, 1, 30000, nullptr);
    if (http == nullptr) {
        return found;
    }
    cups_job_t* list = nullptr;
    // The null name and the 0 ask for jobs of every queue and every user, and CUPS_WHICHJOBS_ALL
    // includes the finished ones. An error gives a negative count, so the loop does not run.
    const int count = cupsGetJobs2(http, &list, nullptr, 0, CUPS_WHICHJOBS_ALL);
    for (int i = 0; i < count; ++i) {
        SpooledJob job;
        job.id = list[i].id;
        job.queue = list[i].dest != nullptr ? list[i].dest : "";
        // cupsGetJobs2 fills in only a fixed set of fields, so each job's attributes are asked for
        // by its URI.
        ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
        const std::string uri = "ipp://localhost/jobs/" + std::to_string(job.id);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.c_str());
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                     cupsUser());
        // cupsDoRequest frees the request itself, so only the response is deleted below.
        ipp_t* response = cupsDoRequest(http, request, "/");
        for (ipp_attribute_t* a = ippFirstAttribute(response); a != nullptr;
             a = ippNextAttribute(response)) {
            // The response also holds operation attributes, and separators between groups have no
            // name; both are passed over.
            if (ippGetGroupTag(a) == IPP_TAG_JOB && ippGetName(a) != nullptr) {
                char value[2048];
                ippAttributeString(a, value, sizeof value);
                job.attributes[ippGetName(a)] = value;
            }
        }
        ippDelete(response);
        found.push_back(std::move(job));
    }
    cupsFreeJobs(count, list);
    httpClose(http);
    // The spooler numbers jobs upwards, so sorting by id puts the oldest first.
    std::sort(found.begin(), found.end(),
              [](const SpooledJob& a, const SpooledJob& b) { return a.id < b.id; });
    return found;
}

std::optional<std::string> PrivateSpooler::tool(const std::string& name,
                                                const std::string& args) const {
    // args goes in as shell text, so callers quote their own words and may add redirections.
    return shellOutput(name + " -h " + shellWord(socket_) + " " + args + " 2>/dev/null");
}

std::string shellWord(const std::string& word) {
    std::string q = "'";
    for (char c : word) {
        // Inside single quotes only a single quote is special to the shell, so each one closes the
        // quotes, adds an escaped quote and opens them again: it's becomes 'it'\''s'.
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return q + "'";
}

std::optional<std::string> shellOutput(const std::string& command) {
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return std::nullopt;
    }
    std::string out;
    std::array<char, 4096> buffer{};
    // Reads to the end before pclose, so the command is not cut off while still writing. Appending
    // by length keeps null bytes.
    for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) {
        out.append(buffer.data(), n);
    }
    // A command that fails loses its output too, so callers can tell a failure from empty output.
    if (::pclose(pipe) != 0) {
        return std::nullopt;
    }
    return out;
}

int runAt(const std::filesystem::path& program, const TempDir& dir, const std::string& args,
          const EnvChanges& env) {
    // env -i empties the environment, so the program gets the variables of childEnvironment and
    // none that the shell adds.
    std::string command = "cd " + shellWord(dir.path().string()) + " && env -i";
    for (const std::string& variable : childEnvironment(dir.path(), env)) {
        command += " " + shellWord(variable);
    }
    // The echo also reports a failed cd. A program ended by a signal shows as 128 plus its number,
    // such as 137 for SIGKILL, unlike the -1 in RunResult.
    command += " " + shellWord(program.string()) + " " + args + " >out 2>err; echo $?";
    const std::optional<std::string> status = shellOutput(command);
    return status ? std::stoi(*status) : -1;
}

TempDir::TempDir(const std::filesystem::path& base) {
    std::string pattern = (base / "zedi-e2e-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // A test may have made a folder read-only.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    // Removing an entry needs write permission on the folder that holds it. Only path_ and its
    // direct entries are opened up, so a folder that a test locks should lie no deeper.
    for (const auto& entry : std::filesystem::directory_iterator(path_, ignored)) {
        std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
    }
    std::filesystem::remove_all(path_, ignored);
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as an empty string, the same as an empty file.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    // The temporary stream closes at the end of the statement, so the bytes are in the file when
    // the function returns.
    std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<std::string> folderEntries(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::map<std::string, ino_t> fileInodes(const std::filesystem::path& dir) {
    std::map<std::string, ino_t> inodes;
    for (const std::string& name : folderEntries(dir)) {
        struct stat status {};
        // An entry that vanished since the listing is left out of the map.
        if (::stat((dir / name).c_str(), &status) == 0) {
            inodes[name] = status.st_ino;
        }
    }
    return inodes;
}

std::optional<std::string> pdfTitle(const std::filesystem::path& pdf) {
    const auto info = shellOutput("pdfinfo " + shellWord(pdf.string()) + " 2>/dev/null");
    if (!info) {
        return std::nullopt;
    }
    std::istringstream lines(*info);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("Title:")) {
            // "Title:" is six characters long, so the search for the value starts at index 6. A
            // title of nothing but spaces gives npos and thus an empty string.
            const auto start = line.find_first_not_of(' ', 6);
            return start == std::string::npos ? std::string() : line.substr(start);
        }
    }
    // pdfinfo took the file but printed no title, so this is an empty title, not nullopt.
    return std::string();
}

std::optional<std::string> pdfText(const std::filesystem::path& pdf) {
    return shellOutput("pdftotext -enc UTF-8 " + shellWord(pdf.string()) + " - 2>/dev/null");
}

std::optional<std::string> waitForWindow(RunningProgram& program, const std::string& onDisplay,
                                         const std::string& title) {
    const std::string find =
        onDisplay + "xdotool search --onlyvisible --name " + shellWord(title) + " 2>/dev/null";
    // 600 tries with 50 ms between them make at least 30 seconds, plus the time the searches take.
    for (int tries = 0; tries < 600 && program.running(); ++tries) {
        // xdotool search fails while no window matches, so no value means looking again.
        if (const auto found = shellOutput(find)) {
            // Several windows may match, one id to a line; the first is taken.
            return found->substr(0, found->find('\n'));
        }
        ::usleep(50'000);
    }
    return std::nullopt;
}

void typeInto(const std::string& onDisplay, const std::string& window, const std::string& key) {
    // One xdotool call chains both commands, so the key follows the change of focus. window and
    // key go in unquoted and must be plain shell words.
    shellOutput(onDisplay + "xdotool windowfocus " + window + " key " + key + " 2>/dev/null");
}

}  // namespace e2e
