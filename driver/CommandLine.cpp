#include "driver/CommandLine.h"

#include "driver/Gbk.h"

namespace zedi {

namespace {

constexpr std::size_t kDelimiterPosition = 16;  // 1-based byte position in argument 2
constexpr std::size_t kQuotePosition = 15;      // 1-based byte position in argument 3
constexpr char16_t kDefaultDelimiter = u',';
constexpr char16_t kDefaultQuote = u'"';
constexpr char16_t kNoCharacter = 0;
constexpr char16_t kReplacement = 0xFFFD;

bool isGbkLead(unsigned char b) {
    return b >= 0x81 && b <= 0xFE;
}

// The one character a carrier holds at a 1-based byte position, or kNoCharacter when the
// carrier is shorter or holds a blank or control byte there (the trimmed text is empty).
// A byte of 0x80 or more counts only as the lead byte of a GBK pair that decodes; anything
// else there (a lone trail byte, a byte the code page does not start a pair with) is U+FFFD.
char16_t characterAt(std::string_view carrier, std::size_t position) {
    if (carrier.size() < position) {
        return kNoCharacter;
    }
    const auto byte = static_cast<unsigned char>(carrier[position - 1]);
    if (byte < 0x80) {
        return isBlankOrControl(byte) ? kNoCharacter : static_cast<char16_t>(byte);
    }
    if (isGbkLead(byte) && carrier.size() > position) {
        const Text decoded = decodeGbk(carrier.substr(position - 1, 2));
        if (decoded.size() == 1 && decoded[0] != kReplacement) {
            return decoded[0];
        }
    }
    return kReplacement;
}

bool isExactlyOne(TextView line) {
    return trimmed(line) == u"1";
}

}  // namespace

std::string trimArgument(std::string_view arg) {
    return std::string(trimmed(arg));
}

char16_t delimiterFromCarrier(std::string_view carrier) {
    const char16_t c = characterAt(carrier, kDelimiterPosition);
    return c == kNoCharacter ? kDefaultDelimiter : c;
}

char16_t quoteFromCarrier(std::string_view carrier) {
    const char16_t c = characterAt(carrier, kQuotePosition);
    // The platform's argument splitting removes every double quote, so "@" stands for it.
    return c == kNoCharacter || c == u'@' ? kDefaultQuote : c;
}

JobArguments readJobArguments(const std::vector<std::string>& args) {
    const auto arg = [&args](std::size_t i) -> std::string_view {
        return i < args.size() ? std::string_view(args[i]) : std::string_view();
    };
    JobArguments result;
    result.path = trimArgument(arg(0));
    result.delimiter = delimiterFromCarrier(arg(1));
    result.quote = quoteFromCarrier(arg(2));
    return result;
}

ReportKind reportKindOf(const DataLines& lines) {
    return isExactlyOne(lines.line(0)) ? ReportKind::Statement : ReportKind::Certificate;
}

OutputMode outputModeOf(const DataLines& lines) {
    return isExactlyOne(lines.line(1)) ? OutputMode::Preview : OutputMode::Print;
}

}  // namespace zedi
