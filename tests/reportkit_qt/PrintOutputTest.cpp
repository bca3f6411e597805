// Direct printing against a private spooler with a PDF printer: what reaches the spooler is one
// job with the report's name and the same pages, unshifted, as the PDF output; every way the
// spooler can fail is reported by name.
#include <cups/cups.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

#include "ExternalCommand.h"
#include "reportkit/OutputError.h"
#include "reportkit/qt/PdfOutput.h"
#include "runs/PrintOutput.h"
#include "runs/PrintTarget.h"

using namespace Qt::StringLiterals;

namespace {

enum class Printers { DefaultPdf, NoDefault, None };

// A cupsd of our own below a temporary folder; this process's libcups talks to it only.
class PrivateSpooler {
public:
    explicit PrivateSpooler(Printers printers) {
        QStringList arguments{u"start"_s, folder_.path()};
        if (printers == Printers::NoDefault) {
            arguments << u"--no-default"_s;
        } else if (printers == Printers::None) {
            arguments << u"--no-printer"_s;
        }
        const int status = runSpooler(arguments);
        if (status == 3) {
            unavailable_ = true;
            return;
        }
        if (status != 0) {
            return;
        }
        started_ = true;
        socket_ = folder_.filePath(u"cups.sock"_s);
        QFile env(folder_.filePath(u"spooler.env"_s));
        if (env.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : env.readAll().split('\n')) {
                if (line.startsWith("SPOOLER_PDF_DIR=")) {
                    pdfDir_ = QString::fromUtf8(line.mid(line.indexOf('=') + 1));
                }
            }
        }
        qputenv("CUPS_SERVER", socket_.toUtf8());
        // Neither the system's client settings nor the caller's choice of printer apply.
        qputenv("CUPS_SERVERROOT", folder_.filePath(u"etc"_s).toUtf8());
        qunsetenv("LPDEST");
        qunsetenv("PRINTER");
        cupsSetServer(nullptr);  // libcups reads CUPS_SERVER again
    }

    ~PrivateSpooler() {
        stop();
        qunsetenv("CUPS_SERVER");
        qunsetenv("CUPS_SERVERROOT");
        cupsSetServer(nullptr);
    }

    bool unavailable() const { return unavailable_; }
    bool started() const { return started_; }
    const QString& log() const { return log_; }
    const QString& pdfDir() const { return pdfDir_; }

    void stop() {
        if (started_) {
            runSpooler({u"stop"_s, folder_.path()});
            started_ = false;
        }
    }

    // A queue tool (cupsreject, cupsdisable...) applied to the PDF queue of this spooler.
    int queueCommand(const QString& tool) const {
        return runCommand(tool, {u"-h"_s, socket_, u"PDF"_s}).exitCode;
    }
    // Adds a cups-pdf queue with that PPD and these lpadmin options; its files are named as
    // the PDF queue's are.
    int addQueue(const QString& name, const QString& ppd, const QStringList& options = {}) const {
        const QStringList arguments{u"-h"_s,          socket_,         u"-p"_s,     name, u"-E"_s,
                                    u"-v"_s,          u"cups-pdf:/"_s, u"-P"_s,     ppd,  u"-o"_s,
                                    u"TitlePref=1"_s, u"-o"_s,         u"Label=2"_s};
        return runCommand(u"lpadmin"_s, arguments + options).exitCode;
    }

private:
    int runSpooler(const QStringList& arguments) {
        QProcess process;
        process.start(QString::fromUtf8(TEST_SUPPORT_DIR "/spooler.sh"), arguments);
        if (!process.waitForStarted() || !process.waitForFinished(120000)) {
            process.kill();
            process.waitForFinished();
            log_ += u"spooler.sh did not finish\n"_s;
            return -1;
        }
        log_ += QString::fromUtf8(process.readAllStandardError());
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    QTemporaryDir folder_;
    QString socket_;
    QString pdfDir_;
    QString log_;
    bool unavailable_ = false;
    bool started_ = false;
};

// Each test has a spooler of its own, set up as it needs; the test is skipped where no private
// spooler can run (cupsd or cups-pdf missing, not root).
class SpoolerTest : public testing::Test {
protected:
    void startSpooler(Printers printers) {
        spooler_.emplace(printers);
        if (spooler_->unavailable()) {
            GTEST_SKIP() << "no private spooler here: " << spooler_->log().toStdString();
        }
        ASSERT_TRUE(spooler_->started()) << spooler_->log().toStdString();
    }
    bool noSpooler() const { return IsSkipped() || HasFatalFailure(); }

