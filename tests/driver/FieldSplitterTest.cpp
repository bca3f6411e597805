#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "driver/FieldSplitter.h"
#include "driver/Text.h"

namespace zedi {
namespace {

struct Field {
    int number;  // 1-based; field 1 is the kind
    Text value;
    bool operator==(const Field&) const = default;
};

void PrintTo(const Field& field, std::ostream* os) {
    *os << field.number << ":" << testing::PrintToString(field.value);
}

// The fields the splitter delivers, in order.
std::vector<Field> splitFields(TextView line, char16_t delimiter, char16_t quote,
                               bool stripQuotes) {
    std::vector<Field> fields;
    zedi::splitFields(line, delimiter, quote, stripQuotes,
                      [&fields](int number, const Text& value) {
                          fields.push_back({number, value});
                      });
    return fields;
}

struct SplitCase {
    const char* name;
    Text line;
    char16_t delimiter;
    char16_t quote;
    bool stripQuotes;
    std::vector<Field> fields;
};

class SplitFields : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitFields, DeliversNumberedValuesButNeverTheLastField) {
    const SplitCase& c = GetParam();
    EXPECT_EQ(splitFields(c.line, c.delimiter, c.quote, c.stripQuotes), c.fields);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, SplitFields,
    testing::Values(
        SplitCase{"quoted_fields",
                  u"\"1\",\"A\",\"B\",\"C\"",
                  u',',
                  u'"',
                  true,
                  {{1, u"1"}, {2, u"A"}, {3, u"B"}}},
        SplitCase{"blanks_inside_quotes_trimmed",
                  u"\"1\",\" A \",\"B\"",
                  u',',
                  u'"',
                  true,
                  {{1, u"1"}, {2, u"A"}}},
        SplitCase{"controls_trimmed_inner_blank_kept",
                  u"\"1\",\"\tA B\x01\",\"C\"",
                  u',',
                  u'"',
                  true,
                  {{1, u"1"}, {2, u"A B"}}},
        SplitCase{"unquoted_empty_field_shifts_numbers",
                  u"\"1\",,\"B\",\"C\",\"D\"",
                  u',',
                  u'"',
                  true,
                  {{1, u"1"}, {2, u"B"}, {3, u"C"}}},
        SplitCase{"quoted_empty_field",
                  u"\"1\",\"\",\"B\",\"C\"",
                  u',',
                  u'"',
                  true,
                  {{1, u"1"}, {2, u""}, {3, u"B"}}},
        SplitCase{
            "strip_off_keeps_opening_quote", u"\"2\",\"X\"", u',', u'"', false, {{1, u"\"2"}}},
        SplitCase{"strip_off_keeps_inner_quotes",
                  u"\"2\",\"a\"b\",\"c\"",
                  u',',
                  u'"',
                  false,
                  {{1, u"\"2"}, {2, u"a\"b"}}},
        SplitCase{"strip_on_removes_inner_quotes",
                  u"\"2\",\"a\"b\",\"c\"",
                  u',',
                  u'"',
                  true,
                  {{1, u"2"}, {2, u"ab"}}},
        SplitCase{
            "pipe_and_apostrophe", u"'1'|'A,B'|'C'", u'|', u'\'', true, {{1, u"1"}, {2, u"A,B"}}},
        SplitCase{"letter_quote_either_case",
                  u"q1q,qAQbq,qCq",
                  u',',
                  u'q',
                  true,
                  {{1, u"1"}, {2, u"Ab"}}},
        SplitCase{"unquoted_lose_a_character_each_side",
                  u"11,AB,CD,E",
                  u',',
                  u'"',
                  true,
                  {{1, u"1"}, {2, u""}, {3, u""}}},
        SplitCase{"leading_delimiter", u",\"A\",\"B\"", u',', u'"', true, {{1, u""}, {2, u"A"}}},
        SplitCase{"delimiter_is_last_character", u"\"1\",", u',', u'"', true, {{1, u"1"}}},
        SplitCase{"characters_not_bytes",
                  u"\"1\",\"张三\",\"上海\"",
                  u',',
                  u'"',
                  true,
                  {{1, u"1"}, {2, u"张三"}}},
        SplitCase{"one_field_only", u"\"1\"", u',', u'"', true, {}},
        SplitCase{"empty_line", u"", u',', u'"', true, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RecordKind, IsTheSecondCharacter) {
    EXPECT_EQ(recordKind(u"\"1\",\"A\",\"B\""), u'1');
    EXPECT_EQ(recordKind(u"'3'"), u'3');
    EXPECT_EQ(recordKind(u"\""), char16_t{0});
    EXPECT_EQ(recordKind(u""), char16_t{0});
}

}  // namespace
}  // namespace zedi
