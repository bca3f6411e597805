// The sample statement written as a PDF and read back from its text layer: the words stand
// where the layout puts them, with the real fonts.
#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>
#include <cmath>
#include <string>
#include <vector>

#include "StatementJob.h"
#include "reportkit/qt/PdfOutput.h"
#include "tests/support/PdfWords.h"

namespace {

using statement_test::kDetailOffsetPx;
using statement_test::leftMm;
using statement_test::readBytes;
using statement_test::sampleFile;
using statement_test::StatementJob;
using statement_test::topMm;

using test_support::wordsOnPage;
using Word = test_support::PdfWord;

constexpr double kToleranceMm = 0.3;

class StatementPdf : public testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new QTemporaryDir;
        const QString path = dir_->filePath(QStringLiteral("statement.pdf"));
        StatementJob job(readBytes(sampleFile()));
        pages_ = rk::qt::writePdf(job.report, path).pages;
        words_ = test_support::readPdfWords(path.toStdString());
    }
    static void TearDownTestSuite() { delete dir_; }

    // The one word on the page with this text.
    static Word word(int page, const std::string& text) {
        const auto found = wordsOnPage(words_, page, text);
        EXPECT_EQ(found.size(), 1u) << text << " on page " << page;
        return found.empty() ? Word{} : found[0];
    }

    static inline QTemporaryDir* dir_ = nullptr;
    static inline int pages_ = 0;
    static inline std::vector<Word> words_;
};

TEST_F(StatementPdf, ThreePagesMailingBlockOnTheFirstOnly) {
    EXPECT_EQ(pages_, 3);
    const Word postCode = word(1, "310012");
    EXPECT_NEAR(postCode.leftMm, leftMm(74), kToleranceMm);
    EXPECT_NEAR(postCode.topMm, topMm(112), kToleranceMm);
    for (int page = 2; page <= 3; ++page) {
        EXPECT_TRUE(wordsOnPage(words_, page, "310012").empty()) << "page " << page;
        EXPECT_TRUE(wordsOnPage(words_, page, "李明远先生").empty()) << "page " << page;
    }
}

TEST_F(StatementPdf, DetailBand216PixelsBelowTheHeaderOnEveryPage) {
    for (int page = 1; page <= 3; ++page) {
        const Word account = word(page, "6802");
        EXPECT_NEAR(account.leftMm, leftMm(496), kToleranceMm) << "page " << page;
        EXPECT_NEAR(account.topMm, topMm(kDetailOffsetPx + 124), kToleranceMm) << "page " << page;
    }
    // Lower row 1 of page 3 holds the 25th transaction.
    const Word date = word(3, "20260920");
    EXPECT_NEAR(date.topMm, topMm(kDetailOffsetPx + 475), kToleranceMm);
}

TEST_F(StatementPdf, CellsAlignedRightAndCentred) {
    // Upper row 1: shares and market value end at their cells' right edges, the date is
    // centred in its 60 pixels.
    EXPECT_NEAR(word(1, "45836.29").rightMm, leftMm(224 + 110), kToleranceMm);
    EXPECT_NEAR(word(1, "84072.92").rightMm, leftMm(473 + 130), kToleranceMm);
    const Word date = wordsOnPage(words_, 1, "20261130").at(0);
    EXPECT_NEAR((date.leftMm + date.rightMm) / 2, leftMm(17 + 30), kToleranceMm);
    EXPECT_NEAR(date.topMm, topMm(kDetailOffsetPx + 229), kToleranceMm);
}

}  // namespace
