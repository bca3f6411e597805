/*
 * Turns a PDF's text layer into words with positions by running pdftotext and picking its XHTML
 * apart. The path goes from a quoted shell command, through a temporary file holding the XHTML, to
 * a regex scan that counts pages and converts each word's box from points to millimetres. A tool
 * that fails or a position that does not parse ends in std::runtime_error. Filtering by page and
 * text is a separate step over the finished list.
 */
#include "tests/support/PdfWords.h"

#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace test_support {
namespace {

constexpr double kMmPerPoint = 25.4 / 72.0;

// Inside single quotes the shell takes everything literally except a single quote, so each one
// closes the quoting, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
std::string shellQuoted(const std::string& word) {
    std::string quoted = "'";
    for (char c : word) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// pdftotext writes the text as XHTML: the five predefined entities stand for their characters.
std::string unescapeXml(std::string s) {
    // &amp; must stay last: "&amp;lt;" stands for the text "&lt;", and decoding the ampersand
    // first would turn it into "<".
    const std::pair<const char*, const char*> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
    for (const auto& [entity, plain] : entities) {
        // The search resumes after the character just put in, so "&amp;amp;" yields "&amp;" and is
        // not decoded twice.
        for (std::size_t at = s.find(entity); at != std::string::npos;
             at = s.find(entity, at + 1)) {
            s.replace(at, std::strlen(entity), plain);
        }
    }
    return s;
}

// A file of our own for pdftotext to write to, removed when it goes out of scope. The XHTML is
// kept apart from the tool's messages so that a warning never lands inside a word.
class ScratchFile {
public:
    ScratchFile() {
        std::string pattern = (std::filesystem::temp_directory_path() / "pdfwords-XXXXXX").string();
        // mkstemp overwrites the XXXXXX in pattern with the name it chose, so path_ can be set
        // only afterwards.
        const int fd = mkstemp(pattern.data());
        if (fd < 0) {
            throw std::runtime_error("cannot create a temporary file for pdftotext");
        }
        // Only the name is needed from here on, because pdftotext opens the file itself.
        close(fd);
        path_ = pattern;
    }
    ~ScratchFile() { std::remove(path_.c_str()); }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Millimetres from a number of points as pdftotext prints it, whatever the process's locale.
double mmFromPoints(const std::string& points) {
    double value = 0;
    const char* end = points.data() + points.size();
    const auto [stop, error] = std::from_chars(points.data(), end, value);
    // The whole string must be consumed: the regex lets "1.2.3" through, but from_chars stops
    // after "1.2" and it is rejected here.
    if (error != std::errc() || stop != end) {
        throw std::runtime_error("pdftotext printed a position that is no number: " + points);
    }
    return value * kMmPerPoint;
}

std::string readAll(FILE* stream) {
    std::string bytes;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, stream)) > 0;) {
        bytes.append(buffer, n);
    }
    return bytes;
}

// Runs pdftotext -bbox on the file and returns the XHTML it wrote.
std::string boxedText(const std::string& pdfPath) {
    const ScratchFile xhtml;
    const std::string command = "pdftotext -bbox -enc UTF-8 " + shellQuoted(pdfPath) + " " +
                                shellQuoted(xhtml.path()) + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        throw std::runtime_error("cannot run pdftotext");
    }
    // Reading to the end before pclose keeps pdftotext from blocking on a full pipe or losing its
    // messages.
    const std::string messages = readAll(pipe);
    const int status = pclose(pipe);
    if (status != 0) {
        const std::string how = WIFEXITED(status)
                                    ? "exit code " + std::to_string(WEXITSTATUS(status))
                                    : "wait status " + std::to_string(status);
        throw std::runtime_error("pdftotext failed on " + pdfPath + " (" + how + "): " + messages);
    }
    std::ifstream in(xhtml.path(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

std::vector<PdfWord> readPdfWords(const std::string& pdfPath) {
    const std::string xhtml = boxedText(pdfPath);
    static const std::regex token(
        R"re(<page |<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
    std::vector<PdfWord> words;
    int page = 0;
    for (auto it = std::sregex_iterator(xhtml.begin(), xhtml.end(), token);
         it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        // The page alternative has no groups, so an unmatched first group means a new page began;
        // the words that follow belong to it.
        if (!m[1].matched) {
            ++page;
            continue;
        }
        // Entities are decoded only after the match, so a "<" in the text cannot be taken for a
        // tag.
        words.push_back({page, unescapeXml(m[5].str()), mmFromPoints(m[1].str()),
                         mmFromPoints(m[2].str()), mmFromPoints(m[3].str()),
                         mmFromPoints(m[4].str())});
    }
    return words;
}

// Keeps the order of the input and returns copies; the comparison is case-sensitive, and no match
// gives an empty vector.
std::vector<PdfWord> wordsOnPage(const std::vector<PdfWord>& words, int page,
                                 const std::string& text) {
    std::vector<PdfWord> found;
    for (const PdfWord& w : words) {
        if (w.page == page && w.text == text) {
            found.push_back(w);
        }
    }
    return found;
}

}  // namespace test_support
