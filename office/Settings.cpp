#include "office/Settings.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <variant>

#include "office/WholeFile.h"

namespace zedi {

namespace {

constexpr std::string_view kFileInFolder = "ZediRararCY/ZediRararCY.conf";
constexpr std::string_view kPrinterGroupPrefix = "printer.";
// Beyond this an offset is a typing error rather than a printer that feeds askew.
constexpr double kOffsetLimitMm = 20.0;

enum class Group { General, Printer, Document, Mail };

// Where a key of the current group stores its value. Printers are kept by index because the
// vector grows while the file is read; a document group is kept by its index in
// kDocumentGroups.
struct Section {
    Settings& settings;
    std::size_t index;

    DocumentSettings& document() const { return settings.*kDocumentGroups[index].settings; }
};

using TextSlot = std::optional<std::string>*;
using OffsetSlot = std::optional<double>*;  // millimetres within ±kOffsetLimitMm
// A whole number within the range its row gives.
struct CountSlot {
    std::optional<long>* value;
    long least, most;
};
using YesNoSlot = std::optional<bool>*;  // "yes" or "no"
// Octal permissions of read and write bits alone that leave the owner both: what a file of
// data may be given (no execute, set-id or sticky bit; never a file its owner cannot read).
using FileModeSlot = std::optional<unsigned>*;
using Slot = std::variant<TextSlot, OffsetSlot, CountSlot, YesNoSlot, FileModeSlot>;

struct KeyRow {
    Group group;
    std::string_view key;
    Slot (*slot)(Section);
};

// Every key the file knows. A new key is one row here (and its member in Settings.h); what its
// value must look like follows from the member's type.
constexpr KeyRow kKeys[] = {
    {Group::General, "printer", [](Section s) -> Slot { return &s.settings.printer; }},
    {Group::General, "archive_dir", [](Section s) -> Slot { return &s.settings.archiveDir; }},
    {Group::General, "wait_for_printer",
     [](Section s) -> Slot {
         return CountSlot{&s.settings.waitForPrinterSeconds, 0, 1000000};
     }},
    {Group::General, "max_queued_jobs",
     [](Section s) -> Slot {
         return CountSlot{&s.settings.maxQueuedJobs, 1, 100000};
     }},
    {Group::General, "spooler_wait",
     [](Section s) -> Slot {
         return CountSlot{&s.settings.spoolerWaitSeconds, 1, 86400};
     }},
    {Group::General, "error_box", [](Section s) -> Slot { return &s.settings.errorBox; }},
    {Group::General, "customer_file_mode",
     [](Section s) -> Slot { return &s.settings.customerFileMode; }},
    {Group::Printer, "offset_x_mm",
     [](Section s) -> Slot { return &s.settings.printers[s.index].offsetXMm; }},
    {Group::Printer, "offset_y_mm",
     [](Section s) -> Slot { return &s.settings.printers[s.index].offsetYMm; }},
    {Group::Printer, "input_slot",
     [](Section s) -> Slot { return &s.settings.printers[s.index].inputSlot; }},
    {Group::Document, "printer", [](Section s) -> Slot { return &s.document().printer; }},
    {Group::Document, "input_slot", [](Section s) -> Slot { return &s.document().inputSlot; }},
    {Group::Document, "background", [](Section s) -> Slot { return &s.document().background; }},
    {Group::Mail, "server", [](Section s) -> Slot { return &s.settings.mail.server; }},
    {Group::Mail, "ca_file", [](Section s) -> Slot { return &s.settings.mail.caFile; }},
    {Group::Mail, "user", [](Section s) -> Slot { return &s.settings.mail.user; }},
    {Group::Mail, "password_file", [](Section s) -> Slot { return &s.settings.mail.passwordFile; }},
    {Group::Mail, "from", [](Section s) -> Slot { return &s.settings.mail.from; }},
    {Group::Mail, "reply_to", [](Section s) -> Slot { return &s.settings.mail.replyTo; }},
    {Group::Mail, "subject", [](Section s) -> Slot { return &s.settings.mail.subject; }},
    {Group::Mail, "body", [](Section s) -> Slot { return &s.settings.mail.body; }},
    {Group::Mail, "attachment_name",
     [](Section s) -> Slot { return &s.settings.mail.attachmentName; }},
    {Group::Mail, "password_rule", [](Section s) -> Slot { return &s.settings.mail.passwordRule; }},
    {Group::Mail, "retry_seconds",
     [](Section s) -> Slot {
         return CountSlot{&s.settings.mail.retrySeconds, 0, 86400};
     }},
    {Group::Mail, "per_minute",
     [](Section s) -> Slot {
         return CountSlot{&s.settings.mail.perMinute, 1, 1000000};
     }},
};

std::string groupCalled(Group group) {
    switch (group) {
        case Group::General:
            return "[General]";
        case Group::Document:
            return "[certificate] or [statement]";
        case Group::Mail:
            return "[Mail]";
        case Group::Printer:
            break;
    }
    return "[" + std::string(kPrinterGroupPrefix) + "<destination>]";
}

// What to do about a key the group does not know: the group it belongs in, or the keys the
// group knows.
Message unknownKey(Group group, std::string_view key) {
    std::string elsewhere;
    std::string here;
    for (const KeyRow& row : kKeys) {
        if (row.group == group) {
            here += (here.empty() ? "" : ", ") + std::string(row.key);
        } else if (row.key == key) {
            elsewhere += (elsewhere.empty() ? "" : ", ") + groupCalled(row.group);
        }
    }
    return elsewhere.empty() ? Message(MessageId::UnknownKeyKeysHere, {textPart(here)})
                             : Message(MessageId::UnknownKeyBelongsIn, {textPart(elsewhere)});
}

const KeyRow* findKey(Group group, std::string_view key) {
    for (const KeyRow& row : kKeys) {
        if (row.group == group && row.key == key) {
            return &row;
        }
    }
    return nullptr;
}

constexpr bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Where an inline comment starts at or after from: a ';' or '#' right after a blank. Without
// the blank the character is part of the text, so a tray may be called "Tray#2".
std::size_t commentStart(std::string_view line, std::size_t from) {
    for (std::size_t i = from == 0 ? 1 : from; i < line.size(); ++i) {
        if ((line[i] == ';' || line[i] == '#') && isBlank(line[i - 1])) {
            return i;
        }
    }
    return line.size();
}

std::string asciiLower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower;
}

// A group or key name as a message shows it: at most kShownCharacters characters (UTF-8 sequences
// kept whole), a longer one cut with an ellipsis, so that one bad line cannot flood a log.
constexpr std::size_t kShownCharacters = 100;

std::string shortened(std::string_view text) {
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if ((byte & 0xC0) == 0x80) {
            continue;  // a continuation byte belongs to the character before it
        }
        if (characters == kShownCharacters) {
            return std::string(text.substr(0, i)) + "…";
        }
        ++characters;
    }
    return std::string(text);
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

// Only a plain decimal number (optional sign, digits with at most one point): an exponent, a
// hex prefix, "nan" or "inf", all of which strtod would take, are refused, as is a comma.
std::optional<double> plainDecimal(std::string_view text) {
    const bool negative = text.starts_with('-');
    if (negative || text.starts_with('+')) {
        text.remove_prefix(1);
    }
    bool point = false;
    bool digit = false;
    bool nonZeroBeforePoint = false;
    for (const char c : text) {
        if (c == '.' && !point) {
            point = true;
        } else if (c >= '0' && c <= '9') {
            digit = true;
            nonZeroBeforePoint = nonZeroBeforePoint || (!point && c != '0');
        } else {
            return std::nullopt;
        }
    }
    if (!digit) {
        return std::nullopt;
    }
    double value = 0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    if (error == std::errc::result_out_of_range) {
        // Well formed but beyond a double: a large one then fails the range check, a tiny one
        // is zero.
        value = nonZeroBeforePoint ? HUGE_VAL : 0.0;
    } else if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

class Parser {
public:
    explicit Parser(const std::string& path) : path_(path) {}

    Settings run(std::string_view text) {
        constexpr std::string_view kBom = "\xEF\xBB\xBF";
        if (text.starts_with(kBom)) {
            text.remove_prefix(kBom.size());
        }
        // A line ends at LF, CR LF or a lone CR: files saved by old Mac editors are read too.
        while (!text.empty()) {
            const std::size_t end = text.find_first_of("\r\n");
            const std::string_view line = text.substr(0, end);
            std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
            if (end != std::string_view::npos && text[end] == '\r' && next < text.size() &&
                text[next] == '\n') {
                ++next;
            }
            text.remove_prefix(next);
            ++line_;
            if (line.find('\0') != std::string_view::npos) {
                // Not text: a NUL would cut every name short where C strings take it over.
                fail({}, MessageId::HoldsANulByte);
            }
            readLine(line);
        }
        return std::move(settings_);
    }

private:
    // Every fault names the line it is on, so the file can be mended where it is wrong.
    // place: where on the line, "[group]" or "[group] key"; empty for the line as a whole.
    [[noreturn]] void fail(const std::string& place, Message what) const {
        if (place.empty()) {
            throw SettingsError(Message(
                MessageId::SettingsFaultOnLine,
                {textPart(path_), textPart(std::to_string(line_)), messagePart(std::move(what))}));
        }
        throw SettingsError(
            Message(MessageId::SettingsFaultAt, {textPart(path_), textPart(std::to_string(line_)),
                                                 textPart(place), messagePart(std::move(what))}));
    }
    [[noreturn]] void fail(const std::string& place, MessageId what) const {
        fail(place, Message(what));
    }
    [[noreturn]] void failLine() const { fail({}, MessageId::NotAGroupKeyOrComment); }
    [[noreturn]] void failGroup(std::string_view name, MessageId what) const {
        fail("[" + shortened(name) + "]", what);
    }
    [[noreturn]] void failKey(std::string_view key, Message what) const {
        fail("[" + shortened(groupName_) + "] " + shortened(key), std::move(what));
    }
    [[noreturn]] void failKey(std::string_view key, MessageId what) const {
        failKey(key, Message(what));
    }

    void readLine(std::string_view line) {
        line = trimBlanks(line);
        if (line.empty() || line.front() == ';' || line.front() == '#') {
            return;
        }
        if (line.front() == '[') {
            const std::string_view header = trimBlanks(line.substr(0, commentStart(line, 0)));
            if (!header.ends_with(']') || header.size() < 2) {
                failLine();
            }
            openGroup(trimBlanks(header.substr(1, header.size() - 2)));
            return;
        }
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos || commentStart(line, 0) < equals) {
            failLine();
        }
        const std::string_view key = trimBlanks(line.substr(0, equals));
        if (key.empty()) {
            failLine();
        }
        readKey(key, line, equals + 1);
    }

    void openGroup(std::string_view name) {
        groupName_ = std::string(name);
        section_.index = 0;
        if (name == "General") {
            group_ = Group::General;
        } else if (name == "Mail") {
            group_ = Group::Mail;
        } else if (const auto document = std::find_if(
                       std::begin(kDocumentGroups), std::end(kDocumentGroups),
                       [name](const DocumentGroup& group) { return group.name == name; });
                   document != std::end(kDocumentGroups)) {
            group_ = Group::Document;
            section_.index = static_cast<std::size_t>(document - std::begin(kDocumentGroups));
        } else if (name.starts_with(kPrinterGroupPrefix)) {
            const std::string_view destination = name.substr(kPrinterGroupPrefix.size());
            if (destination.empty()) {
                failGroup(name, MessageId::DestinationNameEmpty);
            }
            group_ = Group::Printer;
            section_.index = printerIndex(destination);
        } else {
            failGroup(name, MessageId::UnknownGroup);
        }
    }

    // CUPS compares destination names without regard to case, so the groups do too. Found
    // through an index: a file may hold a great many groups.
    std::size_t printerIndex(std::string_view destination) {
        std::vector<PrinterSettings>& printers = settings_.printers;
        const auto [at, fresh] =
            printerIndices_.try_emplace(asciiLower(destination), printers.size());
        if (fresh) {
            printers.push_back(PrinterSettings{std::string(destination), {}, {}, {}});
        }
        return at->second;
    }

    void readKey(std::string_view key, std::string_view line, std::size_t valueStart) {
        const KeyRow* row = findKey(group_, key);
        if (row == nullptr) {
            failKey(key, unknownKey(group_, key));
        }
        const auto [at, fresh] = firstLines_.try_emplace({group_, section_.index, row->key}, line_);
        if (!fresh) {
            failKey(key, Message(MessageId::GivenTwice, {textPart(std::to_string(at->second)),
                                                         textPart(std::to_string(line_))}));
        }
        const std::string_view value = valueOf(key, line, valueStart);
        if (value.empty()) {
            failKey(key, MessageId::ValueEmpty);
        }
        const Slot slot = row->slot(section_);
        if (const auto* text = std::get_if<TextSlot>(&slot)) {
            **text = std::string(value);
            return;
        }
        if (const auto* count = std::get_if<CountSlot>(&slot)) {
            *count->value = wholeNumber(key, value, count->least, count->most);
            return;
        }
        if (const auto* yesNo = std::get_if<YesNoSlot>(&slot)) {
            if (value != "yes" && value != "no") {
                failKey(key, Message(MessageId::NeitherYesNorNo, {textPart(std::string(value))}));
            }
            **yesNo = value == "yes";
            return;
        }
        if (const auto* mode = std::get_if<FileModeSlot>(&slot)) {
            **mode = fileMode(key, value);
            return;
        }
        const std::optional<double> mm = plainDecimal(value);
        if (!mm) {
            failKey(key, Message(MessageId::NotANumber, {textPart(std::string(value))}));
        }
        if (std::fabs(*mm) > kOffsetLimitMm) {
            failKey(key, Message(MessageId::BeyondTwentyMm, {textPart(std::string(value))}));
        }
        *std::get<OffsetSlot>(slot) = mm;
    }

    long wholeNumber(std::string_view key, std::string_view value, long least, long most) const {
        long number = 0;
        const auto [end, error] =
            std::from_chars(value.data(), value.data() + value.size(), number);
        if (error != std::errc() || end != value.data() + value.size() || number < least ||
            number > most || value.front() == '+') {
            failKey(key, Message(MessageId::NotAWholeNumberFromTo,
                                 {textPart(std::string(value)), textPart(std::to_string(least)),
                                  textPart(std::to_string(most))}));
        }
        return number;
    }

    unsigned fileMode(std::string_view key, std::string_view value) const {
        unsigned mode = 0;
        const auto [end, error] =
            std::from_chars(value.data(), value.data() + value.size(), mode, 8);
        if (error != std::errc() || end != value.data() + value.size() || value.size() < 3 ||
            value.size() > 4 || (mode & ~0666U) != 0 || (mode & 0600U) != 0600U) {
            failKey(key, Message(MessageId::NotAFileMode, {textPart(std::string(value))}));
        }
        return mode;
    }

    // The value after '=': in double quotes kept exactly, else up to an inline comment and
    // trimmed. The comment is looked for in the whole line since its blank may precede the value.
    std::string_view valueOf(std::string_view key, std::string_view line, std::size_t start) const {
        const std::string_view raw = trimBlanks(line.substr(start));
        if (!raw.starts_with('"')) {
            const std::size_t end = commentStart(line, start);
            return trimBlanks(line.substr(start, end - start));
        }
        const std::size_t close = raw.find('"', 1);
        if (close == std::string_view::npos) {
            failKey(key, MessageId::NoClosingQuote);
        }
        const std::string_view rest = trimBlanks(raw.substr(close + 1));
        if (!rest.empty() && rest.front() != ';' && rest.front() != '#') {
            failKey(key, MessageId::TextAfterClosingQuote);
        }
        return raw.substr(1, close - 1);
    }

    const std::string& path_;
    Settings settings_;
    // Keys before any group header are [General]'s.
    Group group_ = Group::General;
    std::string groupName_ = "General";
    Section section_{settings_, 0};
    // The line where each key of each group was first given, to name both when it comes again.
    std::map<std::tuple<Group, std::size_t, std::string_view>, int> firstLines_;
    // Each destination's group, by its name in lower case.
    std::unordered_map<std::string, std::size_t> printerIndices_;
    int line_ = 0;  // the line being read, from 1
};

// A settings file is a few lines; anything this large is not one, and is refused before it
// fills the memory.
constexpr std::size_t kLargestSettingsFile = std::size_t{1} << 20;

MessagePart unreadable(const WholeFile& file) {
    if (file.tooLarge) {
        return messagePart(Message(MessageId::SettingsLargerThanLimit));
    }
    return file.notRegular ? messagePart(Message(MessageId::NotARegularFile))
                           : systemErrorPart(file.error);
}

std::string readFile(const std::string& path) {
    WholeFile file = readWholeFile(path, kLargestSettingsFile);
    if (!file.ok()) {
        throw SettingsError(
            Message(MessageId::SettingsUnreadable, {textPart(path), unreadable(file)}));
    }
    return std::move(file.bytes);
}

// Only a path with certainly nothing there is passed over. When the entry cannot even be looked
// at (no permission on a folder) it counts as found, so that reading it reports the fault
// instead of a file further down the search being read in its place.
bool entryExists(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0) {
        return true;
    }
    return errno != ENOENT && errno != ENOTDIR;
}

