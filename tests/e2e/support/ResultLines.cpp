#include "ResultLines.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "JobFiles.h"
#include "ProgramRun.h"

namespace e2e {

std::vector<nlohmann::json> resultLines(const std::string& text) {
    std::vector<nlohmann::json> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        nlohmann::json parsed = nlohmann::json::parse(line, nullptr, false);
        EXPECT_FALSE(parsed.is_discarded()) << line;
        lines.push_back(std::move(parsed));
    }
    return lines;
}

std::vector<std::string> writeCertificates(const std::filesystem::path& dir, int count) {
    std::vector<std::string> names;
    std::string list;
    for (int i = 1; i <= count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "c%04d.dat", i);
        // Each its own document: the account differs.
        std::vector<std::string> fields(43, "x");
        fields[0] = "1";
        fields[1] = "8800" + std::to_string(100000 + i);
        fields[6] = kCustomerName;
        writeFile(dir / name, dataFile("0", "0", recordLine(fields, ',', '"')));
        names.emplace_back(name);
        list += (dir / name).string() + "\n";
    }
    writeFile(dir / "list", list);
    return names;
}

}  // namespace e2e
