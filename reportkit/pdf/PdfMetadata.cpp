#include "reportkit/pdf/PdfMetadata.h"

#include <ctime>

#include "reportkit/core/Utf.h"
#include "reportkit/pdf/PdfSyntax.h"

namespace rk::pdf {

namespace {

std::string xmlEscaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&':
                out.append("&amp;");
                break;
            case '<':
                out.append("&lt;");
                break;
            case '>':
                out.append("&gt;");
                break;
            case '"':
                out.append("&quot;");
                break;
            default:
                out.push_back(c);
        }
    }
    return out;
}

}  // namespace

PdfDates datesOf(std::time_t when) {
    std::tm utc{};
    gmtime_r(&when, &utc);
    char pdf[32];
    char xmp[32];
    std::strftime(pdf, sizeof pdf, "D:%Y%m%d%H%M%SZ", &utc);
    std::strftime(xmp, sizeof xmp, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return {pdf, xmp};
}

std::string infoDictionary(const DocumentInfo& info, const PdfDates& dates) {
    std::string properties;
    for (const auto& [name, value] : info.properties) {
        properties.append(" /").append(kPropertyPrefix).append(name).append(" ");
        properties.append(textStringOfUtf8(value));
    }
    return "<< /Title " + textString(info.title) + " /Creator " + literalString(info.creator) +
           " /Producer " + literalString(info.creator) + " /CreationDate (" + dates.pdf +
           ") /ModDate (" + dates.pdf + ")" + properties + " >>";
}

std::string xmpMetadata(const DocumentInfo& info, const PdfDates& dates) {
    const std::string creator = xmlEscaped(info.creator);
    return "<?xpacket begin=\"\xef\xbb\xbf\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
           "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
           " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
           "  <rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
           "   <dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">" +
           xmlEscaped(utf8Of(info.title)) +
           "</rdf:li></rdf:Alt></dc:title>\n"
           "  </rdf:Description>\n"
           "  <rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" "
           "xmp:CreatorTool=\"" +
           creator + "\" xmp:CreateDate=\"" + dates.xmp + "\" xmp:ModifyDate=\"" + dates.xmp +
           "\"/>\n"
           "  <rdf:Description rdf:about=\"\" xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\" "
           "pdf:Producer=\"" +
           creator +
           "\"/>\n"
           "  <rdf:Description rdf:about=\"\" xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\" "
           "pdfaid:part=\"1\" pdfaid:conformance=\"B\"/>\n"
           " </rdf:RDF>\n"
           "</x:xmpmeta>\n"
           "<?xpacket end=\"w\"?>";
}

}  // namespace rk::pdf
