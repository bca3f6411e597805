#include "office/Shard.h"

#include <nettle/sha2.h>

#include <charconv>
#include <stdexcept>
#include <utility>

namespace zedi {

namespace {

// A count written in decimal digits only, at most limit.
std::optional<std::uint64_t> plainNumber(std::string_view text, std::uint64_t limit) {
    if (text.empty() || text.size() > 20) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    const auto [end, fault] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (fault != std::errc() || end != text.data() + text.size() || value > limit) {
        return std::nullopt;
    }
    return value;
}

ShardChoice refused(Message why) {
    std::string text = englishText(why);
    return ShardChoice{std::nullopt, std::move(text), std::move(why)};
}

MessagePart number(std::uint64_t value) {
    return textPart(std::to_string(value));
}

ShardChoice fromSlurm(const EnvironmentLookup& environment) {
    // Array task ids are at most a few million; anything larger is not Slurm's.
    constexpr std::uint64_t kLargestId = 100000000;
    std::uint64_t values[3] = {};
    const char* const names[] = {"SLURM_ARRAY_TASK_ID", "SLURM_ARRAY_TASK_MIN",
                                 "SLURM_ARRAY_TASK_COUNT"};
    for (int i = 0; i < 3; ++i) {
        const std::optional<std::string> text = environment(names[i]);
        if (!text) {
            return refused(Message(MessageId::ShardNeedsSlurmVariable, {textPart(names[i])}));
        }
        const std::optional<std::uint64_t> number = plainNumber(*text, kLargestId);
        if (!number) {
            return refused(
                Message(MessageId::NotATaskNumber, {textPart(names[i]), textPart(*text)}));
        }
        values[i] = *number;
    }
    const auto [id, min, count] = values;
    std::uint64_t step = 1;
    if (const std::optional<std::string> text = environment("SLURM_ARRAY_TASK_STEP")) {
        const std::optional<std::uint64_t> number = plainNumber(*text, kLargestId);
        if (!number || *number == 0) {
            return refused(Message(MessageId::NotATaskStep, {textPart(*text)}));
        }
        step = *number;
    }
    if (count == 0 || count > kMaxShards) {
        return refused(
            Message(MessageId::TaskCountOutOfRange, {number(kMaxShards), number(count)}));
    }
    if (id < min || (id - min) % step != 0 || (id - min) / step >= count) {
        if (step == 1) {
            return refused(
                Message(MessageId::NotATaskOfTheArray, {number(id), number(min), number(count)}));
        }
        return refused(Message(MessageId::NotATaskOfTheSteppedArray,
                               {number(id), number(min), number(count), number(step)}));
    }
    return ShardChoice{Shard{(id - min) / step + 1, count}, {}, {}};
}

}  // namespace

ShardChoice parseShard(std::string_view value, const EnvironmentLookup& environment) {
    if (value == "slurm") {
        return fromSlurm(environment);
    }
    const Message why(MessageId::ShardNeedsKOfN,
                      {number(kMaxShards), textPart(std::string(value))});
    const std::size_t slash = value.find('/');
    if (slash == std::string_view::npos) {
        return refused(why);
    }
    const std::optional<std::uint64_t> index = plainNumber(value.substr(0, slash), kMaxShards);
    const std::optional<std::uint64_t> count = plainNumber(value.substr(slash + 1), kMaxShards);
    if (!index || !count || *index < 1 || *index > *count) {
        return refused(why);
    }
    return ShardChoice{Shard{*index, *count}, {}, {}};
}

std::uint64_t shardKey(std::string_view lineBytes) {
    sha256_ctx context;
    sha256_init(&context);
    sha256_update(&context, lineBytes.size(),
                  reinterpret_cast<const std::uint8_t*>(lineBytes.data()));
    std::uint8_t digest[SHA256_DIGEST_SIZE];
    sha256_digest(&context, SHA256_DIGEST_SIZE, digest);
    std::uint64_t key = 0;
    for (int i = 0; i < 8; ++i) {
        key = (key << 8) | digest[i];
    }
    return key;
}

bool inShard(std::string_view lineBytes, const Shard& shard) {
    return shardKey(lineBytes) % shard.count == shard.index - 1;
}

}  // namespace zedi
