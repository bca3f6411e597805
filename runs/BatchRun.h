#pragma once
// Many documents in one process: every data file of a list read, output and deleted as a single
// run does it, several at once, with a result line for each.
#include <QString>

#include "office/ProgramOptions.h"

namespace zedi {

// Runs the batch that options describe (options.batchList is set). Result lines go to standard
// output, a progress line to standard error when it is a terminal. Returns the exit status: 0
// every document done, 1 any failed (or the list or the folder could not be had), 128 + the
// signal when SIGINT or SIGTERM ended it. programName heads the messages on standard error.
int runBatch(const ProgramOptions& options, const QString& programName);

}  // namespace zedi
