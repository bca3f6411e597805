#include "runs/PlannedDestination.h"

#include <utility>

#include "spooler/SpoolerError.h"

namespace zedi {

std::unique_ptr<spooler::Destination> findPlannedDestination(const PrintPlan& plan) {
    if (!plan.destination()) {
        return spooler::findDefault();
    }
    try {
        return spooler::findNamed(*plan.destination());
    } catch (const spooler::SpoolerError& error) {
        const std::string namedBy = plan.namedBy();
        if (error.code() != spooler::ErrorCode::NoSuchDestination || namedBy.empty()) {
            throw;
        }
        // The message says which file and key to mend.
        throw spooler::SpoolerError(error.code(),
                                    spooler::cannotPrint(zedi::MessageId::NoPrinterNamedBy,
                                                         {zedi::textPart(*plan.destination()),
                                                          zedi::textPart(*plan.destinationFrom()),
                                                          zedi::textPart(*plan.settingsFile())}));
    }
}

std::optional<Message> trayWarning(const spooler::Destination& found, const DestinationPlan& at) {
    if (!at.tray) {
        return std::nullopt;
    }
    return found.unlistedTray(*at.tray);
}

rk::qt::PrintTarget printTargetOf(const PrintPlan& plan, std::function<void(const Message&)> warn) {
    rk::qt::PrintTarget target;
    target.find = [plan] { return findPlannedDestination(plan); };
    target.tuningFor = [plan](const std::string& destination) {
        const DestinationPlan at = plan.at(destination);
        return rk::qt::DestinationTuning{at.offsetXMm, at.offsetYMm, at.tray};
    };
    target.waitSeconds = plan.waitSeconds();
    target.spoolerWaitSeconds = plan.spoolerWaitSeconds();
    target.warn = std::move(warn);
    return target;
}

}  // namespace zedi
