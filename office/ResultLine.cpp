/*
 * Builds a result line as JSON by joining strings. Text fields go through jsonString, which makes
 * them valid UTF-8 before escaping them, and jsonOrNull adds the null case. resultLine picks one
 * status word from the flags, then appends the fields in a fixed order.
 */
#include "office/ResultLine.h"

#include "driver/Text.h"

namespace zedi {

std::string validUtf8(std::string_view bytes) {
    return toUtf8(fromUtf8(bytes));
}

namespace {

std::string jsonString(std::string_view text) {
    std::string out = "\"";
    for (const char c : validUtf8(text)) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    static constexpr char kHex[] = "0123456789abcdef";
                    out += "\\u00";
                    out += kHex[(c >> 4) & 0xF];
                    out += kHex[c & 0xF];
                } else {
                    out += c;
                }
        }
    }
    return out + "\"";
}

std::string jsonOrNull(const std::optional<std::string>& text) {
    return text ? jsonString(*text) : "null";
}

}  // namespace

std::string resultLine(const BatchResult& result) {
    // The first match wins, so sending hides done, and undecided counts only when no flag is set.
    // The word is quoted without escaping, so undecided must hold text that needs none.
    const std::string status = result.sending                   ? "sending"
                               : result.done && result.mailedTo ? "sent"
                               : result.done                    ? "done"
                               : result.busy                    ? "busy"
                               : result.notStarted              ? "not started"
                                                   : result.undecided.value_or("failed");
    // Output, job and error are always there, null when absent, while the conditional keys vanish
    // entirely. Archive can do either: no key unless asked for, null when asked for without a
    // copy.
    return "{\"data\": " + jsonString(result.data) + ", \"status\": \"" + status + "\"" +
           (result.earlier ? ", \"earlier\": true" : "") +
           (result.keyed ? ", \"line\": " + std::to_string(result.line) + ", \"data_sha256\": " +
                               (result.dataSha256.empty() ? std::string("null")
                                                          : jsonString(result.dataSha256))
                         : std::string()) +
           ", \"pages\": " + std::to_string(result.pages) +
           ", \"output\": " + jsonOrNull(result.output) +
           ", \"job\": " + (result.job ? std::to_string(*result.job) : "null") +
           (result.jobState ? ", \"job_state\": " + jsonString(*result.jobState) : std::string()) +
           ", \"error\": " + jsonOrNull(result.error) +
           (result.warning ? ", \"warning\": " + jsonString(*result.warning) : std::string()) +
           (result.archiveAsked ? ", \"archive\": " + jsonOrNull(result.archive) : std::string()) +
           (result.mailedTo ? ", \"message_id\": " + jsonOrNull(result.messageId) +
                                  ", \"queue_id\": " + jsonOrNull(result.queueId)
                            : std::string()) +
           "}\n";
}

}  // namespace zedi
