#include "runs/CheckRun.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "appkit/CommandLineText.h"
#include "driver/CommandLine.h"
#include "driver/DataLines.h"
#include "driver/FieldSplitter.h"
#include "driver/LoadedDocument.h"
#include "office/DocumentKey.h"
#include "office/PrintPlan.h"
#include "office/Settings.h"
#include "reportkit/OutputError.h"
#include "reportkit/core/RecordingSink.h"
#include "reportkit/core/Renderer.h"
#include "reportkit/qt/Display.h"
#include "reportkit/qt/QtTextMeasurer.h"
#include "reports/DocumentKinds.h"
#include "runs/PlannedDestination.h"
#include "spooler/DestinationState.h"
#include "spooler/EarlierJob.h"
#include "spooler/Spooler.h"

namespace zedi {

namespace {

// The report is read by a person: its names and its fixed words are in the interface's
// language; paths, destinations and messages are told as they are.
void tell(const char* name, const std::string& value) {
    std::printf("%s%s%s\n", appkit::commandLineText("Check", name).c_str(),
                appkit::commandLineText("Check", ": ").c_str(), value.c_str());
}

std::string said(const char* words) {
    return appkit::commandLineText("Check", words);
}

std::string millimetres(double mm) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", mm);
    return text;
}

struct CustomerRecord {
    std::ptrdiff_t line = -1;  // index of the first kind-"1" line from line 4; -1: none
    int fields = 0;            // how many fields the line holds
};

CustomerRecord findCustomerRecord(const DataLines& lines, char16_t delimiter, char16_t quote) {
    CustomerRecord record;
    for (std::ptrdiff_t i = 4; i < static_cast<std::ptrdiff_t>(lines.count()); ++i) {
        if (recordKind(lines.line(i)) != u'1') {
            continue;
        }
        record.line = i;
        // The splitter never delivers the last field: one more than the last number it gives.
        int last = 0;
        splitFields(lines.line(i), delimiter, quote, true,
                    [&last](int number, const Text&) { last = number; });
        record.fields = last + 1;
        return record;
    }
    return record;
}

// What a check comes to: why the run would fail, or what would hold its paper back.
struct Outlook {
    std::optional<std::string> problem;  // the message the run would fail with
    std::optional<std::string> caveat;   // it would print, but not yet: a stopped printer
};

// Where the documents of one kind (group: its settings group; a calibration sheet goes as its
// form's documents go) would go, told as destination, tray and offsets with the place each
// comes from, and what the spooler says of that destination. found, when given, keeps the
// destination found.
Outlook tellDestination(const ProgramOptions& options, const Settings& settings,
                        const DocumentKind& kind, bool sheet,
                        std::unique_ptr<spooler::Destination>* kept = nullptr) {
    if (options.pdfPath) {
        const DocumentSettings& document = *settings.documentGroup(kind.name);
        tell("output", "PDF file " + *options.pdfPath);
        tell("offsets", "0.00 (PDF: designed positions)");
        if (options.withBackground && !sheet && !document.background) {
            return {"no background picture is set for the " + std::string(kind.name), {}};
        }
        if (options.withBackground && !sheet) {
            tell("background", *document.background);
        }
        return {};
    }
    const PrintPlan plan(options, settings, kind.name);
    Outlook outlook;
    std::unique_ptr<spooler::Destination> found;
    try {
        found = findPlannedDestination(plan);
    } catch (const std::exception& error) {
        outlook.problem = error.what();
    }
    const std::optional<std::string> name = found ? found->name() : plan.destination();
    if (name) {
        tell("destination", *name + " (" + plan.destinationTold() + ")");
    } else {
        tell("destination", plan.destinationTold());
    }
    const DestinationPlan at = plan.at(name.value_or(""));
    if (at.tray) {
        tell("tray", *at.tray + " (" + plan.inSettingsFile(*at.trayFrom) + ")");
    } else {
        tell("tray", said("the destination's default"));
    }
    if (found) {
        if (const std::optional<Message> warning = trayWarning(*found, at)) {
            tell("warning", englishText(*warning));
        }
    }
    if (at.offsetsFrom) {
        tell("offsets", "x " + millimetres(at.offsetXMm) + " mm, y " + millimetres(at.offsetYMm) +
                            " mm (" + plan.inSettingsFile(*at.offsetsFrom) + ")");
    } else {
        tell("offsets", said("x 0.00 mm, y 0.00 mm (none set)"));
    }
    if (found) {
        // A queue that rejects jobs fails the run; a stopped one takes the job and holds it.
        if (const std::optional<spooler::DestinationState> state =
                spooler::destinationState(found->name())) {
            if (!state->accepting) {
                outlook.problem = englishText(
                    Message(MessageId::CannotPrint,
                            {messagePart(*spooler::troubleMessage(found->name(), *state))}));
            } else if (state->printer == spooler::DestinationState::Printer::Stopped) {
                const std::string why = spooler::whyInWords(*state);
                outlook.caveat = "the printer is stopped" + (why.empty() ? "" : ": " + why);
            }
        }
    }
    if (kept != nullptr) {
        *kept = std::move(found);
    }
    return outlook;
}

// A printing run with waiting looks for a job of the same request first (see runs/SingleRun):
// told as the run would tell it. The run then ends done without printing (exit 0, the data
// file deleted, or followed there until that job completes): "would print: no" with exit 0.
std::optional<int> tellEarlierJob(spooler::Destination& printer, const LoadedDocument& document) {
    const std::optional<spooler::EarlierJob> earlier = spooler::earlierJobOf(
        printer.jobsWithKey(documentKey(document.dataSha256(), document.stamp(), std::nullopt)));
    if (!earlier) {
        tell("earlier job", said("none"));
        return std::nullopt;
    }
    const std::string& destination =
        earlier->destination.empty() ? printer.name() : earlier->destination;
    const std::vector<MessagePart> parts = {textPart(destination),
                                            textPart(std::to_string(earlier->id))};
    const bool printed = earlier->meaning == spooler::EarlierJobMeaning::Printed;
    tell("earlier job", destination + "-" + std::to_string(earlier->id) +
                            (printed ? " (completed)" : " (waiting)"));
    tell("would print", said("no: ") + englishText(Message(printed ? MessageId::PrintedEarlier
                                                                   : MessageId::HeldFromEarlierRun,
                                                           parts)));
    return kExitDone;
}

int verdict(const Outlook& outlook) {
    if (outlook.problem) {
        tell("would print", said("no: ") + *outlook.problem);
        return kExitJobFailed;
    }
    tell("would print", outlook.caveat ? said("yes, but ") + *outlook.caveat : said("yes"));
    return kExitDone;
}

int verdict(const std::string& problem) {
    return verdict(Outlook{problem, {}});
}

}  // namespace

