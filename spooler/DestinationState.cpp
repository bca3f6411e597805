#include "spooler/DestinationState.h"

#include <array>
#include <utility>

namespace spooler {

namespace {

// The reasons an office meets, as RFC 8011 and the PWG name them.
constexpr std::array<std::pair<std::string_view, std::string_view>, 24> kReasonWords{{
    {"paused", "stopped"},
    {"moving-to-paused", "stopping"},
    {"processing-to-stop-point", "stopping after the job it prints"},
    {"offline", "offline"},
    {"shutdown", "shut down"},
    {"connecting-to-device", "connecting to the printer"},
    {"timed-out", "the printer does not answer"},
    {"media-empty", "out of paper"},
    {"media-needed", "paper needed"},
    {"media-low", "paper low"},
    {"media-jam", "paper jam"},
    {"toner-low", "toner low"},
    {"toner-empty", "out of toner"},
    {"marker-supply-low", "ink or toner low"},
    {"marker-supply-empty", "out of ink or toner"},
    {"door-open", "a door is open"},
    {"cover-open", "a cover is open"},
    {"input-tray-missing", "a paper tray is missing"},
    {"output-tray-missing", "the output tray is missing"},
    {"output-area-full", "the output tray is full"},
    {"spool-area-full", "the spooler's disk is full"},
    {"stopped-partly", "partly stopped"},
    {"cups-missing-filter", "a filter the document needs is missing"},
    {"other", "another fault"},
}};

std::string withoutSeverity(std::string_view keyword) {
    for (const std::string_view suffix : {"-report", "-warning", "-error"}) {
        if (keyword.ends_with(suffix)) {
            keyword.remove_suffix(suffix.size());
            break;
        }
    }
    return std::string(keyword);
}

}  // namespace

std::string reasonInWords(std::string_view keyword) {
    const std::string bare = withoutSeverity(keyword);
    for (const auto& [known, words] : kReasonWords) {
        if (bare == known) {
            return std::string(words);
        }
    }
    std::string words = bare;
    for (char& c : words) {
        if (c == '-') {
            c = ' ';
        }
    }
    return words;
}

std::string whyInWords(const DestinationState& state) {
    if (!state.message.empty()) {
        return state.message;
    }
    std::string words;
    for (const std::string& reason : state.reasons) {
        // A stopped destination says it is stopped already.
        if (withoutSeverity(reason) == "paused") {
            continue;
        }
        words += (words.empty() ? "" : ", ") + reasonInWords(reason);
    }
    return words;
}

namespace {

// The state's id with the printer's name, and with its why when the spooler says one.
zedi::Message withWhy(const std::string& name, const std::string& why, zedi::MessageId bare,
                      zedi::MessageId because) {
    if (why.empty()) {
        return zedi::Message(bare, {zedi::textPart(name)});
    }
    return zedi::Message(because, {zedi::textPart(name), zedi::textPart(why)});
}

}  // namespace

std::optional<zedi::Message> troubleMessage(const std::string& name,
                                            const DestinationState& state) {
    using zedi::MessageId;
    if (!state.accepting) {
        return withWhy(name, whyInWords(state), MessageId::PrinterNotAccepting,
                       MessageId::PrinterNotAcceptingBecause);
    }
    if (state.printer == DestinationState::Printer::Stopped) {
        return withWhy(name, whyInWords(state), MessageId::PrinterStopped,
                       MessageId::PrinterStoppedBecause);
    }
    return std::nullopt;
}

zedi::Message stateMessage(const std::string& name, const DestinationState& state) {
    using zedi::MessageId;
    if (std::optional<zedi::Message> odd = troubleMessage(name, state)) {
        return std::move(*odd);
    }
    if (state.printer == DestinationState::Printer::Processing) {
        return withWhy(name, whyInWords(state), MessageId::PrinterPrinting,
                       MessageId::PrinterPrintingBecause);
    }
    return withWhy(name, whyInWords(state), MessageId::PrinterIdle, MessageId::PrinterIdleBecause);
}

}  // namespace spooler
