#pragma once
// Certificate data for the tests: record lines built field by field, and the page each case
// must print (every label that shows text, with its text and designed place).
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "driver/DataLines.h"
#include "driver/Text.h"

namespace certificate_test {

using zedi::Text;

// A kind-"1" record: fields 2 .. fieldCount quoted and joined by commas; fields not in values
// are empty. The last field is never delivered, so fieldCount must exceed the highest field read.
Text customerRecord(const std::map<int, Text>& values, int fieldCount = 22);

// The first n characters of a run of distinct CJK characters (no blanks), starting at offset.
Text cjk(int n, int offset = 0);

// Four control lines for the certificate followed by the given record lines, as GBK bytes.
zedi::DataLines jobLines(const std::vector<Text>& records);

struct PrintedLabel {
    std::string label;
    Text text;
    int leftPx;
    int topPx;
};

struct Expectation {
    std::string label;
    Text text;       // empty: the label prints nothing
    int topPx = -1;  // -1: the designed top
};

struct CertificateCase {
    std::string name;
    std::vector<Text> records;
    std::vector<Expectation> changes;  // against the designed captions and places
};

const std::vector<CertificateCase>& certificateCases();

// The designed page (initial captions) with a case's changes applied.
std::vector<PrintedLabel> expectedPage(const std::vector<Expectation>& changes);

// Report pixels to millimetres from the paper edge (the band sits at the 10 mm margins).
double pageMmFromPixels(int px);

// Name for a test-case suffix, and for failure messages.
std::string caseName(const CertificateCase& c);
void PrintTo(const CertificateCase& c, std::ostream* os);

}  // namespace certificate_test