std::string inFolder(std::string folder) {
    if (!folder.ends_with('/')) {
        folder += '/';
    }
    return folder.append(kFileInFolder);
}

std::optional<std::string> nonEmpty(const EnvLookup& env, const char* name) {
    std::optional<std::string> value = env(name);
    if (value && value->empty()) {
        value.reset();
    }
    return value;
}

}  // namespace

const PrinterSettings* Settings::printerNamed(std::string_view destination) const {
    for (const PrinterSettings& printer : printers) {
        if (equalsIgnoringAsciiCase(printer.destination, destination)) {
            return &printer;
        }
    }
    return nullptr;
}

const DocumentSettings* Settings::documentGroup(std::string_view name) const {
    for (const DocumentGroup& group : kDocumentGroups) {
        if (group.name == name) {
            return &(this->*group.settings);
        }
    }
    return nullptr;
}

Settings parseSettings(std::string_view text, const std::string& path) {
    return Parser(path).run(text);
}

std::vector<std::string> settingsFileCandidates(const EnvLookup& env) {
    std::vector<std::string> candidates;
    if (const auto configHome = nonEmpty(env, "XDG_CONFIG_HOME")) {
        candidates.push_back(inFolder(*configHome));
    } else if (const auto home = nonEmpty(env, "HOME")) {
        candidates.push_back(inFolder(*home + "/.config"));
    }
    const std::string dirs = nonEmpty(env, "XDG_CONFIG_DIRS").value_or("/etc/xdg");
    std::size_t start = 0;
    while (start <= dirs.size()) {
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        if (end > start) {
            candidates.push_back(inFolder(dirs.substr(start, end - start)));
        }
        start = end + 1;
    }
    return candidates;
}

