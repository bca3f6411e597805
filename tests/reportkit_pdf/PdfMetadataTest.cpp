// The Info dictionary and the XMP metadata of a PDF/A file.
#include "reportkit/pdf/PdfMetadata.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using rk::pdf::DocumentInfo;

constexpr std::time_t kWritten = 1'700'000'000;  // 2023-11-14 22:13:20 UTC

TEST(PdfMetadata, DatesAreUtcInEachFormsOwnSpelling) {
    const rk::pdf::PdfDates dates = rk::pdf::datesOf(kWritten);
    EXPECT_EQ(dates.pdf, "D:20231114221320Z");
    EXPECT_EQ(dates.xmp, "2023-11-14T22:13:20Z");
}

TEST(PdfMetadata, TheInfoDictionaryNamesTitleCreatorDatesAndEachProperty) {
    const DocumentInfo info{u"开放式基金 对账单",
                            "ZediRararCY (1.0)",
                            kWritten,
                            {{"kind", "statement"}, {"fund_account", "账户"}}};
    EXPECT_EQ(
        rk::pdf::infoDictionary(info, rk::pdf::datesOf(kWritten)),
        "<< /Title <FEFF5F00653E5F0F57FA91D100205BF98D265355> /Creator (ZediRararCY \\(1.0\\)) "
        "/Producer (ZediRararCY \\(1.0\\)) /CreationDate (D:20231114221320Z) "
        "/ModDate (D:20231114221320Z) /ZediRararCY.kind (statement) "
        "/ZediRararCY.fund_account <FEFF8D266237> >>");
}

TEST(PdfMetadata, TheXmpPacketRepeatsTheInfoEscapedAndClaimsPdfA1b) {
    const DocumentInfo info{u"A<B>&\"C\" 标题", "Writer & Co", kWritten, {}};
    const std::string xmp = rk::pdf::xmpMetadata(info, rk::pdf::datesOf(kWritten));
    EXPECT_EQ(xmp.rfind("<?xpacket begin=\"\xef\xbb\xbf\"", 0), 0u);
    EXPECT_NE(xmp.find("<rdf:li xml:lang=\"x-default\">A&lt;B&gt;&amp;&quot;C&quot; 标题</rdf:li>"),
              std::string::npos);
    EXPECT_NE(xmp.find("xmp:CreatorTool=\"Writer &amp; Co\""), std::string::npos);
    EXPECT_NE(xmp.find("pdf:Producer=\"Writer &amp; Co\""), std::string::npos);
    EXPECT_NE(xmp.find("xmp:CreateDate=\"2023-11-14T22:13:20Z\" "
                       "xmp:ModifyDate=\"2023-11-14T22:13:20Z\""),
              std::string::npos);
    EXPECT_NE(xmp.find("pdfaid:part=\"1\" pdfaid:conformance=\"B\""), std::string::npos);
    EXPECT_TRUE(xmp.ends_with("<?xpacket end=\"w\"?>"));
}

}  // namespace