    std::optional<PrivateSpooler> spooler_;
};

// Two pages with Chinese and digits at fixed places; only the detail value differs per page.
class SmallStatement : public rk::Report {
public:
    explicit SmallStatement(std::u16string jobTitle) {
        title = std::move(jobTitle);
        const rk::FontSpec song{u"宋体", 10.5, false};
        rk::Band& header = addBand("header", rk::BandKind::PageHeader);
        header.width = 1900;
        header.height = 300;
        header.addLabel(rk::Label{.name = "qrlblCustName",
                                  .caption = u"客户名称：张三丰",
                                  .left = 120,
                                  .top = 40,
                                  .font = song});
        header.addLabel(rk::Label{.name = "qrlblFundAcco",
                                  .caption = u"基金账户 880012345678",
                                  .left = 1100,
                                  .top = 40,
                                  .font = song});
        header.addLabel(rk::Label{.name = "qrlblPeriod",
                                  .caption = u"2023年01月01日至2023年12月31日",
                                  .left = 120,
                                  .top = 180,
                                  .font = song});
        rk::Band& detail = addBand("detail", rk::BandKind::Detail);
        detail.width = 1900;
        detail.height = 400;
        detail.forceNewPage = true;
        amount_ = &detail.addLabel(rk::Label{.name = "qrlblAmount",
                                             .caption = u"",
                                             .left = 600,
                                             .top = 150,
                                             .font = {u"新宋体", 12, true}});
    }

    bool hasNeedData() const override { return true; }
    void beforePrint(bool&) override { rows_ = 0; }
    void needData(bool& moreData) override { moreData = rows_++ < 2; }
    void bandBeforePrint(rk::Band& band, const rk::PageInfo& page, bool&) override {
        if (band.kind() == rk::BandKind::Detail) {
            amount_->caption = page.pageNumber == 1 ? u"份额 1,234,567.89" : u"金额 98,765.43 元";
        }
    }

private:
    rk::Label* amount_ = nullptr;
    int rows_ = 0;
};

// A title no other job in the PDF folder has; cups-pdf keeps it in the file name.
std::u16string uniqueTitle() {
    static int serial = 0;
    return u"对账单 rk" + QString::number(QCoreApplication::applicationPid()).toStdU16String() +
           u"x" + QString::number(++serial).toStdU16String();
}

struct Job {
    int id = 0;
    std::string name;
    ipp_jstate_t state = IPP_JSTATE_PENDING;
};

std::vector<Job> queuedJobs(const char* queue = "PDF") {
    cups_job_t* jobs = nullptr;
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue, 0, CUPS_WHICHJOBS_ALL);
    std::vector<Job> result;
    for (int i = 0; i < count; ++i) {
        result.push_back(
            {jobs[i].id, jobs[i].title != nullptr ? jobs[i].title : "", jobs[i].state});
    }
    cupsFreeJobs(count, jobs);
    return result;
}

