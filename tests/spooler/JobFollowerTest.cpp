// How a followed job ends, from what the spooler answers: only a completed job is printed,
// only an aborted or cancelled one is not, and a job the spooler cannot tell about is neither.
#include "spooler/JobFollower.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <variant>

namespace spooler {
namespace {

// Answers jobStatus from a script: a status, "forgotten" (nullopt) or an error thrown.
class ScriptedSpooler final : public Destination {
public:
    using Answer = std::variant<JobStatus, std::nullopt_t, ErrorCode>;
    explicit ScriptedSpooler(std::deque<Answer> answers) : answers_(std::move(answers)) {}

    const std::string& name() const override { return name_; }
    std::optional<zedi::Message> unlistedTray(const std::string&) const override {
        return std::nullopt;
    }
    int submitPdf(int, const std::string&, const std::optional<std::string>&,
                  const std::string&) override {
        return 0;
    }
    std::optional<JobStatus> jobStatus(int) override {
        const Answer answer = answers_.front();
        if (answers_.size() > 1) {
            answers_.pop_front();
        }
        if (const ErrorCode* code = std::get_if<ErrorCode>(&answer)) {
            throw SpoolerError(*code, cannotPrint(zedi::MessageId::SpoolerNotRunning));
        }
        if (std::holds_alternative<std::nullopt_t>(answer)) {
            return std::nullopt;
        }
        return std::get<JobStatus>(answer);
    }
    bool cancelJob(int) override {
        ++cancelled;
        return true;
    }
    std::optional<std::vector<int>> activeJobIds() override { return std::vector<int>{}; }
    std::vector<KeyedJob> jobsWithKey(const std::string&) override { return {}; }

    int cancelled = 0;

private:
    std::string name_ = "Q";
    std::deque<Answer> answers_;
};

// Looks until an outcome, treating a spooler error as the callers do.
JobOutcome followToTheEnd(JobFollower& follower, ScriptedSpooler& spooler) {
    for (int look = 0; look < 20; ++look) {
        try {
            if (std::optional<JobOutcome> outcome = follower.check(spooler)) {
                return *outcome;
            }
        } catch (const SpoolerError& error) {
            if (std::optional<JobOutcome> outcome = follower.outage(error.message())) {
                return *outcome;
            }
        }
    }
    ADD_FAILURE() << "no outcome";
    return {};
}

JobStatus state(JobState s) {
    return JobStatus{s, {}, {}};
}

struct FollowCase {
    const char* name;
    std::deque<ScriptedSpooler::Answer> answers;
    int limitSeconds;
    JobOutcome::End end;
    const char* state;
};
void PrintTo(const FollowCase& c, std::ostream* os) {
    *os << c.name;
}

class JobFollowerTest : public ::testing::TestWithParam<FollowCase> {};

TEST_P(JobFollowerTest, EndsAsTheSpoolerToldIt) {
    const FollowCase& c = GetParam();
    ScriptedSpooler spooler(c.answers);
    JobFollower follower("Q", 7, std::chrono::seconds(c.limitSeconds));
    const JobOutcome outcome = followToTheEnd(follower, spooler);
    EXPECT_EQ(outcome.end, c.end) << outcome.text();
    EXPECT_EQ(outcome.state, c.state);
    if (c.end == JobOutcome::End::Unknown) {
        EXPECT_NE(outcome.text().find("may have printed job 7"), std::string::npos)
            << outcome.text();
        EXPECT_NE(outcome.text().find("lpstat -W completed -o Q"), std::string::npos)
            << outcome.text();
        EXPECT_EQ(spooler.cancelled, 0);
    }
}

using E = JobOutcome::End;
using S = JobState;
const ErrorCode kDown = ErrorCode::Unreachable;

INSTANTIATE_TEST_SUITE_P(
    Answers, JobFollowerTest,
    ::testing::Values(
        FollowCase{"Completed",
                   {state(S::Processing), state(S::Completed)},
                   60,
                   E::Completed,
                   "completed"},
        FollowCase{"Aborted", {state(S::Pending), state(S::Aborted)}, 60, E::Failed, "aborted"},
        FollowCase{"CompletedAfterARestart",
                   {state(S::Processing), kDown, ErrorCode::TimedOut, ErrorCode::Failed,
                    state(S::Completed)},
                   60,
                   E::Completed,
                   "completed"},
        FollowCase{"ForgottenWhilePrinting",
                   {state(S::Processing), std::nullopt},
                   60,
                   E::Unknown,
                   "processing"},
        FollowCase{"ForgottenAtOnce", {std::nullopt}, 60, E::Unknown, "unknown"},
        FollowCase{"NotRunningUntilTheTimeIsUp", {kDown}, 0, E::Unknown, "unknown"}),
    [](const auto& info) { return std::string(info.param.name); });

// At its time limit a job this run sent is cancelled, so that nothing prints behind its back;
// another run's job is left waiting where it is.
class JobAtItsLimitTest : public ::testing::TestWithParam<bool> {};

TEST_P(JobAtItsLimitTest, IsCancelledOnlyWhenThisRunSentIt) {
    const bool ours = GetParam();
    ScriptedSpooler spooler({state(S::Pending)});
    JobFollower follower("Q", 7, std::chrono::seconds(0), ours);
    const JobOutcome outcome = followToTheEnd(follower, spooler);
    EXPECT_EQ(spooler.cancelled, ours ? 1 : 0);
    EXPECT_EQ(outcome.end, ours ? E::Failed : E::Left) << outcome.text();
    EXPECT_EQ(outcome.state, "pending");
    if (!ours) {
        EXPECT_EQ(outcome.text(),
                  "job Q-7 of an earlier run has not completed after 0 s; it is left waiting on "
                  "printer \"Q\", not cancelled");
    }
}

INSTANTIATE_TEST_SUITE_P(Senders, JobAtItsLimitTest, ::testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "ThisRun" : "AnEarlierRun");
});

}  // namespace
}  // namespace spooler
