#pragma once
// Where a printing goes and how the paper is fed there: the destination, its tray and the
// printer's own position correction.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "office/Message.h"
#include "spooler/Spooler.h"

namespace rk::qt {

// What belongs to one destination: its printer's mechanics and its usual tray.
struct DestinationTuning {
    double offsetXMm = 0;  // positive moves everything right on paper
    double offsetYMm = 0;  // positive moves everything down
    std::optional<std::string> inputSlot;
};

struct PrintTarget {
    // A CUPS printer or class; none: the spooler's default destination.
    std::optional<std::string> destination;
    // Finds the destination instead, when set (a print plan's, whose missing destination names
    // the settings key that named it).
    std::function<std::unique_ptr<spooler::Destination>()> find;
    // The document's own tray, sent instead of the destination's.
    std::optional<std::string> inputSlot;
    // Asked with the destination's name once it is known (the default's is only known at the
    // spooler); none: no correction and no tray of its own.
    std::function<DestinationTuning(const std::string& destination)> tuningFor;
    // More than 0: the printing is done only once the spooler reports the job completed, within
    // that many seconds; 0: once the spooler has accepted it.
    int waitSeconds = 0;
    // The document's time at a spooler that does not answer or restarts, all its requests
    // together.
    int spoolerWaitSeconds = 30;
    // Goes with the job (spooler::Destination::submitPdf); empty: none.
    std::string documentKey;
    // With waitSeconds and a key: a job an earlier run sent with the same key is not printed
    // beside (completed: the document is out; still waiting: that job is followed instead).
    bool lookForEarlierJob = false;
    // Told what is odd but does not stop the printing (a tray the destination does not list).
    std::function<void(const zedi::Message& warning)> warn;
    // Told as the document goes to the spooler: just before it is sent (job 0), and once the
    // spooler holds it as job (or holds it from an earlier run as that job).
    std::function<void(const std::string& destination, int job)> handedOver;
};

}  // namespace rk::qt
