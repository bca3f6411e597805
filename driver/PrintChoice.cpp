#include "driver/PrintChoice.h"

namespace zedi {

PrintChoice choosePrinting(const Settings& settings,
                           const std::optional<std::string>& printerOption,
                           const DocumentSettings* document) {
    PrintChoice choice;
    if (printerOption) {
        choice.destination = printerOption;
    } else if (document != nullptr && document->printer) {
        choice.destination = document->printer;
    } else {
        choice.destination = settings.printer;
    }
    if (document != nullptr) {
        choice.inputSlot = document->inputSlot;
    }
    return choice;
}

}  // namespace zedi
