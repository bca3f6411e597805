#include "mail/MimeMessage.h"

#include <gtest/gtest.h>
#include <nettle/base64.h>

#include <string>
#include <vector>

#include "driver/Text.h"

namespace zedi::mail {
namespace {

std::string fromBase64(std::string_view text) {
    base64_decode_ctx context;
    base64_decode_init(&context);
    std::string out(BASE64_DECODE_LENGTH(text.size()), '\0');
    std::size_t length = out.size();
    EXPECT_EQ(base64_decode_update(&context, &length, reinterpret_cast<std::uint8_t*>(out.data()),
                                   text.size(), text.data()),
              1);
    EXPECT_EQ(base64_decode_final(&context), 1);
    out.resize(length);
    return out;
}

std::vector<std::string> split(const std::string& text, const std::string& by) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t at; (at = text.find(by, start)) != std::string::npos; start = at + by.size()) {
        parts.push_back(text.substr(start, at - start));
    }
    parts.push_back(text.substr(start));
    return parts;
}

struct HeaderCase {
    const char* name;
    std::string text;
};

class EncodedWords : public testing::TestWithParam<HeaderCase> {};

// Each word is at most 75 characters, holds whole characters, and the words give the text back.
TEST_P(EncodedWords, AreShortWholeAndGiveTheTextBack) {
    const std::string& text = GetParam().text;
    const std::string header = encodedWords(text);
    std::string decoded;
    for (const std::string& folded : split(header, "\r\n ")) {
        ASSERT_LE(folded.size(), 75u) << folded;
        ASSERT_TRUE(folded.starts_with("=?UTF-8?B?") && folded.ends_with("?=")) << folded;
        const std::string word = fromBase64(folded.substr(10, folded.size() - 12));
        EXPECT_EQ(fromUtf8(word).find(u'\uFFFD'), Text::npos) << "a character split: " << folded;
        decoded += word;
    }
    EXPECT_EQ(decoded, text);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, EncodedWords,
    testing::Values(HeaderCase{"Chinese", "开放式基金 对账单"},
                    HeaderCase{"Mixed", "Your statement 对账单 2026-12"},
                    // More than one word: 45 bytes a word split 3-byte characters.
                    HeaderCase{"Long",
                               "澄屿基金管理有限公司开放式基金账户凭证及对账单电子版请查收谢谢"},
                    HeaderCase{"FourByteCharacter", "𠀀 的对账单"},
                    // Plain ASCII that would read as an encoded-word is encoded itself.
                    HeaderCase{"LooksEncoded", "=?UTF-8?B?abc?="}),
    [](const testing::TestParamInfo<HeaderCase>& info) { return info.param.name; });

TEST(EncodedWordsPlain, KeepPrintableAscii) {
    EXPECT_EQ(encodedWords("Statement December 2026"), "Statement December 2026");
}

std::string percentDecoded(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%') {
            out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

class ExtendedParameters : public testing::TestWithParam<HeaderCase> {};

// The pieces are numbered in order, short enough for a header line, and give the name back.
TEST_P(ExtendedParameters, GiveTheFileNameBack) {
    const std::string& name = GetParam().text;
    const std::string parameter = extendedParameter("filename", name);
    const std::vector<std::string> pieces = split(parameter, ";\r\n ");
    std::string value;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const std::string head =
            pieces.size() == 1 ? std::string("filename*=") : "filename*" + std::to_string(i) + "*=";
        ASSERT_TRUE(pieces[i].starts_with(head)) << parameter;
        ASSERT_LE(pieces[i].size() + 1, 78u) << pieces[i];
        value += pieces[i].substr(head.size());
    }
    ASSERT_TRUE(value.starts_with("UTF-8''")) << value;
    EXPECT_EQ(percentDecoded(value.substr(7)), name);
    EXPECT_EQ(value.find_first_of(" \"();"), std::string::npos) << value;
}

INSTANTIATE_TEST_SUITE_P(
    Names, ExtendedParameters,
    testing::Values(HeaderCase{"Short", "对账单.pdf"},
                    HeaderCase{"WithBlank", "开放式基金 对账单 0012345.pdf"},
                    HeaderCase{"Long",
                               "开放式基金  基金账户凭证 澄屿基金管理有限公司 客户 0000123456.pdf"},
                    HeaderCase{"AsciiWithQuote", "a \"b\".pdf"}),
    [](const testing::TestParamInfo<HeaderCase>& info) { return info.param.name; });

TEST(ExtendedParameterPlain, QuotesPlainAscii) {
    EXPECT_EQ(extendedParameter("filename", "statement 1.pdf"), "filename=\"statement 1.pdf\"");
}

struct AddressCase {
    const char* address;
    bool deliverable;
    const char* masked;
};

class Addresses : public testing::TestWithParam<AddressCase> {};

