// The preview window: refused without a display; on an X server of the test's own, captioned
// with the report title, showing the pages, closed with Esc, printing by rendering anew.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <memory>
#include <ostream>

#include "DefaultPreview.h"
#include "ExternalCommand.h"
#include "VirtualDisplay.h"
#include "reportkit/OutputError.h"
#include "reportkit/qt/Display.h"
#include "reportkit/qt/PreviewOutput.h"

using namespace Qt::StringLiterals;

namespace {

const QString kTitle = u"开放式基金 对账单"_s;

TEST(Preview, WithoutADisplayIsRefused) {
    if (rk::qt::hasDisplay()) {
        GTEST_SKIP() << "running on a display";
    }
    rk::Report report;
    try {
        rk::qt::previewReport(report);
        FAIL() << "no error";
    } catch (const rk::OutputError& error) {
        EXPECT_STREQ(error.what(),
                     "preview needs a display; --pdf FILE writes the document without one");
    }
    EXPECT_EQ(report.renderings(), 0);
}

// Safety limit for anything that waits on another process; not a measure of speed.
constexpr int kPatienceMs = 60000;

class PreviewOnDisplay : public testing::Test {
protected:
    static void SetUpTestSuite() {
        if (QStandardPaths::findExecutable(u"Xvfb"_s).isEmpty()) {
            return;
        }
        server_ = std::make_unique<VirtualDisplay>();
        if (server_->available()) {
            display_ = QString::fromStdString(server_->name());
        }
    }
    static void TearDownTestSuite() {
        server_.reset();
        display_.clear();
    }
    void SetUp() override {
        if (QStandardPaths::findExecutable(u"Xvfb"_s).isEmpty()) {
            GTEST_SKIP() << "Xvfb is not installed";
        }
        ASSERT_FALSE(display_.isEmpty()) << "Xvfb did not start";
    }

    // The probe on the test's display; the window's report arrives on its standard output.
    // locale, when given, is the probe's whole locale (LANG and LC_ALL, no LANGUAGE).
    void startProbe(const QStringList& arguments, const QString& locale = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(u"QT_QPA_PLATFORM"_s);
        env.remove(u"WAYLAND_DISPLAY"_s);
        env.insert(u"DISPLAY"_s, display_);
        if (!locale.isEmpty()) {
            env.remove(u"LANGUAGE"_s);
            env.remove(u"LC_MESSAGES"_s);
            env.insert(u"LANG"_s, locale);
            env.insert(u"LC_ALL"_s, locale);
        }
        probe_.setProcessEnvironment(env);
        probe_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        probe_.start(QString::fromUtf8(PREVIEW_PROBE), arguments);
        ASSERT_TRUE(probe_.waitForStarted());
    }
    // Reads the probe's lines up to "ready" (the window shows all its pages).
    QStringList readUntilReady() {
        QStringList lines;
        while (!lines.contains(u"ready"_s) && probe_.waitForReadyRead(kPatienceMs)) {
            while (probe_.canReadLine()) {
                lines << QString::fromUtf8(probe_.readLine()).trimmed();
            }
        }
        return lines;
    }
    // What the probe printed after its preview call returned, and its exit status.
    QString finish() {
        if (!probe_.waitForFinished(kPatienceMs)) {
            probe_.kill();
            probe_.waitForFinished();
            ADD_FAILURE() << "the preview call did not return";
        }
        EXPECT_EQ(probe_.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(probe_.exitCode(), 0);
        return QString::fromUtf8(probe_.readAll()).trimmed();
    }
    CommandResult xdotool(const QStringList& arguments) {
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"DISPLAY"_s, display_);
        tool.setProcessEnvironment(env);
        tool.start(u"xdotool"_s, arguments);
        CommandResult result;
        if (tool.waitForFinished(kPatienceMs)) {
            result.exitCode = tool.exitCode();
            result.output = QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
        }
        return result;
    }
    void TearDown() override {
        if (probe_.state() != QProcess::NotRunning) {
            probe_.kill();
            probe_.waitForFinished();
        }
    }

