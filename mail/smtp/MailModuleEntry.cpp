// The entry of the mail module (mail/MailModule.h), the one symbol it exports.
#include "mail/smtp/CurlSession.h"
#include "mail/smtp/PdfLock.h"

extern "C" __attribute__((visibility("default"))) const zedi::mail::MailFunctions* zedi_mail_v1() {
    static const zedi::mail::MailFunctions functions{&zedi::mail::openCurlSession,
                                                     &zedi::mail::lockPdf};
    return &functions;
}
