#pragma once
// An e-statement as the mail system carries it: a MIME message of a plain-text body and the
// document's PDF, UTF-8 throughout. Headers that are not plain ASCII travel as RFC 2047
// encoded-words, the attachment's file name as an RFC 2231 parameter (and as an encoded-word
// beside it, for the mail clients that only read that), every part in base64 with CRLF lines.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zedi::mail {

// base64 of bytes, in lines of at most 76 characters each ended by CRLF (none when empty).
std::string base64Lines(std::string_view bytes);

// The header text: kept as it is when it is printable ASCII, else "=?UTF-8?B?...?=" words of
// at most 75 characters, split between characters, folded onto lines of their own with CRLF
// and a blank. Bytes that are not valid UTF-8 travel as U+FFFD.
std::string encodedWords(std::string_view utf8);

// name*=UTF-8''<percent-encoded> for a parameter value that is not plain ASCII, in numbered
// pieces (name*0*=…; name*1*=…) folded onto lines of their own when it is long; name="value"
// for plain ASCII without quotes or backslashes.
std::string extendedParameter(std::string_view name, std::string_view utf8);

// "Display Name <local@domain>" or a bare address, as a header gives a mailbox; a name that is
// not plain ASCII as encoded-words. Returns nothing when no valid address is found.
struct Mailbox {
    std::string displayName;  // UTF-8, may be empty
    std::string address;
};
std::optional<Mailbox> parseMailbox(std::string_view text);
std::string mailboxHeader(const Mailbox& mailbox);

// An address a mail server is asked to deliver to: local@domain, plain ASCII, without blanks,
// controls, quotes or the characters that end an address in a header, at most 254 bytes, one
// "@", a domain of dot-separated labels of letters, digits and hyphens.
bool isDeliverableAddress(std::string_view address);

// The address as result lines and messages show it: the local part's first character, "***",
// and the domain ("z***@example.com"); "***" for anything that is not an address.
std::string maskedAddress(std::string_view address);

// The queue id a server names in its reply to the message's end ("250 2.0.0 Ok: queued as
// 4Xyz12" from Postfix, "250 OK id=1abc" from Exim, "250 ... <id> Message accepted" and the
// like): the word after "queued as", after "id=", else nothing.
std::optional<std::string> queueIdOf(std::string_view reply);

// "Fri, 18 Dec 2026 07:18:35 +0000" for seconds since the epoch, whatever the locale.
std::string rfc5322Date(std::int64_t secondsSinceEpoch);

struct MessageParts {
    Mailbox from;
    std::optional<Mailbox> replyTo;
    std::string to;         // a deliverable address
    std::string subject;    // UTF-8
    std::string body;       // UTF-8; line breaks become CRLF
    std::string fileName;   // the attachment's, UTF-8
    std::string pdf;        // the attachment's bytes
    std::string messageId;  // "<…@…>"
    std::int64_t date = 0;  // seconds since the epoch
};

// The whole message, CRLF line ends, ready for DATA (lines never start with a dot: headers and
// base64 cannot).
std::string buildMessage(const MessageParts& parts);

}  // namespace zedi::mail
