#pragma once
// Text for a terminal: a path, a settings name or a spooler's text comes from others and may hold
// control characters that a terminal would act on (move the cursor, rewrite the title, erase what
// was told before). Shown escaped, each is seen for what it is.
#include <string>
#include <string_view>

namespace zedi {

// text with every control character written as \xHH, its bytes as they are: C0 (tab and line
// feeds too: one message stays one line), DEL and the C1 controls as UTF-8 encodes them (U+0080
// to U+009F, which terminals take as controls too). Every other byte is kept, so a GBK or UTF-8
// path reads as it did.
std::string escapedControls(std::string_view text);

}  // namespace zedi
