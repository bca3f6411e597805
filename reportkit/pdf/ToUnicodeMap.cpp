#include "reportkit/pdf/ToUnicodeMap.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "reportkit/pdf/PdfSyntax.h"

namespace rk::pdf {

std::string toUnicodeMap(const std::map<std::uint16_t, std::u16string>& glyphs) {
    std::string cmap =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
        "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    std::vector<std::pair<std::uint16_t, const std::u16string*>> mapped;
    for (const auto& [glyph, text] : glyphs) {
        if (!text.empty()) {
            mapped.emplace_back(glyph, &text);
        }
    }
    for (std::size_t start = 0; start < mapped.size(); start += 100) {
        const std::size_t end = std::min(mapped.size(), start + 100);
        cmap.append(std::to_string(end - start)).append(" beginbfchar\n");
        for (std::size_t k = start; k < end; ++k) {
            cmap.push_back('<');
            appendHex4(cmap, mapped[k].first);
            cmap.append("> <");
            for (const char16_t c : *mapped[k].second) {
                appendHex4(cmap, c);
            }
            cmap.append(">\n");
        }
        cmap.append("endbfchar\n");
    }
    cmap.append("endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n");
    return cmap;
}

}  // namespace rk::pdf
