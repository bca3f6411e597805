// The calibration sheet as laid out: which fields each form's sheet names, that no two texts
// overprint each other with the real font or the font-free measurer, and that every name is
// beside its crosshair or joined to it by a line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "driver/Text.h"
#include "reportkit/core/FixedPitchMeasurer.h"
#include "reportkit/core/RecordingSink.h"
#include "reportkit/core/Renderer.h"
#include "reportkit/qt/QtTextMeasurer.h"
#include "reports/CalibrationSheet.h"
#include "tests/support/RecordedItems.h"

namespace zedi {
namespace {

// Whether the point lies inside box, its edges not counted.
bool covers(const SheetBox& box, double xMm, double yMm) {
    return xMm > box.leftMm && xMm < box.rightMm() && yMm > box.topMm && yMm < box.bottomMm();
}

constexpr double kMmPerPixel = 25.4 / 96.0;

// The words each paper form prints beside its value boxes.
const std::set<std::u16string> kCertificateNames{
    u"邮寄邮编",       u"邮寄地址1",      u"邮寄地址2", u"收件人1",   u"收件人2",   u"客户名称",
    u"基金账号",       u"开户机构",       u"证件类型",  u"证件号码",  u"证件号码1", u"证件号码2",
    u"经办人证件类型", u"经办人证件号码", u"通讯地址",  u"通讯地址1", u"通讯地址2", u"邮政编码",
    u"电子邮件",       u"联系电话",       u"手机号码"};
const std::set<std::u16string> kStatementNames{
    u"邮寄邮编",  u"邮寄地址1", u"邮寄地址2", u"收件人1",  u"收件人2",
    u"客户名称1", u"客户名称2", u"基金账号",  u"截止日期", u"交易确认起止日期",
    u"上栏1",     u"上栏2",     u"上栏3",     u"上栏4",    u"上栏5",
    u"上栏6",     u"下栏1",     u"下栏2",     u"下栏3",    u"下栏4",
    u"下栏5",     u"下栏6",     u"下栏7",     u"下栏8"};

struct SheetCase {
    const char* name;
    ReportKind form;
    bool realFont;  // measured with the printed face, else one em a wide character
};

std::string utf8(const std::u16string& text) {
    return toUtf8(text);
}

SheetBox boxOf(const rk::TextItem& item) {
    return {item.textLeftMm, item.lineTopMm, item.textWidthMm, item.boxHeightMm};
}

class CalibrationSheetLayoutTest : public ::testing::TestWithParam<SheetCase> {
protected:
    void SetUp() override {
        CalibrationSheet sheet(GetParam().form, "Forms", PaperOffsets{});
        std::unique_ptr<rk::TextMeasurer> measurer;
        if (GetParam().realFont) {
            measurer = std::make_unique<rk::qt::QtTextMeasurer>(1200);
        } else {
            measurer = std::make_unique<rk::FixedPitchMeasurer>();
        }
        rk::Renderer::render(sheet, sink_, *measurer);
        ASSERT_EQ(sink_.pageCount(), 1);
    }

    std::vector<rk::TextItem> names() const { return rktest::itemsOf(sink_, "field name"); }

    const std::set<std::u16string>& expectedNames() const {
        return GetParam().form == ReportKind::Certificate ? kCertificateNames : kStatementNames;
    }