// The job's final state; bounded so that a stuck spooler fails the test instead of hanging.
ipp_jstate_t waitUntilDone(int jobId, const char* queue = "PDF") {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < giveUp) {
        for (const Job& job : queuedJobs(queue)) {
            if (job.id == jobId && job.state >= IPP_JSTATE_CANCELED) {
                return job.state;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return IPP_JSTATE_PROCESSING;
}

// The pages of a PDF as grey pictures, 150 dpi unless told.
std::vector<QImage> pagePictures(const QString& pdf, const QString& prefix, int dpi = 150) {
    const CommandResult run =
        runCommand(u"pdftoppm"_s, {u"-r"_s, QString::number(dpi), u"-gray"_s, pdf, prefix});
    std::vector<QImage> pages;
    if (run.exitCode != 0) {
        return pages;
    }
    const QFileInfo base(prefix);
    const QStringList files =
        QDir(base.path()).entryList({base.fileName() + u"-*.pgm"_s}, QDir::Files, QDir::Name);
    for (const QString& file : files) {
        pages.emplace_back(QDir(base.path()).filePath(file));
    }
    return pages;
}

// A strip of rows that carry ink, and the columns its ink spans: one printed text line.
struct InkLine {
    int top = 0;
    int bottom = 0;
    int left = 0;
    int right = 0;
};

std::vector<InkLine> inkLines(const QImage& page) {
    const QImage grey = page.convertToFormat(QImage::Format_Grayscale8);
    std::vector<InkLine> lines;
    bool inLine = false;
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* row = grey.constScanLine(y);
        int first = -1;
        int last = -1;
        for (int x = 0; x < grey.width(); ++x) {
            if (row[x] < 128) {
                first = first < 0 ? x : first;
                last = x;
            }
        }
        if (first < 0) {
            inLine = false;
            continue;
        }
        if (!inLine) {
            lines.push_back({y, y, first, last});
            inLine = true;
        }
        InkLine& line = lines.back();
        line.bottom = y;
        line.left = std::min(line.left, first);
        line.right = std::max(line.right, last);
    }
    return lines;
}

void expectSameInk(const QImage& printed, const QImage& direct, int page) {
    SCOPED_TRACE("page " + std::to_string(page));
    // cups-pdf prints on its PPD's A4 of whole points (595 x 842), the document is A4 exactly
    // (595.276 x 841.89): the pictures may be a pixel apart.
    ASSERT_NEAR(printed.width(), direct.width(), 1);
    ASSERT_NEAR(printed.height(), direct.height(), 1);
    const std::vector<InkLine> expected = inkLines(direct);
    const std::vector<InkLine> actual = inkLines(printed);
    ASSERT_FALSE(expected.empty());
    ASSERT_EQ(actual.size(), expected.size());
    constexpr int kTolerancePx = 1;
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("text line " + std::to_string(i + 1));
        EXPECT_NEAR(actual[i].top, expected[i].top, kTolerancePx);
        EXPECT_NEAR(actual[i].bottom, expected[i].bottom, kTolerancePx);
        EXPECT_NEAR(actual[i].left, expected[i].left, kTolerancePx);
        EXPECT_NEAR(actual[i].right, expected[i].right, kTolerancePx);
    }
}

TEST_F(SpoolerTest, PrintsOneJobNamedAfterTheReportWithThePagesOfThePdf) {
    startSpooler(Printers::DefaultPdf);
    if (noSpooler()) {
        return;
    }
    const std::u16string title = uniqueTitle();
    SmallStatement printed(title);
    ASSERT_NO_THROW(rk::qt::printReport(printed));

    const std::vector<Job> jobs = queuedJobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].name, QString::fromStdU16String(title).toStdString());
    ASSERT_EQ(waitUntilDone(jobs[0].id), IPP_JSTATE_COMPLETED) << spooler_->log().toStdString();

    // cups-pdf names the file <job name>-job_<id>.pdf, blanks replaced.
    const QString token = QString::fromStdU16String(title).section(u' ', -1);
    const QStringList found =
        QDir(spooler_->pdfDir())
            .entryList({u"*"_s + token + u"-job_"_s + QString::number(jobs[0].id) + u".pdf"_s},
                       QDir::Files);
    ASSERT_EQ(found.size(), 1) << "in " << spooler_->pdfDir().toStdString();
    const QString spooled = QDir(spooler_->pdfDir()).filePath(found[0]);

    QTemporaryDir work;
    SmallStatement direct(title);
    rk::qt::writePdf(direct, work.filePath(u"direct.pdf"_s));
    const std::vector<QImage> paper = pagePictures(spooled, work.filePath(u"printed"_s));
    const std::vector<QImage> file =
        pagePictures(work.filePath(u"direct.pdf"_s), work.filePath(u"direct"_s));
    QFile::remove(spooled);
    ASSERT_EQ(file.size(), 2u);
    ASSERT_EQ(paper.size(), file.size());
    for (size_t page = 0; page < file.size(); ++page) {
        expectSameInk(paper[page], file[page], static_cast<int>(page + 1));
    }
}

