#pragma once
// The SMTP session through libcurl: the only code that includes <curl/...>.
#include <memory>

#include "mail/MailModule.h"

namespace zedi::mail {

std::unique_ptr<SmtpSession> openCurlSession(const SmtpServer& server);

}  // namespace zedi::mail
