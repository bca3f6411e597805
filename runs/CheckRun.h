#pragma once
// --check: what a run would print where, told without printing, writing or deleting anything.
#include "office/ProgramOptions.h"

namespace zedi {

// Reads the settings and the data file (none with --test-page), writes the findings to standard
// output, a "name: value" line each, and returns kExitDone when the run would print (or write
// or preview) the document, kExitJobFailed when it would not (the last line says why).
int runCheck(const ProgramOptions& options);

}  // namespace zedi
