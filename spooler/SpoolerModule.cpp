// The spooler's functions, from the module loaded on the first call that needs the spooler.
// Found from the program's own path alone: beside the program (a build tree) or in the
// program's library folder.
#include "spooler/SpoolerModule.h"

#include <atomic>
#include <mutex>
#include <string>
#include <utility>

#include "office/ProgramModule.h"

namespace spooler {

namespace {

// The functions in use once loaded or given; a signal handler reads it, so it is a lock-free
// atomic and never goes back to null.
std::atomic<const SpoolerFunctions*> active{nullptr};
static_assert(std::atomic<const SpoolerFunctions*>::is_always_lock_free);

// The stop check set before the functions were there, handed to them once they are.
std::mutex stopCheckLock;
std::function<bool()>& keptStopCheck() {
    // Never destroyed: a thread of the module may still ask it while the process ends.
    static auto* check = new std::function<bool()>();
    return *check;
}

// Makes the functions the active ones, giving them the stop check set so far.
// The request time limit set before the functions were there; 0: none set.
int keptRequestTimeLimit = 0;

void activate(const SpoolerFunctions& functions) {
    const std::lock_guard lock(stopCheckLock);
    if (keptStopCheck()) {
        functions.setStopCheck(keptStopCheck());
    }
    if (keptRequestTimeLimit > 0) {
        functions.setRequestTimeLimit(keptRequestTimeLimit);
    }
    active.store(&functions);
}

struct Loaded {
    const SpoolerFunctions* functions = nullptr;
    std::string error;  // the loader's reason, naming the file
};

Loaded load() {
    const zedi::ProgramModuleEntry module =
        zedi::loadProgramModule(ZEDI_SPOOLER_MODULE, ZEDI_SPOOLER_DIR, kSpoolerEntry);
    if (module.entry == nullptr) {
        return {nullptr, module.reason};
    }
    // Its destinations and its stop thread live until the program ends.
    using Entry = const SpoolerFunctions* (*)();
    return {reinterpret_cast<Entry>(module.entry)(), {}};
}

// The functions, loading the module on the first call; throws SpoolerError Unreachable, on
// this and every later call, when it cannot be loaded: no request reaches the spooler then.
const SpoolerFunctions& functions() {
    if (const SpoolerFunctions* given = active.load()) {
        return *given;
    }
    static const Loaded loaded = [] {
        Loaded module = load();
        if (module.functions != nullptr) {
            activate(*module.functions);
        }
        return module;
    }();
    if (loaded.functions == nullptr) {
        throw SpoolerError(
            ErrorCode::Unreachable,
            cannotPrint(zedi::MessageId::SpoolerModuleUnavailable, {zedi::textPart(loaded.error)}));
    }
    return *loaded.functions;
}

}  // namespace

void useSpooler(const SpoolerFunctions& given) {
    activate(given);
}

std::unique_ptr<Destination> findDefault() {
    return functions().findDefault();
}

std::unique_ptr<Destination> findNamed(const std::string& name) {
    return functions().findNamed(name);
}

std::optional<DestinationState> destinationState(const std::string& name) {
    try {
        return functions().destinationState(name);
    } catch (const SpoolerError&) {
        // Without the module the spooler cannot be asked.
        return std::nullopt;
    }
}

void setStopCheck(std::function<bool()> stop) {
    // Kept here until a run needs the spooler: handing it over would load the module.
    const std::lock_guard lock(stopCheckLock);
    keptStopCheck() = stop;
    if (const SpoolerFunctions* loaded = active.load()) {
        loaded->setStopCheck(std::move(stop));
    }
}

void setRequestTimeLimit(int seconds) {
    const std::lock_guard lock(stopCheckLock);
    keptRequestTimeLimit = seconds;
    if (const SpoolerFunctions* loaded = active.load()) {
        loaded->setRequestTimeLimit(seconds);
    }
}

void interruptRequests() noexcept {
    // Before the module is loaded no connection is open, and a signal handler loads nothing.
    if (const SpoolerFunctions* loaded = active.load()) {
        loaded->interruptRequests();
    }
}

}  // namespace spooler