int runCheck(const ProgramOptions& options) {
    Settings settings;
    try {
        settings = loadSettings(options.configPath, processEnvironment());
    } catch (const std::exception& error) {
        const std::optional<std::string> file =
            findSettingsFile(options.configPath, processEnvironment());
        tell("settings file", file ? *file + said(" (at fault)") : said("at fault"));
        return verdict(std::string(error.what()));
    }
    tell("settings file", settings.sourcePath ? *settings.sourcePath : said("none"));
    if (options.testPage) {
        const DocumentKind& form = documentKind(options.testPageForm);
        tell("kind", said("calibration sheet"));
        tell("form", std::string(form.name));
        return verdict(tellDestination(options, settings, form, true));
    }
    const JobArguments job = readJobArguments(options.jobArguments);
    tell("data file", job.path);
    try {
        const DataLines lines = DataLines::load(job.path);
        const DocumentKind& kind = documentKind(reportKindOf(lines));
        const std::string kindName(kind.name);
        tell("kind", kindName);
        const bool preview = !options.pdfPath && outputModeOf(lines) == OutputMode::Preview;
        tell("mode", options.pdfPath ? said("PDF") : preview ? said("preview") : said("print"));
        const CustomerRecord record = findCustomerRecord(lines, job.delimiter, job.quote);
        const int needed = kind.highestFieldRead + 1;
        if (record.line < 0) {
            tell("customer record", said("not found"));
        } else {
            // Lines are counted from 0, the report kind's, as the data file's layout counts them.
            tell("customer record", "line " + std::to_string(record.line));
            tell("fields", std::to_string(record.fields) + ", the " + kindName + " reads " +
                               std::to_string(needed) +
                               (record.fields < needed ? " (the fields missing stay blank)" : ""));
        }
        LoadedDocument document(job.path, job.delimiter, job.quote);
        rk::RecordingSink pages;
        rk::Renderer::render(document.report(), pages, rk::qt::QtTextMeasurer());
        tell("pages", std::to_string(pages.pageCount()));
        std::unique_ptr<spooler::Destination> printer;
        Outlook outlook = tellDestination(options, settings, kind, false, &printer);
        if (!outlook.problem && preview && !rk::qt::hasDisplay()) {
            outlook.problem = "preview needs a display; --pdf FILE writes the document without one";
        }
        if (!outlook.problem && printer && !preview && !options.printAgain &&
            PrintPlan(options, settings, kind.name).waitSeconds() > 0) {
            if (const std::optional<int> status = tellEarlierJob(*printer, document)) {
                return *status;
            }
        }
        return verdict(outlook);
    } catch (const std::exception& error) {
        return verdict(std::string(error.what()));
    }
}

}  // namespace zedi
