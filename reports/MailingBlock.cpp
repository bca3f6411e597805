#include "reports/MailingBlock.h"

#include "driver/FitTwoLines.h"
#include "reports/LabelPair.h"

namespace zedi {

namespace {

// Receiver and address are fitted at the block's width.
constexpr int kContactWidthPx = 292;
// With a one-line address the receiver moves up into the space of the second address line.
constexpr int kReceiverRaisedTopPx = 162;
constexpr int kReceiverExRaisedTopPx = 182;

}  // namespace

MailingBlock::MailingBlock(const Labels& labels, WrapBox& contact)
    : labels_(labels),
      contact_(contact),
      receiverTop_(labels.receiver.top),
      receiverExTop_(labels.receiverEx.top) {}

bool MailingBlock::apply(int field, TextView value) {
    switch (field) {
        case 4:
            applyToPair(FitTwoLines(contact_, kContactWidthPx, value), labels_.receiver,
                        labels_.receiverEx);
            return true;
        case 5: {
            const TwoLines address = FitTwoLines(contact_, kContactWidthPx, value);
            applyToPair(address, labels_.address, labels_.addressEx);
            // The receiver follows a single address line without a gap; under two lines it
            // keeps its designed place, also when an earlier record had raised it.
            if (address.lineCount == 1) {
                labels_.receiver.setTopPixels(kReceiverRaisedTopPx);
                labels_.receiverEx.setTopPixels(kReceiverExRaisedTopPx);
            } else {
                labels_.receiver.top = receiverTop_;
                labels_.receiverEx.top = receiverExTop_;
            }
            return true;
        }
        case 6:
            labels_.postCode.caption = value;
            return true;
        default:
            return false;
    }
}

}  // namespace zedi
