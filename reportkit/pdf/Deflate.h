#pragma once
// zlib streams for PDF (FlateDecode), made by libdeflate.
#include <string>
#include <string_view>

namespace rk::pdf {

// One-shot compression of bytes into a zlib stream.
std::string deflate(std::string_view raw);

}  // namespace rk::pdf