TEST_P(Addresses, AreCheckedAndMasked) {
    const AddressCase& c = GetParam();
    EXPECT_EQ(isDeliverableAddress(c.address), c.deliverable);
    EXPECT_EQ(maskedAddress(c.address), c.masked);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Addresses,
    testing::Values(AddressCase{"zhang.san@example.com", true, "z***@example.com"},
                    AddressCase{"a+b@mail.example.cn", true, "a***@mail.example.cn"},
                    AddressCase{"", false, "***"}, AddressCase{"zhang", false, "***"},
                    AddressCase{"@example.com", false, "***"},
                    AddressCase{"a@b@example.com", false, "***"},
                    AddressCase{"a b@example.com", false, "***"},
                    // What would end the address or start another command in the envelope.
                    AddressCase{"a@example.com>\r\nRCPT TO:<b@example.com", false, "***"},
                    AddressCase{"a@example.com,b@example.com", false, "***"},
                    AddressCase{"a..b@example.com", false, "***"},
                    AddressCase{"a@example", false, "***"},
                    AddressCase{"a@-example.com", false, "***"},
                    AddressCase{"张三@example.com", false, "***"}));

struct ReplyCase {
    const char* reply;
    std::optional<std::string> queueId;
};

class QueueIds : public testing::TestWithParam<ReplyCase> {};

TEST_P(QueueIds, AreTakenFromTheReply) {
    EXPECT_EQ(queueIdOf(GetParam().reply), GetParam().queueId);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, QueueIds,
    testing::Values(ReplyCase{"250 2.0.0 Ok: queued as 4XyZ12abC", "4XyZ12abC"},
                    ReplyCase{"250 OK id=1tQ9Zx-0003Ab-Q1", "1tQ9Zx-0003Ab-Q1"},
                    ReplyCase{"250 OK", std::nullopt}, ReplyCase{"250 queued as ", std::nullopt}));

TEST(Mailboxes, NameAndAddressAreParsedAndTheNameEncoded) {
    const std::optional<Mailbox> box = parseMailbox("澄屿基金 <statements@example.com>");
    ASSERT_TRUE(box);
    EXPECT_EQ(box->displayName, "澄屿基金");
    EXPECT_EQ(box->address, "statements@example.com");
    EXPECT_TRUE(mailboxHeader(*box).starts_with("=?UTF-8?B?"));
    EXPECT_TRUE(mailboxHeader(*box).ends_with(" <statements@example.com>"));
    EXPECT_EQ(mailboxHeader(*parseMailbox("Fund <a@example.com>")), "\"Fund\" <a@example.com>");
    EXPECT_FALSE(parseMailbox("Fund <not an address>"));
    EXPECT_FALSE(parseMailbox("Fu\"nd <a@example.com>"));
}

TEST(Dates, AreEnglishAndUtc) {
    EXPECT_EQ(rfc5322Date(0), "Thu, 01 Jan 1970 00:00:00 +0000");
    EXPECT_EQ(rfc5322Date(1797578315), "Fri, 18 Dec 2026 07:18:35 +0000");
}

TEST(Messages, CarryTheAttachmentWholeInCrlfLines) {
    MessageParts parts;
    parts.from = *parseMailbox("澄屿基金 <statements@example.com>");
    parts.to = "zhang@example.com";
    parts.subject = "对账单";
    parts.body = "您好\n附件是对账单\n";
    parts.fileName = "对账单.pdf";
    // Bytes of every value, lines and a lone dot among them.
    for (int i = 0; i < 5000; ++i) {
        parts.pdf += static_cast<char>(i * 7 % 256);
    }
    parts.pdf += "\n.\n";
    parts.messageId = "<abc.1.zedirararcy@example.com>";
    const std::string message = buildMessage(parts);

    for (const std::string& line : split(message, "\r\n")) {
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "a bare line break";
        EXPECT_LE(line.size(), 78u) << line;
        EXPECT_FALSE(line.starts_with(".")) << line;
    }
    EXPECT_NE(message.find("\r\nMessage-ID: <abc.1.zedirararcy@example.com>\r\n"),
              std::string::npos);
    EXPECT_NE(message.find("\r\nTo: zhang@example.com\r\n"), std::string::npos);
    // The attachment: between its part's blank line and the closing boundary.
    const std::size_t disposition = message.find("Content-Disposition: attachment;");
    ASSERT_NE(disposition, std::string::npos);
    const std::size_t start = message.find("\r\n\r\n", disposition) + 4;
    const std::size_t end = message.rfind("\r\n--=_zedi_") + 2;
    std::string base64Text;
    for (const std::string& line : split(message.substr(start, end - start), "\r\n")) {
        base64Text += line;
    }
    EXPECT_EQ(fromBase64(base64Text), parts.pdf);
    EXPECT_TRUE(message.ends_with("--\r\n"));
}

}  // namespace
}  // namespace zedi::mail
