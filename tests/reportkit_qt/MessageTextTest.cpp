// Messages by id: every id the program can raise has its English form and its Chinese text, a
// translation keeps every part, and both languages are made from the same id and parts.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSet>
#include <QTranslator>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ostream>
#include <string>

#include "appkit/FailureMessage.h"
#include "appkit/MessageText.h"
#include "office/JobError.h"
#include "office/Message.h"
#include "reportkit/OutputError.h"
#include "reportkit/pdf/PdfFiles.h"
#include "spooler/SpoolerError.h"

using namespace Qt::StringLiterals;
using zedi::Message;
using zedi::MessageId;
using zedi::messagePart;
using zedi::textPart;

namespace {

QSet<QString> placeholdersOf(const QString& text) {
    static const QRegularExpression placeholder(u"%[1-9]"_s);
    QSet<QString> found;
    QRegularExpressionMatchIterator places = placeholder.globalMatch(text);
    while (places.hasNext()) {
        found.insert(places.next().captured());
    }
    return found;
}

// The highest n of the %n in form: the number of parts a message of it takes.
int partCount(const char* form) {
    int most = 0;
    for (const char* c = form; *c != '\0'; ++c) {
        if (c[0] == '%' && c[1] >= '1' && c[1] <= '9') {
            most = std::max(most, c[1] - '0');
        }
    }
    return most;
}

class ChineseCatalogue : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(translator_.load(u"zedirararcy_zh_CN"_s, u":/i18n"_s));
        QCoreApplication::installTranslator(&translator_);
    }
    void TearDown() override { QCoreApplication::removeTranslator(&translator_); }

    QTranslator translator_;
};

// The whole range of ids: each has an English form, the catalogue's form is that same text,
// the Chinese text exists, differs from the English where words are to translate, and keeps
// every %n of the form.
TEST_F(ChineseCatalogue, EveryIdHasAChineseTextThatKeepsEveryPart) {
    for (int i = 0; i < static_cast<int>(MessageId::Count); ++i) {
        const auto id = static_cast<MessageId>(i);
        SCOPED_TRACE("message id " + std::to_string(i) + ": " + zedi::englishForm(id));
        const QString english = QString::fromUtf8(zedi::englishForm(id));
        ASSERT_FALSE(english.isEmpty());
        EXPECT_STREQ(appkit::catalogueForm(id), zedi::englishForm(id));
        const QString chinese = translator_.translate("JobMessage", zedi::englishForm(id));
        ASSERT_FALSE(chinese.isEmpty()) << "no Chinese text";
        EXPECT_EQ(placeholdersOf(chinese), placeholdersOf(english));
        EXPECT_EQ(placeholdersOf(english).size(), partCount(zedi::englishForm(id)));
        QString words = english;
        words.remove(QRegularExpression(u"%[1-9]"_s));
        if (words.contains(QRegularExpression(u"[A-Za-z]{2,}"_s))) {
            EXPECT_NE(chinese, english) << "left in English";
        }
    }
}

struct MessageCase {
    const char* name;
    Message message;
    const char* english;
    const char16_t* chinese;
    friend void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.name; }
};

class MessageTextTest : public ChineseCatalogue, public testing::WithParamInterface<MessageCase> {};

TEST_P(MessageTextTest, EnglishOnStandardErrorChineseInTheBox) {
    EXPECT_EQ(zedi::englishText(GetParam().message), GetParam().english);
    EXPECT_EQ(appkit::translatedMessage(GetParam().message),
              QString::fromUtf16(GetParam().chinese));
}

Message cannotPrint(Message cause) {
    return Message(MessageId::CannotPrint, {messagePart(std::move(cause))});
}

