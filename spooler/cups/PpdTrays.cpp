#include "spooler/cups/PpdTrays.h"

#include <unistd.h>

#include <algorithm>

// libcups marks its PPD interface deprecated, yet it is the only one that reads a queue's PPD
// options; IPP's media-source names are not the InputSlot names the settings give.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <cups/ppd.h>

namespace spooler::cups {

std::optional<std::vector<std::string>> ppdTrays(http_t* http, const std::string& destination) {
    const char* copy = cupsGetPPD2(http, destination.c_str());
    if (copy == nullptr) {
        return std::nullopt;
    }
    const std::string path = copy;  // a temporary copy of the spooler's, removed here
    ppd_file_t* ppd = ppdOpenFile(path.c_str());
    ::unlink(path.c_str());
    if (ppd == nullptr) {
        return std::nullopt;
    }
    std::vector<std::string> trays;
    if (const ppd_option_t* slot = ppdFindOption(ppd, "InputSlot")) {
        for (int i = 0; i < slot->num_choices; ++i) {
            trays.emplace_back(slot->choices[i].choice);
        }
    }
    ppdClose(ppd);
    return trays;
}

#pragma GCC diagnostic pop

std::optional<zedi::Message> unlistedTrayWarning(
    const std::string& destination, const std::string& tray,
    const std::optional<std::vector<std::string>>& trays) {
    if (!trays || std::find(trays->begin(), trays->end(), tray) != trays->end()) {
        return std::nullopt;
    }
    std::string listed;
    for (const std::string& name : *trays) {
        listed += (listed.empty() ? "" : ", ") + name;
    }
    if (listed.empty()) {
        return zedi::Message(zedi::MessageId::TrayNotListedNone,
                             {zedi::textPart(destination), zedi::textPart(tray)});
    }
    return zedi::Message(
        zedi::MessageId::TrayNotListed,
        {zedi::textPart(destination), zedi::textPart(tray), zedi::textPart(listed)});
}

}  // namespace spooler::cups
