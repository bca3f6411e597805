// Found from the program's own path alone, as the spooler's module is.
#include "mail/MailModule.h"

#include <stdexcept>

#include "office/ProgramModule.h"

namespace zedi::mail {

const MailFunctions& mailFunctions() {
    struct Loaded {
        const MailFunctions* functions = nullptr;
        std::string error;
    };
    // The static's loader runs once, on the first call, and later calls reuse its outcome. A
    // failure reported in the entry is kept too: later calls throw with that same reason and do
    // not try the module again.
    static const Loaded loaded = [] {
        const ProgramModuleEntry module =
            loadProgramModule(ZEDI_MAIL_MODULE, ZEDI_MAIL_DIR, kMailEntry);
        if (module.entry == nullptr) {
            return Loaded{nullptr, module.reason};
        }
        using Entry = const MailFunctions* (*)();
        return Loaded{reinterpret_cast<Entry>(module.entry)(), {}};
    }();
    if (loaded.functions == nullptr) {
        throw std::runtime_error("cannot load the mail module: " + loaded.error);
    }
    return *loaded.functions;
}

}  // namespace zedi::mail