INSTANTIATE_TEST_SUITE_P(
    Messages, MessageTextTest,
    testing::Values(
        MessageCase{"OpenFile", Message(MessageId::CannotOpenFile, {textPart("/data/c 1.dat")}),
                    "Cannot open file /data/c 1.dat", u"无法打开文件 /data/c 1.dat"},
        MessageCase{"CauseInside", cannotPrint(Message(MessageId::SpoolerNotRunning)),
                    "cannot print: the print spooler is not running", u"无法打印：打印服务未运行"},
        MessageCase{"NamedPrinter",
                    cannotPrint(Message(MessageId::NoPrinterNamed, {textPart("Forms")})),
                    "cannot print: no printer named \"Forms\"; lpstat -p lists the printers",
                    u"无法打印：没有名为“Forms”的打印机；lpstat -p 列出所有打印机"},
        MessageCase{"Refused",
                    cannotPrint(Message(MessageId::JobRefused,
                                        {textPart("Q"), textPart("打印机不接受作业。")})),
                    "cannot print: printer \"Q\" refused the job: 打印机不接受作业。",
                    u"无法打印：打印机“Q”拒绝了作业：打印机不接受作业。"},
        MessageCase{"SettingsKey",
                    Message(MessageId::SettingsFaultAt,
                            {textPart("/etc/z.conf"), textPart("3"), textPart("[General] printer"),
                             messagePart(Message(MessageId::ValueEmpty))}),
                    "settings file /etc/z.conf, line 3, [General] printer: the value is empty",
                    u"设置文件 /etc/z.conf，第 3 行，[General] printer：值为空"},
        // A part that holds "%2" is put in as it is, never filled in again.
        MessageCase{"PlaceholderInAPath",
                    Message(MessageId::CannotWritePdf, {textPart("/t/%2.pdf"), textPart("full")}),
                    "Cannot write the PDF file /t/%2.pdf: full",
                    u"无法写入 PDF 文件 /t/%2.pdf：full"},
        MessageCase{
            "KindInside",
            Message(MessageId::NoBackgroundSet, {messagePart(Message(MessageId::KindStatement))}),
            "no background picture is set for the statement", u"未给对账单设置背景图片"},
        MessageCase{"Kept", zedi::dataFileKept(Message(MessageId::PrintingCancelled)),
                    "printing cancelled; the data file is kept", u"打印已取消；数据文件已保留"},
        MessageCase{
            "MayHavePrinted",
            Message(MessageId::MayHavePrinted, {textPart("Q"), textPart("7"),
                                                messagePart(Message(MessageId::JobNoLongerKnown))}),
            "printer \"Q\" may have printed job 7: the spooler no longer knows the job; look "
            "at the paper, or ask the spooler (lpstat -W completed -o Q)",
            u"打印机“Q”可能已打印作业 7：打印服务已不再知道该作业；请查看纸张，或询问打印服务"
            u"（lpstat -W completed -o Q）"},
        MessageCase{"PrinterStateInside",
                    Message(MessageId::JobNotPrinted,
                            {textPart("Q"), textPart("1"),
                             messagePart(Message(
                                 MessageId::NotCompletedAfterBecause,
                                 {textPart("2"),
                                  messagePart(Message(MessageId::PrinterStoppedBecause,
                                                      {textPart("Q"), textPart("Paused")}))}))}),
                    "printer \"Q\" did not print job 1: not completed after 2 s; printer \"Q\" is "
                    "stopped: Paused",
                    u"打印机“Q”未打印作业 1：2 秒后仍未完成；打印机“Q”已停止：Paused"},
        MessageCase{"Busy", Message(MessageId::DataFileBusy),
                    "the data file is being printed by another run", u"数据文件正由另一次运行打印"},
        MessageCase{"PrintedEarlier",
                    Message(MessageId::PrintedEarlier, {textPart("Q"), textPart("12")}),
                    "printer \"Q\" printed this document (job Q-12); it is not printed again",
                    u"打印机“Q”已打印此单据（作业 Q-12）；不再重复打印"},
        MessageCase{
            "HeldFromEarlierRun",
            Message(MessageId::HeldFromEarlierRun, {textPart("Q"), textPart("12")}),
            "printer \"Q\" holds this document from an earlier run (job Q-12); that job is "
            "followed instead of printing it again",
            u"打印机“Q”中有先前运行留下的此单据（作业 Q-12）；改为跟踪该作业，不再重复打印"},
        MessageCase{"EarlierJobStillWaiting",
                    Message(MessageId::EarlierJobStillWaiting,
                            {textPart("Q"), textPart("12"), textPart("5")}),
                    "job Q-12 of an earlier run has not completed after 5 s; it is left waiting on "
                    "printer \"Q\", not cancelled",
                    u"先前运行的作业 Q-12 在 5 秒后仍未完成；它留在打印机“Q”上等待，未被取消"},
        MessageCase{"NoDataFileGiven", Message(MessageId::NoDataFileGiven), "Cannot open file ",
                    u"无法打开文件 "},
        MessageCase{"WaitsInStoppedQueue",
                    Message(MessageId::WaitsInStoppedQueue,
                            {messagePart(Message(MessageId::PrinterStoppedBecause,
                                                 {textPart("Q"), textPart("Paused")}))}),
                    "printer \"Q\" is stopped: Paused; the document waits there and prints once "
                    "the queue is started",
                    u"打印机“Q”已停止：Paused；单据在队列中等待，队列启动后即打印"},
        MessageCase{"TrayNotListed",
                    Message(MessageId::TrayNotListed,
                            {textPart("Trays"), textPart("Side"), textPart("Upper, Lower")}),
                    "the PPD of Trays lists no tray \"Side\" (its trays: Upper, Lower); the job is "
                    "sent all the same",
                    u"Trays 的 PPD 未列出纸盒“Side”（它的纸盒：Upper, Lower）；作业照常发送"},
        MessageCase{"Outside", zedi::verbatim("something else went wrong"),
                    "something else went wrong", u"something else went wrong"}),
    [](const auto& info) { return std::string(info.param.name); });