std::optional<std::string> findSettingsFile(const std::optional<std::string>& configOption,
                                            const EnvLookup& env) {
    // A file named on the command line is read even when missing, so that a typing error in
    // the name is reported rather than the run going on without settings.
    if (configOption) {
        return configOption;
    }
    for (std::string& candidate : settingsFileCandidates(env)) {
        if (entryExists(candidate)) {
            return std::move(candidate);
        }
    }
    return std::nullopt;
}

Settings loadSettings(const std::optional<std::string>& configOption, const EnvLookup& env) {
    const std::optional<std::string> path = findSettingsFile(configOption, env);
    if (!path) {
        return {};
    }
    Settings settings = parseSettings(readFile(*path), *path);
    settings.sourcePath = path;
    const std::size_t slash = path->rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path->substr(0, slash + 1);
    for (const DocumentGroup& group : kDocumentGroups) {
        std::optional<std::string>& background = (settings.*group.settings).background;
        if (background && !background->starts_with('/')) {
            background = folder + *background;
        }
    }
    if (settings.archiveDir && !settings.archiveDir->starts_with('/')) {
        settings.archiveDir = folder + *settings.archiveDir;
    }
    for (std::optional<std::string>* file : {&settings.mail.caFile, &settings.mail.passwordFile}) {
        if (*file && !(*file)->starts_with('/')) {
            **file = folder + **file;
        }
    }
    return settings;
}

unsigned customerFileMode(const Settings& settings) {
    return settings.customerFileMode.value_or(0600U);
}

EnvLookup processEnvironment() {
    return [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        if (value == nullptr) {
            return std::nullopt;
        }
        return std::string(value);
    };
}

}  // namespace zedi
