#pragma once
// Text written as the calling system writes it: GBK bytes, for the data files of the tests.
#include <string>

#include "driver/Text.h"

namespace zedi {

// Encodes Text as GBK; a character GBK cannot hold (a surrogate pair counts as one) becomes '?'.
std::string encodeGbk(TextView text);

}  // namespace zedi
