#include "appkit/FailureMessage.h"

#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "office/JobError.h"
#include "reportkit/pdf/PdfFiles.h"

namespace zedi {

namespace {

using rk::OutputFault;

std::vector<MessagePart> textParts(const std::vector<std::string>& texts) {
    std::vector<MessagePart> parts;
    parts.reserve(texts.size());
    for (const std::string& text : texts) {
        parts.push_back(textPart(text));
    }
    return parts;
}

Message cannotPrint(MessageId cause, const std::vector<std::string>& parts = {}) {
    return Message(MessageId::CannotPrint, {messagePart(Message(cause, textParts(parts)))});
}

}  // namespace

Message messageOf(const rk::OutputError& error) {
    const std::vector<std::string>& parts = error.parts();
    switch (error.fault()) {
        case OutputFault::Unnamed:
            break;
        case OutputFault::PreviewNeedsDisplay:
            return Message(MessageId::PreviewNeedsDisplay);
        case OutputFault::PdfNotWritable:
            return Message(MessageId::CannotWritePdf, textParts(parts));
        case OutputFault::PdfExists:
            return Message(MessageId::PdfExists, textParts(parts));
        case OutputFault::BackgroundUnreadable:
            return Message(MessageId::BackgroundUnreadable, textParts(parts));
        case OutputFault::NoRoomForPages:
            return cannotPrint(MessageId::NoRoomForRenderedPages, parts);
        case OutputFault::PagesUnreadable:
            return cannotPrint(MessageId::RenderedPagesUnreadable, parts);
        case OutputFault::StoppedWhileWaiting:
            return cannotPrint(MessageId::StoppedWhileWaitingForJob, parts);
    }
    return verbatim(error.what());
}

std::optional<MessageId> causeOf(spooler::ErrorCode code) {
    using spooler::ErrorCode;
    switch (code) {
        case ErrorCode::Unreachable:
            return MessageId::SpoolerNotRunning;
        case ErrorCode::NoPrinter:
            return MessageId::NoPrinterInstalled;
        case ErrorCode::NoDefault:
            return MessageId::NoDefaultPrinter;
        case ErrorCode::TimedOut:
            return MessageId::SpoolerDoesNotAnswer;
        case ErrorCode::AnswerLost:
            return MessageId::SpoolerClosedConnection;
        case ErrorCode::Stopped:
            return MessageId::StoppedWhileAsking;
        case ErrorCode::Full:
        case ErrorCode::Refused:
        case ErrorCode::NoSuchDestination:
        case ErrorCode::Unreadable:
        case ErrorCode::Failed:
            break;
    }
    return std::nullopt;
}

Message messageOf(const spooler::SpoolerError& error) {
    if (error.message().id() != MessageId::Verbatim) {
        return error.message();
    }
    // Words from outside alone: a code whose cause takes no parts says it in its own words.
    if (const std::optional<MessageId> cause = causeOf(error.code())) {
        return cannotPrint(*cause);
    }
    return error.message();
}

Message messageOf(const std::exception& error) {
    if (const auto* job = dynamic_cast<const JobError*>(&error)) {
        return job->message();
    }
    if (const auto* spooler = dynamic_cast<const spooler::SpoolerError*>(&error)) {
        return messageOf(*spooler);
    }
    if (const auto* output = dynamic_cast<const rk::OutputError*>(&error)) {
        return messageOf(*output);
    }
    if (const auto* reader = dynamic_cast<const rk::pdf::PdfFilesUnavailable*>(&error)) {
        return Message(MessageId::PdfReaderUnavailable, {textPart(reader->reason())});
    }
    if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) {
        return Message(MessageId::OutOfMemory);
    }
    return verbatim(error.what());
}

}  // namespace zedi
