#include "reportkit/pdf/PropertiesFile.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <exception>
#include <memory>
#include <stdexcept>

namespace rk::pdf {

namespace {

std::string keyOf(const std::string& name) {
    return "/" + std::string(kPropertyPrefix) + name;
}

// The properties of the PDF in file, or at path when file is null.
PropertiesRead readFrom(const std::string& path, std::FILE* file) {
    PropertiesRead read;
    try {
        QPDF pdf;
        // A damaged file is refused, not patched up: what it says of itself cannot be trusted.
        pdf.setAttemptRecovery(false);
        pdf.setSuppressWarnings(true);
        if (file != nullptr) {
            pdf.processFile(path.c_str(), file, false);
        } else {
            pdf.processFile(path.c_str());
        }
        read.encrypted = pdf.isEncrypted();
        QPDFObjectHandle count = pdf.getRoot().getKey("/Pages").getKey("/Count");
        if (count.isInteger()) {
            read.statedPages = count.getIntValue();
        }
        QPDFObjectHandle info = pdf.getTrailer().getKey("/Info");
        if (info.isDictionary()) {
            QPDFObjectHandle producer = info.getKey("/Producer");
            if (producer.isString()) {
                read.producer = producer.getUTF8Value();
            }
            const std::string prefix = "/" + std::string(kPropertyPrefix);
            for (const std::string& key : info.getKeys()) {
                QPDFObjectHandle value = info.getKey(key);
                if (key.rfind(prefix, 0) == 0 && value.isString()) {
                    read.properties.emplace(key.substr(prefix.size()), value.getUTF8Value());
                }
            }
        }
        read.readable = true;
    } catch (const std::exception& error) {
        read.readable = false;
        read.error = error.what();
        read.properties.clear();
    }
    return read;
}

}  // namespace

PropertiesRead readProperties(const std::string& path) {
    return readFrom(path, nullptr);
}

PropertiesRead readProperties(const std::string& name, std::FILE* file) {
    return readFrom(name, file);
}

std::string withProperties(const std::string& bytes, const DocumentProperties& properties) {
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    try {
        pdf.processMemoryFile("pages", bytes.data(), bytes.size());
    } catch (const std::exception& error) {
        throw std::runtime_error(error.what());
    }
    QPDFObjectHandle trailer = pdf.getTrailer();
    QPDFObjectHandle info = trailer.getKey("/Info");
    if (!info.isDictionary()) {
        info = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
        trailer.replaceKey("/Info", info);
    }
    for (const auto& [name, value] : properties) {
        info.replaceKey(keyOf(name), QPDFObjectHandle::newUnicodeString(value));
    }
    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    // The streams as the writer made them: PDF/A wants the metadata unfiltered, and nothing
    // else needs recompressing. The version stays, object streams stay out (PDF 1.4).
    writer.setStreamDataMode(qpdf_s_preserve);
    writer.setObjectStreamMode(qpdf_o_disable);
    // PDF/A wants a line end before every endstream.
    writer.setNewlineBeforeEndstream(true);
    writer.write();
    const std::unique_ptr<Buffer> out(writer.getBuffer());
    return std::string(reinterpret_cast<const char*>(out->getBuffer()), out->getSize());
}

}  // namespace rk::pdf
