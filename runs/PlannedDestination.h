#pragma once
// The print plan met at the spooler: its destination found, the tray and offsets that belong
// there, and what is odd about them told the same way for every run.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "office/PrintPlan.h"
#include "runs/PrintTarget.h"
#include "spooler/Spooler.h"

namespace zedi {

// The plan's destination, or the spooler's default. Throws spooler::SpoolerError as
// spooler::findNamed does; a destination that does not exist names the settings key that
// named it.
std::unique_ptr<spooler::Destination> findPlannedDestination(const PrintPlan& plan);

// The warning for a tray the destination's PPD does not list, or nullopt.
std::optional<Message> trayWarning(const spooler::Destination& found, const DestinationPlan& at);

// The plan as the direct printing takes it; warn is told what is odd but does not stop it.
rk::qt::PrintTarget printTargetOf(const PrintPlan& plan, std::function<void(const Message&)> warn);

}  // namespace zedi
