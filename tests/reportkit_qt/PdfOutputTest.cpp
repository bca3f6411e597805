// The PDF output: positions from the paper edge, text layer, embedded Song faces, and a clear
// error when the file cannot be written.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <map>
#include <string>
#include <vector>

#include "ExternalCommand.h"
#include "reportkit/OutputError.h"
#include "reportkit/pdf/PropertiesFile.h"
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
    // Lengths are in tenths of a millimetre, so the 600 high header takes 60 mm. The labels sit at
    // odd offsets such as 748.8 on purpose to be checked: a shift in margin, band height or unit
    // moves the printed words away from the positions the first test expects.
    TwoPageReport() {
        title = u"开放式基金 对账单";
        font = kSong11;
        rk::Band& header = addBand("header", rk::BandKind::PageHeader);
        header.height = 600;
        header.addLabel(label("cjk", u"开放式基金", 748.8, 296.3, kSong11));
        rk::Label page = label("page", rk::kPageNumberPlaceholder, 1700, 100, {u"宋体", 9});
        // The caption is only a placeholder; with this flag set the printed text is the number of
        // the page, "1" on the first and "2" on the second.
        page.isPageNumber = true;
        header.addLabel(page);

        rk::Band& detail = addBand("detail", rk::BandKind::Detail);
        detail.height = 1000;
        // Each detail record opens its own page, so the number of records served by needData is
        // also the number of pages.
        detail.forceNewPage = true;
        detail.addLabel(label("digits", u"0123456789", 1473.7, 0, {u"新宋体", 11}));
        detail.addLabel(label("bold", u"100033", 164, 200, {u"宋体", 18, true}));
        rk::Label right = label("right", u"证件号码", 300, 400, kSong11);
        // The width has to stay fixed for a right-aligned label to have a known edge: 300 + 500 =
        // 800, or 80 mm, plus the 10 mm margin gives the 90 mm the first test expects.
        right.autoSize = false;
        right.width = 500;
        right.alignment = rk::Alignment::Right;
        detail.addLabel(right);
    }
    bool hasNeedData() const override { return true; }
    // Winds the record counter back, so that rendering the same object again starts from its first
    // record instead of finding the data used up.
    void beforePrint(bool&) override { served_ = 0; }
    // Answers true while the counter was 0 and 1 and false at 2, which makes two records. The
    // counter goes up on every call, the refusing one included.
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
    // There is no detail band and no data, just the title band. The tests pass text without
    // spaces, so it comes back from the text layer as a single word and they can count on exactly
    // one.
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

// Every test gets its own temporary directory, removed again with the fixture. The file at path_
// does not exist until a test writes it.
class PdfOutputTest : public testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here keeps the test body from running, so nothing is written to a
        // directory that was not created.
        ASSERT_TRUE(dir_.isValid());
        path_ = dir_.filePath(u"report.pdf"_s);
    }
    QTemporaryDir dir_;
    QString path_;
};

// One word and where it must be found, in millimetres from the paper edge. Label offsets count
// from inside the margin and the top of their band: 748.8 is 74.88 mm, plus the 10 mm margin
// 84.88; a detail label with top 200 lies 20 mm below the band's start at 70, so at 90.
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
        // If a page holds the same word more than once, the last one is measured. An empty list
        // becomes a null pointer, so that a missing word is reported by the assertion below and
        // back() is not called on an empty vector.
        const PdfWord* found = matches.empty() ? nullptr : &matches.back();
        ASSERT_NE(found, nullptr) << "text layer lacks it";
        EXPECT_NEAR(e.rightEdge ? found->rightMm : found->leftMm, e.xMm, 0.5);
        EXPECT_NEAR(found->topMm, e.yMm, 0.5);
    }
    // The table only shows that the expected words are there; this catches a surplus third page
    // that carries text.
    EXPECT_EQ(
        std::count_if(words.begin(), words.end(), [](const PdfWord& w) { return w.page > 2; }), 0);

    // Measuring and printing agree: the width laid out is the width printed.
    const rk::qt::QtTextMeasurer measurer;
    // The loop would pass if no word matched, but the table above has already required the digits
    // on both pages. The tolerance can be 0.05 mm instead of 0.5 because a width does not depend
    // on where the word was placed.
    for (const PdfWord& w : words) {
        if (w.text == "0123456789") {
            EXPECT_NEAR(w.rightMm - w.leftMm, measurer.advanceMm({u"新宋体", 11}, u"0123456789"),
                        0.05);
        }
    }
}

