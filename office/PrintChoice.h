#pragma once
// Which destination and tray a printing uses, from the command line and the settings file.
#include <optional>
#include <string>

#include "office/Settings.h"

namespace zedi {

struct PrintChoice {
    // none: the spooler's default destination.
    std::optional<std::string> destination;
    // The document's own tray; none: the destination's, if it has one.
    std::optional<std::string> inputSlot;
    // Where the destination was named: "--printer", or a settings key such as
    // "[certificate] printer"; none: the spooler's default.
    std::optional<std::string> destinationFrom;
};

// " (named by <key> in <settings file>)" when a settings file named the destination, else
// empty: appended to a message about a destination that does not exist, so that the file to
// mend is plain.
std::string namedBySettings(const PrintChoice& choice, const Settings& settings);

// The destination: --printer, then the document's printer, then [General] printer, then the
// spooler's default. The tray: the document's input_slot (the destination's own tray is added
// once the destination is known). document is null for the calibration sheet.
PrintChoice choosePrinting(const Settings& settings,
                           const std::optional<std::string>& printerOption,
                           const DocumentSettings* document);

}  // namespace zedi
