#pragma once
// The last step of a job: its data file goes. A document that is out while its data file stays
// would be printed again by the next run, so a deletion that fails is told, never passed over.
#include <optional>
#include <string>

#include "office/ExitStatus.h"
#include "office/FileIdentity.h"
#include "office/JobError.h"

namespace zedi {

// The document is out; its data file could not be deleted.
class DataFileKept : public JobError {
public:
    using JobError::JobError;
};

// Deletes the data file that was read (see removeSameFile). Returns nullopt when it is gone, else
// the message that says the document is out but its data file is not.
std::optional<Message> removeDataFile(const std::string& path, const FileIdentity& identity);
// The same, the message in English (a batch's result line).
std::optional<std::string> deleteDataFile(const std::string& path, const FileIdentity& identity);

}  // namespace zedi
