// What a job an earlier run sent with the document's key means: decided by the state's code.
#include "spooler/EarlierJob.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace spooler {
namespace {

struct StateCase {
    JobState state;
    EarlierJobMeaning meaning;
};

class EarlierJobStateTest : public ::testing::TestWithParam<StateCase> {};

TEST_P(EarlierJobStateTest, MeansWhatItsCodeSays) {
    EXPECT_EQ(meaningOf(GetParam().state), GetParam().meaning) << jobStateName(GetParam().state);
}

INSTANTIATE_TEST_SUITE_P(
    EveryState, EarlierJobStateTest,
    ::testing::Values(StateCase{JobState::Completed, EarlierJobMeaning::Printed},
                      StateCase{JobState::Pending, EarlierJobMeaning::Waiting},
                      StateCase{JobState::Held, EarlierJobMeaning::Waiting},
                      StateCase{JobState::Processing, EarlierJobMeaning::Waiting},
                      StateCase{JobState::Stopped, EarlierJobMeaning::Waiting},
                      StateCase{JobState::Canceled, EarlierJobMeaning::Dropped},
                      StateCase{JobState::Aborted, EarlierJobMeaning::Dropped},
                      // Not told: followed, never printed beside a job that may still print.
                      StateCase{JobState::Unknown, EarlierJobMeaning::Waiting},
                      StateCase{static_cast<JobState>(42), EarlierJobMeaning::Waiting}));

struct JobsCase {
    const char* what;
    std::vector<KeyedJob> jobs;  // oldest first, as the spooler lists them
    std::optional<int> chosen;
    EarlierJobMeaning meaning = EarlierJobMeaning::Dropped;
    std::string destination = std::string();
};

class EarlierJobChoiceTest : public ::testing::TestWithParam<JobsCase> {};

TEST_P(EarlierJobChoiceTest, PrintedWinsThenTheNewestWaiting) {
    const JobsCase& c = GetParam();
    const std::optional<EarlierJob> earlier = earlierJobOf(c.jobs);
    ASSERT_EQ(earlier.has_value(), c.chosen.has_value()) << c.what;
    if (earlier) {
        EXPECT_EQ(earlier->id, *c.chosen) << c.what;
        EXPECT_EQ(earlier->meaning, c.meaning) << c.what;
        EXPECT_EQ(earlier->destination, c.destination) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Histories, EarlierJobChoiceTest,
    ::testing::Values(
        JobsCase{"none", {}, std::nullopt},
        JobsCase{"only dropped ones",
                 {{3, JobState::Aborted, ""}, {9, JobState::Canceled, ""}},
                 std::nullopt},
        JobsCase{"one completed", {{5, JobState::Completed, ""}}, 5, EarlierJobMeaning::Printed},
        JobsCase{"aborted, then sent again and completed",
                 {{3, JobState::Aborted, ""}, {8, JobState::Completed, ""}},
                 8,
                 EarlierJobMeaning::Printed},
        JobsCase{"completed beside a later one still pending",
                 {{4, JobState::Completed, ""}, {7, JobState::Pending, ""}},
                 4,
                 EarlierJobMeaning::Printed},
        JobsCase{"held after a canceled one",
                 {{2, JobState::Canceled, ""}, {6, JobState::Held, ""}},
                 6,
                 EarlierJobMeaning::Waiting},
        JobsCase{"two waiting: the newest",
                 {{2, JobState::Processing, ""}, {6, JobState::Pending, ""}},
                 6,
                 EarlierJobMeaning::Waiting},
        // The queue that has the job is named, not the one this run prints on.
        JobsCase{"completed on one queue, waiting on another",
                 {{4, JobState::Completed, "A"}, {7, JobState::Stopped, "B"}},
                 4,
                 EarlierJobMeaning::Printed,
                 "A"},
        JobsCase{"waiting on another queue",
                 {{3, JobState::Canceled, "A"}, {9, JobState::Held, "B"}},
                 9,
                 EarlierJobMeaning::Waiting,
                 "B"}));

}  // namespace
}  // namespace spooler
