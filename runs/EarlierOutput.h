#pragma once
// A PDF found under the name a document's PDF is to take: the document's own when it was made
// from the same data (a run killed after writing the PDF and before deleting the data file),
// anyone else's otherwise.
#include <string>

#include "office/MadeFrom.h"

namespace zedi {

// Whether the file at pdfPath is a readable PDF made from data whose SHA-256 is dataSha256.
bool madeFromSameData(const std::string& pdfPath, const std::string& dataSha256);

}  // namespace zedi
