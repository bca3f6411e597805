#pragma once
// What the spooler tells of a destination itself: whether it takes jobs, whether it prints or
// is stopped, and why, in words a person reads.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "office/Message.h"

namespace spooler {

struct DestinationState {
    enum class Printer { Idle, Processing, Stopped };
    bool accepting = true;  // printer-is-accepting-jobs
    Printer printer = Printer::Idle;
    std::string message;               // printer-state-message; may be empty
    std::vector<std::string> reasons;  // printer-state-reasons, "none" left out
};

// The state of the printer or class called name at the spooler libcups is set up for; nullopt
// when the spooler cannot be asked or does not know the destination.
std::optional<DestinationState> destinationState(const std::string& name);

// One printer-state-reasons keyword as words ("processing-to-stop-point": "stopping after the
// job it prints"); a keyword without words of its own loses its severity suffix and hyphens.
std::string reasonInWords(std::string_view keyword);

// Why the destination does what it does, its message first, else its reasons in words ("toner
// low, call IT"); empty when the spooler says nothing.
std::string whyInWords(const DestinationState& state);

// "printer "<name>" is stopped: <why>" for a stopped destination, "printer "<name>" is not
// accepting jobs: <why>" for one that refuses them; nullopt for one that takes and prints jobs.
std::optional<zedi::Message> troubleMessage(const std::string& name, const DestinationState& state);

// The same for any state: "printer "<name>" is printing: <why>", "... is idle".
zedi::Message stateMessage(const std::string& name, const DestinationState& state);

}  // namespace spooler
