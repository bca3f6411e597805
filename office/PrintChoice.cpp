#include "office/PrintChoice.h"

namespace zedi {

PrintChoice choosePrinting(const Settings& settings,
                           const std::optional<std::string>& printerOption,
                           const DocumentSettings* document) {
    PrintChoice choice;
    if (printerOption) {
        choice.destination = printerOption;
        choice.destinationFrom = "--printer";
    } else if (document != nullptr && document->printer) {
        choice.destination = document->printer;
        choice.destinationFrom =
            std::string(document == &settings.statement ? "[statement]" : "[certificate]") +
            " printer";
    } else if (settings.printer) {
        choice.destination = settings.printer;
        choice.destinationFrom = "[General] printer";
    }
    if (document != nullptr) {
        choice.inputSlot = document->inputSlot;
    }
    return choice;
}

std::string namedBySettings(const PrintChoice& choice, const Settings& settings) {
    if (!choice.destinationFrom || !choice.destinationFrom->starts_with('[') ||
        !settings.sourcePath) {
        return {};
    }
    return " (named by " + *choice.destinationFrom + " in " + *settings.sourcePath + ")";
}

}  // namespace zedi
