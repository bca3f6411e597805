// The program's side of the spooler module: nothing loads it before a run needs the spooler
// (a stop check is kept, an interrupt from a signal handler does nothing), a module that is not
// there fails as an unreachable spooler naming the file, and functions given later get the
// stop check set before them.
#include "spooler/SpoolerModule.h"

#include <gtest/gtest.h>
#include <link.h>

#include <string>
#include <vector>

namespace spooler {
namespace {

// The file names of every object mapped into this process.
std::vector<std::string> loadedObjects() {
    std::vector<std::string> names;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            static_cast<std::vector<std::string>*>(data)->emplace_back(info->dlpi_name);
            return 0;
        },
        &names);
    return names;
}

testing::AssertionResult noSpoolerLoaded() {
    for (const std::string& name : loadedObjects()) {
        if (name.find("spooler") != std::string::npos ||
            name.find("libcups") != std::string::npos) {
            return testing::AssertionFailure() << name << " is loaded";
        }
    }
    return testing::AssertionSuccess();
}

// Functions that count what they are asked.
struct Calls {
    int findDefault = 0;
    int interrupts = 0;
    std::vector<std::function<bool()>> stopChecks;
};
Calls calls;

constexpr SpoolerFunctions kCounting{
    [] {
        ++calls.findDefault;
        return std::unique_ptr<Destination>();
    },
    [](const std::string&) { return std::unique_ptr<Destination>(); },
    [](const std::string&) { return std::optional<DestinationState>(); },
    [](std::function<bool()> stop) { calls.stopChecks.push_back(std::move(stop)); },
    []() noexcept { ++calls.interrupts; },
    [](int) {},
};

// One process's life: the functions, once given, are never taken back.
TEST(SpoolerModuleTest, LoadsNothingUntilNeededAndHandsTheStopCheckToTheFunctions) {
    bool stopping = false;
    setStopCheck([&stopping] { return stopping; });
    interruptRequests();
    EXPECT_TRUE(noSpoolerLoaded());

    // No module lies beside a test program.
    EXPECT_FALSE(destinationState("Q").has_value());
    try {
        findDefault();
        ADD_FAILURE() << "found a destination without the module";
    } catch (const SpoolerError& error) {
        EXPECT_EQ(error.code(), ErrorCode::Unreachable);
        const std::string told = error.what();
        EXPECT_EQ(told.rfind("cannot print: cannot load the print spooler's module: ", 0), 0u)
            << told;
        EXPECT_NE(told.find(ZEDI_SPOOLER_MODULE_FILE), std::string::npos) << told;
    }
    EXPECT_TRUE(noSpoolerLoaded());

    useSpooler(kCounting);
    ASSERT_EQ(calls.stopChecks.size(), 1u);
    EXPECT_FALSE(calls.stopChecks[0]());
    stopping = true;
    EXPECT_TRUE(calls.stopChecks[0]());
    findDefault();
    EXPECT_EQ(calls.findDefault, 1);
    interruptRequests();
    EXPECT_EQ(calls.interrupts, 1);
    // Set again, it goes straight to them.
    setStopCheck([] { return false; });
    ASSERT_EQ(calls.stopChecks.size(), 2u);
    EXPECT_FALSE(calls.stopChecks[1]());
}

}  // namespace
}  // namespace spooler
