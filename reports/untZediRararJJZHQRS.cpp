#include "reports/untZediRararJJZHQRS.h"

#include <stdexcept>
#include <string>

#include "driver/FieldSplitter.h"
#include "driver/FitTwoLines.h"
#include "reportkit/core/Units.h"
#include "reports/JJZHQRSLayout.h"
#include "reports/LabelPair.h"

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

    rk::Label& postCode = labelOn(band, "qrlblPostCode");
    rk::Label& address = labelOn(band, "qrlblAddress");
    rk::Label& addressEx = labelOn(band, "qrlblAddressEx");
    rk::Label& receiver = labelOn(band, "qrlblReceiver");
    rk::Label& receiverEx = labelOn(band, "qrlblReceiverEx");
    rk::Label& custName = labelOn(band, "qrlblCustName");
    rk::Label& fundAcco = labelOn(band, "qrlblFundAcco");
    rk::Label& agencyNo = labelOn(band, "qrlblAgencyNo");
    rk::Label& identityType = labelOn(band, "qrlblIdentityType");
    rk::Label& identityNo = labelOn(band, "qrlblIdentityNo");
    rk::Label& identityNo1 = labelOn(band, "qrlblIdentityNo1");
    rk::Label& identityNo2 = labelOn(band, "qrlblIdentityNo2");
    rk::Label& conIdenType = labelOn(band, "qrlblConIdenType");
    rk::Label& conIdenNo = labelOn(band, "qrlblConIdenNo");
    rk::Label& addressLine1 = labelOn(band, "QRLabel1");
    rk::Label& address1 = labelOn(band, "qrlblAddress1");
    rk::Label& addressLine2 = labelOn(band, "QRLabel2");
    rk::Label& postCode1 = labelOn(band, "qrlblPostCode1");
    rk::Label& email = labelOn(band, "qrlblEmail");
    rk::Label& phone = labelOn(band, "qrlblPhone");
    rk::Label& mobileNo = labelOn(band, "qrlblMobileNo");
    // Where the receiver pair stands as designed, to go back to under a two-line address.
    const double receiverTop = receiver.top;
    const double receiverExTop = receiverEx.top;

    const auto apply = [&](int number, const Text& value) {
        switch (number) {
            case 4:
                applyToPair(FitTwoLines(wrapBoxes_.mmoContact, 292, value), receiver, receiverEx);
                break;
            case 5: {
                const TwoLines mailing = FitTwoLines(wrapBoxes_.mmoContact, 292, value);
                applyToPair(mailing, address, addressEx);
                // The receiver follows a single address line without a gap; under two lines it
                // keeps its designed place, also when an earlier record had raised it.
                if (mailing.lineCount == 1) {
                    receiver.setTopPixels(jjzhqrs::kReceiverRaisedTopPx);
                    receiverEx.setTopPixels(jjzhqrs::kReceiverExRaisedTopPx);
                } else {
                    receiver.top = receiverTop;
                    receiverEx.top = receiverExTop;
                }
                applyToSingleOrPair(FitTwoLines(wrapBoxes_.mmoIdentityNo, 357, value), address1,
                                    addressLine1, addressLine2);
                break;
            }
            case 6:
                postCode.caption = value;
                postCode1.caption = value;
                break;
            case 7:
                custName.caption = value;
                break;
            case 10:
                fundAcco.caption = value;
                break;
            case 11:
                agencyNo.caption = value;
                break;
            case 13:
                identityType.caption = value;
                break;
            case 14:
                applyToSingleOrPair(FitTwoLines(wrapBoxes_.mmoIdentityNo, 141, value), identityNo,
                                    identityNo1, identityNo2);
                break;
            case 15:
                phone.caption = value;
                break;
            case 16:
                mobileNo.caption = value;
                break;
            case 17:
                email.caption = value;
                break;
            case 20:
                conIdenType.caption = value;
                break;
            case 21:
                conIdenNo.caption = value;
                break;
            default:
                break;  // not printed on the certificate
        }
    };

    if (FLines == nullptr) {
        return;
    }
    // Every customer record in turn: a label shows the value of the last record that delivered
    // its field.
    for (std::ptrdiff_t i = FFirstLine; i <= FLastLine; ++i) {
        const TextView line = FLines->line(i);
        if (recordKind(line) != u'1') {
            continue;
        }
        splitFields(line, FDelimiter, FQuoteChar, true, apply);
    }
}

}  // namespace zedi
