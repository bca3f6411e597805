#include "office/BatchList.h"

#include <cstdint>
#include <map>
#include <utility>

#include "driver/CommandLine.h"
#include "driver/Text.h"
#include "office/FileIdentity.h"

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

std::vector<BatchEntry> readBatchList(std::string_view text, const std::string& pdfDir,
                                      const ListLineFilter& keep) {
    std::vector<BatchEntry> entries;
    std::map<std::string, std::size_t> firstWithPdf;
    for (std::size_t lineNumber = 1; !text.empty(); ++lineNumber) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        std::string path = trimArgument(line);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (keep && !keep(path)) {
            continue;
        }
        if (line.find('\0') != std::string_view::npos) {
            entries.push_back(
                BatchEntry{std::move(path),
                           {},
                           std::nullopt,
                           "list line " + std::to_string(lineNumber) + " holds a NUL byte",
                           lineNumber});
            continue;
        }
        if (path.empty()) {
            continue;
        }
        BatchEntry entry{std::move(path), {}, std::nullopt, std::nullopt, lineNumber};
        if (!pdfDir.empty()) {
            entry.pdfPath = pdfPathFor(entry.path, pdfDir);
            const auto [first, fresh] = firstWithPdf.try_emplace(entry.pdfPath, entries.size());
            if (!fresh) {
                entry.sameOutputAs = first->second;
            }
        }
        entries.push_back(std::move(entry));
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
        const auto [first, fresh] = firstOfFile.try_emplace({file->device, file->inode}, index);
        if (!fresh) {
            entry.refusal =
                "data file " + entry.path + " is already listed as " + entries[first->second].path;
        }
    }
}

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
