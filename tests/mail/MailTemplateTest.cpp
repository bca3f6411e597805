#include "mail/MailTemplate.h"

#include <gtest/gtest.h>

#include "GbkEncoding.h"
#include "driver/DataLines.h"

namespace zedi::mail {
namespace {

const RecordValues kValues = {{"name", "张三"},
                              {"id_number", "11010519491231002X"},
                              {"email", "zhang@example.com"},
                              {"fund_account", "0012345"},
                              {"document", "开放式基金 对账单"}};

struct TemplateCase {
    const char* name;
    const char* text;
    std::string expanded;
};

class Templates : public testing::TestWithParam<TemplateCase> {};

TEST_P(Templates, NameTheRecordsFields) {
    EXPECT_EQ(expandTemplate(GetParam().text, kValues), GetParam().expanded);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Templates,
    testing::Values(TemplateCase{"Plain", "{document} {fund_account}", "开放式基金 对账单 0012345"},
                    TemplateCase{"LastSix", "{id_number:-6}", "31002X"},
                    // Characters, not bytes.
                    TemplateCase{"FirstCharacter", "{name:1}先生", "张先生"},
                    TemplateCase{"MoreThanThereAre", "{name:-10}", "张三"},
                    TemplateCase{"FieldNotDelivered", "[{mobile}]", "[]"},
                    TemplateCase{"BracesAndBreaks", "{{x}}\\n\\\\", "{x}\n\\"}),
    [](const testing::TestParamInfo<TemplateCase>& info) { return info.param.name; });

class BadTemplates : public testing::TestWithParam<const char*> {};

TEST_P(BadTemplates, AreRefusedBeforeAnyDocument) {
    EXPECT_THROW(checkTemplate(GetParam()), TemplateError);
}

INSTANTIATE_TEST_SUITE_P(Table, BadTemplates,
                         testing::Values("{password}", "{name", "name}", "{id_number:-}",
                                         "{id_number:x}", "{id_number:0}"));

TEST(CustomerValues, AreTakenFromTheLastCustomerRecordThatDeliversThem) {
    const std::u16string file =
        u"0\r\n1\r\n2\r\n3\r\n"
        u"\"2\",\"x\",\"y\"\r\n"
        u"\"1\",\"2\",\"3\",\"4\",\"5\",\"6\",\"张三\",\"8\",\"9\",\"0012345\",\"11\",\"12\","
        u"\"13\","
        u"\"110105194912310021\",\"15\",\"16\",\"old@example.com\",\"end\"\r\n"
        u"\"1\",\"2\",\"3\",\"4\",\"5\",\"6\",\"7\",\"8\",\"9\",\"10\",\"11\",\"12\",\"13\",\"14\","
        u"\"15\",\"16\",\"new@example.com\",\"end\"\r\n"
        // The last field of a line is never delivered: this one's address does not count.
        u"\"1\",\"2\",\"3\",\"4\",\"5\",\"6\",\"李四\",\"8\",\"9\",\"10\",\"11\",\"12\",\"13\","
        u"\"14\","
        u"\"15\",\"16\",\"last@example.com\"\r\n";
    const DataLines lines = DataLines::fromBytes(encodeGbk(file));
    const RecordValues values = customerValues(lines, u',', u'"', u"对账单");
    EXPECT_EQ(values.at("email"), "new@example.com");
    EXPECT_EQ(values.at("id_number"), "14");
    EXPECT_EQ(values.at("name"), "李四");
    EXPECT_EQ(values.at("document"), "对账单");
}

}  // namespace
}  // namespace zedi::mail
