#include "office/Shard.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace zedi {
namespace {

std::optional<std::string> noEnvironment(const char*) {
    return std::nullopt;
}

struct ShardCase {
    const char* value;
    std::uint64_t index;  // 0: refused
    std::uint64_t count;
};

class ShardOption : public testing::TestWithParam<ShardCase> {};

TEST_P(ShardOption, ReadsKOfNOrRefusesNamingTheOption) {
    const ShardCase& c = GetParam();
    const ShardChoice choice = parseShard(c.value, noEnvironment);
    if (c.index == 0) {
        EXPECT_FALSE(choice.shard);
        EXPECT_NE(choice.error.find("--shard"), std::string::npos) << choice.error;
        EXPECT_NE(choice.error.find(c.value), std::string::npos) << choice.error;
    } else {
        ASSERT_TRUE(choice.shard) << choice.error;
        EXPECT_EQ(choice.shard->index, c.index);
        EXPECT_EQ(choice.shard->count, c.count);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Values, ShardOption,
    testing::Values(ShardCase{"1/1", 1, 1}, ShardCase{"2/3", 2, 3}, ShardCase{"3/3", 3, 3},
                    ShardCase{"007/10", 7, 10}, ShardCase{"1000000/1000000", 1000000, 1000000},
                    ShardCase{"0/3", 0, 0}, ShardCase{"4/3", 0, 0}, ShardCase{"1/0", 0, 0},
                    ShardCase{"1/1000001", 0, 0}, ShardCase{"1", 0, 0}, ShardCase{"/3", 0, 0},
                    ShardCase{"1/", 0, 0}, ShardCase{"-1/3", 0, 0}, ShardCase{"+1/3", 0, 0},
                    ShardCase{"1 /3", 0, 0}, ShardCase{"1/3/5", 0, 0}, ShardCase{"a/b", 0, 0},
                    ShardCase{"99999999999999999999999/3", 0, 0}, ShardCase{"SLURM", 0, 0}));

struct SlurmCase {
    std::map<std::string, std::string> variables;
    std::uint64_t index;  // 0: refused
    std::uint64_t count;
    const char* named;  // what the error names
};

class SlurmShard : public testing::TestWithParam<SlurmCase> {};

TEST_P(SlurmShard, TakesTheShareFromTheArrayTaskOrNamesTheVariableAtFault) {
    const SlurmCase& c = GetParam();
    const ShardChoice choice =
        parseShard("slurm", [&](const char* name) -> std::optional<std::string> {
            const auto found = c.variables.find(name);
            return found == c.variables.end() ? std::nullopt
                                              : std::optional<std::string>(found->second);
        });
    if (c.index == 0) {
        EXPECT_FALSE(choice.shard);
        EXPECT_NE(choice.error.find(c.named), std::string::npos) << choice.error;
    } else {
        ASSERT_TRUE(choice.shard) << choice.error;
        EXPECT_EQ(choice.shard->index, c.index);
        EXPECT_EQ(choice.shard->count, c.count);
    }
}

using Vars = std::map<std::string, std::string>;
const char* const kId = "SLURM_ARRAY_TASK_ID";
const char* const kMin = "SLURM_ARRAY_TASK_MIN";
const char* const kCount = "SLURM_ARRAY_TASK_COUNT";
const char* const kStep = "SLURM_ARRAY_TASK_STEP";

INSTANTIATE_TEST_SUITE_P(
    Variables, SlurmShard,
    testing::Values(
        SlurmCase{Vars{{kId, "0"}, {kMin, "0"}, {kCount, "3"}}, 1, 3, ""},
        SlurmCase{Vars{{kId, "2"}, {kMin, "0"}, {kCount, "3"}}, 3, 3, ""},
        SlurmCase{Vars{{kId, "11"}, {kMin, "10"}, {kCount, "4"}}, 2, 4, ""},
        SlurmCase{Vars{{kId, "5"}, {kMin, "1"}, {kCount, "3"}, {kStep, "2"}}, 3, 3, ""},
        SlurmCase{Vars{{kMin, "0"}, {kCount, "3"}}, 0, 0, kId},
        SlurmCase{Vars{{kId, "0"}, {kCount, "3"}}, 0, 0, kMin},
        SlurmCase{Vars{{kId, "0"}, {kMin, "0"}}, 0, 0, kCount},
        SlurmCase{Vars{{kId, "x"}, {kMin, "0"}, {kCount, "3"}}, 0, 0, kId},
        SlurmCase{Vars{{kId, ""}, {kMin, "0"}, {kCount, "3"}}, 0, 0, kId},
        SlurmCase{Vars{{kId, "1"}, {kMin, "-1"}, {kCount, "3"}}, 0, 0, kMin},
        SlurmCase{Vars{{kId, "1"}, {kMin, "0"}, {kCount, "0"}}, 0, 0, kCount},
        SlurmCase{Vars{{kId, "3"}, {kMin, "0"}, {kCount, "3"}}, 0, 0, kId},
        SlurmCase{Vars{{kId, "4"}, {kMin, "5"}, {kCount, "3"}}, 0, 0, kId},
        SlurmCase{Vars{{kId, "2"}, {kMin, "1"}, {kCount, "3"}, {kStep, "2"}}, 0, 0, kId},
        SlurmCase{Vars{{kId, "1"}, {kMin, "1"}, {kCount, "3"}, {kStep, "0"}}, 0, 0, kStep}));

std::vector<std::string> listLines(int count) {
    std::vector<std::string> lines;
    for (int i = 1; i <= count; ++i) {
        lines.push_back("/srv/month-end/certificate-" + std::to_string(i) + ".dat");
    }
    return lines;
}

class ShardSelection : public testing::TestWithParam<std::uint64_t> {};

// Every line in exactly one share, and the shares about even.
TEST_P(ShardSelection, EveryLineFallsInExactlyOneShare) {
    const std::uint64_t count = GetParam();
    const std::vector<std::string> lines = listLines(3000);
    std::vector<std::size_t> sizes(count);
    for (const std::string& line : lines) {
        int shares = 0;
        for (std::uint64_t k = 1; k <= count; ++k) {
            if (inShard(line, Shard{k, count})) {
                ++shares;
                ++sizes[k - 1];
            }
        }
        EXPECT_EQ(shares, 1) << line;
    }
    const double even = 3000.0 / static_cast<double>(count);
    for (const std::size_t size : sizes) {
        EXPECT_NEAR(static_cast<double>(size), even, even * 0.25 + 10);
    }
}

INSTANTIATE_TEST_SUITE_P(Counts, ShardSelection, testing::Values(1, 2, 3, 7, 64));

// A line's share is its own: taking lines out of the list, or changing their order, moves no
// other line to another share.
TEST(ShardSelection, ALinesShareStaysWhenTheListIsFilteredOrReordered) {
    const std::vector<std::string> lines = listLines(500);
    std::set<std::string> shareOfWhole;
    for (const std::string& line : lines) {
        if (inShard(line, Shard{2, 3})) {
            shareOfWhole.insert(line);
        }
    }
    std::set<std::string> shareOfFiltered;
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        if (it->find('7') == std::string::npos && inShard(*it, Shard{2, 3})) {
            shareOfFiltered.insert(*it);
        }
    }
    for (const std::string& line : shareOfFiltered) {
        EXPECT_TRUE(shareOfWhole.contains(line)) << line;
    }
    for (const std::string& line : shareOfWhole) {
        EXPECT_EQ(shareOfFiltered.contains(line), line.find('7') == std::string::npos) << line;
    }
}

// Every machine of a month-end computes the same key: it is the SHA-256's first 64 bits, not a
// hash that may differ between builds.
TEST(ShardSelection, TheKeyIsTheSameOnEveryMachine) {
    // SHA-256("abc") = ba7816bf8f01cfea 414140de...
    EXPECT_EQ(shardKey("abc"), 0xba7816bf8f01cfeaULL);
}

}  // namespace
}  // namespace zedi