TEST_F(PdfOutputTest, SongFacesAreSubstitutedAndEmbedded) {
    for (const char16_t* family : {u"宋体", u"新宋体", u"SimSun", u"NSimSun"}) {
        // QFontInfo tells the face really in use, whereas the QFont itself would just repeat the
        // family that was asked for.
        EXPECT_EQ(QFontInfo(rk::qt::toQFont({family, 11})).family(), u"AR PL SungtiL GB"_s)
            << QString::fromUtf16(family).toStdString();
    }

    TwoPageReport report;
    rk::qt::writePdf(report, path_);
    // pdffonts lists PostScript names, not family names, so fontconfig is asked for the PostScript
    // name of the substitute face.
    const QString sungti =
        runCommand(u"fc-match"_s, {u"-f"_s, u"%{postscriptname}"_s, u"AR PL SungtiL GB"_s}).output;
    // Must come before the comparison below: endsWith is true for an empty string, so an empty
    // name would match every row.
    ASSERT_FALSE(sungti.isEmpty());
    const CommandResult fonts = runCommand(u"pdffonts"_s, {path_});
    ASSERT_EQ(fonts.exitCode, 0);
    // name, type, encoding, emb, sub, uni, object, generation
    const QStringList rows = fonts.output.split(u'\n', Qt::SkipEmptyParts).mid(2);
    // The first two lines, headings and dashes, were dropped. With no rows left the loop would
    // check nothing and embedding would go unproved.
    ASSERT_FALSE(rows.isEmpty());
    bool sungtiUsed = false;
    for (const QString& row : rows) {
        const QStringList columns = row.split(u' ', Qt::SkipEmptyParts);
        ASSERT_GE(columns.size(), 8) << row.toStdString();
        // Counted from the right because a font type such as "CID TrueType" contains a space and
        // shifts the columns after it. From the end come generation, object, uni, sub and then
        // emb, the fifth.
        EXPECT_EQ(columns[columns.size() - 5], u"yes"_s) << "not embedded: " << row.toStdString();
        // Compared at the end of the name, since an embedded subset carries a six-letter tag and a
        // plus sign in front of it.
        sungtiUsed = sungtiUsed || columns[0].endsWith(sungti);
    }
    EXPECT_TRUE(sungtiUsed) << fonts.output.toStdString();

    const QString info = runCommand(u"pdfinfo"_s, {path_}).output;
    EXPECT_TRUE(info.contains(QRegularExpression(uR"(Title:\s+开放式基金 对账单\n)"_s)));
    EXPECT_TRUE(info.contains(QRegularExpression(uR"(Creator:\s+ZediRararCY\n)"_s)));
    // The A4 box as it is, not rounded to whole points.
    EXPECT_TRUE(
        info.contains(QRegularExpression(uR"(Page size:\s+595\.276 x 841\.89 pts \(A4\))"_s)))
        << info.toStdString();
}

// A character no installed face holds (here a Thai one) is printed as the geta mark, and the
// document stays with the program's own PDF/A writer.
TEST_F(PdfOutputTest, TextOutsideEveryFaceIsMarkedAndStaysWithThePdfAWriter) {
    struct Case {
        const char16_t* text;
        const char16_t* readBack;
    };
    // The first text is the control and must come back unchanged; the second differs in its last
    // character only. Both are written to the same path, each replacing the one before.
    for (const Case& c : {Case{u"售价100元", u"售价100元"}, Case{u"售价100ก", u"售价100〓"}}) {
        OneLineReport report(c.text);
        rk::qt::writePdf(report, path_);
        const QString info = runCommand(u"pdfinfo"_s, {path_}).output;
        EXPECT_TRUE(info.contains(QRegularExpression(u"Producer:\\s+ZediRararCY"_s)))
            << info.toStdString();
        const std::vector<PdfWord> words = test_support::readPdfWords(path_.toStdString());
        // Has to hold before words[0] is read.
        ASSERT_EQ(words.size(), 1U);
        EXPECT_EQ(words[0].text, QString::fromUtf16(c.readBack).toStdString());
    }
}

// Pages whose text the program's own writer takes, until a later page brings a character it
// does not (outside the Basic Multilingual Plane).
class LateQtTextReport : public rk::Report {
public:
    static constexpr int kPages = 3;

