#include "appkit/FailureMessage.h"

#include <new>
#include <string>
#include <utility>
#include <vector>

#include "office/JobError.h"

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

// "printer <dest> did not print job <id>: <reason>", the reason a message of its own.
Message jobNotPrinted(const std::vector<std::string>& parts, Message reason) {
    return Message(MessageId::JobNotPrinted,
                   {textPart(parts.at(0)), textPart(parts.at(1)), messagePart(std::move(reason))});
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
        case OutputFault::SpoolerNotRunning:
            return cannotPrint(MessageId::SpoolerNotRunning);
        case OutputFault::NoPrinterInstalled:
            return cannotPrint(MessageId::NoPrinterInstalled);
        case OutputFault::NoDefaultPrinter:
            return cannotPrint(MessageId::NoDefaultPrinter);
        case OutputFault::NoSuchDestination:
            return cannotPrint(MessageId::NoPrinterNamed, parts);
        case OutputFault::JobRefused:
            return cannotPrint(MessageId::JobRefused, parts);
        case OutputFault::SpoolerDoesNotAnswer:
            return cannotPrint(MessageId::SpoolerDoesNotAnswer);
        case OutputFault::NoRoomForPages:
            return cannotPrint(MessageId::NoRoomForRenderedPages, parts);
        case OutputFault::StoppedWhileAsking:
            return cannotPrint(MessageId::StoppedWhileAsking);
        case OutputFault::StoppedBeforeAsking:
            return cannotPrint(MessageId::StoppedBeforeAsking);
        case OutputFault::StoppedWhileWaiting:
            return cannotPrint(MessageId::StoppedWhileWaitingForJob, parts);
        case OutputFault::JobNotPrinted:
            return jobNotPrinted(parts, verbatim(parts.at(2)));
        case OutputFault::JobNotCompletedInTime:
            return jobNotPrinted(parts,
                                 Message(MessageId::NotCompletedAfter, {textPart(parts.at(2))}));
        case OutputFault::JobNoLongerKnown:
            return jobNotPrinted(parts, Message(MessageId::JobNoLongerKnown));
        case OutputFault::PagesUnreadable:
            return cannotPrint(MessageId::RenderedPagesUnreadable, parts);
        case OutputFault::JobStateUnknown:
            return cannotPrint(MessageId::JobStateUnknown, parts);
    }
    return verbatim(error.what());
}

Message messageOf(const std::exception& error) {
    if (const auto* job = dynamic_cast<const JobError*>(&error)) {
        return job->message();
    }
    if (const auto* output = dynamic_cast<const rk::OutputError*>(&error)) {
        return messageOf(*output);
    }
    if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) {
        return Message(MessageId::OutOfMemory);
    }
    return verbatim(error.what());
}

}  // namespace zedi