// An error number is said in English on standard error (the C library's text as it was raised)
// and in the interface's language in the box.
TEST_F(ChineseCatalogue, AnErrorNumberIsSaidInTheBoxLanguage) {
    const Message kept(MessageId::DataFileNotDeleted, {zedi::systemErrorPart(EACCES)});
    EXPECT_EQ(zedi::englishText(kept), std::string("the document is out, but its data file could "
                                                   "not be deleted: ") +
                                           std::strerror(EACCES) + "; do not print it again");
    const QString box = appkit::translatedMessage(kept);
    EXPECT_TRUE(box.startsWith(u"单据已输出，但无法删除其数据文件："_s)) << box.toStdString();
}

// An output's fault becomes its message with the same English text the output raised.
struct FaultCase {
    const char* name;
    rk::OutputFault fault;
    std::vector<std::string> parts;
    const char* english;
    MessageId id;
    friend void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }
};

class OutputFaultTest : public testing::TestWithParam<FaultCase> {};

TEST_P(OutputFaultTest, MakesTheMessageTheOutputSaid) {
    const FaultCase& c = GetParam();
    const rk::OutputError error(c.fault, c.parts, c.english);
    const Message message = zedi::messageOf(error);
    EXPECT_EQ(zedi::englishText(message), c.english);
    EXPECT_EQ(message.id(), c.id);
}

using rk::OutputFault;
INSTANTIATE_TEST_SUITE_P(
    Faults, OutputFaultTest,
    testing::Values(
        FaultCase{"NoRoom",
                  OutputFault::NoRoomForPages,
                  {"No space left on device"},
                  "cannot print: no room for the rendered pages: No space left on device",
                  MessageId::CannotPrint},
        FaultCase{"StoppedWaiting",
                  OutputFault::StoppedWhileWaiting,
                  {"7"},
                  "cannot print: stopped while waiting for job 7",
                  MessageId::CannotPrint},
        FaultCase{"PdfExists",
                  OutputFault::PdfExists,
                  {"/o/a.pdf"},
                  "PDF file /o/a.pdf already exists",
                  MessageId::PdfExists},
        FaultCase{"NoDisplay",
                  OutputFault::PreviewNeedsDisplay,
                  {},
                  "preview needs a display; --pdf FILE writes the document without one",
                  MessageId::PreviewNeedsDisplay},
        FaultCase{"Unnamed", OutputFault::Unnamed, {}, "anything", MessageId::Verbatim}),
    [](const auto& info) { return std::string(info.param.name); });

