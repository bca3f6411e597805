// The application object: error box text, and the start-up environment without a display.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFileInfo>
#include <QTranslator>
#include <optional>
#include <ostream>

#include "VirtualDisplay.h"
#include "appkit/Application.h"
#include "appkit/MessageText.h"
#include "office/Message.h"

using namespace Qt::StringLiterals;

namespace {

struct BoxTextCase {
    const char16_t* message;
    const char16_t* shown;
    const char16_t* fullStop = u".";  // the full stop of the interface's language
    friend void PrintTo(const BoxTextCase& c, std::ostream* os) {
        *os << '"' << QString::fromUtf16(c.message).toStdString() << '"';
    }
};

class ErrorBoxTextTest : public testing::TestWithParam<BoxTextCase> {};

TEST_P(ErrorBoxTextTest, ASentenceEndsWithTheFullStopOfItsLanguageOnce) {
    EXPECT_EQ(appkit::errorBoxText(QString::fromUtf16(GetParam().message),
                                   QString::fromUtf16(GetParam().fullStop)),
              QString::fromUtf16(GetParam().shown));
}

INSTANTIATE_TEST_SUITE_P(
    Messages, ErrorBoxTextTest,
    testing::Values(
        BoxTextCase{u"Cannot open file ", u"Cannot open file "},
        BoxTextCase{u"Cannot open file /tmp/a.txt", u"Cannot open file /tmp/a.txt."},
        BoxTextCase{u"Done.", u"Done."}, BoxTextCase{u"a-", u"a-"}, BoxTextCase{u"a/", u"a/."},
        BoxTextCase{u"", u""}, BoxTextCase{u"no printer named \"Q\"", u"no printer named \"Q\"."},
        BoxTextCase{u"at 'Q'", u"at 'Q'."}, BoxTextCase{u"(see lpstat -p)", u"(see lpstat -p)."},
        // A Chinese sentence ends with the Chinese full stop, whatever the interface.
        BoxTextCase{u"数据文件", u"数据文件。"},
        BoxTextCase{u"无法打印：打印服务未运行", u"无法打印：打印服务未运行。", u"。"},
        BoxTextCase{u"无法打印。", u"无法打印。"}, BoxTextCase{u"是否打印？", u"是否打印？"},
        // A translated message ending in a path takes the interface's full stop.
        BoxTextCase{u"无法打开文件 /tmp/a.txt", u"无法打开文件 /tmp/a.txt。", u"。"},
        BoxTextCase{u"Cannot open file /tmp/数据.txt", u"Cannot open file /tmp/数据.txt."}));

// The box shows a message in the interface's language, closed with that language's full stop.
TEST(ErrorBoxMessage, EndsWithTheFullStopOfTheLanguageItIsShownIn) {
    using zedi::Message;
    using zedi::MessageId;
    QTranslator translator;
    ASSERT_TRUE(translator.load(u"zedirararcy_zh_CN"_s, u":/i18n"_s));
    const Message openFile(MessageId::CannotOpenFile, {zedi::textPart("/tmp/a.txt")});
    const Message noSpooler(MessageId::CannotPrint,
                            {zedi::messagePart(Message(MessageId::SpoolerNotRunning))});
    const Message outside = zedi::verbatim("something else went wrong");
    EXPECT_EQ(appkit::errorBoxMessage(openFile), u"Cannot open file /tmp/a.txt."_s);
    EXPECT_EQ(appkit::errorBoxMessage(noSpooler),
              u"cannot print: the print spooler is not running."_s);
    QCoreApplication::installTranslator(&translator);
    const QString chineseOpenFile = appkit::errorBoxMessage(openFile);
    const QString chineseNoSpooler = appkit::errorBoxMessage(noSpooler);
    const QString chineseOutside = appkit::errorBoxMessage(outside);
    QCoreApplication::removeTranslator(&translator);
    EXPECT_EQ(chineseOpenFile, u"无法打开文件 /tmp/a.txt。"_s);
    EXPECT_EQ(chineseNoSpooler, u"无法打印：打印服务未运行。"_s);
    // A text from outside keeps its own language's full stop.
    EXPECT_EQ(chineseOutside, u"something else went wrong."_s);
}

// Sets or clears variables for one test and puts the old values back.
class ScopedEnvironment {
public:
    void set(const char* name, std::optional<QByteArray> value) {
        saved_.push_back({name, qEnvironmentVariableIsSet(name)
                                    ? std::optional<QByteArray>(qgetenv(name))
                                    : std::nullopt});
        if (value) {
            qputenv(name, *value);
        } else {
            qunsetenv(name);
        }
    }
    ~ScopedEnvironment() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second) {
                qputenv(it->first, *it->second);
            } else {
                qunsetenv(it->first);
            }
        }
    }

private:
    std::vector<std::pair<const char*, std::optional<QByteArray>>> saved_;
};

struct PlatformCase {
    const char* name;
    std::optional<QByteArray> platform, display, wayland;
    QByteArray expected;  // QT_QPA_PLATFORM afterwards; empty: unset
    friend void PrintTo(const PlatformCase& c, std::ostream* os) { *os << c.name; }
};

class PrepareEnvironmentTest : public testing::TestWithParam<PlatformCase> {};

TEST_P(PrepareEnvironmentTest, OffscreenOnlyWithoutADisplayThatAnswers) {
    const PlatformCase& c = GetParam();
    ScopedEnvironment env;
    env.set("QT_QPA_PLATFORM", c.platform);
    env.set("DISPLAY", c.display);
    env.set("WAYLAND_DISPLAY", c.wayland);
    appkit::prepareEnvironment();
    EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Displays, PrepareEnvironmentTest,
    testing::Values(
        PlatformCase{"none", std::nullopt, std::nullopt, std::nullopt, "offscreen"},
        PlatformCase{"emptyValues", "", "", "", "offscreen"},
        // Set, but no server there: Qt's default platform would abort.
        PlatformCase{"x11ThatDoesNotAnswer", std::nullopt, ":59123", std::nullopt, "offscreen"},
        PlatformCase{"x11ThatDoesNotAnswerBesideWayland", std::nullopt, ":59123", "wayland-0", ""},
        PlatformCase{"wayland", std::nullopt, std::nullopt, "wayland-0", ""},
        PlatformCase{"chosen", "xcb", std::nullopt, std::nullopt, "xcb"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PrepareEnvironment, AnX11DisplayThatAnswersIsUsed) {
    const VirtualDisplay server;
    if (!server.available()) {
        GTEST_SKIP() << "no Xvfb";
    }
    ScopedEnvironment env;
    env.set("QT_QPA_PLATFORM", std::nullopt);
    env.set("WAYLAND_DISPLAY", std::nullopt);
    env.set("DISPLAY", QByteArray::fromStdString(server.name()));
    const auto probe = appkit::prepareEnvironment();
    // X, and offscreen should the server turn Qt away after all.
    EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), "xcb;offscreen");
    EXPECT_NE(probe, nullptr);
}

TEST(PrepareEnvironment, RootGetsAPrivateRuntimeFolder) {
    if (getuid() != 0) {
        GTEST_SKIP() << "only root is given a runtime folder";
    }
    ScopedEnvironment env;
    env.set("XDG_RUNTIME_DIR", std::nullopt);
    appkit::prepareEnvironment();
    const QByteArray dir = qgetenv("XDG_RUNTIME_DIR");
    ASSERT_FALSE(dir.isEmpty());
    struct stat info {};
    ASSERT_EQ(stat(dir.constData(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(info.st_uid, 0u);
}

}  // namespace
