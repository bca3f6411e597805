#pragma once
// Conversion between the system code page (936, GBK) and Text.
#include <string>
#include <string_view>

#include "driver/Text.h"

namespace zedi {

// Decodes GBK bytes. A byte sequence that is not GBK becomes U+FFFD and decoding goes on
// with the next byte; never throws.
Text decodeGbk(std::string_view bytes);

// Encodes Text as GBK; a character GBK cannot hold becomes '?'.
std::string encodeGbk(TextView text);

}  // namespace zedi
