#include "reportkit/pdf/CidWidths.h"

#include <charconv>
#include <cmath>
#include <string_view>
#include <vector>

namespace rk::pdf {

namespace {

// PDF/A-1's limit on the elements of one array.
constexpr std::size_t kMaxArray = 8191;
// Equal widths of this many glyphs in a row take the form "first last width".
constexpr std::size_t kMinRange = 3;
// Glyph ids the subset lacks, up to this many in a row, are given a width inside a "first [...]"
// array rather than starting a new one: a few padded numbers are shorter than a new entry.
constexpr std::uint16_t kMaxPadding = 4;
// The same for the fallback that must stay short at any cost: with gaps of more than 32 ids
// between arrays, at most 65,536 / 33 of them fit the id space.
constexpr std::uint16_t kFallbackPadding = 32;

struct Glyph {
    std::uint16_t id;
    double width;
};

void appendWidth(std::string& out, double width) {
    char buffer[32];
    const auto written =
        std::to_chars(buffer, buffer + sizeof buffer, std::round(width * 1000.0) / 1000.0,
                      std::chars_format::fixed, 3);
    std::string_view text(buffer, static_cast<std::size_t>(written.ptr - buffer));
    while (text.back() == '0') {
        text.remove_suffix(1);
    }
    if (text.back() == '.') {
        text.remove_suffix(1);
    }
    out.append(text == "-0" ? std::string_view("0") : text);
}

class WidthsWriter {
public:
    void range(std::uint16_t first, std::uint16_t last, double width) {
        separate();
        out_.append(std::to_string(first)).push_back(' ');
        out_.append(std::to_string(last)).push_back(' ');
        appendWidth(out_, width);
        elements_ += 3;
    }

    // glyphs[begin, end): one array, the ids between them padded with the previous width.
    void array(const std::vector<Glyph>& glyphs, std::size_t begin, std::size_t end) {
        separate();
        out_.append(std::to_string(glyphs[begin].id)).append(" [");
        for (std::size_t i = begin; i < end; ++i) {
            if (i > begin) {
                for (unsigned id = glyphs[i - 1].id + 1U; id < glyphs[i].id; ++id) {
                    appendWidth(out_, glyphs[i - 1].width);
                    out_.push_back(' ');
                }
            }
            appendWidth(out_, glyphs[i].width);
            if (i + 1 < end) {
                out_.push_back(' ');
            }
        }
        out_.push_back(']');
        elements_ += 2;
    }

    std::size_t elements() const { return elements_; }
    std::string take() { return std::move(out_); }

private:
    void separate() {
        if (!out_.empty()) {
            out_.push_back(' ');
        }
    }

    std::string out_;
    std::size_t elements_ = 0;
};

// The ids an array of glyphs[begin, end) spans, padding included.
std::size_t spanOf(const std::vector<Glyph>& glyphs, std::size_t begin, std::size_t end) {
    return static_cast<std::size_t>(glyphs[end - 1].id - glyphs[begin].id) + 1;
}

// One block of glyphs that no glyph of another width interrupts: equal runs as ranges, the rest
// as arrays.
void writeBlock(WidthsWriter& writer, const std::vector<Glyph>& glyphs) {
    std::size_t i = 0;
    const auto equalRunEnd = [&glyphs](std::size_t from) {
        std::size_t end = from + 1;
        while (end < glyphs.size() && glyphs[end].width == glyphs[from].width) {
            ++end;
        }
        return end;
    };
    while (i < glyphs.size()) {
        const std::size_t equalEnd = equalRunEnd(i);
        if (equalEnd - i >= kMinRange) {
            writer.range(glyphs[i].id, glyphs[equalEnd - 1].id, glyphs[i].width);
            i = equalEnd;
            continue;
        }
        std::size_t end = i + 1;
        while (end < glyphs.size() && glyphs[end].id - glyphs[end - 1].id - 1 <= kMaxPadding &&
               spanOf(glyphs, i, end + 1) <= kMaxArray && equalRunEnd(end) - end < kMinRange) {
            ++end;
        }
        writer.array(glyphs, i, end);
        i = end;
    }
}

// Every glyph in arrays, the gaps of up to 32 ids padded: never more than about 4,000 elements.
std::string fallback(const std::vector<Glyph>& glyphs) {
    WidthsWriter writer;
    std::size_t i = 0;
    while (i < glyphs.size()) {
        std::size_t end = i + 1;
        while (end < glyphs.size() && glyphs[end].id - glyphs[end - 1].id - 1 <= kFallbackPadding &&
               spanOf(glyphs, i, end + 1) <= kMaxArray) {
            ++end;
        }
        writer.array(glyphs, i, end);
        i = end;
    }
    return writer.take();
}

}  // namespace

CidWidths cidWidths(const std::map<std::uint16_t, double>& widths) {
    CidWidths out;
    if (widths.empty()) {
        return out;
    }
    // The commonest width is the default and needs no entry: in a CJK face, the one-em glyphs.
    std::map<double, std::size_t> counts;
    for (const auto& [glyph, width] : widths) {
        ++counts[width];
    }
    std::size_t most = 0;
    for (const auto& [width, count] : counts) {
        if (count > most) {
            most = count;
            out.defaultWidth = width;
        }
    }

    std::vector<Glyph> all;
    all.reserve(widths.size());
    for (const auto& [glyph, width] : widths) {
        all.push_back({glyph, width});
    }
    WidthsWriter writer;
    std::vector<Glyph> block;
    for (const Glyph& glyph : all) {
        if (glyph.width == out.defaultWidth) {
            writeBlock(writer, block);
            block.clear();
        } else {
            block.push_back(glyph);
        }
    }
    writeBlock(writer, block);
    out.array = writer.elements() <= kMaxArray ? writer.take() : fallback(all);
    return out;
}

}  // namespace rk::pdf
