#include "runs/RunSettings.h"

#include <cstdio>
#include <exception>
#include <string>

#include "office/TerminalText.h"

namespace zedi {

std::optional<Settings> loadRunSettings(const ProgramOptions& options, const QString& programName) {
    try {
        return loadSettings(options.configPath, processEnvironment());
    } catch (const std::exception& error) {
        sayOnStderr(programName, error.what());
        return std::nullopt;
    }
}

void sayOnStderr(const QString& programName, const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", programName.toUtf8().constData(),
                 escapedControls(message).c_str());
}

}  // namespace zedi
