// A destination's state in words a person reads: its message first, else its reasons, the
// spooler's keywords turned into words.
#include "spooler/DestinationState.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace spooler {
namespace {

struct StateCase {
    const char* name;
    DestinationState state;
    std::optional<std::string> trouble;
    std::string inWords;
};
void PrintTo(const StateCase& c, std::ostream* os) {
    *os << c.name;
}

class DestinationStateTest : public ::testing::TestWithParam<StateCase> {};

TEST_P(DestinationStateTest, IsToldInWords) {
    const std::optional<zedi::Message> trouble = troubleMessage("Q", GetParam().state);
    EXPECT_EQ(trouble ? std::optional<std::string>(zedi::englishText(*trouble)) : std::nullopt,
              GetParam().trouble);
    EXPECT_EQ(zedi::englishText(stateMessage("Q", GetParam().state)), GetParam().inWords);
}

using Printer = DestinationState::Printer;

INSTANTIATE_TEST_SUITE_P(
    States, DestinationStateTest,
    ::testing::Values(StateCase{"Idle", {true, Printer::Idle, "", {}}, {}, "printer \"Q\" is idle"},
                      StateCase{"StoppedWithItsMessage",
                                {true, Printer::Stopped, "toner low, call IT", {"paused"}},
                                "printer \"Q\" is stopped: toner low, call IT",
                                "printer \"Q\" is stopped: toner low, call IT"},
                      StateCase{
                          "StoppedWithReasonsOnly",
                          {true, Printer::Stopped, "", {"paused", "media-jam-error", "cover-open"}},
                          "printer \"Q\" is stopped: paper jam, a cover is open",
                          "printer \"Q\" is stopped: paper jam, a cover is open"},
                      StateCase{"Rejecting",
                                {false, Printer::Idle, "out of order", {}},
                                "printer \"Q\" is not accepting jobs: out of order",
                                "printer \"Q\" is not accepting jobs: out of order"},
                      StateCase{"PrintingToAStop",
                                {true, Printer::Processing, "", {"processing-to-stop-point"}},
                                {},
                                "printer \"Q\" is printing: stopping after the job it prints"},
                      StateCase{"AKeywordWithoutWordsOfItsOwn",
                                {true, Printer::Processing, "", {"fuser-over-temp-warning"}},
                                {},
                                "printer \"Q\" is printing: fuser over temp"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace spooler