    static inline QString display_;
    static inline std::unique_ptr<VirtualDisplay> server_;
    QProcess probe_;
};

TEST_F(PreviewOnDisplay, ShowsThePagesUnderTheTitleAndReturnsOnEscape) {
    startProbe({u"show"_s});
    const QStringList shown = readUntilReady();
    ASSERT_TRUE(shown.contains(u"ready"_s)) << shown.join(u'\n').toStdString();
    EXPECT_TRUE(shown.contains(u"caption="_s + kTitle));
    EXPECT_TRUE(shown.contains(u"status=Page 1 of 3"_s));
    EXPECT_TRUE(shown.contains(u"fills=yes"_s));
    const QString ink = shown.filter(u"ink="_s).value(0).mid(4);
    EXPECT_GT(ink.toLong(), 0) << "the page on show is blank";

    // The X server sees the caption as well; Esc in the window closes it.
    const CommandResult found = xdotool({u"search"_s, u"--sync"_s, u"--onlyvisible"_s, u"--pid"_s,
                                         QString::number(probe_.processId())});
    ASSERT_EQ(found.exitCode, 0);
    const QString window = found.output.split(u'\n').value(0);
    EXPECT_EQ(xdotool({u"getwindowname"_s, window}).output, kTitle);
    EXPECT_EQ(xdotool({u"windowfocus"_s, u"--sync"_s, window}).exitCode, 0);
    EXPECT_EQ(xdotool({u"key"_s, u"Escape"_s}).exitCode, 0);

    EXPECT_EQ(finish(), u"returned renderings=1"_s);
}

TEST_F(PreviewOnDisplay, PrintingFromItRendersTheReportAgain) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pdf = dir.filePath(u"printed.pdf"_s);
    startProbe({u"print"_s, pdf});
    EXPECT_EQ(finish().split(u'\n').last(), u"returned renderings=2"_s);

    const QString text = runCommand(u"pdftotext"_s, {pdf, u"-"_s}).output;
    for (const QString& page : {u"第1页"_s, u"第2页"_s, u"第3页"_s}) {
        EXPECT_TRUE(text.contains(page)) << page.toStdString();
    }
}

TEST_F(PreviewOnDisplay, PrintPressedWhilePrintingStartsNoSecondPrinting) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    startProbe({u"print-twice"_s, dir.filePath(u"printed.pdf"_s)});
    EXPECT_EQ(finish().split(u'\n').last(), u"returned renderings=2"_s);
}

TEST_F(PreviewOnDisplay, ADoubleClickOnPrintPrintsOnceAndTellsWhereItWent) {
    startProbe({u"double-click"_s});
    const QStringList told = finish().split(u'\n');
    EXPECT_TRUE(told.contains(u"printStatus=Sent to Forms, job 7"_s))
        << told.join(u'\n').toStdString();
    EXPECT_EQ(told.last().toStdString(), "returned printings=1");
}

// The readout is the zoom the page is painted at: the picture is that share of A4 at 96 dots
// an inch (793.7 pixels wide), whichever command set it.
TEST_F(PreviewOnDisplay, TheZoomReadoutShowsTheZoomInForce) {
    startProbe({u"zoom"_s});
    const QStringList told = finish().split(u'\n').filter(u"=Zoom "_s);
    const QStringList steps{u"start"_s,    u"zoomIn"_s,  u"zoomIn"_s, u"zoomOut"_s,
                            u"fitWidth"_s, u"fitPage"_s, u"zoomOut"_s};
    ASSERT_EQ(told.size(), steps.size()) << told.join(u'\n').toStdString();
    QList<int> readouts;
    for (qsizetype i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(told[i].toStdString());
        ASSERT_TRUE(told[i].startsWith(steps[i] + u"=Zoom "_s));
        const QStringList parts = told[i].mid(steps[i].size() + 1).split(u'|');
        ASSERT_EQ(parts.size(), 3);
        const int percent = parts[0].mid(5).chopped(2).toInt();
        const QStringList picture = parts[1].split(u'x');
        const QStringList room = parts[2].split(u'x');
        const double shown = picture[0].toDouble() / (210 / 25.4 * 96) * 100;
        EXPECT_NEAR(percent, shown, 1.0);
        if (steps[i] == u"fitWidth"_s) {
            EXPECT_LE(picture[0].toInt(), room[0].toInt());
            EXPECT_GT(picture[0].toInt(), room[0].toInt() * 0.9);
        }
        if (steps[i] == u"fitPage"_s) {
            EXPECT_LE(picture[0].toInt(), room[0].toInt());
            EXPECT_LE(picture[1].toInt(), room[1].toInt());
        }
        readouts << percent;
    }
    EXPECT_EQ(readouts[0], 100);
    EXPECT_GT(readouts[1], readouts[0]);
    EXPECT_GT(readouts[2], readouts[1]);
    EXPECT_LT(readouts[3], readouts[2]);
    EXPECT_LT(readouts[6], readouts[5]);
}

