#pragma once
// Where a document goes and how the paper is fed there, decided once from the command line and
// the settings file: the destination, the tray, the printer's position correction and how long
// its job is followed, each with the option or settings key that named it. Every way of
// printing (a single document, the preview, a batch, a reprint, a check) reads the same plan.
#include <optional>
#include <string>
#include <string_view>

#include "office/ProgramOptions.h"
#include "office/Settings.h"

namespace zedi {

// What belongs to the destination once its real name is known (the spooler's default is only
// known at the spooler): its tray and its printer's mechanics.
struct DestinationPlan {
    std::string destination;
    // The document's own tray, else the destination's; none: the destination's default.
    std::optional<std::string> tray;
    std::optional<std::string> trayFrom;     // "[certificate] input_slot", "[printer.X] input_slot"
    double offsetXMm = 0;                    // positive moves everything right on paper
    double offsetYMm = 0;                    // positive moves everything down
    std::optional<std::string> offsetsFrom;  // "[printer.X]"; none: no correction set
};

class PrintPlan {
public:
    // group is the settings group of the document's kind (its name in the table of kinds); a
    // calibration sheet goes as its form's documents go.
    PrintPlan(const ProgramOptions& options, const Settings& settings, std::string_view group);

    // none: the spooler's default destination.
    const std::optional<std::string>& destination() const { return destination_; }
    // "--printer", or a settings key such as "[certificate] printer"; none: the spooler's
    // default.
    const std::optional<std::string>& destinationFrom() const { return destinationFrom_; }
    // How long a printed document's job is followed until the spooler reports it completed;
    // 0: done once the spooler has accepted it.
    int waitSeconds() const { return waitSeconds_; }
    // [General] spooler_wait, else 30: the document's time at a spooler that does not answer.
    int spoolerWaitSeconds() const;
    // The settings file the keys were read from; none when no file was read.
    const std::optional<std::string>& settingsFile() const { return settings_.sourcePath; }

    // " (named by <key> in <settings file>)" when a settings file named the destination, else
    // empty: appended to a message about a destination that does not exist, so that the file to
    // mend is plain.
    std::string namedBy() const;
    // Where the destination came from as a person reads it: "--printer",
    // "[certificate] printer in /etc/xdg/ZediRararCY/ZediRararCY.conf", "the spooler's default".
    std::string destinationTold() const;
    // A key of the settings file with the file it is in ("[printer.X] in <file>").
    std::string inSettingsFile(const std::string& key) const;

    // The tray and offsets at the destination called name (its real name at the spooler).
    DestinationPlan at(const std::string& name) const;

private:
    Settings settings_;
    std::string group_;
    std::optional<std::string> destination_;
    std::optional<std::string> destinationFrom_;
    std::optional<std::string> documentTray_;
    int waitSeconds_ = 0;
};

}  // namespace zedi
