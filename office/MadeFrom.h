#pragma once
// Every document records the data it was made from, so that a PDF found later under its name
// can be told apart from another document's.

namespace zedi {

// The document property holding the SHA-256 of the data file a PDF was made from.
inline constexpr char kDataSha256Property[] = "data_sha256";

}  // namespace zedi
