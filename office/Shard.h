#pragma once
// One share of a batch list, so that several runs (on several machines) work through one list
// without overlap: a line belongs to one share by its own bytes, never by its place in the list,
// so a share stays the same when other lines are filtered out of the list.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "office/Message.h"

namespace zedi {

struct Shard {
    std::uint64_t index = 1;  // K: 1 to count
    std::uint64_t count = 1;  // N
};

// What reading --shard came to: the share, or the usage error that names the option or the
// environment variable at fault.
struct ShardChoice {
    std::optional<Shard> shard;
    std::string error;  // the message in English
    std::optional<Message> message;
};

// Looks a variable up in the environment; nullopt when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;

// The value of --shard: "K/N" (1 <= K <= N, N at most kMaxShards), or "slurm": K and N from an
// array job's SLURM_ARRAY_TASK_ID, SLURM_ARRAY_TASK_MIN, SLURM_ARRAY_TASK_COUNT and, when it is
// set, SLURM_ARRAY_TASK_STEP.
ShardChoice parseShard(std::string_view value, const EnvironmentLookup& environment);

inline constexpr std::uint64_t kMaxShards = 1000000;

// The key of a list line: the first 64 bits of the SHA-256 of its bytes (the path as the list
// names it, trimmed), the same on every machine.
std::uint64_t shardKey(std::string_view lineBytes);

// Whether the line belongs to the share.
bool inShard(std::string_view lineBytes, const Shard& shard);

}  // namespace zedi
