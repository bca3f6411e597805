#pragma once
// The result lines a batch wrote, read back as JSON.
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace e2e {

// Every line of text as JSON; a line that is not JSON fails the test.
std::vector<nlohmann::json> resultLines(const std::string& text);

// The data files of a generated batch: count certificates named c0001.dat … in dir, and the
// list naming them (dir/list).
std::vector<std::string> writeCertificates(const std::filesystem::path& dir, int count);

}  // namespace e2e
