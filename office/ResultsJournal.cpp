#include "office/ResultsJournal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>

namespace zedi {

namespace {

// Every result line starts so; a line cut short by a crash is a beginning of it.
constexpr std::string_view kLineStart = R"({"data": ")";

bool cutShort(std::string_view line) {
    return line.size() < kLineStart.size() ? kLineStart.starts_with(line)
                                           : line.starts_with(kLineStart);
}

// "unknown" and "at spooler" are documents whose paper may be out, "sending" one whose message
// went to the mail server without its 250 being recorded: not done, so a rerun takes them up
// again. "sent" is a mailed document done.
bool isStatus(const nlohmann::json& status) {
    return status.is_string() &&
           (status == "done" || status == "sent" || status == "failed" || status == "busy" ||
            status == "unknown" || status == "at spooler" || status == "not started" ||
            status == "sending");
}

// A result line of this program: an object with the data file, a status, the list line and the
// data's digest.
bool isResultLine(const nlohmann::json& line) {
    if (!line.is_object()) {
        return false;
    }
    const auto data = line.find("data");
    const auto status = line.find("status");
    const auto number = line.find("line");
    const auto digest = line.find("data_sha256");
    return data != line.end() && data->is_string() && status != line.end() && isStatus(*status) &&
           number != line.end() && number->is_number_unsigned() && digest != line.end() &&
           (digest->is_string() || digest->is_null());
}

std::string readAll(int fd, const std::string& path) {
    std::string text;
    char buffer[65536];
    off_t offset = 0;
    for (;;) {
        const ssize_t got = ::pread(fd, buffer, sizeof buffer, offset);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw JournalError(Message(MessageId::ResultsFileUnreadable,
                                       {textPart(path), systemErrorPart(errno)}));
        }
        if (got == 0) {
            return text;
        }
        text.append(buffer, static_cast<std::size_t>(got));
        offset += got;
    }
}

}  // namespace

JournalContents readJournal(std::string_view text) {
    JournalContents contents;
    contents.endsInsideLine = !text.empty() && !text.ends_with('\n');
    for (std::size_t number = 1; !text.empty(); ++number) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.empty()) {
            continue;
        }
        const nlohmann::json parsed = nlohmann::json::parse(line, nullptr, false);
        if (parsed.is_discarded() || !isResultLine(parsed)) {
            if (parsed.is_discarded() && cutShort(line)) {
                ++contents.cutLines;
                continue;
            }
            throw JournalError(
                Message(MessageId::NotAResultLine, {textPart(std::to_string(number))}));
        }
        ++contents.resultLines;
        if (parsed["status"] != "done" && parsed["status"] != "sent") {
            continue;
        }
        const nlohmann::json& digest = parsed["data_sha256"];
        contents.done.insert_or_assign(
            parsed["data"].get<std::string>(),
            JournalDone{digest.is_string() ? digest.get<std::string>() : std::string(),
                        parsed["line"].get<std::uint64_t>()});
    }
    return contents;
}

ResultsJournal::ResultsJournal(const std::string& path) : path_(path) {
    // A link at the name is never written through: whoever may put one in the results folder
    // would choose where the lines go. The lines name customers' files: for the owner alone.
    fd_ =
        ::open(path.c_str(),
               O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW, 0600);
    if (fd_ < 0 && errno == ELOOP) {
        struct stat link {};
        if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
            throw JournalError(Message(MessageId::ResultsFileIsLink, {textPart(path)}));
        }
        errno = ELOOP;
    }
    if (fd_ < 0) {
        throw JournalError(
            Message(MessageId::ResultsFileNotOpen, {textPart(path), systemErrorPart(errno)}));
    }
    struct stat status {};
    if (::fstat(fd_, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd_);
        fd_ = -1;
        throw JournalError(Message(MessageId::ResultsFileNotPlain, {textPart(path)}));
    }
    try {
        contents_ = readJournal(readAll(fd_, path_));
    } catch (const JournalError& error) {
        ::close(fd_);
        fd_ = -1;
        throw JournalError(Message(MessageId::ResultsFileHoldsMore,
                                   {textPart(path), messagePart(error.message())}));
    }
    if (contents_.endsInsideLine) {
        append("\n");  // the cut line stays a line of its own, ignored as it is now
    }
}

ResultsJournal::~ResultsJournal() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

void ResultsJournal::append(std::string_view lines) {
    while (!lines.empty()) {
        const ssize_t written = ::write(fd_, lines.data(), lines.size());
        if (written < 0) {
            if (errno == EINTR || errno == EAGAIN) {
                continue;
            }
            throw JournalError(Message(MessageId::ResultsFileNotWritten,
                                       {textPart(path_), systemErrorPart(errno)}));
        }
        lines.remove_prefix(static_cast<std::size_t>(written));
    }
}

void ResultsJournal::sync() {
    while (::fdatasync(fd_) != 0) {
        if (errno != EINTR) {
            throw JournalError(Message(MessageId::ResultsFileNotOnDisk,
                                       {textPart(path_), systemErrorPart(errno)}));
        }
    }
}

JournalContents ResultsJournal::reread() const {
    return readJournal(readAll(fd_, path_));
}

}  // namespace zedi