TEST_F(PreviewOnDisplay, ClosingWhileRenderingStopsAndReturnsNormally) {
    startProbe({u"close-early"_s});
    EXPECT_EQ(finish(), u"returned pages=3"_s);
}

// ---- The blank form behind the values; one that cannot be read is only a warning.

TEST_F(PreviewOnDisplay, ShowsTheBlankFormBehindThePagesOrWarnsThatItCannot) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage form(210, 297, QImage::Format_RGB32);
    form.fill(QColor(0x33, 0x66, 0xcc));
    ASSERT_TRUE(form.save(dir.filePath(u"form.png"_s)));

    startProbe({u"background"_s, dir.filePath(u"form.png"_s)});
    QStringList shown = finish().split(u'\n');
    EXPECT_TRUE(shown.contains(u"picture="_s)) << shown.join(u'\n').toStdString();
    EXPECT_TRUE(shown.contains(u"corner=#3366cc"_s)) << shown.join(u'\n').toStdString();

    startProbe({u"background"_s, dir.filePath(u"missing.png"_s)});
    shown = finish().split(u'\n');
    EXPECT_TRUE(shown.contains(u"picture=The blank form is not shown: cannot read "_s +
                               dir.filePath(u"missing.png"_s)))
        << shown.join(u'\n').toStdString();
    EXPECT_TRUE(shown.contains(u"corner=#ffffff"_s)) << shown.join(u'\n').toStdString();
}

// ---- The interface follows the locale: Chinese under a Chinese one, English otherwise. The
// document itself (the caption is its title) is the same under both.

struct LanguageCase {
    const char* name;
    const char* locale;
    QStringList expected;  // lines the probe must report
    QString pageOf;        // the paging status, page %1 of %2
    QString cancelled;     // the status line after a cancelled printing
    QString printLater;    // Print's tip while the pages are laid out
    QString printNow;      // Print's tip once they are
};
void PrintTo(const LanguageCase& c, std::ostream* os) {
    *os << c.name;
}

class PreviewLanguage : public PreviewOnDisplay,
                        public testing::WithParamInterface<LanguageCase> {};

TEST_P(PreviewLanguage, EveryTextOfTheWindowsIsInTheLocalesLanguage) {
    startProbe({u"texts"_s}, QString::fromUtf8(GetParam().locale));
    const QStringList shown = finish().split(u'\n');
    for (const QString& line : GetParam().expected) {
        EXPECT_TRUE(shown.contains(line)) << line.toStdString() << "\nin\n"
                                          << shown.join(u'\n').toStdString();
    }
    // No action is left without its text and tip.
    for (const QString& line : shown.filter(u"action "_s)) {
        EXPECT_FALSE(line.endsWith(u'|') || line.contains(u"=|"_s)) << line.toStdString();
    }
}

