#pragma once
// Decoding of the system code page (936, GBK) into Text.
#include <string>
#include <string_view>

#include "driver/Text.h"

namespace zedi {

// Decodes GBK bytes. A byte sequence that is not GBK becomes U+FFFD and decoding goes on
// with the next byte; never throws.
Text decodeGbk(std::string_view bytes);

}  // namespace zedi