TEST_F(SpoolerTest, StoppedQueueHoldsTheJob) {
    startSpooler(Printers::DefaultPdf);
    if (noSpooler()) {
        return;
    }
    ASSERT_EQ(spooler_->queueCommand(u"cupsdisable"_s), 0);
    const std::u16string title = uniqueTitle();
    SmallStatement report(title);
    ASSERT_NO_THROW(rk::qt::printReport(report));

    const std::vector<Job> jobs = queuedJobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].name, QString::fromStdU16String(title).toStdString());
    EXPECT_EQ(jobs[0].state, IPP_JSTATE_PENDING);
}

// ---- A destination of the office's: its offsets move everything, nothing scales.

const QString kCupsPdfPpd = u"/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd"_s;

// What cups-pdf wrote for the job: the pages after the whole filter chain.
QString printedFile(const PrivateSpooler& spooler, const std::u16string& title, int jobId) {
    const QString token = QString::fromStdU16String(title).section(u' ', -1);
    const QStringList found =
        QDir(spooler.pdfDir())
            .entryList({u"*"_s + token + u"-job_"_s + QString::number(jobId) + u".pdf"_s},
                       QDir::Files);
    return found.size() == 1 ? QDir(spooler.pdfDir()).filePath(found[0]) : QString();
}

// Prints report to the queue through the spooler; the file the printer made, or empty.
QString printThrough(const PrivateSpooler& spooler, rk::Report& report,
                     const rk::qt::PrintTarget& target, const char* queue) {
    rk::qt::printReport(report, target);
    const std::vector<Job> jobs = queuedJobs(queue);
    if (jobs.empty() || waitUntilDone(jobs.back().id, queue) != IPP_JSTATE_COMPLETED) {
        return {};
    }
    return printedFile(spooler, report.title, jobs.back().id);
}

TEST_F(SpoolerTest, TheDestinationsOffsetShiftsEveryLineByExactlyThatMuch) {
    startSpooler(Printers::DefaultPdf);
    if (noSpooler()) {
        return;
    }
    ASSERT_EQ(spooler_->addQueue(u"Shifted"_s, kCupsPdfPpd), 0);
    rk::qt::PrintTarget shiftedTarget;
    shiftedTarget.destination = "shifted";  // the spooler's name is matched without case
    shiftedTarget.tuningFor = [](const std::string& destination) {
        return QString::fromStdString(destination).compare(u"shifted"_s, Qt::CaseInsensitive) == 0
                   ? rk::qt::DestinationTuning{2.0, -1.5, std::nullopt}
                   : rk::qt::DestinationTuning{};
    };
    SmallStatement plain(uniqueTitle());
    SmallStatement shifted(uniqueTitle());
    const QString plainFile = printThrough(*spooler_, plain, {}, "PDF");
    const QString shiftedFile = printThrough(*spooler_, shifted, shiftedTarget, "Shifted");
    ASSERT_FALSE(plainFile.isEmpty()) << spooler_->log().toStdString();
    ASSERT_FALSE(shiftedFile.isEmpty()) << spooler_->log().toStdString();

    constexpr int kDpi = 300;
    QTemporaryDir work;
    const std::vector<QImage> before = pagePictures(plainFile, work.filePath(u"plain"_s), kDpi);
    const std::vector<QImage> after = pagePictures(shiftedFile, work.filePath(u"shifted"_s), kDpi);
    QFile::remove(plainFile);
    QFile::remove(shiftedFile);
    ASSERT_EQ(before.size(), 2u);
    ASSERT_EQ(after.size(), before.size());
    constexpr double kPxPerMm = kDpi / 25.4;
    constexpr double kToleranceMm = 0.2;
    for (size_t page = 0; page < before.size(); ++page) {
        SCOPED_TRACE("page " + std::to_string(page + 1));
        const std::vector<InkLine> expected = inkLines(before[page]);
        const std::vector<InkLine> actual = inkLines(after[page]);
        ASSERT_FALSE(expected.empty());
        ASSERT_EQ(actual.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE("text line " + std::to_string(i + 1));
            EXPECT_NEAR((actual[i].left - expected[i].left) / kPxPerMm, 2.0, kToleranceMm);
            EXPECT_NEAR((actual[i].right - expected[i].right) / kPxPerMm, 2.0, kToleranceMm);
            EXPECT_NEAR((actual[i].top - expected[i].top) / kPxPerMm, -1.5, kToleranceMm);
            EXPECT_NEAR((actual[i].bottom - expected[i].bottom) / kPxPerMm, -1.5, kToleranceMm);
        }
    }
}

