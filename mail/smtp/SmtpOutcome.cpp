#include "mail/smtp/SmtpOutcome.h"

#include <curl/curl.h>

namespace zedi::mail {

SmtpReply::Outcome smtpOutcome(int curlCode, long replyCode) {
    using Outcome = SmtpReply::Outcome;
    // libcurl ends a transfer well only on 250 after the message's end; the code is asked too.
    if (curlCode == CURLE_OK) {
        return replyCode == 250 ? Outcome::Accepted : Outcome::TryAgain;
    }
    switch (curlCode) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_CONNECT:
            return Outcome::Unreachable;
        case CURLE_LOGIN_DENIED:
        case CURLE_USE_SSL_FAILED:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_AUTH_ERROR:
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_URL_MALFORMAT:
            return Outcome::Misconfigured;
        default:
            break;
    }
    // A refusal of AUTH is the account's, not the message's.
    if (replyCode == 530 || replyCode == 534 || replyCode == 535 || replyCode == 538) {
        return Outcome::Misconfigured;
    }
    if (replyCode >= 500 && replyCode < 600) {
        return Outcome::Refused;
    }
    // 4xx, a connection lost or timed out on the way, anything else: the message is not taken
    // yet and may be sent again.
    return Outcome::TryAgain;
}

}  // namespace zedi::mail