// The spooler's error keeps the message it was raised with; one raised with words from outside
// alone takes the cause its code names, where the code alone tells it.
struct SpoolerCase {
    const char* name;
    spooler::ErrorCode code;
    Message raised;
    const char* english;  // what the user is told
    MessageId cause;      // the id inside "cannot print: %1"
    friend void PrintTo(const SpoolerCase& c, std::ostream* os) { *os << c.name; }
};

class SpoolerErrorMessageTest : public testing::TestWithParam<SpoolerCase> {};

TEST_P(SpoolerErrorMessageTest, TellsTheCauseOfItsCode) {
    const SpoolerCase& c = GetParam();
    const spooler::SpoolerError error(c.code, c.raised);
    const Message message = zedi::messageOf(static_cast<const std::exception&>(error));
    EXPECT_EQ(zedi::englishText(message), c.english);
    ASSERT_EQ(message.id(), MessageId::CannotPrint);
    ASSERT_EQ(message.parts().size(), 1U);
    ASSERT_TRUE(message.parts()[0].message);
    EXPECT_EQ(message.parts()[0].message->id(), c.cause);
}

using spooler::ErrorCode;
INSTANTIATE_TEST_SUITE_P(
    Codes, SpoolerErrorMessageTest,
    testing::Values(
        SpoolerCase{"Refused", ErrorCode::Refused,
                    spooler::cannotPrint(MessageId::JobRefused, {textPart("Q"), textPart("no")}),
                    "cannot print: printer \"Q\" refused the job: no", MessageId::JobRefused},
        SpoolerCase{
            "NamedBy", ErrorCode::NoSuchDestination,
            spooler::cannotPrint(MessageId::NoPrinterNamedBy,
                                 {textPart("F"), textPart("[General] printer"),
                                  textPart("/z.conf")}),
            "cannot print: no printer named \"F\" (named by [General] printer in /z.conf); lpstat "
            "-p lists the printers",
            MessageId::NoPrinterNamedBy},
        SpoolerCase{"UnreachableInOutsideWords", ErrorCode::Unreachable,
                    zedi::verbatim("Connection refused"),
                    "cannot print: the print spooler is not running", MessageId::SpoolerNotRunning},
        SpoolerCase{"NoPrinterInOutsideWords", ErrorCode::NoPrinter, zedi::verbatim("x"),
                    "cannot print: no printer is installed", MessageId::NoPrinterInstalled},
        SpoolerCase{"NoDefaultInOutsideWords", ErrorCode::NoDefault, zedi::verbatim("x"),
                    "cannot print: no default printer is set", MessageId::NoDefaultPrinter},
        SpoolerCase{"TimedOutInOutsideWords", ErrorCode::TimedOut, zedi::verbatim("x"),
                    "cannot print: the print spooler does not answer",
                    MessageId::SpoolerDoesNotAnswer},
        SpoolerCase{"StoppedInOutsideWords", ErrorCode::Stopped, zedi::verbatim("x"),
                    "cannot print: stopped while the spooler was asked",
                    MessageId::StoppedWhileAsking}),
    [](const auto& info) { return std::string(info.param.name); });

// The loader's reason is outside words; the rest is said in the user's language, and in
// English exactly as the error says it.
TEST_F(ChineseCatalogue, AnUnloadablePdfReaderIsToldByItsId) {
    const rk::pdf::PdfFilesUnavailable error("/x/zedirararcy-pdf-files.so: cannot open it");
    const Message message = zedi::messageOf(static_cast<const std::exception&>(error));
    EXPECT_EQ(message.id(), MessageId::PdfReaderUnavailable);
    EXPECT_EQ(zedi::englishText(message), error.what());
    EXPECT_EQ(appkit::translatedMessage(message),
              u"无法加载 PDF 读取模块：/x/zedirararcy-pdf-files.so: cannot open it"_s);
}

TEST(FailureMessage, AJobErrorKeepsItsOwnMessage) {
    const zedi::JobError error(Message(MessageId::TextExceedsMemoCapacity));
    EXPECT_EQ(zedi::messageOf(error).id(), MessageId::TextExceedsMemoCapacity);
    EXPECT_STREQ(error.what(), "Text exceeds memo capacity");
}

}  // namespace
