#include <gtest/gtest.h>

#include "driver/CommandLine.h"
#include "driver/DataLines.h"

namespace zedi {
namespace {

struct CarrierCase {
    const char* name;
    std::string carrier;
    char16_t character;
};

const std::string k15 = "ABCDEFGHIJKLMNO";  // 15 bytes in front of the delimiter
const std::string k14 = "ABCDEFGHIJKLMN";   // 14 bytes in front of the quote
const std::string kZhong = "\xd6\xd0";      // one double-byte character: two positions

class DelimiterCarrier : public testing::TestWithParam<CarrierCase> {};

TEST_P(DelimiterCarrier, ReadsThe16thByte) {
    EXPECT_EQ(delimiterFromCarrier(GetParam().carrier), GetParam().character);
}

INSTANTIATE_TEST_SUITE_P(
    Carriers, DelimiterCarrier,
    testing::Values(CarrierCase{"vertical_bar", k15 + "|", u'|'},
                    CarrierCase{"more_after_it", k15 + ";|||", u';'},
                    CarrierCase{"too_short", k15, u','}, CarrierCase{"missing", "", u','},
                    CarrierCase{"blank_there", k15 + " |", u','},
                    CarrierCase{"control_there", k15 + "\t", u','},
                    CarrierCase{"double_byte_in_prefix", kZhong + "ABCDEFGHIJKLM" + "|", u'|'},
                    CarrierCase{"double_byte_one_short", kZhong + "ABCDEFGHIJKL" + "|", u','},
                    CarrierCase{"double_byte_there", k15 + kZhong, u'中'},
                    CarrierCase{"lead_byte_at_end", k15 + "\xd6", u'\uFFFD'},
                    CarrierCase{"lead_byte_bad_trail", k15 + "\x81 ", u'\uFFFD'},
                    CarrierCase{"euro_byte", k15 + "\x80", u'\uFFFD'},
                    CarrierCase{"ff_byte", k15 + "\xff\xa1", u'\uFFFD'}),
    [](const auto& info) { return std::string(info.param.name); });

class QuoteCarrier : public testing::TestWithParam<CarrierCase> {};

TEST_P(QuoteCarrier, ReadsThe15thByte) {
    EXPECT_EQ(quoteFromCarrier(GetParam().carrier), GetParam().character);
}

INSTANTIATE_TEST_SUITE_P(
    Carriers, QuoteCarrier,
    testing::Values(CarrierCase{"apostrophe", k14 + "'", u'\''},
                    CarrierCase{"at_sign_is_double_quote", k14 + "@", u'"'},
                    CarrierCase{"letter", k14 + "qXYZ", u'q'}, CarrierCase{"too_short", k14, u'"'},
                    CarrierCase{"missing", "", u'"'}, CarrierCase{"blank_there", k14 + " '", u'"'},
                    CarrierCase{"double_byte_in_prefix", kZhong + "ABCDEFGHIJKL" + "'", u'\''},
                    CarrierCase{"double_byte_there", k14 + kZhong, u'中'}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JobArguments, TrimsThePathAndDefaultsMissingCarriers) {
    const JobArguments none = readJobArguments({});
    EXPECT_EQ(none.path, "");
    EXPECT_EQ(none.delimiter, u',');
    EXPECT_EQ(none.quote, u'"');

    const JobArguments all =
        readJobArguments({" \t/tmp/\xd6\xd0 data.txt\r ", k15 + "|", k14 + "'"});
    EXPECT_EQ(all.path, "/tmp/\xd6\xd0 data.txt");
    EXPECT_EQ(all.delimiter, u'|');
    EXPECT_EQ(all.quote, u'\'');

    EXPECT_EQ(trimArgument("\x01 \x7f \x1f"), "\x7f");
}

struct ControlCase {
    const char* name;
    std::string bytes;
    ReportKind kind;
    OutputMode mode;
};

class ControlLines : public testing::TestWithParam<ControlCase> {};

TEST_P(ControlLines, SelectOnlyOnExactlyOneAfterTrimming) {
    const DataLines lines = DataLines::fromBytes(GetParam().bytes);
    EXPECT_EQ(reportKindOf(lines), GetParam().kind);
    EXPECT_EQ(outputModeOf(lines), GetParam().mode);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ControlLines,
    testing::Values(
        ControlCase{"ones", "1\r\n1\r\n", ReportKind::Statement, OutputMode::Preview},
        ControlCase{"ones_between_blanks", " 1 \r\n\t1\t\r\n", ReportKind::Statement,
                    OutputMode::Preview},
        ControlCase{"zero_one", "01\r\n01\r\n", ReportKind::Certificate, OutputMode::Print},
        ControlCase{"zeros", "0\r\n0\r\n", ReportKind::Certificate, OutputMode::Print},
        ControlCase{"two_and_eleven", "2\r\n11\r\n", ReportKind::Certificate, OutputMode::Print},
        ControlCase{"empty_lines", "\r\n\r\n", ReportKind::Certificate, OutputMode::Print},
        ControlCase{"line_1_missing", "1", ReportKind::Statement, OutputMode::Print},
        ControlCase{"empty_file", "", ReportKind::Certificate, OutputMode::Print},
        ControlCase{"full_width_one", "\xa3\xb1\r\n\xa3\xb1\r\n", ReportKind::Certificate,
                    OutputMode::Print}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zedi
