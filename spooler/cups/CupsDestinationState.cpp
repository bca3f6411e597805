#include "spooler/cups/CupsDestinationState.h"

#include <cups/cups.h>

#include <iterator>

namespace spooler::cups {

std::optional<DestinationState> destinationState(const std::string& name) {
    char uri[HTTP_MAX_URI];
    // The spooler finds a class under /printers/ as well.
    if (httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0,
                         "/printers/%s", name.c_str()) != HTTP_URI_STATUS_OK) {
        return std::nullopt;
    }
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    static const char* const kAsked[] = {"printer-is-accepting-jobs", "printer-state",
                                         "printer-state-message", "printer-state-reasons"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  static_cast<int>(std::size(kAsked)), nullptr, kAsked);
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    if (response == nullptr || ippGetStatusCode(response) > IPP_STATUS_OK_EVENTS_COMPLETE) {
        ippDelete(response);
        return std::nullopt;
    }
    DestinationState state;
    if (ipp_attribute_t* accepting =
            ippFindAttribute(response, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN)) {
        state.accepting = ippGetBoolean(accepting, 0) != 0;
    }
    if (ipp_attribute_t* printer = ippFindAttribute(response, "printer-state", IPP_TAG_ENUM)) {
        const int value = ippGetInteger(printer, 0);
        state.printer = value == IPP_PSTATE_STOPPED      ? DestinationState::Printer::Stopped
                        : value == IPP_PSTATE_PROCESSING ? DestinationState::Printer::Processing
                                                         : DestinationState::Printer::Idle;
    }
    if (ipp_attribute_t* message =
            ippFindAttribute(response, "printer-state-message", IPP_TAG_ZERO)) {
        if (const char* text = ippGetString(message, 0, nullptr)) {
            state.message = text;
        }
    }
    if (ipp_attribute_t* reasons =
            ippFindAttribute(response, "printer-state-reasons", IPP_TAG_ZERO)) {
        for (int i = 0; i < ippGetCount(reasons); ++i) {
            const char* reason = ippGetString(reasons, i, nullptr);
            if (reason != nullptr && std::string_view(reason) != "none") {
                state.reasons.emplace_back(reason);
            }
        }
    }
    ippDelete(response);
    return state;
}

}  // namespace spooler::cups
