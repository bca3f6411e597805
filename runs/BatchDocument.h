#pragma once
// One document of a batch: its list line and its way through the batch.
#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "office/BatchList.h"
#include "office/DataFileLock.h"
#include "office/FileIdentity.h"
#include "office/ResultLine.h"
#include "runs/ArchiveCopy.h"
#include "runs/UnnamedFile.h"

namespace zedi {

struct BatchDocument {
    BatchEntry entry;
    std::size_t index = 0;  // in the batch's queue
    BatchResult result;
    std::unique_ptr<rk::qt::UnnamedFile> rendered;  // printing: the pages waiting for the spooler
    FileIdentity identity;
    FileStamp stamp;  // with the data's digest, the request its job carries the key of
    bool statement = false;
    std::string title;      // the job name: the report's title
    bool finished = false;  // rendered (or failed); printing: ready for the spooler
    std::optional<PendingArchiveCopy> archive;  // named once the spooler has the pages
    std::optional<DataFileLock> lock;           // held until its data file is gone
    // Done in an earlier run, as its results file tells: counted, not told again.
    bool skipped = false;
    // With a results file the data file goes only once its line is on the disk.
    bool deleteAfterSync = false;
    // Its line reaches the disk at once (a mailed document's "sent").
    bool syncNow = false;
    // It failed for a reason outside its data (spooler, folder, memory).
    bool outsideFault = false;
    // Its line is written (set under the result lines' lock).
    std::atomic<bool> told{false};
};

}  // namespace zedi
