#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "office/ProgramOptions.h"

namespace zedi {
namespace {

using Form = ReportKind;

struct TestPageCase {
    const char* name;
    std::vector<std::string> args;
    bool accepted;
    Form form = Form::Certificate;
};

class TestPageOptionTest : public ::testing::TestWithParam<TestPageCase> {};

TEST_P(TestPageOptionTest, NamesTheFormWhoseSheetIsDrawn) {
    const TestPageCase& c = GetParam();
    const ProgramOptions options = parseProgramOptions(c.args);
    if (!c.accepted) {
        EXPECT_EQ(options.action, ProgramOptions::Action::UsageError);
        EXPECT_FALSE(options.error.empty());
        return;
    }
    ASSERT_EQ(options.action, ProgramOptions::Action::RunJob) << options.error;
    EXPECT_TRUE(options.testPage);
    EXPECT_EQ(options.testPageForm, c.form);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, TestPageOptionTest,
    ::testing::Values(
        TestPageCase{"PlainIsTheCertificate", {"--test-page"}, true, Form::Certificate},
        TestPageCase{"Certificate", {"--test-page=certificate"}, true, Form::Certificate},
        TestPageCase{
            "Statement", {"--test-page=statement", "--pdf", "s.pdf"}, true, Form::Statement},
        // The last one given counts, as for every other option.
        TestPageCase{
            "LastCounts", {"--test-page=statement", "--test-page"}, true, Form::Certificate},
        TestPageCase{"UnknownForm", {"--test-page=receipt"}, false},
        TestPageCase{"EmptyForm", {"--test-page="}, false},
        TestPageCase{"CaseMatters", {"--test-page=Statement"}, false},
        // A form after a blank is a data file, which the sheet does not take.
        TestPageCase{"FormAsSeparateArgument", {"--test-page", "statement"}, false}),
    [](const ::testing::TestParamInfo<TestPageCase>& info) {
        return std::string(info.param.name);
    });

TEST(HelpText, FitsAnEightyColumnTerminal) {
    std::istringstream lines(usageText());
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        EXPECT_LE(line.size(), 80U) << "line " << number << ": " << line;
        EXPECT_EQ(line.find('\t'), std::string::npos) << "line " << number;
    }
    EXPECT_GT(number, 1);
}

}  // namespace
}  // namespace zedi