    LateQtTextReport() {
        title = u"late";
        rk::Band& detail = addBand("detail", rk::BandKind::Detail);
        detail.height = 200;
        detail.forceNewPage = true;
        rk::Label line;
        // bandBeforePrint looks the label up by this name and uses the result unchecked, so the
        // two must stay the same.
        line.name = "line";
        line.left = 300;
        line.top = 100;
        line.font = kSong11;
        detail.addLabel(line);
    }
    bool hasNeedData() const override { return true; }
    // Needed for the second layout: by the time the last page is reached the counter stands at
    // kPages, and without the reset the document started over would get no records.
    void beforePrint(bool&) override { served_ = 0; }
    void needData(bool& moreData) override { moreData = served_++ < kPages; }
    // Sets the caption just before each band prints: "第1页", "第2页", then on page 3 the text with
    // the emoji, which calls for the other writer. The number is made by adding to u'0', so it
    // works for single digits only and kPages can be 10 at most.
    void bandBeforePrint(rk::Band& band, const rk::PageInfo& page, bool&) override {
        band.findLabel("line")->caption =
            page.pageNumber < kPages ? u"第" + std::u16string(1, u'0' + page.pageNumber) + u"页"
                                     : u"末页\U0001F600";
    }

private:
    int served_ = 0;
};

// The document is laid out once more for Qt's writer, which writes every page; progress counts
// each page once.
TEST_F(PdfOutputTest, ALatePageForQtsWriterRewritesTheWholeDocument) {
    LateQtTextReport report;
    std::vector<int> begun;
    const rk::RenderResult result =
        rk::qt::writePdf(report, path_, {}, [&begun](int page) { begun.push_back(page); });
    EXPECT_EQ(result.pages, LateQtTextReport::kPages);
    EXPECT_FALSE(result.cancelled);
    // The first pages are laid out twice, yet the callback must not hear of 1 and 2 again.
    EXPECT_EQ(begun, (std::vector<int>{1, 2, 3}));
    const QString info = runCommand(u"pdfinfo"_s, {path_}).output;
    EXPECT_TRUE(info.contains(QRegularExpression(u"Producer:\\s+Qt"_s))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(u"Pages:\\s+3\n"_s))) << info.toStdString();
    const std::vector<PdfWord> words = test_support::readPdfWords(path_.toStdString());
    for (const int page : {1, 2}) {
        const std::string text = "第" + std::to_string(page) + "页";
        // Exactly one match: text from the abandoned first layout must not remain beside that of
        // the second.
        EXPECT_EQ(test_support::wordsOnPage(words, page, text).size(), 1U) << text;
    }
    // Only the finished document may be left in the directory, with no temporary file from either
    // pass.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList{u"report.pdf"_s});
}

// Into an open file (the pages for the spooler) the same: Qt's writer starts over where the
// document began, so nothing the PDF/A writer wrote before it stays, and the properties are
// still added.
TEST_F(PdfOutputTest, ALatePageForQtsWriterRewritesAnOpenFileFromWhereItBegan) {
    LateQtTextReport report;
    report.properties = {{"kind", "statement"}};
    QFile file(path_);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    std::vector<int> begun;
    const rk::RenderResult result =
        rk::qt::writePdf(report, file, {}, [&begun](int page) { begun.push_back(page); }, {});
    // Flushes what QFile still buffers, so that the bytes read back here and by pdfinfo are
    // complete, and lets the same object be opened again for reading.
    file.close();
    EXPECT_EQ(result.pages, LateQtTextReport::kPages);
    EXPECT_EQ(begun, (std::vector<int>{1, 2, 3}));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The document began at the start of the file, so the header must stand there; the next check
    // searches all the bytes, which would also reveal remains in the middle or at the end.
    EXPECT_TRUE(bytes.startsWith("%PDF-"));
    EXPECT_FALSE(bytes.contains("/Producer (ZediRararCY)"));
    const QString info = runCommand(u"pdfinfo"_s, {path_}).output;
    EXPECT_TRUE(info.contains(QRegularExpression(u"Producer:\\s+Qt"_s))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(u"Pages:\\s+3\n"_s))) << info.toStdString();
    const rk::pdf::PropertiesRead read = rk::pdf::readProperties(path_.toStdString());
    ASSERT_TRUE(read.readable) << read.error;
    EXPECT_EQ(read.properties, (std::map<std::string, std::string>{{"kind", "statement"}}));
}

