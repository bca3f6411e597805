// The PDF output: positions from the paper edge, text layer, embedded Song faces, and a clear
// error when the file cannot be written.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QFontInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <vector>

#include "ExternalCommand.h"
#include "reportkit/OutputError.h"
#include "reportkit/qt/Fonts.h"
#include "reportkit/qt/PdfOutput.h"
#include "reportkit/qt/QtTextMeasurer.h"
#include "tests/support/PdfWords.h"

using namespace Qt::StringLiterals;

namespace {

using test_support::PdfWord;

const rk::FontSpec kSong11{u"宋体", 11, false};

// A page header with a page number on every page, and one detail band per page for two pages.
class TwoPageReport : public rk::Report {
public:
    TwoPageReport() {
        title = u"开放式基金 对账单";
        font = kSong11;
        rk::Band& header = addBand("header", rk::BandKind::PageHeader);
        header.height = 600;
        header.addLabel(label("cjk", u"开放式基金", 748.8, 296.3, kSong11));
        rk::Label page = label("page", rk::kPageNumberPlaceholder, 1700, 100, {u"宋体", 9});
        page.isPageNumber = true;
        header.addLabel(page);

        rk::Band& detail = addBand("detail", rk::BandKind::Detail);
        detail.height = 1000;
        detail.forceNewPage = true;
        detail.addLabel(label("digits", u"0123456789", 1473.7, 0, {u"新宋体", 11}));
        detail.addLabel(label("bold", u"100033", 164, 200, {u"宋体", 18, true}));
        rk::Label right = label("right", u"证件号码", 300, 400, kSong11);
        right.autoSize = false;
        right.width = 500;
        right.alignment = rk::Alignment::Right;
        detail.addLabel(right);
    }
    bool hasNeedData() const override { return true; }
    void beforePrint(bool&) override { served_ = 0; }
    void needData(bool& moreData) override { moreData = served_++ < 2; }

private:
    static rk::Label label(const char* name, const char16_t* caption, double left, double top,
                           rk::FontSpec font) {
        rk::Label l;
        l.name = name;
        l.caption = caption;
        l.left = left;
        l.top = top;
        l.font = std::move(font);
        return l;
    }
    int served_ = 0;
};

// One line of text in the Song face on a title band.
class OneLineReport : public rk::Report {
public:
    explicit OneLineReport(const char16_t* text) {
        title = u"one line";
        rk::Band& band = addBand("title", rk::BandKind::Title);
        band.height = 200;
        rk::Label line;
        line.name = "line";
        line.caption = text;
        line.left = 300;
        line.top = 100;
        line.font = kSong11;
        band.addLabel(line);
    }
};

class PdfOutputTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        path_ = dir_.filePath(u"report.pdf"_s);
    }
    QTemporaryDir dir_;
    QString path_;
};

struct Expected {
    int page;
    const char16_t* text;
    double xMm;  // left edge, or right edge when rightEdge
    bool rightEdge;
    double yMm;  // top of the line
};

TEST_F(PdfOutputTest, TextPrintsWhereItsLabelSaysOnEveryPage) {
    TwoPageReport report;
    const rk::RenderResult result = rk::qt::writePdf(report, path_);
    EXPECT_EQ(result.pages, 2);
    EXPECT_FALSE(result.cancelled);

    // Margins 10 mm; the header band is 60 mm high, so the detail band starts at 70 mm.
    const Expected expected[] = {
        {1, u"开放式基金", 84.88, false, 39.63}, {1, u"1", 180.0, false, 20.0},
        {1, u"0123456789", 157.37, false, 70.0}, {1, u"100033", 26.4, false, 90.0},
        {1, u"证件号码", 90.0, true, 110.0},     {2, u"开放式基金", 84.88, false, 39.63},
        {2, u"2", 180.0, false, 20.0},           {2, u"0123456789", 157.37, false, 70.0},
        {2, u"证件号码", 90.0, true, 110.0},
    };
    const std::vector<PdfWord> words = test_support::readPdfWords(path_.toStdString());
    for (const Expected& e : expected) {
        const std::string text = QString::fromUtf16(e.text).toStdString();
        SCOPED_TRACE(text + " on page " + std::to_string(e.page));
        const std::vector<PdfWord> matches = test_support::wordsOnPage(words, e.page, text);
        const PdfWord* found = matches.empty() ? nullptr : &matches.back();
        ASSERT_NE(found, nullptr) << "text layer lacks it";
        EXPECT_NEAR(e.rightEdge ? found->rightMm : found->leftMm, e.xMm, 0.5);
        EXPECT_NEAR(found->topMm, e.yMm, 0.5);
    }
    EXPECT_EQ(
        std::count_if(words.begin(), words.end(), [](const PdfWord& w) { return w.page > 2; }), 0);

    // Measuring and printing agree: the width laid out is the width printed.
    const rk::qt::QtTextMeasurer measurer;
    for (const PdfWord& w : words) {
        if (w.text == "0123456789") {
            EXPECT_NEAR(w.rightMm - w.leftMm, measurer.advanceMm({u"新宋体", 11}, u"0123456789"),
                        0.05);
        }
    }
}

