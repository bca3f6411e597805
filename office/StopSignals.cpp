#include "office/StopSignals.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>

namespace zedi {

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr const char* kStopSignalNames[] = {"SIGINT", "SIGTERM", "SIGHUP"};

// The stop notice as the handler writes it, made beforehand: a handler may not allocate. A new
// notice goes into the next of a few buffers, so that one being written out by a handler on
// another thread is not changed under it.
struct StopNotice {
    std::array<std::array<char, 1024>, std::size(kStopSignals)> lines{};
};
std::array<StopNotice, 4> notices;
std::atomic<const StopNotice*> currentNotice{nullptr};
std::size_t nextNotice = 0;

extern "C" void endWithNotice(int number) {
    if (const StopNotice* notice = currentNotice.load()) {
        for (std::size_t i = 0; i < std::size(kStopSignals); ++i) {
            if (kStopSignals[i] == number) {
                const char* line = notice->lines[i].data();
                std::size_t left = std::strlen(line);
                while (left > 0) {
                    const ssize_t wrote = ::write(STDERR_FILENO, line, left);
                    if (wrote <= 0) {
                        break;
                    }
                    line += wrote;
                    left -= static_cast<std::size_t>(wrote);
                }
            }
        }
    }
    // Blocked while its handler runs, the signal raised again ends the program by its default
    // action as soon as the handler returns: the caller sees the same death by the signal.
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    sigaction(number, &byDefault, nullptr);
    raise(number);
}

std::atomic<int> firstStopSignal{0};
std::atomic<void (*)() noexcept> interruptOnStop{nullptr};

extern "C" void noteStopSignal(int number) {
    int none = 0;
    firstStopSignal.compare_exchange_strong(none, number);
    if (void (*interrupt)() noexcept = interruptOnStop.load()) {
        interrupt();
    }
}

void setDisposition(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    for (const int number : kStopSignals) {
        sigaddset(&action.sa_mask, number);  // one stop at a time
    }
    for (const int number : kStopSignals) {
        sigaction(number, &action, nullptr);
    }
}

}  // namespace

void catchStopSignals() {
    setDisposition(noteStopSignal);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
}

void leaveStopSignalsToTheSystem() {
    // Blocked while the disposition changes, so that none slips between the look at what came
    // and the default action: one that came before is raised again and ends the program once
    // they are unblocked.
    sigset_t stops, previous;
    sigemptyset(&stops);
    for (const int number : kStopSignals) {
        sigaddset(&stops, number);
    }
    sigprocmask(SIG_BLOCK, &stops, &previous);
    setDisposition(endWithNotice);
    if (const int number = firstStopSignal.load(); number != 0) {
        raise(number);
    }
    sigprocmask(SIG_SETMASK, &previous, nullptr);
}

void setStopNotice(const std::function<std::string(const char* signalName)>& make) {
    StopNotice& notice = notices[nextNotice];
    nextNotice = (nextNotice + 1) % notices.size();
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i) {
        std::string line = make(kStopSignalNames[i]);
        line.resize(std::min(line.size(), notice.lines[i].size() - 2));
        line += '\n';
        std::memcpy(notice.lines[i].data(), line.c_str(), line.size() + 1);
    }
    currentNotice.store(&notice);
}

int stopSignalNumber() {
    return firstStopSignal.load();
}

void onStopSignal(void (*interrupt)() noexcept) {
    interruptOnStop.store(interrupt);
}

}  // namespace zedi
