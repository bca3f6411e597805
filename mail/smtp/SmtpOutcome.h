#pragma once
// What a transfer's end means for the message, decided on libcurl's result code and the
// server's last reply code, never on their text.
#include "mail/MailModule.h"

namespace zedi::mail {

// curlCode: the CURLcode of the transfer; replyCode: CURLINFO_RESPONSE_CODE (0: none came).
SmtpReply::Outcome smtpOutcome(int curlCode, long replyCode);

}  // namespace zedi::mail
