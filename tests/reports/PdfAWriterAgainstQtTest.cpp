// The PDF writer against Qt's own: the same documents give the same words at the same places,
// the same faces embedded, and pages that look the same.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CertificateCases.h"
#include "StatementJob.h"
#include "driver/Gbk.h"
#include "driver/WrapBox.h"
#include "reportkit/qt/PdfOutput.h"
#include "reports/CalibrationSheet.h"
#include "reports/untZediRararJJZHQRS.h"
#include "tests/support/PdfWords.h"

using namespace Qt::StringLiterals;

namespace {

using test_support::PdfWord;

// Both writers place glyphs from the same font engines; what is left is rounding.
constexpr double kSamePlaceMm = 0.01;

QString run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(60000);
    EXPECT_EQ(process.exitCode(), 0)
        << program.toStdString() << ": " << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The embedded faces, less any subset tag, each with whether it is embedded.
std::string faces(const QString& pdf) {
    QStringList out;
    const QStringList rows = run(u"pdffonts"_s, {pdf}).split(u'\n', Qt::SkipEmptyParts).mid(2);
    for (const QString& row : rows) {
        const QStringList columns = row.split(u' ', Qt::SkipEmptyParts);
        const QString name = columns.first();
        out.append((name.contains(u'+') ? name.section(u'+', 1) : name) + u' ' +
                   columns[columns.size() - 5]);
    }
    out.sort();
    return out.join(u", "_s).toStdString();
}

// A grey page image at 100 dpi: width, height, then one byte a pixel.
struct Picture {
    int width = 0;
    int height = 0;
    std::string pixels;
};

Picture picture(const QString& pdf, int page, const QString& stem) {
    run(u"pdftoppm"_s, {u"-gray"_s, u"-r"_s, u"100"_s, u"-f"_s, QString::number(page), u"-l"_s,
                        QString::number(page), u"-singlefile"_s, pdf, stem});
    std::ifstream in((stem + u".pgm"_s).toStdString(), std::ios::binary);
    std::string magic;
    Picture out;
    int maximum = 0;
    in >> magic >> out.width >> out.height >> maximum;
    in.get();
    out.pixels.assign(std::istreambuf_iterator<char>(in), {});
    return out;
}

// The objects a report needs stay alive as long as the test uses it.
using Keep = std::vector<std::shared_ptr<void>>;

struct Case {
    std::string name;
    std::function<rk::Report&(Keep& keep)> make;
    int pages;
};

rk::Report& certificate(Keep& keep, const zedi::DataLines& source) {
    auto lines = std::make_shared<zedi::DataLines>(source);
    auto boxes = std::make_shared<zedi::WrapBoxes>();
    auto report = std::make_shared<zedi::TfrmZediRararJJZHQRS>(*boxes);
    report->FLines = lines.get();
    report->FLastLine = static_cast<std::ptrdiff_t>(lines->count()) - 1;
    keep.insert(keep.end(), {lines, boxes, report});
    return *report;
}

std::vector<Case> cases() {
    return {
        {"CertificateSample",
         [](Keep& keep) -> rk::Report& {
             return certificate(keep, zedi::DataLines::load(EXAMPLES_DIR "/certificate.dat"));
         },
         1},
        // 镕 is outside GB2312: SungtiL lacks it and UMing draws it.
        {"NameFromTheSecondFace",
         [](Keep& keep) -> rk::Report& {
             return certificate(keep, certificate_test::jobLines({certificate_test::customerRecord(
                                          {{7, u"朱镕基"}, {10, u"880012345678"}})}));
         },
         1},
        // GBK's euro sign, which SungtiL lacks: both writers draw it from the next face.
        {"EuroSign",
         [](Keep& keep) -> rk::Report& {
             return certificate(keep, certificate_test::jobLines({certificate_test::customerRecord(
                                          {{7, u"张€伟"}, {10, u"880012345678"}})}));
         },
         1},
        // 刏, 匃 and 厈 are in GBK's extension but in neither AR PL face: the third face draws
        // them. FE42 and FE43 are in no face at all: both writers draw the mark 〓 instead.
        {"CharactersOnlyTheThirdFaceHas",
         [](Keep& keep) -> rk::Report& {
             return certificate(keep, certificate_test::jobLines({certificate_test::customerRecord(
                                          {{7, u"王刏匃厈明" + zedi::decodeGbk("\xfe\x42\xfe\x43")},
                                           {10, u"880012345678"}})}));
         },
         1},
        {"StatementSample",
         [](Keep& keep) -> rk::Report& {
             auto job = std::make_shared<statement_test::StatementJob>(
                 statement_test::readBytes(statement_test::sampleFile()));
             keep.push_back(job);
             return job->report;
         },
         3},
        {"CalibrationSheetWithRules",
         [](Keep& keep) -> rk::Report& {
             auto sheet = std::make_shared<zedi::CalibrationSheet>(zedi::ReportKind::Statement,
                                                                   "Office", zedi::PaperOffsets{});
             keep.push_back(sheet);
             return *sheet;
         },
         1},
    };
}

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

class PdfAWriterAgainstQt : public testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        Keep keep;
        EXPECT_EQ(rk::qt::writePdf(GetParam().make(keep), own_).pages, GetParam().pages);
        Keep keepQt;
        EXPECT_EQ(rk::qt::writePdfWithQtWriter(GetParam().make(keepQt), qt_).pages,
                  GetParam().pages);
        // Written by the program's writer, not left to Qt's.
        ASSERT_TRUE(run(u"pdfinfo"_s, {own_}).contains(u"Producer:        ZediRararCY"_s));
        ASSERT_TRUE(run(u"pdfinfo"_s, {qt_}).contains(u"Producer:        Qt"_s));
    }

    QTemporaryDir dir_;
    QString own_ = dir_.filePath(u"own.pdf"_s);
    QString qt_ = dir_.filePath(u"qt.pdf"_s);
};

