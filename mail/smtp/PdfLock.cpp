#include "mail/smtp/PdfLock.h"

#include <sys/random.h>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>
#include <stdexcept>

namespace zedi::mail {

namespace {

// 32 random bytes as hexadecimal: nobody is meant to know it.
std::string randomOwnerPassword() {
    unsigned char bytes[32];
    std::size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0) {
            throw std::runtime_error("cannot make the attachment's owner password");
        }
        got += static_cast<std::size_t>(n);
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (const unsigned char b : bytes) {
        out += kHex[b >> 4];
        out += kHex[b & 0xF];
    }
    return out;
}

}  // namespace

std::string lockPdf(const std::string& pdf, const std::string& userPassword) {
    QPDF document;
    document.setSuppressWarnings(true);
    document.processMemoryFile("attachment", pdf.data(), pdf.size());
    QPDFWriter writer(document);
    writer.setOutputMemory();
    const std::string owner = randomOwnerPassword();
    writer.setR6EncryptionParameters(userPassword.c_str(), owner.c_str(),
                                     /*allow_accessibility=*/true, /*allow_extract=*/false,
                                     /*allow_assemble=*/false, /*allow_annotate_and_form=*/false,
                                     /*allow_form_filling=*/false, /*allow_modify_other=*/false,
                                     qpdf_r3p_full, /*encrypt_metadata=*/true);
    writer.write();
    const std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
    return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
}

}  // namespace zedi::mail