// What the file records of its document comes back as it was put in, whichever writer wrote it
// (a character beyond the Basic Multilingual Plane is Qt's writer's), and Qt's file keeps its
// PDF/A identification after the properties were added.
TEST_F(PdfOutputTest, PropertiesComeBackFromEitherWriter) {
    // The values hold what a PDF has to encode or escape: Chinese text, a slash, a space,
    // parentheses and a trailing backslash.
    const rk::pdf::DocumentProperties properties = {
        {"kind", "certificate"}, {"fund_account", "基金/0 01"}, {"data_sha256", "ab(c)\\"}};
    struct Case {
        const char16_t* text;
        const char* producer;
    };
    for (const Case& c : {Case{u"售价100元", "ZediRararCY"}, Case{u"售价100\U0001F600", "Qt"}}) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        OneLineReport report(c.text);
        report.properties = properties;
        rk::qt::writePdf(report, path_);
        const QString info = runCommand(u"pdfinfo"_s, {path_}).output;
        EXPECT_TRUE(
            info.contains(QRegularExpression(u"Producer:\\s+"_s + QString::fromUtf8(c.producer))))
            << info.toStdString();
        const rk::pdf::PropertiesRead read = rk::pdf::readProperties(path_.toStdString());
        ASSERT_TRUE(read.readable) << read.error;
        // Compared as maps, so the order in which the entries were given does not matter.
        EXPECT_EQ(read.properties,
                  (std::map<std::string, std::string>(properties.begin(), properties.end())));
        // With -meta pdfinfo prints the XMP metadata, where the PDF/A part is recorded; the usual
        // listing was already used above for the producer.
        const QString meta = runCommand(u"pdfinfo"_s, {u"-meta"_s, path_}).output;
        EXPECT_TRUE(meta.contains(u"pdfaid:part=\"1\""_s)) << meta.toStdString();
        EXPECT_EQ(test_support::readPdfWords(path_.toStdString()).size(), 1U);
    }
}

TEST_F(PdfOutputTest, PropertiesOfWhatIsNoPdfAreNotRead) {
    TwoPageReport report;
    report.properties = {{"kind", "statement"}};
    rk::qt::writePdf(report, path_);
    QFile file(path_);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // A sound document with properties is needed first, so that the "cut short" case fails for its
    // missing end and not for lack of properties.
    const QByteArray whole = file.readAll();
    file.close();
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // A PDF keeps its cross-reference table and trailer at the end, so the first half still looks
    // like a PDF at its start but cannot be followed to its objects.
    for (const Case& c : {Case{"text", "not a PDF at all\n"}, Case{"empty", QByteArray()},
                          Case{"cut short", whole.left(whole.size() / 2)}}) {
        SCOPED_TRACE(c.name);
        const QString path = dir_.filePath(u"other.pdf"_s);
        QFile other(path);
        // The same path serves every case, and truncating keeps bytes of an earlier case out of
        // the next one.
        ASSERT_TRUE(other.open(QIODevice::WriteOnly | QIODevice::Truncate));
        other.write(c.bytes);
        // Closing writes out the buffered bytes before readProperties opens the path on its own.
        other.close();
        const rk::pdf::PropertiesRead read = rk::pdf::readProperties(path.toStdString());
        EXPECT_FALSE(read.readable);
        EXPECT_FALSE(read.error.empty());
        EXPECT_TRUE(read.properties.empty());
    }
    EXPECT_FALSE(rk::pdf::readProperties(dir_.filePath(u"missing.pdf"_s).toStdString()).readable);
}

TEST_F(PdfOutputTest, CancelStopsTheRendering) {
    TwoPageReport report;
    // The callback asks to cancel from its first call, so no page may be counted. Cancelling is
    // reported in the result and not as an exception.
    const rk::RenderResult result = rk::qt::writePdf(report, path_, [] { return true; });
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(result.pages, 0);
}

TEST_F(PdfOutputTest, UnwritablePathThrowsNamingIt) {
    TwoPageReport report;
    // The file's directory does not exist, so opening it for writing fails whatever rights the
    // user running the test has.
    const QString path = dir_.filePath(u"missing/report.pdf"_s);
    try {
        rk::qt::writePdf(report, path);
        // Reached only if nothing was thrown; FAIL then leaves the test at once. An exception of
        // another type is not caught below and fails the test as well.
        FAIL() << "no error";
    } catch (const rk::OutputError& error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains(path)) << error.what();
    }
    EXPECT_FALSE(QFileInfo::exists(path));
}

}  // namespace
