#pragma once
// The mailing block that both documents print from the customer record: the receiver pair
// (field 4), the address pair (field 5) and the postcode (field 6).
#include "driver/Text.h"
#include "driver/WrapBox.h"
#include "reportkit/core/Label.h"

namespace zedi {

class MailingBlock {
public:
    struct Labels {
        rk::Label& receiver;
        rk::Label& receiverEx;
        rk::Label& address;
        rk::Label& addressEx;
        rk::Label& postCode;
    };

    // The labels stand as designed when the block is made: a two-line address puts the
    // receiver back where it stands now.
    MailingBlock(const Labels& labels, WrapBox& contact);

    // Fills the block from field 4, 5 or 6 of a customer record and answers true; any other
    // field is not the block's and is left alone (false).
    bool apply(int field, TextView value);

private:
    Labels labels_;
    WrapBox& contact_;
    double receiverTop_;
    double receiverExTop_;
};

}  // namespace zedi
