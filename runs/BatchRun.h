#pragma once
// Many documents in one process: every data file of a list read, output and deleted as a single
// run does it, several at once, with a result line for each.
#include <QString>

#include "office/ProgramOptions.h"

namespace zedi {

// Runs the batch that options describe (options.batchList is set). Result lines go to standard
// output (or the results file), a progress line to standard error when it is a terminal; a list
// on a pipe is worked on as its lines come. Returns the exit status: 0 every document done, 1 any
// failed (or the list or the folder could not be had), 3 all out but a data file stayed, 4 in
// place of 1 with --results or --shard when the run could not go on for a reason outside the
// documents, 128 + the signal when SIGINT, SIGTERM or SIGHUP ended it. programName heads the
// messages on standard error.
int runBatch(const ProgramOptions& options, const QString& programName);

}  // namespace zedi
