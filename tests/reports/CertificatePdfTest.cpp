// The certificate written as a PDF: each value is read back from the text layer at its label's
// place on the page.
#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>
#include <cmath>
#include <string>
#include <vector>

#include "CertificateCases.h"
#include "driver/FitTwoLines.h"
#include "driver/WrapBox.h"
#include "reportkit/qt/PdfOutput.h"
#include "reports/untZediRararJJZHQRS.h"
#include "tests/support/PdfWords.h"

namespace certificate_test {
namespace {

// The same tolerance as for the recorded rendering, about 1.9 layout pixels.
constexpr double kToleranceMm = 0.5;
using test_support::PdfWord;

// Every expected label is one word at its place, and nothing else is on the page.
void expectWords(const std::vector<PdfWord>& words, const std::vector<PrintedLabel>& expected) {
    // Text alone cannot identify a label, since the post code 518057 is printed by two of them, so
    // a word has to match in text, left and top together. EXPECT lets the loop go on and report
    // every missing label in one run.
    for (const PrintedLabel& label : expected) {
        const std::string text = zedi::toUtf8(label.text);
        const double left = pageMmFromPixels(label.leftPx);
        const double top = pageMmFromPixels(label.topPx);
        bool found = false;
        for (const PdfWord& w : words) {
            if (w.text == text && std::abs(w.leftMm - left) <= kToleranceMm &&
                std::abs(w.topMm - top) <= kToleranceMm) {
                found = true;
            }
        }
        EXPECT_TRUE(found) << label.label << ": \"" << text << "\" not at " << left << ", " << top
                           << " mm";
    }
    // The loop above finds only missing labels; the count catches words that no label accounts
    // for.
    EXPECT_EQ(words.size(), expected.size());
}

// The temporary directory is deleted with its file when dir goes out of scope, so the words are
// read before the return and handed back by value. The page count uses EXPECT because gtest's
// ASSERT macros work only in functions returning void.
std::vector<PdfWord> renderToWords(zedi::TfrmZediRararJJZHQRS& report) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("certificate.pdf"));
    const rk::RenderResult result = rk::qt::writePdf(report, path);
    EXPECT_EQ(result.pages, 1);
    return test_support::readPdfWords(path.toStdString());
}

class CertificatePdf : public ::testing::TestWithParam<CertificateCase> {};

// Runs the same cases against the same expected pages as the recorded rendering, here through a
// written file. FFirstLine is not set, so the form's own initial value applies. The report points
// at lines, which is declared first and so outlives it.
TEST_P(CertificatePdf, EachValueIsAtItsLabelOnThePage) {
    const CertificateCase& c = GetParam();
    const zedi::DataLines lines = jobLines(c.records);
    zedi::WrapBoxes boxes;
    zedi::TfrmZediRararJJZHQRS report(boxes);
    report.FLines = &lines;
    report.FLastLine = static_cast<std::ptrdiff_t>(lines.count()) - 1;

    expectWords(renderToWords(report), expectedPage(c.changes));
}

INSTANTIATE_TEST_SUITE_P(Cases, CertificatePdf, ::testing::ValuesIn(certificateCases()),
                         [](const auto& info) { return caseName(info.param); });

// The bundled sample: a 35-character address in two lines in both forms, a short receiver.
TEST(CertificateSample, PrintsTheSampleRecord) {
    // EXAMPLES_DIR must expand to a string literal, as it is joined to the file name by literal
    // concatenation.
    const zedi::DataLines lines = zedi::DataLines::load(EXAMPLES_DIR "/certificate.dat");
    zedi::WrapBoxes boxes;
    zedi::TfrmZediRararJJZHQRS report(boxes);
    report.FLines = &lines;
    report.FLastLine = static_cast<std::ptrdiff_t>(lines.count()) - 1;

    const Text address = u"广东省深圳市南山区粤海街道科技园南区高新南七道数字技术园B座一二零五室";
    // The address contains a Latin letter, so the 22 and 27 character limits of the purely Chinese
    // test addresses do not give its breaks. The expected lines are therefore computed at the two
    // widths, 292 pixels for the mailing block and 357 for the other form.
    const zedi::TwoLines at292 = zedi::FitTwoLines(boxes.mmoContact, 292, address);
    const zedi::TwoLines at357 = zedi::FitTwoLines(boxes.mmoIdentityNo, 357, address);
    // Both splits must have two lines, because the page below expects qrlblAddress1 to be empty
    // and the second-line labels to be filled.
    ASSERT_EQ(at292.lineCount, 2);
    ASSERT_EQ(at357.lineCount, 2);
    expectWords(renderToWords(report), expectedPage({
                                           {"qrlblPostCode", u"518057"},
                                           {"qrlblAddress", at292.line1},
                                           {"qrlblAddressEx", at292.line2},
                                           {"qrlblReceiver", u"张伟先生"},
                                           {"qrlblReceiverEx", u""},
                                           {"qrlblCustName", u"张伟"},
                                           {"qrlblFundAcco", u"880012345678"},
                                           {"qrlblAgencyNo", u"020301"},
                                           {"qrlblIdentityType", u"身份证"},
                                           {"qrlblIdentityNo", u"440305198507213618"},
                                           {"qrlblIdentityNo1", u""},
                                           {"qrlblIdentityNo2", u""},
                                           {"qrlblConIdenType", u"身份证"},
                                           {"qrlblConIdenNo", u"440305196203114527"},
                                           {"QRLabel1", at357.line1},
                                           {"qrlblAddress1", u""},
                                           {"QRLabel2", at357.line2},
                                           {"qrlblPostCode1", u"518057"},
                                           {"qrlblEmail", u"zhangwei@example.com"},
                                           {"qrlblPhone", u"0755-86001234"},
                                           {"qrlblMobileNo", u"13800138000"},
                                       }));
}

}  // namespace
}  // namespace certificate_test