    rk::RecordingSink sink_;
};

TEST_P(CalibrationSheetLayoutTest, NamesEveryFieldOfItsFormOnceByThePaperFormsWords) {
    std::multiset<std::u16string> printed;
    for (const rk::TextItem& item : names()) {
        printed.insert(item.text);
    }
    EXPECT_EQ(std::set<std::u16string>(printed.begin(), printed.end()), expectedNames());
    EXPECT_EQ(printed.size(), expectedNames().size());
    // No internal names ("C:QRLabel1", "qrlblCustName") anywhere on the sheet.
    for (const rk::TextItem& item : names()) {
        EXPECT_EQ(item.text.find(u':'), std::u16string::npos) << utf8(item.text);
    }
    for (const rk::TextItem& item : sink_.items()) {
        EXPECT_EQ(item.text.find(u"qrlbl"), std::u16string::npos) << utf8(item.text);
        EXPECT_EQ(item.text.find(u"QR"), std::u16string::npos) << utf8(item.text);
    }
}

TEST_P(CalibrationSheetLayoutTest, NoTwoTextsOverprintEachOther) {
    const std::vector<rk::TextItem>& items = sink_.items();
    for (std::size_t i = 0; i < items.size(); ++i) {
        const SheetBox a = boxOf(items[i]);
        EXPECT_GE(a.leftMm, 0);
        EXPECT_GE(a.topMm, 0);
        EXPECT_LE(a.rightMm(), 210);
        EXPECT_LE(a.bottomMm(), 297);
        for (std::size_t j = i + 1; j < items.size(); ++j) {
            EXPECT_FALSE(a.overlaps(boxOf(items[j])))
                << utf8(items[i].text) << " and " << utf8(items[j].text);
        }
    }
}

// A line of the sheet from (x, y) to a point on the box's edge.
bool leaderJoins(const std::vector<rk::LineItem>& lines, double x, double y, const SheetBox& box) {
    constexpr double kOn = 0.05;
    for (const rk::LineItem& line : lines) {
        if (std::fabs(line.x1Mm - x) > kOn || std::fabs(line.y1Mm - y) > kOn) {
            continue;
        }
        const bool onEdge = line.x2Mm >= box.leftMm - kOn && line.x2Mm <= box.rightMm() + kOn &&
                            line.y2Mm >= box.topMm - kOn && line.y2Mm <= box.bottomMm() + kOn;
        const double length = std::hypot(line.x2Mm - x, line.y2Mm - y);
        if (onEdge && length > calibration::kCrossArmMm * 0.5) {
            return true;
        }
    }
    return false;
}

bool crosshairAt(const std::vector<rk::LineItem>& lines, double x, double y) {
    constexpr double kOn = 0.01;
    const double arm = calibration::kCrossArmMm;
    bool across = false;
    bool down = false;
    for (const rk::LineItem& line : lines) {
        across = across || (std::fabs(line.x1Mm - (x - arm)) < kOn &&
                            std::fabs(line.x2Mm - (x + arm)) < kOn &&
                            std::fabs(line.y1Mm - y) < kOn && std::fabs(line.y2Mm - y) < kOn);
        down = down ||
               (std::fabs(line.y1Mm - (y - arm)) < kOn && std::fabs(line.y2Mm - (y + arm)) < kOn &&
                std::fabs(line.x1Mm - x) < kOn && std::fabs(line.x2Mm - x) < kOn);
    }
    return across && down;
}

TEST_P(CalibrationSheetLayoutTest, EveryNameSitsBesideItsCrosshairOrIsJoinedToIt) {
    const std::vector<rk::TextItem> printed = names();
    for (const CalibrationAnchor& anchor : calibrationAnchors(GetParam().form)) {
        SCOPED_TRACE(utf8(anchor.caption));
        EXPECT_TRUE(crosshairAt(sink_.lines(), anchor.xMm, anchor.yMm));
        const auto name = std::find_if(printed.begin(), printed.end(), [&](const auto& item) {
            return item.text == anchor.caption;
        });
        ASSERT_NE(name, printed.end());
        // The printed name stays within the room the sheet kept for it.
        const SheetBox box = boxOf(*name);
        const SheetBox& room = anchor.label;
        EXPECT_GE(box.leftMm, room.leftMm - 0.01);
        EXPECT_GE(box.topMm, room.topMm - 0.01);
        EXPECT_LE(box.rightMm(), room.rightMm() + 0.01);
        EXPECT_LE(box.bottomMm(), room.bottomMm() + 0.01);
        const double nearX = std::clamp(anchor.xMm, room.leftMm, room.rightMm());
        const double nearY = std::clamp(anchor.yMm, room.topMm, room.bottomMm());
        const double distance = std::hypot(nearX - anchor.xMm, nearY - anchor.yMm);
        if (distance > 1.5) {
            EXPECT_TRUE(leaderJoins(sink_.lines(), anchor.xMm, anchor.yMm, anchor.label));
        }
        // A name covers no crosshair's centre, its own or another's.
        for (const CalibrationAnchor& other : calibrationAnchors(GetParam().form)) {
            EXPECT_FALSE(covers(box, other.xMm, other.yMm)) << utf8(other.caption);
        }
    }
}

// Neither a name nor a ruler's number touches any crosshair's arm, and the rulers keep every
// number.
TEST_P(CalibrationSheetLayoutTest, NoNameOrRulerNumberTouchesACrosshair) {
    const std::vector<CalibrationAnchor> anchors = calibrationAnchors(GetParam().form);
    std::vector<rk::TextItem> texts = names();
    const std::vector<rk::TextItem> numbers = rktest::itemsOf(sink_, "ruler number");
    EXPECT_EQ(numbers.size(), 20u + 29u);  // every 10 mm to 200 across and to 290 down
    texts.insert(texts.end(), numbers.begin(), numbers.end());
    for (const rk::TextItem& item : texts) {
        for (const CalibrationAnchor& anchor : anchors) {
            for (const bool across : {true, false}) {
                EXPECT_FALSE(boxOf(item).overlaps(crossArm(anchor.xMm, anchor.yMm, across)))
                    << utf8(item.text) << " and the crosshair of " << utf8(anchor.caption);
            }
        }
    }
}

// Which crosshair a name belongs to is plain: a name beside a crosshair has no other crosshair
// nearly as near, every name of a group of close crosshairs is joined to its own by a line
// that crosses no other name and no other line, and no name stands far off.
TEST_P(CalibrationSheetLayoutTest, EachNameIsPlainlyItsCrosshairs) {
    const std::vector<CalibrationAnchor> anchors = calibrationAnchors(GetParam().form);
    const std::vector<rk::TextItem> printed = names();
    const auto distance = [](const SheetBox& box, double x, double y) {
        return std::hypot(std::clamp(x, box.leftMm, box.rightMm()) - x,
                          std::clamp(y, box.topMm, box.bottomMm()) - y);
    };
    const auto boxNamed = [&](const std::u16string& caption) {
        const auto found = std::find_if(printed.begin(), printed.end(),
                                        [&](const auto& item) { return item.text == caption; });
        return found == printed.end() ? SheetBox{} : boxOf(*found);
    };
    int grouped = 0;
    for (const CalibrationAnchor& anchor : anchors) {
        SCOPED_TRACE(utf8(anchor.caption));
        const SheetBox box = boxNamed(anchor.caption);
        const double own = distance(box, anchor.xMm, anchor.yMm);
        EXPECT_LE(own, 25.0);
        bool inGroup = false;
        for (const CalibrationAnchor& other : anchors) {
            if (&other == &anchor) {
                continue;
            }
            inGroup = inGroup || std::hypot(other.xMm - anchor.xMm, other.yMm - anchor.yMm) < 5.0;
            if (!anchor.leader) {
                EXPECT_GT(distance(box, other.xMm, other.yMm), own + 1.0) << utf8(other.caption);
            }
        }
        if (inGroup) {
            ++grouped;
            EXPECT_TRUE(anchor.leader);
            EXPECT_TRUE(leaderJoins(sink_.lines(), anchor.xMm, anchor.yMm, anchor.label));
        }
        if (!anchor.leader) {
            continue;
        }
        const double toX = std::clamp(anchor.xMm, anchor.label.leftMm, anchor.label.rightMm());
        const double toY = std::clamp(anchor.yMm, anchor.label.topMm, anchor.label.bottomMm());
        for (const CalibrationAnchor& other : anchors) {
            if (&other != &anchor) {
                EXPECT_FALSE(
                    segmentMeets(anchor.xMm, anchor.yMm, toX, toY, boxNamed(other.caption)))
                    << "its line crosses " << utf8(other.caption);
            }
        }
    }
    // The certificate's two groups of three: 证件号码1/证件号码/证件号码2,
    // 通讯地址1/通讯地址/通讯地址2.
    if (GetParam().form == ReportKind::Certificate) {
        EXPECT_GE(grouped, 6);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Forms, CalibrationSheetLayoutTest,
    ::testing::Values(SheetCase{"CertificateFontFree", ReportKind::Certificate, false},
                      SheetCase{"CertificateRealFont", ReportKind::Certificate, true},
                      SheetCase{"StatementFontFree", ReportKind::Statement, false},
                      SheetCase{"StatementRealFont", ReportKind::Statement, true}),
    [](const ::testing::TestParamInfo<SheetCase>& info) { return std::string(info.param.name); });

// Crosshairs closer together than a name is high: a handful fit beside, the rest are joined
// to theirs by a line, and none overprints another or lands on a crosshair.
TEST(CalibrationLabels, CrowdedCrosshairsEachKeepANameJoinedByALineWhereNeeded) {
    std::vector<CalibrationAnchor> anchors;
    for (int i = 0; i < 10; ++i) {
        CalibrationAnchor anchor;
        anchor.caption = u"证件号码" + std::u16string(1, static_cast<char16_t>(u'0' + i));
        anchor.xMm = 100;
        anchor.yMm = 100 + 0.5 * i;
        anchors.push_back(anchor);
    }
    // Something already printed right below the first crosshair.
    const SheetBox taken{100, 100.5, 20, 3};
    placeCalibrationLabels(anchors, {taken}, 210, 297);

    int joined = 0;
    for (std::size_t i = 0; i < anchors.size(); ++i) {
        const CalibrationAnchor& a = anchors[i];
        SCOPED_TRACE(utf8(a.caption));
        EXPECT_FALSE(a.label.overlaps(taken));
        const SheetBox expected = textExtent(a.caption, calibration::kNamePoints, 0, 0);
        EXPECT_DOUBLE_EQ(a.label.widthMm, expected.widthMm);
        const double nearX = std::clamp(a.xMm, a.label.leftMm, a.label.rightMm());
        const double nearY = std::clamp(a.yMm, a.label.topMm, a.label.bottomMm());
        EXPECT_EQ(a.leader, std::hypot(nearX - a.xMm, nearY - a.yMm) > 1.5);
        joined += a.leader ? 1 : 0;
        for (std::size_t j = 0; j < anchors.size(); ++j) {
            EXPECT_FALSE(covers(a.label, anchors[j].xMm, anchors[j].yMm)) << j;
            if (j != i) {
                EXPECT_FALSE(a.label.overlaps(anchors[j].label)) << j;
            }
        }
    }
    EXPECT_GE(joined, 6);
}

TEST(CalibrationLabels, ANameWithNoRoomNearItsCrosshairIsAFault) {
    std::vector<CalibrationAnchor> anchors(1);
    anchors[0].caption = u"客户名称";
    anchors[0].xMm = 100;
    anchors[0].yMm = 100;
    EXPECT_THROW(placeCalibrationLabels(anchors, {{0, 0, 210, 99}, {0, 101, 210, 196}}, 210, 297),
                 std::logic_error);
}

// Where a crosshair stands: the form's margin plus the designed position of the field's box.
struct AnchorCase {
    const char* name;
    ReportKind form;
    std::u16string caption;
    double xMm;
    double yMm;
};

class CalibrationAnchorTest : public ::testing::TestWithParam<AnchorCase> {};

TEST_P(CalibrationAnchorTest, StandsAtTheFieldsDesignedCorner) {
    const AnchorCase& c = GetParam();
    const std::vector<CalibrationAnchor> anchors = calibrationAnchors(c.form);
    const auto found = std::find_if(anchors.begin(), anchors.end(), [&](const auto& anchor) {
        return anchor.caption == c.caption;
    });
    ASSERT_NE(found, anchors.end());
    EXPECT_NEAR(found->xMm, c.xMm, 0.01);
    EXPECT_NEAR(found->yMm, c.yMm, 0.01);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, CalibrationAnchorTest,
    ::testing::Values(
        // The certificate's band starts at its 10 mm margins.
        AnchorCase{"CertificateCustomerName", ReportKind::Certificate, u"客户名称",
                   10 + 283 * kMmPerPixel, 10 + 429 * kMmPerPixel},
        AnchorCase{"CertificateMailingPostcode", ReportKind::Certificate, u"邮寄邮编",
                   10 + 62 * kMmPerPixel, 10 + 112 * kMmPerPixel},
        AnchorCase{"CertificateIdNumberSecondLine", ReportKind::Certificate, u"证件号码2",
                   10 + 557 * kMmPerPixel, 10 + 533 * kMmPerPixel},
        // The statement's page header starts at its 7 mm left and 10 mm top margins, the detail
        // band 216 pixels below; a grid's first row lies one pitch below its base.
        AnchorCase{"StatementPostcode", ReportKind::Statement, u"邮寄邮编", 7 + 74 * kMmPerPixel,
                   10 + 112 * kMmPerPixel},
        AnchorCase{"StatementPeriod", ReportKind::Statement, u"交易确认起止日期",
                   7 + 578 * kMmPerPixel, 10 + (216 + 418) * kMmPerPixel},
        AnchorCase{"StatementUpperFirstColumn", ReportKind::Statement, u"上栏1",
                   7 + 17 * kMmPerPixel, 10 + (216 + 204 + 25) * kMmPerPixel},
        AnchorCase{"StatementLowerLastColumn", ReportKind::Statement, u"下栏8",
                   7 + 640 * kMmPerPixel, 10 + (216 + 450 + 25) * kMmPerPixel}),
    [](const ::testing::TestParamInfo<AnchorCase>& info) { return std::string(info.param.name); });

std::u16string notesOf(const CalibrationSheet& sheet) {
    std::u16string notes;
    for (const auto& label : sheet.bands().front()->labels()) {
        if (label->name == "sheet text" && label->caption.find(u"offset_x_mm") == 0) {
            notes += label->caption;
        }
    }
    return notes;
}

TEST(CalibrationSheetNotes, StateTheOffsetsTheSheetIsDrawnWith) {
    EXPECT_EQ(notesOf(CalibrationSheet(ReportKind::Certificate, "Forms", PaperOffsets{2.0, -1.5})),
              u"offset_x_mm=2.00  offset_y_mm=-1.50");
    EXPECT_EQ(notesOf(CalibrationSheet(ReportKind::Statement, "Forms", std::nullopt)),
              u"offset_x_mm=0.00 (PDF: designed positions)  "
              u"offset_y_mm=0.00 (PDF: designed positions)");
}

}  // namespace
}  // namespace zedi
