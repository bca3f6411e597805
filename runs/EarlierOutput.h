#pragma once
// A PDF found under the name a document's PDF is to take: the document's own when it was made
// from the same data (a run killed after writing the PDF and before deleting the data file),
// anyone else's otherwise.
#include <optional>
#include <string>

#include "office/MadeFrom.h"

namespace zedi {

// Whether the file at pdfPath is a readable PDF made from data whose SHA-256 is dataSha256.
bool madeFromSameData(const std::string& pdfPath, const std::string& dataSha256);

// The SHA-256 of the data the PDF at pdfPath records it was made from: set only for a readable
// PDF of this program's.
std::optional<std::string> recordedDataSha256(const std::string& pdfPath);

}  // namespace zedi
