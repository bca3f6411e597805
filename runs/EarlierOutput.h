#pragma once
// A PDF found under the name a document's PDF is to take: the document's own when it was made
// from the same data by a run of this user's (a run killed after writing the PDF and before
// deleting the data file), anyone else's otherwise.
#include <optional>
#include <string>

#include "office/MadeFrom.h"
#include "office/OutputSeal.h"

namespace zedi {

// Whether the file at pdfPath is a plain file (never through a link, never waiting on a FIFO or
// a device) holding a readable PDF made from data whose SHA-256 is dataSha256, sealed by seal.
// Without a seal no PDF is believed.
bool madeFromSameData(const std::string& pdfPath, const std::string& dataSha256,
                      const OutputSeal* seal);

// The SHA-256 of the data the PDF at pdfPath records it was made from: set only for a plain file
// holding a readable PDF of this program's whose seal verifies.
std::optional<std::string> recordedDataSha256(const std::string& pdfPath, const OutputSeal* seal);

}  // namespace zedi
