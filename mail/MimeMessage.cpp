/*
 * Builds the text of an e-mail with a plain-text body and a PDF attachment, and checks and formats
 * the addresses around it. buildMessage joins the pieces: header text goes through mailboxHeader,
 * encodedWords or extendedParameter, and both body parts go through base64Lines. parseMailbox
 * accepts only names and addresses that mailboxHeader can write without escaping. The functions
 * share no state, and lines are broken with CRLF throughout.
 */
#include "mail/MimeMessage.h"

#include <nettle/base64.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "driver/Text.h"

namespace zedi::mail {

namespace {

std::string base64(std::string_view bytes) {
    // Three bytes become four characters, and a shorter last group is padded, so the length is
    // known before encoding.
    std::string out(BASE64_ENCODE_RAW_LENGTH(bytes.size()), '\0');
    base64_encode_raw(out.data(), bytes.size(),
                      reinterpret_cast<const std::uint8_t*>(bytes.data()));
    return out;
}

bool printableAscii(std::string_view text) {
    // Control characters fail as well as non-ASCII bytes, so text holding CR or LF takes the
    // callers' encoded path and cannot end a header line early.
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

// The length of the UTF-8 sequence that starts with lead (valid text: 1 to 4).
std::size_t sequenceLength(unsigned char lead) {
    // Expects the first byte of a character: 0xC3 gives 2, 0xE5 gives 3 and 0xF0 gives 4. A
    // continuation byte would be misread as a lead of 2.
    return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

bool isAtext(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("!#$%&'*+-/=?^_`{|}~").find(c) != std::string_view::npos;
}

bool isLabelCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

// Characters an RFC 2231 value carries as they are; everything else is %XX.
bool isAttributeCharacter(char c) {
    // The characters %, * and ' are left out because the extended syntax uses them as its own
    // marks.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("!#$&+-.^_`|~").find(c) != std::string_view::npos;
}

std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

// Every line break of text (LF, CRLF or CR) as CRLF.
std::string crlfLines(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 32);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += "\r\n";
            // The LF of a CRLF pair is skipped, so the pair yields one line break and not two.
            if (i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
        } else if (text[i] == '\n') {
            out += "\r\n";
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

std::string base64Lines(std::string_view bytes) {
    // 57 bytes make a line of 76 characters.
    constexpr std::size_t kBytesALine = 57;
    std::string out;
    // Room for the base64 text plus two characters a line: 100 bytes make lines of 76 and 60
    // characters, 140 with their CRLFs, which is what this sum gives.
    out.reserve((bytes.size() + 2) / 3 * 4 + bytes.size() / kBytesALine * 2 + 2);
    // Since 57 is a multiple of 3, padding can occur only in the last line. Empty input gives no
    // line at all.
    for (std::size_t at = 0; at < bytes.size(); at += kBytesALine) {
        out += base64(bytes.substr(at, kBytesALine));
        out += "\r\n";
    }
    return out;
}

std::string encodedWords(std::string_view text) {
    // Plain text that contains "=?" is encoded too, since a reader could take it for an encoded
    // word.
    if (printableAscii(text) && text.find("=?") == std::string_view::npos) {
        return std::string(text);
    }
    // The text is re-encoded first because sequenceLength relies on well-formed UTF-8.
    const std::string utf8 = toUtf8(fromUtf8(text));
    // "=?UTF-8?B?" and "?=" leave 63 characters of a 75-character word: 45 bytes.
    constexpr std::size_t kBytesAWord = 45;
    std::string out;
    std::size_t start = 0;
    while (start < utf8.size()) {
        std::size_t end = start;
        while (end < utf8.size()) {
            const std::size_t next = end + sequenceLength(static_cast<unsigned char>(utf8[end]));
            // A word ends between characters, never inside one, so each can be decoded alone.
            // Fifteen 3-byte characters fill 45 bytes and a sixteenth starts a new word. One
            // character is at most 4 bytes, so every word takes at least one and the outer loop
            // ends.
            if (next - start > kBytesAWord) {
                break;
            }
            end = next;
        }
        if (!out.empty()) {
            // The line is folded here; readers drop the white space between two neighbouring
            // encoded words.
            out += "\r\n ";
        }
        out += "=?UTF-8?B?" + base64(std::string_view(utf8).substr(start, end - start)) + "?=";
        start = end;
    }
    return out;
}

std::string extendedParameter(std::string_view name, std::string_view text) {
    // A quote or backslash would need escaping inside the quoted form, so such text takes the
    // encoded form as well.
    if (printableAscii(text) && text.find_first_of("\"\\") == std::string_view::npos) {
        return std::string(name) + "=\"" + std::string(text) + "\"";
    }
    const std::string utf8 = toUtf8(fromUtf8(text));
    static constexpr char kHex[] = "0123456789ABCDEF";
    // Pieces of at most this many characters of value, never splitting a %XX.
    constexpr std::size_t kPieceLength = 60;
    // The charset prefix stands in the first piece only and counts towards its length. Seventeen
    // %XX groups bring that piece to 58 characters; an eighteenth would make 61 and opens the next
    // piece.
    std::vector<std::string> pieces(1, "UTF-8''");
    for (const char c : utf8) {
        std::string encoded;
        if (isAttributeCharacter(c)) {
            encoded = c;
        } else {
            const auto byte = static_cast<unsigned char>(c);
            encoded = {'%', kHex[byte >> 4], kHex[byte & 0xF]};
        }
        if (pieces.back().size() + encoded.size() > kPieceLength) {
            pieces.emplace_back();
        }
        pieces.back() += encoded;
    }
    // A single piece needs no index and is written as name*=. Several become name*0*=, name*1*=
    // and so on, where the last star marks the piece as percent-encoded.
    if (pieces.size() == 1) {
        return std::string(name) + "*=" + pieces.front();
    }
    std::string out;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0) {
            out += ";\r\n ";
        }
        out += std::string(name) + "*" + std::to_string(i) + "*=" + pieces[i];
    }
    return out;
}

// Judges the spelling alone and looks nothing up. Quoted local parts and non-ASCII domains are
// refused, and an accepted address holds no blank, line break or angle bracket, so it can stand in
// a header as it is.
bool isDeliverableAddress(std::string_view address) {
    const std::size_t at = address.find('@');
    if (address.size() > 254 || at == std::string_view::npos || at == 0 || at > 64 ||
        address.find('@', at + 1) != std::string_view::npos) {
        return false;
    }
    const std::string_view local = address.substr(0, at);
    const std::string_view domain = address.substr(at + 1);
    if (local.front() == '.' || local.back() == '.' || local.find("..") != std::string_view::npos ||
        !std::all_of(local.begin(), local.end(), [](char c) { return c == '.' || isAtext(c); })) {
        return false;
    }
    if (domain.empty() || domain.find('.') == std::string_view::npos) {
        return false;
    }
    std::size_t start = 0;
    // The bound includes domain.size() so that a trailing dot yields an empty label and is
    // refused: for "a.b." the third round starts at 4, the end of the text.
    while (start <= domain.size()) {
        const std::size_t dot = std::min(domain.find('.', start), domain.size());
        const std::string_view label = domain.substr(start, dot - start);
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-' ||
            !std::all_of(label.begin(), label.end(), isLabelCharacter)) {
            return false;
        }
        start = dot + 1;
    }
    return true;
}

std::optional<Mailbox> parseMailbox(std::string_view text) {
    text = trimBlanks(text);
    Mailbox mailbox;
    const std::size_t open = text.rfind('<');
    // Without a closing "<...>" the whole text is taken as the address. The last "<" counts, so an
    // earlier one falls into the name and is refused below.
    if (open != std::string_view::npos && text.ends_with('>')) {
        mailbox.address = std::string(text.substr(open + 1, text.size() - open - 2));
        std::string_view name = trimBlanks(text.substr(0, open));
        if (name.size() >= 2 && name.front() == '"' && name.back() == '"') {
            name = name.substr(1, name.size() - 2);
        }
        mailbox.displayName = std::string(name);
    } else {
        mailbox.address = std::string(text);
    }
    // mailboxHeader puts the name between quotes without escaping, so the characters that would
    // break out of them are refused here.
    if (!isDeliverableAddress(mailbox.address) ||
        mailbox.displayName.find_first_of("\r\n\"\\<>") != std::string::npos) {
        return std::nullopt;
    }
    return mailbox;
}

std::string mailboxHeader(const Mailbox& mailbox) {
    if (mailbox.displayName.empty()) {
        return mailbox.address;
    }
    const std::string_view name = mailbox.displayName;
    // Encoded words stay outside quotes, because readers do not decode them inside a quoted
    // string.
    const std::string shown = printableAscii(name) && name.find("=?") == std::string_view::npos
                                  ? "\"" + std::string(name) + "\""
                                  : encodedWords(name);
    return shown + " <" + mailbox.address + ">";
}

std::string maskedAddress(std::string_view address) {
    const std::size_t at = address.find('@');
    // Text that is not a valid address is hidden completely, as it has no reliable part to show.
    // Otherwise the first character and the domain remain.
    if (!isDeliverableAddress(address)) {
        return "***";
    }
    return std::string(address.substr(0, 1)) + "***" + std::string(address.substr(at));
}

std::optional<std::string> queueIdOf(std::string_view reply) {
    const auto wordAfter = [reply](std::string_view marker) -> std::optional<std::string> {
        const std::size_t at = reply.find(marker);
        if (at == std::string_view::npos) {
            return std::nullopt;
        }
        std::size_t start = at + marker.size();
        std::size_t end = start;
        while (end < reply.size() && (isLabelCharacter(reply[end]) || reply[end] == '.' ||
                                      reply[end] == '_' || reply[end] == '@')) {
            ++end;
        }
        // A marker with no id right behind it counts as not found, which lets the search fall
        // through to "id=".
        if (end == start) {
            return std::nullopt;
        }
        return std::string(reply.substr(start, end - start));
    };
    // "Ok: queued as 4F1A" gives "4F1A"; the word ends at the first character outside the accepted
    // set.
    if (std::optional<std::string> id = wordAfter("queued as ")) {
        return id;
    }
    return wordAfter("id=");
}

std::string rfc5322Date(std::int64_t secondsSinceEpoch) {
    // Fixed English names keep the header independent of the locale. The tables follow tm_wday,
    // where 0 is Sunday, and tm_mon, where 0 is January; second 0 gives "Thu, 01 Jan 1970 00:00:00
    // +0000".
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t seconds = static_cast<std::time_t>(secondsSinceEpoch);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char out[64];
    std::snprintf(out, sizeof out, "%s, %02d %s %04d %02d:%02d:%02d +0000", kDays[utc.tm_wday],
                  utc.tm_mday, kMonths[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min,
                  utc.tm_sec);
    return out;
}

std::string buildMessage(const MessageParts& parts) {
    // base64 and the headers below never hold "=_": the boundary cannot occur in the parts.
    std::uint64_t hash = 14695981039346656037ull;
    // The boundary depends on the message ID alone, so building the same parts again gives the
    // same bytes.
    for (const char c : parts.messageId) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    }
    char boundary[40];
    std::snprintf(boundary, sizeof boundary, "=_zedi_%016llx",
                  static_cast<unsigned long long>(hash));
    const std::string b = boundary;
    std::string out;
    // A starting capacity that saves regrowth for large attachments, not a limit.
    out.reserve(parts.pdf.size() * 4 / 3 + parts.body.size() * 2 + 2048);
    out += "From: " + mailboxHeader(parts.from) + "\r\n";
    if (parts.replyTo) {
        out += "Reply-To: " + mailboxHeader(*parts.replyTo) + "\r\n";
    }
    // The recipient and the message ID are copied unchanged, so they must arrive in the form the
    // header needs.
    out += "To: " + parts.to + "\r\n";
    out += "Subject: " + encodedWords(parts.subject) + "\r\n";
    out += "Date: " + rfc5322Date(parts.date) + "\r\n";
    out += "Message-ID: " + parts.messageId + "\r\n";
    out += "MIME-Version: 1.0\r\n";
    out += "Content-Type: multipart/mixed; boundary=\"" + b + "\"\r\n\r\n";
    out += "--" + b + "\r\n";
    out += "Content-Type: text/plain; charset=UTF-8\r\n";
    out += "Content-Transfer-Encoding: base64\r\n\r\n";
    // Line breaks are made CRLF before encoding, since afterwards they are hidden inside the
    // base64. The PDF below is encoded byte for byte.
    out += base64Lines(crlfLines(toUtf8(fromUtf8(parts.body))));
    out += "--" + b + "\r\n";
    // The file name is given twice, as name here and as filename below, for readers that look at
    // only one of them.
    out +=
        "Content-Type: application/pdf;\r\n " + extendedParameter("name", parts.fileName) + "\r\n";
    out += "Content-Disposition: attachment;\r\n " + extendedParameter("filename", parts.fileName) +
           "\r\n";
    out += "Content-Transfer-Encoding: base64\r\n\r\n";
    out += base64Lines(parts.pdf);
    // The two trailing hyphens close the last part. base64Lines ends its output with CRLF, so the
    // boundary starts on a line of its own.
    out += "--" + b + "--\r\n";
    return out;
}

}  // namespace zedi::mail
