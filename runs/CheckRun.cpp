#include "runs/CheckRun.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>

#include "driver/CommandLine.h"
#include "driver/DataLines.h"
#include "driver/FieldSplitter.h"
#include "office/PrintChoice.h"
#include "office/Settings.h"
#include "reportkit/OutputError.h"
#include "reportkit/core/RecordingSink.h"
#include "reportkit/core/Renderer.h"
#include "reportkit/qt/Display.h"
#include "reportkit/qt/QtTextMeasurer.h"
#include "reports/JJJYDZDLayout.h"
#include "reports/JJZHQRSLayout.h"
#include "runs/LoadedDocument.h"
#include "spooler/cups/CupsSubmit.h"

namespace zedi {

namespace {

void tell(const std::string& name, const std::string& value) {
    std::printf("%s: %s\n", name.c_str(), value.c_str());
}

std::string millimetres(double mm) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", mm);
    return text;
}

// The highest field number a document reads from the customer record: the mailing block's
// fields 4 to 6, the fields it prints as they stand and those it fits on two lines.
int highestFieldRead(ReportKind kind) {
    int highest = 6;
    const auto fields =
        kind == ReportKind::Statement ? jjjydzd::plainFields() : jjzhqrs::plainFields();
    for (const FieldLabel& field : fields) {
        highest = std::max(highest, field.field);
    }
    // The certificate fits the ID number (14), the statement the customer name (7).
    return std::max(highest, kind == ReportKind::Statement ? 7 : 14);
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

// Where the documents of one kind (document null: the calibration sheet) would go, told as
// destination, tray and offsets with the place each comes from. Returns why they would not be
// printed, or nullopt.
std::optional<std::string> tellDestination(const ProgramOptions& options, const Settings& settings,
                                           const DocumentSettings* document, const char* kind) {
    if (options.pdfPath) {
        tell("output", "PDF file " + *options.pdfPath);
        tell("offsets", "0.00 (PDF: designed positions)");
        if (options.withBackground && document != nullptr && !document->background) {
            return std::string("no background picture is set for the ") + kind;
        }
        if (options.withBackground && document != nullptr) {
            tell("background", *document->background);
        }
        return std::nullopt;
    }
    const PrintChoice choice = choosePrinting(settings, options.printer, document);
    const std::string file = settings.sourcePath.value_or("");
    std::optional<std::string> problem;
    std::string destination;
    std::optional<rk::qt::CupsDestination> found;
    try {
        found.emplace(choice.destination ? rk::qt::CupsDestination::findNamed(*choice.destination)
                                         : rk::qt::CupsDestination::findDefault());
        destination = found->name();
    } catch (const rk::NoSuchDestination& error) {
        problem = error.what() + namedBySettings(choice, settings);
        destination = *choice.destination;
    } catch (const std::exception& error) {
        problem = error.what();
        destination = choice.destination.value_or("the spooler's default");
    }
    std::string from = "the spooler's default";
    if (choice.destinationFrom) {
        from = *choice.destinationFrom;
        if (from.starts_with('[')) {
            from += " in " + file;
        }
    }
    tell("destination", destination + " (" + from + ")");
    const PrinterSettings* tuning = settings.printerNamed(destination);
    const std::string group = tuning != nullptr ? "[printer." + tuning->destination + "]" : "";
    if (choice.inputSlot) {
        tell("tray",
             *choice.inputSlot + " ([" + std::string(kind) + "] input_slot in " + file + ")");
    } else if (tuning != nullptr && tuning->inputSlot) {
        tell("tray", *tuning->inputSlot + " (" + group + " input_slot in " + file + ")");
    } else {
        tell("tray", "the destination's default");
    }
    const std::optional<std::string> tray = choice.inputSlot    ? choice.inputSlot
                                            : tuning != nullptr ? tuning->inputSlot
                                                                : std::nullopt;
    if (tray && found) {
        if (const std::optional<std::string> warning = found->unlistedTray(*tray)) {
            tell("warning", *warning);
        }
    }
    if (tuning != nullptr && (tuning->offsetXMm || tuning->offsetYMm)) {
        tell("offsets", "x " + millimetres(tuning->offsetXMm.value_or(0)) + " mm, y " +
                            millimetres(tuning->offsetYMm.value_or(0)) + " mm (" + group + " in " +
                            file + ")");
    } else {
        tell("offsets", "x 0.00 mm, y 0.00 mm (none set)");
    }
    return problem;
}

int verdict(const std::optional<std::string>& problem) {
    if (problem) {
        tell("would print", "no: " + *problem);
        return kExitJobFailed;
    }
    tell("would print", "yes");
    return kExitDone;
}

}  // namespace

int runCheck(const ProgramOptions& options) {
    Settings settings;
    try {
        settings = loadSettings(options.configPath, processEnvironment());
    } catch (const std::exception& error) {
        tell("settings file", "at fault");
        return verdict(std::string(error.what()));
    }
    tell("settings file", settings.sourcePath.value_or("none"));
    if (options.testPage) {
        tell("kind", "calibration sheet");
        return verdict(tellDestination(options, settings, nullptr, "calibration sheet"));
    }
    const JobArguments job = readJobArguments(options.jobArguments);
    tell("data file", job.path);
    try {
        const DataLines lines = DataLines::load(job.path);
        const ReportKind kind = reportKindOf(lines);
        const bool statement = kind == ReportKind::Statement;
        const char* kindName = statement ? "statement" : "certificate";
        tell("kind", kindName);
        const bool preview = !options.pdfPath && outputModeOf(lines) == OutputMode::Preview;
        tell("mode", options.pdfPath ? "PDF" : preview ? "preview" : "print");
        const CustomerRecord record = findCustomerRecord(lines, job.delimiter, job.quote);
        const int needed = highestFieldRead(kind) + 1;
        if (record.line < 0) {
            tell("customer record", "not found");
        } else {
            tell("customer record", "line " + std::to_string(record.line + 1));
            tell("fields", std::to_string(record.fields) + ", the " + kindName + " reads " +
                               std::to_string(needed) +
                               (record.fields < needed ? " (the fields missing stay blank)" : ""));
        }
        LoadedDocument document(job.path, job.delimiter, job.quote);
        rk::RecordingSink pages;
        rk::Renderer::render(document.report(), pages, rk::qt::QtTextMeasurer());
        tell("pages", std::to_string(pages.pageCount()));
        std::optional<std::string> problem = tellDestination(
            options, settings, statement ? &settings.statement : &settings.certificate, kindName);
        if (!problem && preview && !rk::qt::hasDisplay()) {
            problem = "preview needs a display";
        }
        return verdict(problem);
    } catch (const std::exception& error) {
        return verdict(std::string(error.what()));
    }
}

}  // namespace zedi
