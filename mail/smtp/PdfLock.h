#pragma once
// The attachment's encryption through libqpdf.
#include <string>

namespace zedi::mail {

// See MailFunctions::lockPdf.
std::string lockPdf(const std::string& pdf, const std::string& userPassword);

}  // namespace zedi::mail
