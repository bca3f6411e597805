#include "office/OutputSeal.h"

#include <fcntl.h>
#include <nettle/hmac.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>

namespace zedi {

namespace {

constexpr std::size_t kKeyBytes = 32;
// Says what the digest is of, so that the key never signs anything else by chance.
constexpr std::string_view kSealedWhat = "ZediRararCY data_sha256 ";

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

std::optional<std::string> readKey(const std::string& path) {
    // Never through a link, never waiting on a FIFO put there instead.
    const Descriptor file(
        ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW));
    struct stat info {};
    if (file.get() < 0 || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_uid != ::geteuid() || (info.st_mode & 077) != 0 ||
        info.st_size != static_cast<off_t>(kKeyBytes)) {
        return std::nullopt;
    }
    std::string key(kKeyBytes, '\0');
    std::size_t have = 0;
    while (have < key.size()) {
        const ssize_t got = ::read(file.get(), key.data() + have, key.size() - have);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return std::nullopt;
        }
        have += static_cast<std::size_t>(got);
    }
    return key;
}

// Written whole under a name of its own, then linked under path: two runs making the key at the
// same moment both end up with the one that took the name, and none reads half a key.
void makeKey(const std::string& path) {
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::error_code ignored;
    std::filesystem::create_directories(folder.parent_path(), ignored);
    ::mkdir(folder.c_str(), 0700);
    std::string key(kKeyBytes, '\0');
    if (::getrandom(key.data(), key.size(), 0) != static_cast<ssize_t>(key.size())) {
        return;
    }
    const std::string partName = path + "." + std::to_string(::getpid()) + ".part";
    {
        const Descriptor part(
            ::open(partName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (part.get() < 0) {
            return;
        }
        const bool whole =
            ::write(part.get(), key.data(), key.size()) == static_cast<ssize_t>(key.size()) &&
            ::fsync(part.get()) == 0;
        if (whole) {
            ::link(partName.c_str(), path.c_str());
        }
    }
    ::unlink(partName.c_str());
}

std::string hex(const std::uint8_t* bytes, std::size_t size) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * size);
    for (std::size_t i = 0; i < size; ++i) {
        text += kHex[bytes[i] >> 4];
        text += kHex[bytes[i] & 0xF];
    }
    return text;
}

}  // namespace

std::optional<std::string> outputKeyPath(const EnvLookup& env) {
    constexpr std::string_view kFile = "/ZediRararCY/output.key";
    if (const std::optional<std::string> state = env("XDG_STATE_HOME");
        state && state->starts_with('/')) {
        return *state + std::string(kFile);
    }
    if (const std::optional<std::string> home = env("HOME"); home && home->starts_with('/')) {
        return *home + "/.local/state" + std::string(kFile);
    }
    return std::nullopt;
}

std::optional<OutputSeal> OutputSeal::fromKeyFile(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 && errno == ENOENT) {
        makeKey(path);
    }
    std::optional<std::string> key = readKey(path);
    if (!key) {
        return std::nullopt;
    }
    return OutputSeal(std::move(*key));
}

std::string OutputSeal::sealOf(std::string_view dataSha256) const {
    hmac_sha256_ctx context{};
    hmac_sha256_set_key(&context, key_.size(), reinterpret_cast<const std::uint8_t*>(key_.data()));
    hmac_sha256_update(&context, kSealedWhat.size(),
                       reinterpret_cast<const std::uint8_t*>(kSealedWhat.data()));
    hmac_sha256_update(&context, dataSha256.size(),
                       reinterpret_cast<const std::uint8_t*>(dataSha256.data()));
    std::uint8_t digest[SHA256_DIGEST_SIZE];
    hmac_sha256_digest(&context, sizeof digest, digest);
    return hex(digest, sizeof digest);
}

bool OutputSeal::verifies(std::string_view dataSha256, std::string_view seal) const {
    const std::string expected = sealOf(dataSha256);
    if (seal.size() != expected.size()) {
        return false;
    }
    unsigned char difference = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        difference |= static_cast<unsigned char>(expected[i] ^ seal[i]);
    }
    return difference == 0;
}

}  // namespace zedi