// A cancelled printing is no failure, and the status line says it was cancelled.
TEST_P(PreviewLanguage, ACancelledPrintingLeavesTheWindowOpenAndSaysSo) {
    startProbe({u"print-cancelled"_s}, QString::fromUtf8(GetParam().locale));
    const QStringList shown = finish().split(u'\n');
    EXPECT_TRUE(shown.contains(u"open=yes"_s)) << shown.join(u'\n').toStdString();
    EXPECT_TRUE(shown.contains(u"failed=no"_s)) << shown.join(u'\n').toStdString();
    EXPECT_TRUE(shown.filter(u"told="_s).isEmpty()) << shown.join(u'\n').toStdString();
    EXPECT_TRUE(shown.contains(u"printStatus="_s + GetParam().cancelled))
        << shown.join(u'\n').toStdString();
    EXPECT_EQ(shown.last(), u"returned"_s);
}

// While pages are laid out the window says more are coming and why Print is off; Last then
// follows the pages to the real last one. Once done the count is final and Print is on.
TEST_P(PreviewLanguage, SaysWhileLayingOutThatMorePagesFollowAndLastReachesTheEnd) {
    startProbe({u"laying-out"_s}, QString::fromUtf8(GetParam().locale));
    const QStringList shown = finish().split(u'\n');
    const QString all = shown.join(u'\n');
    const QString sofar = shown.filter(u"during pages="_s).value(0).mid(13);
    ASSERT_GT(sofar.toInt(), 1) << all.toStdString();
    EXPECT_TRUE(shown.contains(u"during status="_s + GetParam().pageOf.arg(1).arg(sofar + u'+')))
        << all.toStdString();
    EXPECT_TRUE(shown.contains(u"during print=off|"_s + GetParam().printLater))
        << all.toStdString();
    EXPECT_TRUE(shown.contains(u"during last="_s + sofar)) << all.toStdString();

    EXPECT_TRUE(shown.contains(u"done status="_s + GetParam().pageOf.arg(40).arg(40)))
        << all.toStdString();
    EXPECT_TRUE(shown.contains(u"done current=40"_s)) << all.toStdString();
    EXPECT_TRUE(shown.contains(u"done print=on|"_s + GetParam().printNow)) << all.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Locales, PreviewLanguage,
    testing::Values(
        LanguageCase{"Chinese",
                     "zh_CN.UTF-8",
                     {u"caption="_s + kTitle, u"status=第 1 页，共 3 页"_s, u"toolbar=预览"_s,
                      u"action firstPage=首页|第一页"_s, u"action zoomIn=放大|放大显示页面"_s,
                      u"action print=打印|打印此单据"_s, u"action close=关闭|关闭预览"_s,
                      u"action fitPage=整页|在窗口中显示整页"_s, u"zoomStatus=缩放 100 %"_s,
                      u"printStatus=已发送到 Forms，作业 7"_s, u"progress=正在打印第 1 页|取消"_s,
                      u"counted=正在打印第 2 页，共 5 页|1 of 5"_s, u"box=确定"_s},
                     u"第 %1 页，共 %2 页"_s,
                     u"打印已取消"_s,
                     u"全部页面排版完成后才能打印"_s,
                     u"打印此单据"_s},
        LanguageCase{
            "English",
            "C.UTF-8",
            {u"caption="_s + kTitle, u"status=Page 1 of 3"_s, u"toolbar=Preview"_s,
             u"action firstPage=First|First page"_s,
             u"action zoomIn=Zoom in|Show the page larger"_s,
             u"action print=Print|Print the document"_s, u"action close=Close|Close the preview"_s,
             u"action fitPage=Whole page|Show the whole page in the window"_s,
             u"zoomStatus=Zoom 100 %"_s, u"printStatus=Sent to Forms, job 7"_s,
             u"progress=Printing page 1|Cancel"_s, u"counted=Printing page 2 of 5|1 of 5"_s,
             u"box=OK"_s},
            u"Page %1 of %2"_s,
            u"Printing cancelled"_s,
            u"Printing is possible once every page is laid out"_s,
            u"Print the document"_s}),
    [](const testing::TestParamInfo<LanguageCase>& info) { return std::string(info.param.name); });

}  // namespace
