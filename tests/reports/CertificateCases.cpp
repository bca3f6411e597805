/*
 * Builds the certificate test data and the page each case should print. customerRecord() turns a
 * map of fields into one quoted line, jobLines() puts control lines before the records and encodes
 * them, and expectedPage() applies a case's changes to the captions of the layout table.
 * buildCases() mostly states a case as its difference from one full record and that record's page,
 * through with() and merged(). The list is built on the first certificateCases() call and shared
 * from then on.
 */
#include "CertificateCases.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <string_view>

#include "GbkEncoding.h"
#include "driver/FitTwoLines.h"
#include "driver/WrapBox.h"
#include "reports/JJZHQRSLayout.h"

namespace certificate_test {

namespace {

// A run of 39 CJK characters, all in GB2312.
constexpr char16_t kCjkRun[] =
    u"北京市海淀区中关村南大街甲十八号院国际大厦东塔楼二十一层零八室春夏秋冬山水云月";

// With the default fieldCount of 22, fields 2 to 21 are all delivered, as the empty field 22 takes
// the undelivered last place. No two values are equal, and the fields that fullPage() leaves out
// hold texts found nowhere on it, so a label filled from the wrong field fails.
std::map<int, Text> fullRecord() {
    return {
        {2, u"未用二"},
        {3, u"未用三"},
        {4, u"张伟先生"},
        {5, cjk(30)},
        {6, u"518057"},
        {7, u"张伟"},
        {8, u"未用八"},
        {9, u"未用九"},
        {10, u"880012345678"},
        {11, u"020301"},
        {12, u"未用十二"},
        {13, u"身份证"},
        {14, u"440305198507213618"},
        {15, u"0755-86001234"},
        {16, u"13800138000"},
        {17, u"zhangwei@example.com"},
        {18, u"未用十八"},
        {19, u"未用十九"},
        {20, u"护照"},
        {21, u"G12345678"},
    };
}

std::map<int, Text> with(std::map<int, Text> values, const std::map<int, Text>& changes) {
    for (const auto& [number, value] : changes) {
        values[number] = value;
    }
    return values;
}

// Later entries replace earlier ones for the same label.
std::vector<Expectation> merged(std::vector<Expectation> base,
                                const std::vector<Expectation>& changes) {
    for (const Expectation& change : changes) {
        // The whole entry is replaced, so a change without topPx goes back to -1, the designed
        // top. One entry per label matters: expectedPage() applies entries in turn, and an earlier
        // topPx would outlast a later entry that has none.
        auto same = std::find_if(base.begin(), base.end(),
                                 [&](const Expectation& e) { return e.label == change.label; });
        if (same == base.end()) {
            base.push_back(change);
        } else {
            *same = change;
        }
    }
    return base;
}

// What the full record prints: a 30-character address takes two lines in both forms.
std::vector<Expectation> fullPage() {
    // A label left out here keeps its caption, so one that must print nothing needs an entry with
    // empty text. The address splits as 22 + 8 characters in the mailing block and 27 + 3 in the
    // other form, where qrlblAddress1 is used instead when one line is enough.
    return {
        {"qrlblPostCode", u"518057"},
        {"qrlblAddress", cjk(22)},
        {"qrlblAddressEx", cjk(8, 22)},
        {"qrlblReceiver", u"张伟先生"},
        {"qrlblReceiverEx", u""},
        {"qrlblCustName", u"张伟"},
        {"qrlblFundAcco", u"880012345678"},
        {"qrlblAgencyNo", u"020301"},
        {"qrlblIdentityType", u"身份证"},
        {"qrlblIdentityNo", u"440305198507213618"},
        {"qrlblIdentityNo1", u""},
        {"qrlblIdentityNo2", u""},
        {"qrlblConIdenType", u"护照"},
        {"qrlblConIdenNo", u"G12345678"},
        {"QRLabel1", cjk(27)},
        {"qrlblAddress1", u""},
        {"QRLabel2", cjk(3, 27)},
        {"qrlblPostCode1", u"518057"},
        {"qrlblEmail", u"zhangwei@example.com"},
        {"qrlblPhone", u"0755-86001234"},
        {"qrlblMobileNo", u"13800138000"},
    };
}

Text initialCaption(const char* label) {
    for (const rk::LabelSpec& row : zedi::jjzhqrs::labels()) {
        if (std::string_view(row.name) == label) {
            return row.caption;
        }
    }
    // Returning an empty caption instead would make expectedPage() treat the label as one that
    // prints nothing.
    throw std::invalid_argument(std::string("the certificate has no label ") + label);
}

// An ID number too long for one line of the 141-pixel box.
const Text kLongIdentityNo = u"港澳居民来往内地通行证H0123456789";

// The expected split comes from FitTwoLines() because the number mixes Chinese characters with
// Latin letters and digits, so the break cannot be found by counting. A number that fits one line
// throws, as the case would no longer reach the two-line labels.
zedi::TwoLines identityFit(const Text& value) {
    zedi::WrapBox box(357);
    zedi::TwoLines fit = zedi::FitTwoLines(box, 141, value);
    if (fit.lineCount < 2) {
        throw std::logic_error("the long ID number no longer wraps at 141 pixels");
    }
    return fit;
}

// The address lengths sit around two limits, 22 characters a line in the mailing block and 27 in
// the other form: 10 wraps in neither, 23 in the first only, 28 in both. A one-line mailing
// address raises the receiver to 162 pixels; a two-line one leaves it at its designed top.
std::vector<CertificateCase> buildCases() {
    std::vector<CertificateCase> cases;
    cases.push_back({"FullRecord", {customerRecord(fullRecord())}, fullPage()});

    // cjk(25, 5) covers offsets 5 to 29, so the receiver splits into 22 characters from offset 5
    // and 3 from offset 27.
    cases.push_back({"OneLineAddressRaisesTheReceiver",
                     {customerRecord(with(fullRecord(), {{4, cjk(25, 5)}, {5, cjk(10)}}))},
                     merged(fullPage(), {
                                            {"qrlblAddress", cjk(10)},
                                            {"qrlblAddressEx", u""},
                                            {"qrlblReceiver", cjk(22, 5), 162},
                                            {"qrlblReceiverEx", cjk(3, 27), 182},
                                            {"qrlblAddress1", cjk(10)},
                                            {"QRLabel1", u""},
                                            {"QRLabel2", u""},
                                        })});

    // Field 5 is delivered, though empty, so it counts as a one-line address and still raises the
    // receiver. A field that is not delivered leaves the captions and the designed place alone.
    cases.push_back({"EmptyAddressIsOneEmptyLine",
                     {customerRecord(with(fullRecord(), {{5, u""}}))},
                     merged(fullPage(), {
                                            {"qrlblAddress", u""},
                                            {"qrlblAddressEx", u""},
                                            {"qrlblReceiver", u"张伟先生", 162},
                                            {"qrlblAddress1", u""},
                                            {"QRLabel1", u""},
                                            {"QRLabel2", u""},
                                        })});

    cases.push_back({"Address23WrapsOnlyInTheMailingBlock",
                     {customerRecord(with(fullRecord(), {{5, cjk(23)}}))},
                     merged(fullPage(), {
                                            {"qrlblAddress", cjk(22)},
                                            {"qrlblAddressEx", cjk(1, 22)},
                                            {"qrlblAddress1", cjk(23)},
                                            {"QRLabel1", u""},
                                            {"QRLabel2", u""},
                                        })});

    cases.push_back({"Address28WrapsInBothForms",
                     {customerRecord(with(fullRecord(), {{5, cjk(28)}}))},
                     merged(fullPage(), {
                                            {"qrlblAddress", cjk(22)},
                                            {"qrlblAddressEx", cjk(6, 22)},
                                            {"QRLabel1", cjk(27)},
                                            {"QRLabel2", cjk(1, 27)},
                                            {"qrlblAddress1", u""},
                                        })});

    const zedi::TwoLines longId = identityFit(kLongIdentityNo);
    cases.push_back({"IdentityNoWrapsAt141",
                     {customerRecord(with(fullRecord(), {{14, kLongIdentityNo}}))},
                     merged(fullPage(), {
                                            {"qrlblIdentityNo", u""},
                                            {"qrlblIdentityNo1", longId.line1},
                                            {"qrlblIdentityNo2", longId.line2},
                                        })});

    // 15 fields deliver 1 to 14: phone, mobile, e-mail and the agent's ID keep their captions.
    cases.push_back(
        {"FewerThan22Fields",
         {customerRecord(fullRecord(), 15)},
         merged(fullPage(), {
                                {"qrlblPhone", initialCaption("qrlblPhone")},
                                {"qrlblMobileNo", initialCaption("qrlblMobileNo")},
                                {"qrlblEmail", initialCaption("qrlblEmail")},
                                {"qrlblConIdenType", initialCaption("qrlblConIdenType")},
                                {"qrlblConIdenNo", initialCaption("qrlblConIdenNo")},
                            })});

    // The second record delivers fields 1 to 15; the first keeps the rest. The first hid the
    // one-line ID label, the second shows it again.
    cases.push_back(
        {"SeveralCustomerRecordsLastDeliveryWins",
         {customerRecord(with(fullRecord(), {{14, kLongIdentityNo}})), u"\"2\",\"20240101\",\"x\"",
          customerRecord({{4, u"李娜"},
                          {5, cjk(12, 3)},
                          {6, u"100080"},
                          {7, u"李娜"},
                          {10, u"880099990000"},
                          {11, u"010201"},
                          {13, u"护照"},
                          {14, u"E12345678"},
                          {15, u"010-62501234"}},
                         16)},
         merged(fullPage(), {
                                {"qrlblReceiver", u"李娜", 162},
                                {"qrlblAddress", cjk(12, 3)},
                                {"qrlblAddressEx", u""},
                                {"qrlblAddress1", cjk(12, 3)},
                                {"QRLabel1", u""},
                                {"QRLabel2", u""},
                                {"qrlblPostCode", u"100080"},
                                {"qrlblPostCode1", u"100080"},
                                {"qrlblCustName", u"李娜"},
                                {"qrlblFundAcco", u"880099990000"},
                                {"qrlblAgencyNo", u"010201"},
                                {"qrlblIdentityType", u"护照"},
                                {"qrlblIdentityNo", u"E12345678"},
                                {"qrlblIdentityNo1", u""},
                                {"qrlblIdentityNo2", u""},
                                {"qrlblPhone", u"010-62501234"},
                            })});

    // The first record raises the receiver under its one-line address; the second record's
    // two-line address puts it back under both lines instead of over the second.
    cases.push_back(
        {"LaterTwoLineAddressPutsTheReceiverBack",
         {customerRecord(with(fullRecord(), {{5, cjk(12)}})), customerRecord(fullRecord())},
         fullPage()});

    // Grid rows, a line of one character and an empty line are no customer records.
    cases.push_back({"NoCustomerRecordPrintsTheCaptions",
                     {u"\"2\",\"a\",\"b\",\"c\"", u"\"3\",\"a\",\"b\"", u"1", u""},
                     {}});
    return cases;
}

}  // namespace

// Numbers above fieldCount are dropped even if values has them, and gaps are written as "" so that
// later fields keep their position. With only field 4 set to x and fieldCount 5, the line is
// "1","","","x","" and delivers fields 1 to 4. Values are not escaped, so they must not contain a
// quote.
Text customerRecord(const std::map<int, Text>& values, int fieldCount) {
    Text line = u"\"1\"";
    for (int number = 2; number <= fieldCount; ++number) {
        auto found = values.find(number);
        line += u",\"";
        if (found != values.end()) {
            line += found->second;
        }
        line += u"\"";
    }
    return line;
}

// substr() takes the offset first, the reverse of this signature. It cuts a count that runs past
// the end, and throws std::out_of_range for an offset above 39.
Text cjk(int n, int offset) {
    return Text(kCjkRun).substr(offset, n);
}

zedi::DataLines jobLines(const std::vector<Text>& records) {
    std::string bytes = "0\r\n0\r\n\r\n\r\n";
    for (const Text& record : records) {
        bytes += zedi::encodeGbk(record) + "\r\n";
    }
    return zedi::DataLines::fromBytes(bytes);
}

const std::vector<CertificateCase>& certificateCases() {
    // The first call must come after kLongIdentityNo is initialized. gtest keeps to that, since it
    // evaluates ValuesIn() from InitGoogleTest() and not during static initialization.
    static const std::vector<CertificateCase> cases = buildCases();
    return cases;
}

// Walking the layout table gives each label its caption and designed place before the changes
// apply. Text is tested for emptiness only afterwards, since a change can blank a caption or fill
// an empty one.
std::vector<PrintedLabel> expectedPage(const std::vector<Expectation>& changes) {
    std::vector<PrintedLabel> page;
    for (const rk::LabelSpec& row : zedi::jjzhqrs::labels()) {
        PrintedLabel printed{row.name, row.caption, row.leftPx, row.topPx};
        for (const Expectation& change : changes) {
            if (change.label == row.name) {
                printed.text = change.text;
                if (change.topPx >= 0) {
                    printed.topPx = change.topPx;
                }
            }
        }
        if (!printed.text.empty()) {
            page.push_back(printed);
        }
    }
    return page;
}

// A layout pixel is 1/96 inch, so the raised receiver at 162 pixels lies 10 + 162 * 25.4 / 96 =
// 52.86 mm from the top edge.
double pageMmFromPixels(int px) {
    return 10.0 + px * 25.4 / 96.0;
}

// gtest needs these suffixes to be unique and made of letters and digits only.
std::string caseName(const CertificateCase& c) {
    return c.name;
}

void PrintTo(const CertificateCase& c, std::ostream* os) {
    *os << c.name;
}

}  // namespace certificate_test
