#pragma once
// The trays (InputSlot choices) a destination's PPD lists: a tray the PPD does not know is
// taken by the spooler all the same and fed from wherever the printer likes, so a run warns.
#include <cups/cups.h>

#include <optional>
#include <string>
#include <vector>

#include "office/Message.h"

namespace spooler::cups {

// The InputSlot choices of the PPD of destination (empty when the PPD has no InputSlot);
// nullopt when the destination has no PPD the spooler hands out (a class, a driverless queue).
std::optional<std::vector<std::string>> ppdTrays(http_t* http, const std::string& destination);

// The warning for a tray the trays do not list, naming those they do; nullopt when the tray
// is listed or nothing is known of the trays.
std::optional<zedi::Message> unlistedTrayWarning(
    const std::string& destination, const std::string& tray,
    const std::optional<std::vector<std::string>>& trays);

}  // namespace spooler::cups
