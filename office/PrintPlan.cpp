#include "office/PrintPlan.h"

#include <utility>

#include "office/QueuedJobs.h"

namespace zedi {

int PrintPlan::spoolerWaitSeconds() const {
    return zedi::spoolerWaitSeconds(settings_);
}

PrintPlan::PrintPlan(const ProgramOptions& options, const Settings& settings,
                     std::string_view group)
    : settings_(settings), group_(group) {
    static const DocumentSettings kNoGroup;
    const DocumentSettings* named = settings_.documentGroup(group_);
    const DocumentSettings& document = named != nullptr ? *named : kNoGroup;
    // --printer, then the document's printer, then [General] printer, then the spooler's
    // default.
    if (options.printer) {
        destination_ = options.printer;
        destinationFrom_ = "--printer";
    } else if (document.printer) {
        destination_ = document.printer;
        destinationFrom_ = "[" + group_ + "] printer";
    } else if (settings_.printer) {
        destination_ = settings_.printer;
        destinationFrom_ = "[General] printer";
    }
    documentTray_ = document.inputSlot;
    // --wait when given, else [General] wait_for_printer, else not followed.
    waitSeconds_ = options.waitSeconds
                       ? *options.waitSeconds
                       : static_cast<int>(settings_.waitForPrinterSeconds.value_or(0));
}

std::string PrintPlan::inSettingsFile(const std::string& key) const {
    return key + " in " + settings_.sourcePath.value_or("");
}

std::string PrintPlan::namedBy() const {
    if (!destinationFrom_ || !destinationFrom_->starts_with('[') || !settings_.sourcePath) {
        return {};
    }
    return " (named by " + inSettingsFile(*destinationFrom_) + ")";
}

std::string PrintPlan::destinationTold() const {
    if (!destinationFrom_) {
        return "the spooler's default";
    }
    return destinationFrom_->starts_with('[') ? inSettingsFile(*destinationFrom_)
                                              : *destinationFrom_;
}

DestinationPlan PrintPlan::at(const std::string& name) const {
    DestinationPlan plan;
    plan.destination = name;
    if (documentTray_) {
        plan.tray = documentTray_;
        plan.trayFrom = "[" + group_ + "] input_slot";
    }
    // The offsets are the printer's mechanics: they belong to the destination, whichever way
    // it was chosen.
    if (const PrinterSettings* printer = settings_.printerNamed(name)) {
        const std::string group = "[printer." + printer->destination + "]";
        if (!plan.tray && printer->inputSlot) {
            plan.tray = printer->inputSlot;
            plan.trayFrom = group + " input_slot";
        }
        plan.offsetXMm = printer->offsetXMm.value_or(0.0);
        plan.offsetYMm = printer->offsetYMm.value_or(0.0);
        if (printer->offsetXMm || printer->offsetYMm) {
            plan.offsetsFrom = group;
        }
    }
    return plan;
}

}  // namespace zedi