TEST_F(PdfOutputTest, SongFacesAreSubstitutedAndEmbedded) {
    for (const char16_t* family : {u"宋体", u"新宋体", u"SimSun", u"NSimSun"}) {
        EXPECT_EQ(QFontInfo(rk::qt::toQFont({family, 11})).family(), u"AR PL SungtiL GB"_s)
            << QString::fromUtf16(family).toStdString();
    }

    TwoPageReport report;
    rk::qt::writePdf(report, path_);
    const QString sungti =
        runCommand(u"fc-match"_s, {u"-f"_s, u"%{postscriptname}"_s, u"AR PL SungtiL GB"_s}).output;
    ASSERT_FALSE(sungti.isEmpty());
    const CommandResult fonts = runCommand(u"pdffonts"_s, {path_});
    ASSERT_EQ(fonts.exitCode, 0);
    // name, type, encoding, emb, sub, uni, object, generation
    const QStringList rows = fonts.output.split(u'\n', Qt::SkipEmptyParts).mid(2);
    ASSERT_FALSE(rows.isEmpty());
    bool sungtiUsed = false;
    for (const QString& row : rows) {
        const QStringList columns = row.split(u' ', Qt::SkipEmptyParts);
        ASSERT_GE(columns.size(), 8) << row.toStdString();
        EXPECT_EQ(columns[columns.size() - 5], u"yes"_s) << "not embedded: " << row.toStdString();
        sungtiUsed = sungtiUsed || columns[0].endsWith(sungti);
    }
    EXPECT_TRUE(sungtiUsed) << fonts.output.toStdString();

    const QString info = runCommand(u"pdfinfo"_s, {path_}).output;
    EXPECT_TRUE(info.contains(QRegularExpression(uR"(Title:\s+开放式基金 对账单\n)"_s)));
    EXPECT_TRUE(info.contains(QRegularExpression(uR"(Creator:\s+ZediRararCY\n)"_s)));
    EXPECT_TRUE(info.contains(QRegularExpression(uR"(Page size:\s+595(\.\d+)? x 842)"_s)));
}

// A character no installed face holds (here a Thai one) is printed as the geta mark, and the
// document stays with the program's own PDF/A writer.
TEST_F(PdfOutputTest, TextOutsideEveryFaceIsMarkedAndStaysWithTheArchiveWriter) {
    struct Case {
        const char16_t* text;
        const char16_t* readBack;
    };
    for (const Case& c : {Case{u"售价100元", u"售价100元"}, Case{u"售价100ก", u"售价100〓"}}) {
        OneLineReport report(c.text);
        rk::qt::writePdf(report, path_);
        const QString info = runCommand(u"pdfinfo"_s, {path_}).output;
        EXPECT_TRUE(info.contains(QRegularExpression(u"Producer:\\s+ZediRararCY"_s)))
            << info.toStdString();
        const std::vector<PdfWord> words = test_support::readPdfWords(path_.toStdString());
        ASSERT_EQ(words.size(), 1U);
        EXPECT_EQ(words[0].text, QString::fromUtf16(c.readBack).toStdString());
    }
}

TEST_F(PdfOutputTest, CancelStopsTheRendering) {
    TwoPageReport report;
    const rk::RenderResult result = rk::qt::writePdf(report, path_, [] { return true; });
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(result.pages, 0);
}

TEST_F(PdfOutputTest, UnwritablePathThrowsNamingIt) {
    TwoPageReport report;
    const QString path = dir_.filePath(u"missing/report.pdf"_s);
    try {
        rk::qt::writePdf(report, path);
        FAIL() << "no error";
    } catch (const rk::OutputError& error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains(path)) << error.what();
    }
    EXPECT_FALSE(QFileInfo::exists(path));
}

}  // namespace
