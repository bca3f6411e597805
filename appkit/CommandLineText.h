#pragma once
// Texts for the person at the terminal rather than for scripts: the help, a refused command
// line, --check's report and the calibration sheet's notes. They are in the interface's language
// where the program's catalogue has them (English otherwise), and can be looked up before the
// QApplication exists.
#include <string>

#include "office/ProgramOptions.h"

namespace appkit {

// english as the catalogue's context has it in the interface's language; english itself when
// the language is English or the catalogue has no translation of it.
std::string commandLineText(const char* context, const std::string& english);
// Why the command line was refused, its form translated (context "UsageError") and its parts
// put back in as given.
std::string usageErrorText(const zedi::UsageRefusal& refusal);

}  // namespace appkit