TEST_P(PdfAWriterAgainstQt, SameWordsAtTheSamePlaces) {
    const std::vector<PdfWord> own = test_support::readPdfWords(own_.toStdString());
    const std::vector<PdfWord> qt = test_support::readPdfWords(qt_.toStdString());
    ASSERT_EQ(own.size(), qt.size());
    ASSERT_FALSE(own.empty());
    for (std::size_t i = 0; i < own.size(); ++i) {
        EXPECT_EQ(own[i].page, qt[i].page);
        EXPECT_EQ(own[i].text, qt[i].text);
        EXPECT_NEAR(own[i].leftMm, qt[i].leftMm, kSamePlaceMm) << qt[i].text;
        EXPECT_NEAR(own[i].topMm, qt[i].topMm, kSamePlaceMm) << qt[i].text;
        EXPECT_NEAR(own[i].rightMm, qt[i].rightMm, kSamePlaceMm) << qt[i].text;
        EXPECT_NEAR(own[i].bottomMm, qt[i].bottomMm, kSamePlaceMm) << qt[i].text;
    }
}

TEST_P(PdfAWriterAgainstQt, SameFacesEmbedded) {
    EXPECT_EQ(faces(own_), faces(qt_));
    EXPECT_EQ(faces(own_).find(" no"), std::string::npos) << faces(own_);
}

// What a reader copies from a file: its characters but blanks, in code order, since readers
// order lines and columns differently.
std::u32string copiedCharacters(const QString& text) {
    std::u32string out;
    for (const char32_t c : text.toUcs4()) {
        if (!QChar::isSpace(c)) {
            out.push_back(c);
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Bold text copies once in readers that know no ActualText span, as plain text does.
TEST_P(PdfAWriterAgainstQt, EveryReaderCopiesTheTextOnce) {
    const std::u32string poppler = copiedCharacters(run(u"pdftotext"_s, {own_, u"-"_s}));
    ASSERT_FALSE(poppler.empty());
    EXPECT_TRUE(copiedCharacters(run(u"mutool"_s, {u"draw"_s, u"-q"_s, u"-F"_s, u"txt"_s, own_})) ==
                poppler)
        << "MuPDF";
    EXPECT_TRUE(copiedCharacters(
                    run(u"gs"_s, {u"-q"_s, u"-dNOPAUSE"_s, u"-dBATCH"_s, u"-sDEVICE=txtwrite"_s,
                                  u"-sOutputFile=-"_s, own_})) == poppler)
        << "Ghostscript";
}

// Font programs compressed whole, pages compressed alone: the archive copy costs no more disk
// than Qt's.
TEST_P(PdfAWriterAgainstQt, NoLargerThanQtsFile) {
    EXPECT_LE(QFileInfo(own_).size(), QFileInfo(qt_).size());
}

// Outlines, bold overprint and rules alike: at 100 dpi hardly a pixel differs.
TEST_P(PdfAWriterAgainstQt, PagesLookTheSame) {
    for (int page = 1; page <= GetParam().pages; ++page) {
        const Picture own = picture(own_, page, dir_.filePath(u"own"_s));
        const Picture qt = picture(qt_, page, dir_.filePath(u"qt"_s));
        ASSERT_EQ(own.width, qt.width);
        ASSERT_EQ(own.height, qt.height);
        ASSERT_EQ(own.pixels.size(), qt.pixels.size());
        std::size_t inked = 0;
        std::size_t different = 0;
        for (std::size_t i = 0; i < qt.pixels.size(); ++i) {
            const int a = static_cast<unsigned char>(own.pixels[i]);
            const int b = static_cast<unsigned char>(qt.pixels[i]);
            inked += b < 128 ? 1 : 0;
            different += std::abs(a - b) > 64 ? 1 : 0;
        }
        EXPECT_GT(inked, 100U) << "page " << page;
        EXPECT_LE(different, inked / 100)
            << "page " << page << ": " << different << " of " << inked << " inked pixels differ";
    }
}

INSTANTIATE_TEST_SUITE_P(Documents, PdfAWriterAgainstQt, testing::ValuesIn(cases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
