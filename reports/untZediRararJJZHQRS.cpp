#include "reports/untZediRararJJZHQRS.h"

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "driver/FieldSplitter.h"
#include "driver/FitTwoLines.h"
#include "reportkit/core/Units.h"
#include "reports/JJZHQRSLayout.h"
#include "reports/LabelPair.h"
#include "reports/MailingBlock.h"

namespace zedi {

namespace {

rk::Label& labelOn(rk::Band& band, const char* name) {
    rk::Label* label = band.findLabel(name);
    if (label == nullptr) {
        throw std::logic_error(std::string("certificate label missing: ") + name);
    }
    return *label;
}

// A value that has a label of its own for one line and a pair around it for two: the single
// label sits between the two lines of the pair, so exactly one of the forms is shown.
void applyToSingleOrPair(const TwoLines& fit, rk::Label& single, rk::Label& upper,
                         rk::Label& lower) {
    if (fit.lineCount >= 2) {
        upper.caption = fit.line1;
        lower.caption = fit.line2;
        single.hide();
    } else {
        single.caption = fit.line1;
        upper.hide();
        lower.hide();
    }
}

}  // namespace

TfrmZediRararJJZHQRS::TfrmZediRararJJZHQRS(WrapBoxes& wrapBoxes) : wrapBoxes_(wrapBoxes) {
    title = jjzhqrs::kTitle;
    page = jjzhqrs::kPage;
    font.family = jjzhqrs::kReportFontFamily;
    font.pointSize = jjzhqrs::kReportFontPoints;

    const jjzhqrs::BandLayout& layout = jjzhqrs::kBand;
    rk::Band& band = addBand(layout.name, layout.kind);
    band.width = rk::pixelsToTenthsMm(layout.widthPx);
    band.height = rk::pixelsToTenthsMm(layout.heightPx);
    band.font.family = layout.fontFamily;
    band.font.pointSize = layout.pointSize;
    for (const rk::LabelSpec& row : jjzhqrs::labels()) {
        band.addLabel(rk::makeLabel(row));
    }
}

rk::Band& TfrmZediRararJJZHQRS::QRBand1() {
    rk::Band* band = findBand(jjzhqrs::kBand.name);
    if (band == nullptr) {
        throw std::logic_error("certificate band missing");
    }
    return *band;
}

void TfrmZediRararJJZHQRS::QuickRepBeforePrint(bool& printReport) {
    (void)printReport;  // the certificate always prints
    rk::Band& band = QRBand1();

    // Every rendering starts from the designed layout, so the page printed from the preview is
    // the page the preview showed, whatever an earlier rendering moved or hid.
    for (const rk::LabelSpec& row : jjzhqrs::labels()) {
        labelOn(band, row.name) = rk::makeLabel(row);
    }

    MailingBlock mailing({labelOn(band, "qrlblReceiver"), labelOn(band, "qrlblReceiverEx"),
                          labelOn(band, "qrlblAddress"), labelOn(band, "qrlblAddressEx"),
                          labelOn(band, "qrlblPostCode")},
                         wrapBoxes_.mmoContact);
    std::vector<std::pair<int, rk::Label*>> plainCopies;
    for (const FieldLabel& copy : jjzhqrs::plainFields()) {
        plainCopies.emplace_back(copy.field, &labelOn(band, copy.label));
    }
    rk::Label& identityNo = labelOn(band, "qrlblIdentityNo");
    rk::Label& identityNo1 = labelOn(band, "qrlblIdentityNo1");
    rk::Label& identityNo2 = labelOn(band, "qrlblIdentityNo2");
    rk::Label& addressLine1 = labelOn(band, "QRLabel1");
    rk::Label& address1 = labelOn(band, "qrlblAddress1");
    rk::Label& addressLine2 = labelOn(band, "QRLabel2");

    const auto apply = [&](int number, const Text& value) {
        mailing.apply(number, value);
        for (const auto& [field, label] : plainCopies) {
            if (field == number) {
                label->caption = value;
            }
        }
        // The address also prints in the long form of the certificate's body, and the ID
        // number in its own narrow box; both take one label, or a pair around it for two lines.
        if (number == 5) {
            applyToSingleOrPair(FitTwoLines(wrapBoxes_.mmoIdentityNo, 357, value), address1,
                                addressLine1, addressLine2);
        } else if (number == 14) {
            applyToSingleOrPair(FitTwoLines(wrapBoxes_.mmoIdentityNo, 141, value), identityNo,
                                identityNo1, identityNo2);
        }
    };

    if (FLines == nullptr) {
        return;
    }
    // Every customer record in turn: a label shows the value of the last record that delivered
    // its field.
    for (std::ptrdiff_t i = FFirstLine; i <= FLastLine; ++i) {
        const Text line = FLines->line(i);
        if (recordKind(line) != u'1') {
            continue;
        }
        splitFields(line, FDelimiter, FQuoteChar, true, apply);
    }
}

}  // namespace zedi
