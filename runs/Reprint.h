#pragma once
// Printing again the PDF files that this program archived: each goes to the destination the
// settings choose for its kind, moved by that destination's offsets, without being laid out
// again. The files themselves are only read.
#include <QString>

#include "office/ProgramOptions.h"

namespace zedi {

// Reprints options.jobArguments (options.reprint is set). One JSON result line each on standard
// output, as a batch writes them. Returns 0 when every file was printed, else 1. programName
// heads the messages on standard error.
int runReprint(const ProgramOptions& options, const QString& programName);

}  // namespace zedi
