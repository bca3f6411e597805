#pragma once
// The settings file a batch or a reprint reads before anything else; a fault in it ends the run
// with its message on standard error.
#include <QString>
#include <optional>

#include "office/ProgramOptions.h"
#include "office/Settings.h"

namespace zedi {

// Finds and reads the settings file as every run does (see office/Settings). A fault in it is
// told on standard error after programName, and nothing is returned: the run ends with
// kExitJobFailed, before anything is touched.
std::optional<Settings> loadRunSettings(const ProgramOptions& options, const QString& programName);

// One message on standard error: "<programName>: <message>".
void sayOnStderr(const QString& programName, const std::string& message);

}  // namespace zedi
