#include "office/StopSignals.h"

#include <signal.h>

#include <atomic>

namespace zedi {

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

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
    setDisposition(SIG_DFL);
    if (const int number = firstStopSignal.load(); number != 0) {
        raise(number);
    }
    sigprocmask(SIG_SETMASK, &previous, nullptr);
}

int stopSignalNumber() {
    return firstStopSignal.load();
}

void onStopSignal(void (*interrupt)() noexcept) {
    interruptOnStop.store(interrupt);
}

}  // namespace zedi
