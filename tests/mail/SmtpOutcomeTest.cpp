#include "mail/smtp/SmtpOutcome.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

namespace zedi::mail {
namespace {

using Outcome = SmtpReply::Outcome;

struct EndCase {
    const char* name;
    CURLcode curl;
    long reply;
    Outcome outcome;
};

class TransferEnds : public testing::TestWithParam<EndCase> {};

TEST_P(TransferEnds, AreReadFromTheirCodes) {
    EXPECT_EQ(smtpOutcome(GetParam().curl, GetParam().reply), GetParam().outcome);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TransferEnds,
    testing::Values(EndCase{"Queued", CURLE_OK, 250, Outcome::Accepted},
                    // Only 250 after the message's end is a message taken.
                    EndCase{"OkWithoutTwoFifty", CURLE_OK, 0, Outcome::TryAgain},
                    EndCase{"RecipientRefused", CURLE_SEND_ERROR, 550, Outcome::Refused},
                    EndCase{"MessageRefused", CURLE_WEIRD_SERVER_REPLY, 554, Outcome::Refused},
                    EndCase{"Greylisted", CURLE_SEND_ERROR, 451, Outcome::TryAgain},
                    EndCase{"ServiceClosing", CURLE_WEIRD_SERVER_REPLY, 421, Outcome::TryAgain},
                    // The connection went after the data, before the server's answer.
                    EndCase{"LostAfterData", CURLE_GOT_NOTHING, 354, Outcome::TryAgain},
                    EndCase{"LostWhileReading", CURLE_RECV_ERROR, 250, Outcome::TryAgain},
                    EndCase{"ReplyTimedOut", CURLE_OPERATION_TIMEDOUT, 250, Outcome::TryAgain},
                    EndCase{"NobodyListens", CURLE_COULDNT_CONNECT, 0, Outcome::Unreachable},
                    EndCase{"NoSuchHost", CURLE_COULDNT_RESOLVE_HOST, 0, Outcome::Unreachable},
                    EndCase{"NoStartTls", CURLE_USE_SSL_FAILED, 250, Outcome::Misconfigured},
                    EndCase{"CertificateNotTrusted", CURLE_PEER_FAILED_VERIFICATION, 0,
                            Outcome::Misconfigured},
                    EndCase{"WrongPassword", CURLE_LOGIN_DENIED, 535, Outcome::Misconfigured},
                    EndCase{"AuthRequired", CURLE_SEND_ERROR, 530, Outcome::Misconfigured}),
    [](const testing::TestParamInfo<EndCase>& info) { return info.param.name; });

}  // namespace
}  // namespace zedi::mail
