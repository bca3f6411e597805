// A job the spooler no longer knows, decided by the notice of its end: completed is printed,
// aborted or canceled is not, and no notice leaves it unknown, as a spooler that keeps no
// notices at all always did.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "spooler/JobEndWatch.h"
#include "spooler/JobFollower.h"

namespace spooler {
namespace {

// Forgets every job at once and keeps notices as a subscriber's spooler does: numbered from 1,
// handed out from the number asked for.
class ForgetfulSpooler final : public Destination {
public:
    const std::string& name() const override { return name_; }
    std::optional<zedi::Message> unlistedTray(const std::string&) const override {
        return std::nullopt;
    }
    int submitPdf(int, const std::string&, const std::optional<std::string>&,
                  const std::string&) override {
        return 0;
    }
    std::optional<JobStatus> jobStatus(int) override { return std::nullopt; }
    bool cancelJob(int) override { return true; }
    std::optional<std::vector<int>> activeJobIds() override { return std::vector<int>{}; }
    std::vector<KeyedJob> jobsWithKey(const std::string&) override { return {}; }

    std::optional<int> subscribeToJobEnds(int leaseSeconds) override {
        ++subscriptions;
        lease = leaseSeconds;
        if (down) {
            throw SpoolerError(ErrorCode::Unreachable,
                               cannotPrint(zedi::MessageId::SpoolerNotRunning));
        }
        if (refuses) {
            return std::nullopt;
        }
        known = true;
        return 40 + subscriptions;
    }
    std::optional<JobEndNotices> jobEndNotices(int subscription, int from) override {
        asked.push_back(from);
        if (!known || subscription != 40 + subscriptions) {
            return std::nullopt;
        }
        JobEndNotices read{{}, from};
        for (int number = from; number <= static_cast<int>(kept.size()); ++number) {
            read.notices.push_back(kept[static_cast<std::size_t>(number - 1)]);
            read.next = number + 1;
        }
        return read;
    }
    bool renewSubscription(int, int) override { return known; }
    void cancelSubscription(int) noexcept override { ++cancelled; }

    void tell(int job, JobState state, std::string reasons = {}) {
        kept.push_back({job, state, std::move(reasons)});
    }

