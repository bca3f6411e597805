#pragma once
// The program's exit statuses: what a calling system branches on.

namespace zedi {

inline constexpr int kExitDone = 0;
inline constexpr int kExitJobFailed = 1;
inline constexpr int kExitUsage = 2;
// The document is out but its data file is still there: do not print it again.
inline constexpr int kExitDataFileKept = 3;
// A batch with --results or --shard could not go on for a reason outside its documents (the
// list, the results file, a folder or the spooler, memory): running it again may help.
inline constexpr int kExitCannotGoOn = 4;

}  // namespace zedi
