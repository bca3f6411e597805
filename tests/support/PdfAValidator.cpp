#include "tests/support/PdfAValidator.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace test_support {
namespace {

namespace fs = std::filesystem;

constexpr const char* kJavaFolder = "/usr/share/java/";
const char* const kJars[] = {"preflight.jar", "pdfbox2.jar",         "fontbox2.jar",
                             "xmpbox.jar",    "commons-logging.jar", "javax.activation.jar",
                             "jaxb-api.jar"};

std::string shellQuoted(const std::string& word) {
    std::string quoted = "'";
    for (const char c : word) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

std::string classPath() {
    std::string path;
    for (const char* jar : kJars) {
        path += (path.empty() ? "" : ":") + std::string(kJavaFolder) + jar;
    }
    return path;
}

bool javaRuns() {
    return std::system("java -version >/dev/null 2>&1") == 0;
}

}  // namespace

std::optional<std::string> pdfAValidatorMissing() {
    if (!javaRuns()) {
        return "no java here";
    }
    for (const char* jar : kJars) {
        if (!fs::exists(fs::path(kJavaFolder) / jar)) {
            return std::string("no ") + kJavaFolder + jar + " here";
        }
    }
    return std::nullopt;
}

PdfAVerdicts validatePdfA(const std::vector<std::string>& pdfPaths) {
    // The class is run from its source (java 11's source launch): nothing to build. A file of
    // thousands of pages takes the validator several hundred megabytes; the bound keeps a run
    // beside other tests from taking a quarter of the machine's memory, as Java would.
    std::string command = "java -Xmx2g -Xss8m -cp " + classPath() + " " +
                          shellQuoted(std::string(TEST_SUPPORT_SOURCE_DIR) + "/ValidatePdfA.java");
    for (const std::string& path : pdfPaths) {
        command += " " + shellQuoted(path);
    }
    command += " 2>/dev/null";
    const std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) {
        throw std::runtime_error("cannot start the PDF/A validator");
    }
    std::string out;
    char buffer[4096];
    std::size_t read = 0;
    while ((read = fread(buffer, 1, sizeof buffer, pipe.get())) > 0) {
        out.append(buffer, read);
    }

    PdfAVerdicts verdicts;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        for (const std::string& path : pdfPaths) {
            if (line == "valid " + path) {
                verdicts[path];
            } else if (line.rfind("invalid " + path + ": ", 0) == 0) {
                verdicts[path].push_back(line.substr(10 + path.size()));
            }
        }
    }
    for (const std::string& path : pdfPaths) {
        if (verdicts.count(path) == 0) {
            throw std::runtime_error("the PDF/A validator said nothing about " + path + ":\n" +
                                     out);
        }
    }
    return verdicts;
}

}  // namespace test_support