    bool refuses = false;
    bool down = false;
    bool known = false;  // false: the spooler has lost the subscription
    int subscriptions = 0;
    int cancelled = 0;
    int lease = 0;
    std::vector<int> asked;  // the sequence numbers read from
    std::vector<JobEndNotice> kept;

private:
    std::string name_ = "Q";
};

struct NoticeCase {
    const char* name;
    std::optional<JobEndNotice> notice;
    JobOutcome::End end;
    const char* state;
    const char* text;  // part of the message; "" for none
};
void PrintTo(const NoticeCase& c, std::ostream* os) {
    *os << c.name;
}

class ForgottenJobTest : public ::testing::TestWithParam<NoticeCase> {};

TEST_P(ForgottenJobTest, IsDecidedByTheNoticeOfItsEnd) {
    const NoticeCase& c = GetParam();
    ForgetfulSpooler spooler;
    JobEndWatch watch(spooler);
    ASSERT_TRUE(watch.subscribed());
    // A notice of another job on the same destination comes first: it decides nothing here.
    spooler.tell(6, JobState::Completed);
    if (c.notice) {
        spooler.tell(c.notice->jobId, c.notice->state, c.notice->reasons);
    }
    JobFollower follower("Q", 7, std::chrono::seconds(60));
    const std::optional<JobOutcome> outcome = follower.check(spooler, &watch);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->end, c.end) << outcome->text();
    EXPECT_EQ(outcome->state, c.state);
    if (*c.text == '\0') {
        EXPECT_FALSE(outcome->message);
    } else {
        EXPECT_NE(outcome->text().find(c.text), std::string::npos) << outcome->text();
    }
}

using E = JobOutcome::End;
using S = JobState;

INSTANTIATE_TEST_SUITE_P(
    Notices, ForgottenJobTest,
    ::testing::Values(
        NoticeCase{"Completed", JobEndNotice{7, S::Completed, "job-completed-successfully"},
                   E::Completed, "completed", ""},
        NoticeCase{"Aborted", JobEndNotice{7, S::Aborted, "aborted-by-system"}, E::Failed,
                   "aborted", "printer \"Q\" did not print job 7: aborted-by-system"},
        NoticeCase{"CanceledWithoutReasons", JobEndNotice{7, S::Canceled, ""}, E::Failed,
                   "canceled", "did not print job 7: job-canceled"},
        NoticeCase{"OnItsWay", JobEndNotice{7, S::Processing, "job-printing"}, E::Unknown,
                   "unknown", "may have printed job 7"},
        NoticeCase{"None", std::nullopt, E::Unknown, "unknown",
                   "printer \"Q\" may have printed job 7: the spooler no longer knows the job; "
                   "look at the paper, or ask the spooler (lpstat -W completed -o Q)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JobEndWatchTest, ASpoolerThatRefusesIsNotAskedAgainAndLeavesTheJobUnknown) {
    ForgetfulSpooler spooler;
    spooler.refuses = true;
    JobEndWatch watch(spooler);
    EXPECT_FALSE(watch.subscribed());
    spooler.tell(7, JobState::Completed);
    JobFollower follower("Q", 7, std::chrono::seconds(60));
    for (int look = 0; look < 3; ++look) {
        watch.catchUp(spooler);
    }
    const std::optional<JobOutcome> outcome = follower.check(spooler, &watch);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->end, E::Unknown) << outcome->text();
    EXPECT_EQ(spooler.subscriptions, 1);
    EXPECT_TRUE(spooler.asked.empty());
}

TEST(JobEndWatchTest, ReadsEachNoticeOnceAndKeepsItUntilItsJobIsMissed) {
    ForgetfulSpooler spooler;
    JobEndWatch watch(spooler);
    // The lease is short: a killed run leaves its subscription for minutes, not a day.
    EXPECT_GT(spooler.lease, 0);
    EXPECT_LE(spooler.lease, 300);
    spooler.tell(7, JobState::Completed);
    spooler.tell(8, JobState::Aborted, "aborted-by-system");
    watch.catchUp(spooler);
    watch.catchUp(spooler);
    spooler.tell(9, JobState::Completed);
    watch.catchUp(spooler);
    EXPECT_EQ(spooler.asked, (std::vector<int>{1, 3, 3}));
    const std::optional<JobEndNotice> eight = watch.takeEnd(8);
    ASSERT_TRUE(eight);
    EXPECT_EQ(eight->state, JobState::Aborted);
    EXPECT_EQ(eight->reasons, "aborted-by-system");
    EXPECT_FALSE(watch.takeEnd(8));  // taken
    EXPECT_TRUE(watch.takeEnd(7));
    EXPECT_TRUE(watch.takeEnd(9));
    watch.end(spooler);
    EXPECT_EQ(spooler.cancelled, 1);
    watch.end(spooler);
    EXPECT_EQ(spooler.cancelled, 1);
}

TEST(JobEndWatchTest, SubscribesAgainWhenTheSpoolerWasDownOrLostTheSubscription) {
    ForgetfulSpooler spooler;
    spooler.down = true;
    JobEndWatch watch(spooler);  // never throws: a document does not fail for want of notices
    EXPECT_FALSE(watch.subscribed());
    spooler.down = false;
    watch.catchUp(spooler);
    EXPECT_TRUE(watch.subscribed());
    EXPECT_EQ(spooler.subscriptions, 2);
    spooler.known = false;  // its lease ran out while the spooler was away
    watch.catchUp(spooler);
    EXPECT_EQ(spooler.subscriptions, 3);
    spooler.tell(7, JobState::Completed);
    watch.catchUp(spooler);
    EXPECT_TRUE(watch.takeEnd(7));
}

}  // namespace
}  // namespace spooler
