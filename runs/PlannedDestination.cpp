#include "runs/PlannedDestination.h"

#include <utility>

#include "reportkit/OutputError.h"

namespace zedi {

rk::qt::CupsDestination findPlannedDestination(const PrintPlan& plan) {
    if (!plan.destination()) {
        return rk::qt::CupsDestination::findDefault();
    }
    try {
        return rk::qt::CupsDestination::findNamed(*plan.destination());
    } catch (const rk::NoSuchDestination& error) {
        const std::string namedBy = plan.namedBy();
        if (namedBy.empty()) {
            throw;
        }
        throw rk::NoSuchDestination(error.what() + namedBy);
    }
}

std::optional<std::string> trayWarning(const rk::qt::CupsDestination& found,
                                       const DestinationPlan& at) {
    if (!at.tray) {
        return std::nullopt;
    }
    return found.unlistedTray(*at.tray);
}

rk::qt::PrintTarget printTargetOf(const PrintPlan& plan,
                                  std::function<void(const std::string&)> warn) {
    rk::qt::PrintTarget target;
    target.find = [plan] { return findPlannedDestination(plan); };
    target.tuningFor = [plan](const std::string& destination) {
        const DestinationPlan at = plan.at(destination);
        return rk::qt::DestinationTuning{at.offsetXMm, at.offsetYMm, at.tray};
    };
    target.waitSeconds = plan.waitSeconds();
    target.warn = std::move(warn);
    return target;
}

}  // namespace zedi
