// A seal only the key's holder can make, from a key file that is the user's alone.
#include "office/OutputSeal.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace zedi {
namespace {

namespace fs = std::filesystem;

class OutputSealTest : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/zedi-seal-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
    }
    void TearDown() override { fs::remove_all(root_); }
    std::string keyAt(const std::string& name) const {
        return (root_ / name / "ZediRararCY" / "output.key").string();
    }

    fs::path root_;
};

const std::string kDigest(64, 'd');

TEST_F(OutputSealTest, AKeyIsMadeOnceForItsOwnerAloneAndSealsWhatItWasGiven) {
    const std::optional<OutputSeal> seal = OutputSeal::fromKeyFile(keyAt("state"));
    ASSERT_TRUE(seal);
    struct stat key {};
    ASSERT_EQ(::stat(keyAt("state").c_str(), &key), 0);
    EXPECT_EQ(key.st_mode & 07777, 0600U);
    EXPECT_EQ(key.st_size, 32);
    struct stat folder {};
    ASSERT_EQ(::stat((root_ / "state" / "ZediRararCY").c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 077, 0U);

    const std::string sealed = seal->sealOf(kDigest);
    EXPECT_EQ(sealed.size(), 64U);
    EXPECT_TRUE(seal->verifies(kDigest, sealed));
    // The same key read again; another data's digest, another key, a cut seal: no.
    EXPECT_TRUE(OutputSeal::fromKeyFile(keyAt("state"))->verifies(kDigest, sealed));
    EXPECT_FALSE(seal->verifies(std::string(64, 'e'), sealed));
    EXPECT_FALSE(OutputSeal::fromKeyFile(keyAt("other"))->verifies(kDigest, sealed));
    EXPECT_FALSE(seal->verifies(kDigest, sealed.substr(0, 63)));
    EXPECT_FALSE(seal->verifies(kDigest, ""));
}

TEST_F(OutputSealTest, AKeyOthersCanReadOrALinkToOneSealsNothing) {
    ASSERT_TRUE(OutputSeal::fromKeyFile(keyAt("state")));
    ASSERT_EQ(::chmod(keyAt("state").c_str(), 0644), 0);
    EXPECT_FALSE(OutputSeal::fromKeyFile(keyAt("state")));
    ASSERT_EQ(::chmod(keyAt("state").c_str(), 0600), 0);

    fs::create_directories(fs::path(keyAt("linked")).parent_path());
    fs::create_symlink(keyAt("state"), keyAt("linked"));
    EXPECT_FALSE(OutputSeal::fromKeyFile(keyAt("linked")));

    fs::create_directories(fs::path(keyAt("short")).parent_path());
    std::ofstream(keyAt("short")) << "short";
    ::chmod(keyAt("short").c_str(), 0600);
    EXPECT_FALSE(OutputSeal::fromKeyFile(keyAt("short")));
}

TEST(OutputKeyPathTest, TheStateFolderOrTheHomes) {
    const auto env = [](std::optional<std::string> state, std::optional<std::string> home) {
        return [=](const char* name) -> std::optional<std::string> {
            return std::string(name) == "XDG_STATE_HOME" ? state
                   : std::string(name) == "HOME"         ? home
                                                         : std::nullopt;
        };
    };
    EXPECT_EQ(outputKeyPath(env("/s", "/h")), "/s/ZediRararCY/output.key");
    EXPECT_EQ(outputKeyPath(env("relative", "/h")), "/h/.local/state/ZediRararCY/output.key");
    EXPECT_EQ(outputKeyPath(env(std::nullopt, "/h")), "/h/.local/state/ZediRararCY/output.key");
    EXPECT_EQ(outputKeyPath(env(std::nullopt, std::nullopt)), std::nullopt);
}

}  // namespace
}  // namespace zedi
