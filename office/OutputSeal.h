#pragma once
// A keyed digest of the data a document was made from, kept in the PDF beside the data's SHA-256.
// Anyone may write a PDF that names some data's SHA-256; only a run of the user who holds the key
// can write the seal that goes with it. So a PDF found under a document's name is taken for this
// program's document of that data only when its seal verifies, never on what it says alone.
#include <optional>
#include <string>
#include <string_view>

#include "office/Settings.h"

namespace zedi {

// The document property holding the seal (HMAC-SHA-256, 64 lower-case hexadecimal digits).
inline constexpr char kDataSealProperty[] = "data_seal";

// Where the user's key is kept: $XDG_STATE_HOME/ZediRararCY/output.key, or under
// $HOME/.local/state when that is not set (or not absolute); nullopt without either.
std::optional<std::string> outputKeyPath(const EnvLookup& env);

class OutputSeal {
public:
    // The key in the file at path, made there first (32 random bytes, 0600, its folder 0700)
    // when there is none. nullopt when no key can be had, or the file is not a plain file of
    // this user's that nobody else may read or write: a key others can read seals nothing.
    static std::optional<OutputSeal> fromKeyFile(const std::string& path);

    std::string sealOf(std::string_view dataSha256) const;
    // Compared in time that does not depend on where the two first differ.
    bool verifies(std::string_view dataSha256, std::string_view seal) const;

private:
    explicit OutputSeal(std::string key) : key_(std::move(key)) {}
    std::string key_;
};

}  // namespace zedi
