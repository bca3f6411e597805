// The application object: error box text, and the start-up environment without a display.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFileInfo>
#include <optional>
#include <ostream>

#include "appkit/Application.h"

using namespace Qt::StringLiterals;

namespace {

struct BoxTextCase {
    const char16_t* message;
    const char16_t* shown;
    friend void PrintTo(const BoxTextCase& c, std::ostream* os) {
        *os << '"' << QString::fromUtf16(c.message).toStdString() << '"';
    }
};

class ErrorBoxTextTest : public testing::TestWithParam<BoxTextCase> {};

TEST_P(ErrorBoxTextTest, FullStopOnlyAfterCharactersAboveIt) {
    EXPECT_EQ(appkit::errorBoxText(QString::fromUtf16(GetParam().message)),
              QString::fromUtf16(GetParam().shown));
}

INSTANTIATE_TEST_SUITE_P(
    Messages, ErrorBoxTextTest,
    testing::Values(BoxTextCase{u"Cannot open file ", u"Cannot open file "},
                    BoxTextCase{u"Cannot open file /tmp/a.txt", u"Cannot open file /tmp/a.txt."},
                    BoxTextCase{u"Done.", u"Done."}, BoxTextCase{u"a-", u"a-"},
                    BoxTextCase{u"a/", u"a/."}, BoxTextCase{u"数据文件", u"数据文件."},
                    BoxTextCase{u"", u""}));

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

TEST_P(PrepareEnvironmentTest, OffscreenOnlyWithoutAnyDisplay) {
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
    testing::Values(PlatformCase{"none", std::nullopt, std::nullopt, std::nullopt, "offscreen"},
                    PlatformCase{"emptyValues", "", "", "", "offscreen"},
                    PlatformCase{"x11", std::nullopt, ":5", std::nullopt, ""},
                    PlatformCase{"wayland", std::nullopt, std::nullopt, "wayland-0", ""},
                    PlatformCase{"chosen", "xcb", std::nullopt, std::nullopt, "xcb"}),
    [](const auto& info) { return std::string(info.param.name); });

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
