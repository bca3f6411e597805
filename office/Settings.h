#pragma once
// The settings file (INI, UTF-8): the default destination, per-destination paper offsets and
// trays, and per-document destination and tray. Exactly one file is read, found as XDG says.
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include <string_view>
#include <vector>
#include "office/JobError.h"

namespace zedi {

// Anything wrong with the settings file; the message (UTF-8) names the file, group and key.
class SettingsError : public JobError {
public:
    using JobError::JobError;
};

struct PrinterSettings {      // [printer.<destination>]
    std::string destination;  // as written in the first group header that named it
    std::optional<double> offsetXMm, offsetYMm;  // positive: right, down on paper
    std::optional<std::string> inputSlot;
};

struct DocumentSettings {  // [certificate], [statement]: the group of one kind of document
    std::optional<std::string> printer, inputSlot;
    // A picture of the blank form (PNG, JPEG or SVG); loadSettings makes a relative path one
    // from the settings file's folder.
    std::optional<std::string> background;
};

struct MailSettings {  // [Mail]: e-statements
    // smtp://host[:port] (STARTTLS, required) or smtps://host[:port].
    std::optional<std::string> server;
    // The CA file that signed the server's certificate, else the system's; relative to the
    // settings file's folder.
    std::optional<std::string> caFile;
    // AUTH: the user and the file whose first line is the password (for the owner alone);
    // relative to the settings file's folder.
    std::optional<std::string> user, passwordFile;
    // Templates naming the customer record's fields ({name}, {email}, see mail/MailTemplate.h).
    std::optional<std::string> from, replyTo, subject, body, attachmentName;
    // The template of the attachment's password; unset: the ID number's last six characters.
    std::optional<std::string> passwordRule;
    // How long a message the server has not taken yet (4xx, a lost connection) is tried again.
    std::optional<long> retrySeconds;
    // At most this many messages a minute for the whole run.
    std::optional<long> perMinute;
};

struct Settings {
    std::optional<std::string> sourcePath;  // the file that was read; nullopt when none
    std::optional<std::string> printer;     // [General] printer
    // [General] archive_dir: where every printed document also goes as a PDF; loadSettings
    // makes a relative path one from the settings file's folder.
    std::optional<std::string> archiveDir;
    // [General] wait_for_printer: seconds a printed document's job is followed until the
    // spooler reports it completed (0: not followed).
    std::optional<long> waitForPrinterSeconds;
    // [General] max_queued_jobs: a printed batch's jobs not yet completed, at most.
    std::optional<long> maxQueuedJobs;
    // [General] spooler_wait: seconds one printed document waits for a spooler that does not
    // answer or restarts, all its requests together.
    std::optional<long> spoolerWaitSeconds;
    // [General] error_box: "no" tells a failure on standard error only, even with a display
    // (for runs nobody watches); unset or "yes": the error box is shown too.
    std::optional<bool> errorBox;
    // [General] customer_file_mode: the permissions (less the umask) of every file that holds a
    // customer's document (--pdf, --pdf-dir, archive copies); unset: 0600, the owner's alone.
    std::optional<unsigned> customerFileMode;
    std::vector<PrinterSettings> printers;
    DocumentSettings certificate, statement;
    MailSettings mail;

    // The group of a destination, names compared case-insensitively (ASCII) as CUPS does;
    // null when it has none.
    const PrinterSettings* printerNamed(std::string_view destination) const;
    // The document group called name ("certificate"); null for a name the file has no such
    // group for.
    const DocumentSettings* documentGroup(std::string_view name) const;
};

// The groups of the documents, by the name the file gives each in its header.
struct DocumentGroup {
    std::string_view name;
    DocumentSettings Settings::*settings;
};
inline constexpr DocumentGroup kDocumentGroups[] = {{"certificate", &Settings::certificate},
                                                    {"statement", &Settings::statement}};

// Parses text read from path (path only goes into messages; sourcePath is left unset).
// Throws SettingsError on the first fault.
Settings parseSettings(std::string_view text, const std::string& path);

// Environment lookup, injectable for tests (returns nullopt for an unset variable).
using EnvLookup = std::function<std::optional<std::string>(const char* name)>;

// The XDG places, in the order they are tried: $XDG_CONFIG_HOME (or $HOME/.config), then each
// folder of $XDG_CONFIG_DIRS (or /etc/xdg), each with ZediRararCY/ZediRararCY.conf appended.
std::vector<std::string> settingsFileCandidates(const EnvLookup& env);

// Which file a run reads: the --config value, else the first of the XDG places where any file
// system entry exists; nullopt when none.
std::optional<std::string> findSettingsFile(const std::optional<std::string>& configOption,
                                            const EnvLookup& env);

// Finds, reads and parses; no file found gives empty Settings. Throws SettingsError.
Settings loadSettings(const std::optional<std::string>& configOption, const EnvLookup& env);

// The permissions a new file holding a customer's document is made with (less the umask).
unsigned customerFileMode(const Settings& settings);

// The real environment (getenv).
EnvLookup processEnvironment();

}  // namespace zedi
