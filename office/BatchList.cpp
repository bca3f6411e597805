#include "office/BatchList.h"

#include <cstdint>
#include <map>
#include <utility>

#include "driver/CommandLine.h"
#include "driver/Text.h"
#include "office/FileIdentity.h"

namespace zedi {

std::string pdfPathFor(const std::string& dataPath, const std::string& dir) {
    const std::size_t slash = dataPath.rfind('/');
    std::string name = slash == std::string::npos ? dataPath : dataPath.substr(slash + 1);
    // A leading dot starts a hidden file's name, not its extension.
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) {
        name.resize(dot);
    }
    return (dir.ends_with('/') ? dir : dir + "/") + name + ".pdf";
}

BatchListReader::BatchListReader(std::string pdfDir, ListLineFilter keep, bool sameFileCheck)
    : pdfDir_(std::move(pdfDir)), keep_(std::move(keep)), sameFileCheck_(sameFileCheck) {}

std::optional<BatchEntry> BatchListReader::line(std::string_view line) {
    const std::uint64_t lineNumber = ++lineNumber_;
    std::string path = trimArgument(line);
    if (keep_ && !keep_(path)) {
        return std::nullopt;
    }
    if (line.find('\0') != std::string_view::npos) {
        ++entries_;
        return BatchEntry{
            std::move(path), {},
            std::nullopt,    "list line " + std::to_string(lineNumber) + " holds a NUL byte",
            lineNumber,      false};
    }
    if (path.empty()) {
        return std::nullopt;
    }
    BatchEntry entry{std::move(path), {}, std::nullopt, std::nullopt, lineNumber, false};
    if (!pdfDir_.empty()) {
        entry.pdfPath = pdfPathFor(entry.path, pdfDir_);
        const auto [first, fresh] =
            firstWithPdf_.try_emplace(entry.pdfPath, Listed{entries_, entry.path});
        if (!fresh) {
            entry.sameOutputAs = first->second.index;
            entry.refusal =
                "PDF file " + entry.pdfPath + " is already the output of " + first->second.path;
        }
    }
    if (sameFileCheck_) {
        entry.refusal = sameFileRefusal(entry);
    }
    ++entries_;
    return entry;
}

// The file is looked at as its line comes. An earlier line's file may be gone by then, done and
// deleted, and its inode given to a new file: only an earlier path that still names the same
// file makes this one a second listing.
std::optional<std::string> BatchListReader::sameFileRefusal(BatchEntry& entry) {
    const std::string& path = entry.path;
    const std::optional<FileIdentity> file = identityOf(path);
    if (!file) {
        return std::nullopt;  // a line naming nothing (yet) fails when it is read
    }
    entry.seenWhenListed = true;
    const auto [first, fresh] =
        firstOfFile_.try_emplace({file->device, file->inode}, Listed{entries_, path});
    if (fresh) {
        return std::nullopt;
    }
    const std::optional<FileIdentity> earlier = identityOf(first->second.path);
    if (earlier && earlier->device == file->device && earlier->inode == file->inode) {
        return "data file " + path + " is already listed as " + first->second.path;
    }
    first->second = Listed{entries_, path};
    return std::nullopt;
}

std::vector<BatchEntry> readBatchList(std::string_view text, const std::string& pdfDir,
                                      const ListLineFilter& keep) {
    std::vector<BatchEntry> entries;
    BatchListReader reader(pdfDir, keep, false);
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        if (std::optional<BatchEntry> entry = reader.line(text.substr(0, end))) {
            entries.push_back(std::move(*entry));
        }
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    return entries;
}

void refuseSameDataFiles(std::vector<BatchEntry>& entries) {
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::size_t> firstOfFile;
    for (std::size_t index = 0; index < entries.size(); ++index) {
        BatchEntry& entry = entries[index];
        if (entry.refusal) {
            continue;
        }
        // A line naming nothing (yet) fails when it is read.
        const std::optional<FileIdentity> file = identityOf(entry.path);
        if (!file) {
            continue;
        }
        entry.seenWhenListed = true;
        const auto [first, fresh] = firstOfFile.try_emplace({file->device, file->inode}, index);
        if (!fresh) {
            entry.refusal =
                "data file " + entry.path + " is already listed as " + entries[first->second].path;
        }
    }
}

}  // namespace zedi
