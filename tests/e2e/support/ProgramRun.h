#pragma once
// Runs the program as a calling system does, and reads back what it left behind.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include <vector>
#include "VirtualDisplay.h"

namespace e2e {

struct RunResult {
    int exitStatus = -1;    // -1 when the program did not exit normally (killed by a signal)
    int endedBySignal = 0;  // the signal that ended it, when one did
    std::string out;
    std::string err;
};

// Environment changes for one run: a value sets the variable, nullopt removes it.
using EnvChanges = std::map<std::string, std::optional<std::string>>;

// The environment a run sees: this process's, with the test's defaults and then env applied.
std::vector<std::string> childEnvironment(const std::filesystem::path& workDir,
                                          const EnvChanges& env);

// The texts as exec takes an argument list or an environment: pointers into texts, which must
// outlive them, ended by a null pointer.
std::vector<char*> execList(std::vector<std::string>& texts);

// Runs the program with args as argv[1..] (no shell in between), in workDir. The run never sees
// a display unless env gives one, and unless env says otherwise its spooler is a socket nobody
// listens on and a sanitizer build's leak check leaves out the system libraries' own leaks.
// input, when given, is what the program reads on standard input (kept in workDir/.run.in).
RunResult runProgram(const std::vector<std::string>& args, const std::filesystem::path& workDir,
                     const EnvChanges& env = {},
                     const std::optional<std::string>& input = std::nullopt);

// The same, started without waiting for it.
class RunningProgram {
public:
    RunningProgram(const std::vector<std::string>& args, const std::filesystem::path& workDir,
                   const EnvChanges& env = {},
                   const std::optional<std::string>& input = std::nullopt);
    // Standard input is inputFd (say, a pipe's reading end, which the caller closes after).
    RunningProgram(const std::vector<std::string>& args, const std::filesystem::path& workDir,
                   const EnvChanges& env, int inputFd);
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    bool running();
    // Sends the signal to the program (when it is still running).
    void signal(int number);
    // Waits until the program has ended.
    RunResult finish();
    // What it has written to standard output so far.
    std::string outputSoFar() const;

private:
    void start(const std::vector<std::string>& args, const std::filesystem::path& workDir,
               const EnvChanges& env, const std::optional<std::filesystem::path>& inPath,
               int inputFd);

    std::filesystem::path outPath_;
    std::filesystem::path errPath_;
    int pid_ = -1;
    std::optional<int> status_;
};

// Waits until state() holds or the time is up; whether it holds. The time is a bound for a hang,
// not a measure: make it generous, as a loaded machine may take many times the usual.
bool waitFor(const std::function<bool()>& state, std::chrono::milliseconds within);

// Waits until the program has ended, at most within; a program still running then is killed
// (a failure, not a hung test run). Whether it ended by itself.
bool endsWithin(RunningProgram& program, std::chrono::milliseconds within);

// A job as the spooler keeps it: its queue and its job attributes, as ipptool would show them.
struct SpooledJob {
    int id = 0;
    std::string queue;
    std::map<std::string, std::string> attributes;
};

// A private CUPS spooler (tests/support/spooler.sh) in its own folder, stopped at the end.
class PrivateSpooler {
public:
    // option: "" for a default queue "PDF", or the script's options (--no-printer,
    // --no-default, --max-jobs N).
    explicit PrivateSpooler(const std::string& option = "");
    ~PrivateSpooler();
    PrivateSpooler(const PrivateSpooler&) = delete;
    PrivateSpooler& operator=(const PrivateSpooler&) = delete;

    // False where no private spooler can run (not root, cupsd or cups-pdf missing).
    bool available() const { return started_; }
    // What CUPS_SERVER is set to for the program.
    const std::string& socket() const { return socket_; }
    const std::filesystem::path& folder() const { return folder_; }
    // Runs a CUPS tool against this spooler: tool -h <socket> args; its output.
    std::optional<std::string> tool(const std::string& name, const std::string& args) const;
    // Adds a cups-pdf queue, accepting and enabled, with the given PPD (cups-pdf's own when
    // empty).
    bool addQueue(const std::string& name, const std::string& ppd = "") const;
    // Adds a queue, accepting and enabled, whose device takes every job and then fails ("the
    // paper jammed"), with the error policy that then aborts the job.
    bool addJammedQueue(const std::string& name) const;
    // Adds a queue, accepting and enabled, whose device takes every job and prints it nowhere:
    // its jobs complete and leave no file.
    bool addNullQueue(const std::string& name) const;
    // Every job of every queue, oldest first.
    std::vector<SpooledJob> jobs() const;
    // Stops cupsd and starts it again on the same queues and unfinished jobs; true once it
    // answers again.
    bool restart() const;
    void stop();

private:
    std::filesystem::path folder_;
    std::string socket_;
    bool started_ = false;
};

// Runs a command line through the shell; its standard output, or nullopt when it failed.
std::optional<std::string> shellOutput(const std::string& command);

// A fresh folder below base (the system's temporary folder by default), removed with its
// content at the end.
class TempDir {
public:
    explicit TempDir(const std::filesystem::path& base = std::filesystem::temp_directory_path());
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

void writeFile(const std::filesystem::path& path, const std::string& bytes);
std::string readFile(const std::filesystem::path& path);
// The names in a folder, sorted.
std::vector<std::string> folderEntries(const std::filesystem::path& dir);
// The inode of each file in a folder, by name: a file replaced under its name shows.
std::map<std::string, ino_t> fileInodes(const std::filesystem::path& dir);

// pdfinfo's Title of a PDF, or nullopt when pdfinfo does not take the file as a PDF.
std::optional<std::string> pdfTitle(const std::filesystem::path& pdf);
// The PDF's text layer (UTF-8), or nullopt when it cannot be read.
std::optional<std::string> pdfText(const std::filesystem::path& pdf);

// Shell quoting of one word.
std::string shellWord(const std::string& word);

// The program at program (a copy of it, say, without its modules beside), through the shell,
// with the environment runProgram gives a run in dir and env on top; args are shell words.
// Standard output goes to dir/out and standard error to dir/err. Returns the exit status.
int runAt(const std::filesystem::path& program, const TempDir& dir, const std::string& args,
          const EnvChanges& env = {});

// Waits (bounded, so that a broken program cannot hang the run) until a visible window with that
// title is on the display or the program has ended; its id. onDisplay is the commands' prefix
// that names the display (and a UTF-8 locale, in which xdotool finds Chinese titles).
std::optional<std::string> waitForWindow(RunningProgram& program, const std::string& onDisplay,
                                         const std::string& title);
// Gives window the keyboard and types key (an xdotool key name) there. Sent to the window alone
// (xdotool key --window), a key reaches the preview only while no other window of the program has
// had the focus: once the error box has come and gone, nothing gives the focus back without a
// window manager.
void typeInto(const std::string& onDisplay, const std::string& window, const std::string& key);

}  // namespace e2e
