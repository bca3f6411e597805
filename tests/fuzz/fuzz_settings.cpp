// Arbitrary bytes as a settings file: it is read or refused with a message naming the file and
// the line, and whatever is read keeps the limits the reader promises.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "office/Settings.h"
#include "tests/fuzz/FuzzCheck.h"

using namespace zedi;

namespace {

bool withinLimit(const std::optional<double>& mm) {
    return !mm || (*mm >= -20.0 && *mm <= 20.0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string path = "fuzz.conf";
    try {
        const Settings settings = parseSettings(text, path);
        for (std::size_t i = 0; i < settings.printers.size(); ++i) {
            const PrinterSettings& printer = settings.printers[i];
            FUZZ_CHECK(!printer.destination.empty());
            FUZZ_CHECK(printer.destination.find('\0') == std::string::npos);
            FUZZ_CHECK(withinLimit(printer.offsetXMm) && withinLimit(printer.offsetYMm));
            // One group a destination, whatever case its headers use.
            FUZZ_CHECK(settings.printerNamed(printer.destination) == &printer);
        }
        for (const std::optional<std::string>* value :
             {&settings.printer, &settings.certificate.printer, &settings.statement.inputSlot}) {
            FUZZ_CHECK(!*value ||
                       (!(*value)->empty() && (*value)->find('\0') == std::string::npos));
        }
    } catch (const SettingsError& error) {
        const std::string_view message = error.what();
        FUZZ_CHECK(message.starts_with("settings file fuzz.conf, line "));
        // A name in a message is cut short: a line of any length gives a message of bounded size.
        FUZZ_CHECK(message.size() < 2000);
    }
    return 0;
}
