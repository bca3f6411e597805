#include "spooler/cups/IppErrorCode.h"

#include <cerrno>

namespace spooler::cups {

bool needsActiveJobCount(ipp_status_t status) {
    return status == IPP_STATUS_ERROR_NOT_POSSIBLE;
}

ErrorCode refusalCode(ipp_status_t status, std::optional<int> activeJobs) {
    switch (status) {
        case IPP_STATUS_ERROR_TOO_MANY_JOBS:
        case IPP_STATUS_ERROR_BUSY:
            return ErrorCode::Full;
        case IPP_STATUS_ERROR_NOT_POSSIBLE:
            // Unfinished jobs free room as they end; with none, waiting changes nothing.
            return activeJobs.value_or(0) > 0 ? ErrorCode::Full : ErrorCode::Refused;
        case IPP_STATUS_ERROR_SERVICE_UNAVAILABLE:
            return ErrorCode::Unreachable;
        case IPP_STATUS_ERROR_NOT_FOUND:
            return ErrorCode::NoSuchDestination;
        default:
            return ErrorCode::Refused;
    }
}

bool unanswered(ipp_status_t status) {
    return status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE || status == IPP_STATUS_ERROR_INTERNAL;
}

ErrorCode unansweredCode(ipp_status_t status, int connectionError) {
    if (status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE) {
        return ErrorCode::Unreachable;
    }
    switch (connectionError) {
        case ECONNREFUSED:
        case ENOENT:
        case EHOSTUNREACH:
        case ENETUNREACH:
            return ErrorCode::Unreachable;
        default:
            return ErrorCode::AnswerLost;
    }
}

}  // namespace spooler::cups
