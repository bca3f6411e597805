#pragma once
// The signals that stop a run (SIGINT, SIGTERM, SIGHUP), caught from the program's first
// instruction: a batch that is told to stop before it has even read its list still ends the way
// a batch ends, never half way. A closed pipe is a failed write, not a silent death (SIGPIPE is
// ignored).
#include <functional>
#include <string>

namespace zedi {

// To be called first in main(): a stop signal from now on is only noted, for stopSignalNumber();
// a batch keeps it so and ends by itself.
void catchStopSignals();

// A single run: stop signals end the program as they always did (one that came meanwhile ends
// it now), after the stop notice, when one is set, is written to standard error.
void leaveStopSignalsToTheSystem();

// What a stop signal leaves behind, said on standard error when one ends a single run: make is
// asked now for the line of each stop signal (given its name, "SIGTERM"), without the line
// break. Replaces the notice set before.
void setStopNotice(const std::function<std::string(const char* signalName)>& make);

// The first stop signal that came, 0 while none did.
int stopSignalNumber();

// Also run on every stop signal from now on (async-signal-safe only: it runs in the handler), to
// end at once what would otherwise wait on (a request to the spooler).
void onStopSignal(void (*interrupt)() noexcept);

}  // namespace zedi
