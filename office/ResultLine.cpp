#include "office/ResultLine.h"

namespace zedi {

std::string validUtf8(std::string_view bytes) {
    constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
    std::string out;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        std::size_t length = 0;
        unsigned minimum = 0;
        if (lead < 0x80) {
            length = 1;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            minimum = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            minimum = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            minimum = 0x10000;
        }
        bool valid = length > 0 && i + length <= bytes.size();
        unsigned code = length == 1 ? lead : lead & (0xFFu >> (length + 1));
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            valid = (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3F);
        }
        valid = valid && code >= minimum && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
        if (valid) {
            out.append(bytes.substr(i, length));
            i += length;
        } else {
            out.append(kReplacement);
            ++i;
        }
    }
    return out;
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
    const std::string status = result.done   ? "done"
                               : result.busy ? "busy"
                                             : result.undecided.value_or("failed");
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
           (result.archiveAsked ? ", \"archive\": " + jsonOrNull(result.archive) : std::string()) +
           "}\n";
}

}  // namespace zedi