TEST_F(SpoolerTest, AQueueWithMarginsAndScalingDefaultsStillPrintsOneToOne) {
    startSpooler(Printers::DefaultPdf);
    if (noSpooler()) {
        return;
    }
    // cups-pdf's own PPD has no margins; this copy has a real printer's unprintable border, and
    // the queue would shrink every job onto what is left.
    QTemporaryDir work;
    QFile original(kCupsPdfPpd);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    QByteArray ppd = original.readAll();
    const QByteArray zeroArea = "*ImageableArea A4/A4: \"0 0 595 842\"";
    ASSERT_TRUE(ppd.contains(zeroArea));
    ppd.replace(zeroArea, "*ImageableArea A4/A4: \"28 28 567 814\"");
    QFile margined(work.filePath(u"margined.ppd"_s));
    ASSERT_TRUE(margined.open(QIODevice::WriteOnly));
    margined.write(ppd);
    margined.close();
    ASSERT_EQ(spooler_->addQueue(u"Margined"_s, margined.fileName(),
                                 {u"-o"_s, u"fit-to-page-default=true"_s, u"-o"_s,
                                  u"print-scaling-default=fit"_s}),
              0);

    SmallStatement printed(uniqueTitle());
    rk::qt::PrintTarget target;
    target.destination = "Margined";
    const QString file = printThrough(*spooler_, printed, target, "Margined");
    ASSERT_FALSE(file.isEmpty()) << spooler_->log().toStdString();
    SmallStatement direct(printed.title);
    rk::qt::writePdf(direct, work.filePath(u"direct.pdf"_s));
    const std::vector<QImage> paper = pagePictures(file, work.filePath(u"printed"_s));
    const std::vector<QImage> designed =
        pagePictures(work.filePath(u"direct.pdf"_s), work.filePath(u"direct"_s));
    QFile::remove(file);
    ASSERT_EQ(designed.size(), 2u);
    ASSERT_EQ(paper.size(), designed.size());
    for (size_t page = 0; page < designed.size(); ++page) {
        expectSameInk(paper[page], designed[page], static_cast<int>(page + 1));
    }
}

struct FailureCase {
    const char* name;
    Printers printers;
    bool stopSpooler;
    const char* queueTool;  // applied to the PDF queue before printing, or null
    const char* message;    // what the error says (for a refusal, how it begins)
};

void PrintTo(const FailureCase& failure, std::ostream* out) {
    *out << failure.name;
}

class PrintFailure : public SpoolerTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(PrintFailure, NamesTheCause) {
    const FailureCase& failure = GetParam();
    startSpooler(failure.printers);
    if (noSpooler()) {
        return;
    }
    if (failure.queueTool != nullptr) {
        ASSERT_EQ(spooler_->queueCommand(QString::fromUtf8(failure.queueTool)), 0);
    }
    if (failure.stopSpooler) {
        spooler_->stop();
    }
    SmallStatement report(uniqueTitle());
    try {
        rk::qt::printReport(report);
        ADD_FAILURE() << "printed without an error";
    } catch (const rk::OutputError& error) {
        EXPECT_EQ(std::string(error.what()).substr(0, std::strlen(failure.message)),
                  failure.message)
            << error.what();
    }
    if (!failure.stopSpooler) {
        EXPECT_TRUE(queuedJobs().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Spooler, PrintFailure,
    testing::Values(FailureCase{"SpoolerNotRunning", Printers::DefaultPdf, true, nullptr,
                                "cannot print: the print spooler is not running"},
                    FailureCase{"NoPrinter", Printers::None, false, nullptr,
                                "cannot print: no printer is installed"},
                    FailureCase{"NoDefaultPrinter", Printers::NoDefault, false, nullptr,
                                "cannot print: no default printer is set"},
                    FailureCase{"QueueRejectsJobs", Printers::DefaultPdf, false, "cupsreject",
                                "cannot print: printer \"PDF\" refused the job: "}),
    [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

}  // namespace
