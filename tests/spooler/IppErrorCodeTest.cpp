#include "spooler/cups/IppErrorCode.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <ostream>

namespace {

using spooler::ErrorCode;

struct RefusalCase {
    const char* name;
    ipp_status_t status;
    std::optional<int> activeJobs;  // what the spooler counts after the refusal
    ErrorCode code;
};
void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.name;
}

class RefusalCodeTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RefusalCodeTest, TheCodeComesFromTheStatusAndTheCount) {
    const RefusalCase& c = GetParam();
    EXPECT_EQ(spooler::cups::refusalCode(c.status, c.activeJobs), c.code);
}

// cupsd 2.4 answers MaxJobs ("Too many active jobs.") and MaxJobsPerPrinter / MaxJobsPerUser
// ("Quota limit reached.") alike, with client-error-not-possible, no job or printer reasons,
// and its text in the client's language; the queue stays accepting.
INSTANTIATE_TEST_SUITE_P(
    Statuses, RefusalCodeTest,
    ::testing::Values(
        RefusalCase{"TooManyJobs", IPP_STATUS_ERROR_TOO_MANY_JOBS, std::nullopt, ErrorCode::Full},
        RefusalCase{"Busy", IPP_STATUS_ERROR_BUSY, std::nullopt, ErrorCode::Full},
        RefusalCase{"NotPossibleWithJobsWaiting", IPP_STATUS_ERROR_NOT_POSSIBLE, 50,
                    ErrorCode::Full},
        RefusalCase{"NotPossibleWithOneJobLeft", IPP_STATUS_ERROR_NOT_POSSIBLE, 1, ErrorCode::Full},
        RefusalCase{"NotPossibleWithNoJob", IPP_STATUS_ERROR_NOT_POSSIBLE, 0, ErrorCode::Refused},
        RefusalCase{"NotPossibleUncounted", IPP_STATUS_ERROR_NOT_POSSIBLE, std::nullopt,
                    ErrorCode::Refused},
        RefusalCase{"NotAcceptingJobs", IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS, 50,
                    ErrorCode::Refused},
        RefusalCase{"NotAuthorized", IPP_STATUS_ERROR_NOT_AUTHORIZED, 50, ErrorCode::Refused},
        RefusalCase{"DocumentFormat", IPP_STATUS_ERROR_DOCUMENT_FORMAT_NOT_SUPPORTED, std::nullopt,
                    ErrorCode::Refused},
        RefusalCase{"ServiceUnavailable", IPP_STATUS_ERROR_SERVICE_UNAVAILABLE, std::nullopt,
                    ErrorCode::Unreachable},
        RefusalCase{"NotFound", IPP_STATUS_ERROR_NOT_FOUND, std::nullopt,
                    ErrorCode::NoSuchDestination}),
    [](const auto& info) { return std::string(info.param.name); });

// A request that got no answer: libcups' own status and the errno the connection failed with.
// A stopping cupsd closes its connections (read 0 bytes: errno 0 or EPIPE, or a reset), and
// a stopped one leaves no socket behind to connect to.
struct UnansweredCase {
    const char* name;
    ipp_status_t status;
    int connectionError;
    ErrorCode code;
};
void PrintTo(const UnansweredCase& c, std::ostream* os) {
    *os << c.name;
}

class UnansweredCodeTest : public ::testing::TestWithParam<UnansweredCase> {};

TEST_P(UnansweredCodeTest, NotReachedIsToldFromAnswerLost) {
    const UnansweredCase& c = GetParam();
    EXPECT_TRUE(spooler::cups::unanswered(c.status));
    EXPECT_EQ(spooler::cups::unansweredCode(c.status, c.connectionError), c.code);
}

INSTANTIATE_TEST_SUITE_P(
    Connections, UnansweredCodeTest,
    ::testing::Values(
        UnansweredCase{"CouldNotConnect", IPP_STATUS_ERROR_SERVICE_UNAVAILABLE, ECONNREFUSED,
                       ErrorCode::Unreachable},
        UnansweredCase{"NoSocket", IPP_STATUS_ERROR_INTERNAL, ENOENT, ErrorCode::Unreachable},
        UnansweredCase{"Refused", IPP_STATUS_ERROR_INTERNAL, ECONNREFUSED, ErrorCode::Unreachable},
        UnansweredCase{"ClosedWithoutErrno", IPP_STATUS_ERROR_INTERNAL, 0, ErrorCode::AnswerLost},
        UnansweredCase{"BrokenPipe", IPP_STATUS_ERROR_INTERNAL, EPIPE, ErrorCode::AnswerLost},
        UnansweredCase{"Reset", IPP_STATUS_ERROR_INTERNAL, ECONNRESET, ErrorCode::AnswerLost}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UnansweredCodeTest, AnAnswerOfTheSpoolerIsNotTakenForALostOne) {
    EXPECT_FALSE(spooler::cups::unanswered(IPP_STATUS_ERROR_NOT_POSSIBLE));
    EXPECT_FALSE(spooler::cups::unanswered(IPP_STATUS_ERROR_NOT_FOUND));
    EXPECT_FALSE(spooler::cups::unanswered(IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS));
}

TEST(RefusalCodeTest, OnlyNotPossibleAsksTheSpoolerForItsCount) {
    EXPECT_TRUE(spooler::cups::needsActiveJobCount(IPP_STATUS_ERROR_NOT_POSSIBLE));
    EXPECT_FALSE(spooler::cups::needsActiveJobCount(IPP_STATUS_ERROR_TOO_MANY_JOBS));
    EXPECT_FALSE(spooler::cups::needsActiveJobCount(IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS));
}

}  // namespace
