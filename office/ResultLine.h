#pragma once
// A document's result line: what a batch or a reprint tells of each document, one JSON object
// a line.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zedi {

struct BatchResult {
    std::string data;
    bool done = false;
    int pages = 0;
    std::optional<std::string> output;    // the PDF or the destination
    std::optional<int> job;               // the spooler's job id
    std::optional<std::string> error;     // the message, without the program's name
    std::optional<std::string> jobState;  // where the job was followed: its state at the end
    // Not done and yet perhaps printed, said instead of "failed": "unknown" (the spooler could
    // not tell how its job ended), "at spooler" (left there at a stop, it may still print).
    std::optional<std::string> undecided = std::nullopt;
    // With an archive folder: the line names the copy (null when the document has none).
    bool archiveAsked = false;
    std::optional<std::string> archive = std::nullopt;
    // Done by an earlier run: its PDF was there already, made from the same data.
    bool earlier = false;
    // Another run is working on the document: this one left it alone.
    bool busy = false;
    // The batch stopped before it did anything lasting with the document: nothing printed or
    // written, its data file kept.
    bool notStarted = false;
    // With --results or --shard the line also tells the list line and the data's SHA-256, so
    // that the results of the shares of a list merge into one, in list order.
    bool keyed = false;
    std::uint64_t line = 0;
    std::string dataSha256 = std::string();  // empty: not read
    // Keyed lines only: the document is out, but not all it should say (a cut-off record).
    std::optional<std::string> warning = std::nullopt;
    // By e-mail: the recipient (masked), the message's Message-ID and the queue id the server
    // gave it. A mailed document that is done is "sent"; sending: the line written right before
    // the message goes to the server, "sending" in place of the status.
    std::optional<std::string> mailedTo = std::nullopt;
    std::optional<std::string> messageId = std::nullopt;
    std::optional<std::string> queueId = std::nullopt;
    bool sending = false;
};

// The text as a result line holds it: valid UTF-8 kept, every byte of an invalid sequence
// replaced by U+FFFD.
std::string validUtf8(std::string_view bytes);

// One JSON object on one line (ending in a line break); text that is not valid UTF-8 shows
// replacement characters; a mailed document's line also has "message_id" and "queue_id".
// "earlier": true follows the status only for a document done earlier; "warning" follows
// "error" only when there is one.
std::string resultLine(const BatchResult& result);

}  // namespace zedi
