/*
 * Holds the account certificate's form as three constant tables and hands them out as spans,
 * without any logic of its own. One table places the labels, one pairs record fields with the
 * labels that show them unchanged, and one gives the words on the paper form. They are linked only
 * by label name, so a name must be spelled alike in each. Values that need fitting are absent from
 * the plain fields.
 */
#include "reports/JJZHQRSLayout.h"

#include <array>

namespace zedi::jjzhqrs {

namespace {

using rk::Alignment;
using rk::LabelSpec;

constexpr const char16_t* kSong = u"宋体";
// 11 pt: character height 15 pixels; 10 pt: 13 pixels; 18 pt: 24 pixels.
constexpr double kBody = 11;
// Points become pixels at 96 to 72: 10 * 96 / 72 = 13.3, taken as 13.
constexpr double kMailing = 10;
// 18 * 96 / 72 = 24 pixels, which fits the postcode's fixed box of 25.
constexpr double kPostCodePoints = 18;

// Auto-size labels carry the width of their initial caption as designed; only the postcode is
// fixed in size.
constexpr std::array<LabelSpec, 21> kLabels{{
    // name, left, top, width, height, font, size, bold, autoSize, alignment, caption
    {"qrlblPostCode", 62, 112, 294, 25, kSong, kPostCodePoints, true, false, Alignment::Left,
     u"邮政编码"},
    {"qrlblAddress", 62, 142, 53, 14, kSong, kMailing, false, true, Alignment::Left, u"通讯地址"},
    {"qrlblAddressEx", 62, 162, 53, 14, kSong, kMailing, false, true, Alignment::Left, u"通讯地址"},
    {"qrlblReceiver", 62, 182, 66, 14, kSong, kMailing, false, true, Alignment::Left,
     u"收件人名称"},
    {"qrlblReceiverEx", 62, 202, 66, 14, kSong, kMailing, false, true, Alignment::Left,
     u"收件人名称"},
    {"qrlblCustName", 283, 429, 61, 17, kSong, kBody, false, true, Alignment::Left, u"客户名称"},
    {"qrlblFundAcco", 283, 477, 61, 17, kSong, kBody, false, true, Alignment::Left, u"基金账号"},
    {"qrlblAgencyNo", 557, 477, 61, 18, kSong, kBody, false, true, Alignment::Left, u"开户机构"},
    {"qrlblIdentityType", 283, 523, 61, 17, kSong, kBody, false, true, Alignment::Left,
     u"证件类型"},
    {"qrlblIdentityNo", 557, 523, 61, 18, kSong, kBody, false, true, Alignment::Left, u"证件号码"},
    {"qrlblIdentityNo1", 557, 512, 61, 18, kSong, kBody, false, true, Alignment::Left, u"证件号码"},
    {"qrlblIdentityNo2", 557, 533, 61, 18, kSong, kBody, false, true, Alignment::Left, u"证件号码"},
    {"qrlblConIdenType", 283, 582, 106, 17, kSong, kBody, false, true, Alignment::Left,
     u"经办人证件类型"},
    {"qrlblConIdenNo", 557, 582, 106, 18, kSong, kBody, false, true, Alignment::Left,
     u"经办人证件号码"},
    {"QRLabel1", 283, 630, 61, 17, kSong, kBody, false, true, Alignment::Left, u"通讯地址"},
    {"qrlblAddress1", 283, 642, 61, 17, kSong, kBody, false, true, Alignment::Left, u"通讯地址"},
    {"QRLabel2", 283, 650, 61, 17, kSong, kBody, false, true, Alignment::Left, u"通讯地址"},
    {"qrlblPostCode1", 283, 692, 61, 17, kSong, kBody, false, true, Alignment::Left, u"邮政编码"},
    {"qrlblEmail", 557, 692, 61, 18, kSong, kBody, false, true, Alignment::Left, u"电子邮件"},
    {"qrlblPhone", 557, 740, 61, 18, kSong, kBody, false, true, Alignment::Left, u"联系电话"},
    {"qrlblMobileNo", 283, 740, 61, 17, kSong, kBody, false, true, Alignment::Left, u"手机号码"},
}};

// Field 6 stands here although MailingBlock takes it too, because the form shows the postcode a
// second time. Code that stopped at a field once MailingBlock answered true would leave
// qrlblPostCode1 with its initial caption. The count is spelled out: a row too many does not
// compile, but a row too few leaves an entry with field 0 and a null name.
constexpr std::array<FieldLabel, 10> kPlainFields{{
    {6, "qrlblPostCode1"},
    {7, "qrlblCustName"},
    {10, "qrlblFundAcco"},
    {11, "qrlblAgencyNo"},
    {13, "qrlblIdentityType"},
    {15, "qrlblPhone"},
    {16, "qrlblMobileNo"},
    {17, "qrlblEmail"},
    {20, "qrlblConIdenType"},
    {21, "qrlblConIdenNo"},
}};

// A one-line place has the plain words and its two-line pair the words with 1 and 2. Despite its
// digit, qrlblAddress1 is the one-line place, at 642 between QRLabel1 at 630 and QRLabel2 at 650.
// The places overlap, so the one-line label and its pair cannot both show a value legibly.
constexpr std::array<FieldCaption, 21> kFieldCaptions{{
    {"qrlblPostCode", u"邮寄邮编"},
    {"qrlblAddress", u"邮寄地址1"},
    {"qrlblAddressEx", u"邮寄地址2"},
    {"qrlblReceiver", u"收件人1"},
    {"qrlblReceiverEx", u"收件人2"},
    {"qrlblCustName", u"客户名称"},
    {"qrlblFundAcco", u"基金账号"},
    {"qrlblAgencyNo", u"开户机构"},
    {"qrlblIdentityType", u"证件类型"},
    {"qrlblIdentityNo", u"证件号码"},
    {"qrlblIdentityNo1", u"证件号码1"},
    {"qrlblIdentityNo2", u"证件号码2"},
    {"qrlblConIdenType", u"经办人证件类型"},
    {"qrlblConIdenNo", u"经办人证件号码"},
    {"QRLabel1", u"通讯地址1"},
    {"qrlblAddress1", u"通讯地址"},
    {"QRLabel2", u"通讯地址2"},
    {"qrlblPostCode1", u"邮政编码"},
    {"qrlblEmail", u"电子邮件"},
    {"qrlblPhone", u"联系电话"},
    {"qrlblMobileNo", u"手机号码"},
}};

}  // namespace

std::span<const FieldCaption> fieldCaptions() {
    return kFieldCaptions;
}

// The span covers static storage, so the rows and their addresses stay valid until the program
// ends.
std::span<const rk::LabelSpec> labels() {
    return kLabels;
}

std::span<const FieldLabel> plainFields() {
    return kPlainFields;
}

}  // namespace zedi::jjzhqrs
