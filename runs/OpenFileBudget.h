#pragma once
// How many documents a batch may work on at once within the process's open-file limit
// (RLIMIT_NOFILE): past it a document fails with "Too many open files" for no fault of its own.
#include <cstddef>

namespace zedi {

// Files a worker holds open at most: the data file's lock, the data file while it is read, the
// PDF being written, and printing, the pages of the documents rendered ahead waiting for the
// spooler with their locks and archive copies (measured: two a worker at the peak of a PDF
// batch).
inline constexpr std::size_t kOpenFilesPerPdfWorker = 3;
inline constexpr std::size_t kOpenFilesPerPrintingWorker = 8;
// Files the batch opens beside its workers once under way: the spooler's connections and
// subscriptions when printing, a PDF read back to see whether it is out already.
inline constexpr std::size_t kOpenFilesBesidePdfWorkers = 2;
inline constexpr std::size_t kOpenFilesBesidePrintingWorkers = 8;

// The process's open-file limit (the soft one); 0: none.
std::size_t openFileLimit();

// How many of wanted workers the open-file limit leaves room for beside the files open now, at
// least one.
std::size_t workersForOpenFiles(std::size_t wanted, bool printing);

// How many followed jobs (--wait) the limit leaves room for beside that many printing workers,
// at least one: each holds its document's lock until its job ends.
std::size_t followedJobsForOpenFiles(std::size_t workers);

}  // namespace zedi
