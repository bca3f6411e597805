#include "reportkit/core/LabelText.h"

#include <algorithm>

#include "reportkit/core/Utf.h"

namespace rk {

namespace {

bool isBlank(char16_t c) {
    return c == u' ';
}

// The index after the character that starts at i (a surrogate pair is one character); never
// past the text's end.
std::size_t nextCharacter(std::u16string_view text, std::size_t i) {
    if (i >= text.size()) {
        return text.size();
    }
    return isHighSurrogate(text[i]) && i + 1 < text.size() ? i + 2 : i + 1;
}

// How many characters the first try of a line takes: most captions are shorter, so they are
// measured once, whole.
constexpr std::size_t kFirstTryCharacters = 64;

// The ends of the characters of a line that starts at start, found as far as they are asked for.
class CharacterEnds {
public:
    CharacterEnds(std::u16string_view text, std::size_t start) : text_(text), start_(start) {}

    // The index after the first count characters, or the text's end when it holds fewer.
    std::size_t after(std::size_t count) {
        while (ends_.size() < count && last() < text_.size()) {
            ends_.push_back(nextCharacter(text_, last()));
        }
        return count == 0 ? start_ : ends_[std::min(count, ends_.size()) - 1];
    }
    // Characters up to index end, which after() has returned.
    std::size_t countTo(std::size_t end) const {
        std::size_t count = 0;
        while (count < ends_.size() && ends_[count] <= end) {
            ++count;
        }
        return count;
    }

private:
    std::size_t last() const { return ends_.empty() ? start_ : ends_.back(); }

    std::u16string_view text_;
    std::size_t start_;
    std::vector<std::size_t> ends_;
};

}  // namespace

std::vector<BrokenLine> breakLines(std::u16string_view text, double widthMm, const FontSpec& font,
                                   const TextMeasurer& measurer, std::size_t maxLines) {
    auto widthOf = [&](std::size_t from, std::size_t to) {
        return measurer.advanceMm(font, text.substr(from, to - from));
    };
    auto fits = [&](double width) { return width <= widthMm + kFitToleranceMm; };

    std::vector<BrokenLine> lines;
    std::size_t pos = 0;
    std::size_t tryCharacters = kFirstTryCharacters;
    while (pos < text.size() && lines.size() < maxLines) {
        // The longest run of characters from pos that fits. Each line measures a few runs at
        // most about twice its own length, never the whole rest of the text: a long text costs
        // its length, not its length times its lines. Widths grow with the run (no kerning), so
        // the run found is the one a character-by-character search would find.
        CharacterEnds ends(text, pos);
        std::size_t fitting = 0;  // characters known to fit
        double fittingWidth = 0;
        std::size_t tooMany = 0;  // characters known not to fit; 0 while none is known
        for (std::size_t count = std::max<std::size_t>(tryCharacters, 1);; count *= 2) {
            const std::size_t to = ends.after(count);
            const double width = widthOf(pos, to);
            if (!fits(width)) {
                tooMany = ends.countTo(to);
                break;
            }
            fitting = ends.countTo(to);
            fittingWidth = width;
            if (to == text.size()) {
                break;  // the whole rest fits
            }
        }
        if (tooMany == 0) {
            lines.push_back({std::u16string(text.substr(pos)), fittingWidth});
            break;
        }
        while (tooMany - fitting > 1) {
            const std::size_t middle = fitting + (tooMany - fitting) / 2;
            const double width = widthOf(pos, ends.after(middle));
            if (fits(width)) {
                fitting = middle;
                fittingWidth = width;
            } else {
                tooMany = middle;
            }
        }
        const std::size_t end = ends.after(fitting);
        // The line ends after the last hyphen that fits, or before the last run of blanks that
        // starts within the fitting part. The blanks at a break belong to neither line, so a
        // right-aligned or centred line is placed by its visible text.
        std::size_t lineEnd = pos;
        for (std::size_t i = end; i > pos; --i) {
            if (text[i - 1] == u'-' ||
                (i < text.size() && isBlank(text[i]) && !isBlank(text[i - 1]))) {
                lineEnd = i;
                break;
            }
        }
        if (lineEnd == pos) {
            lineEnd = end;  // one word wider than the label: keep the characters that fit
        }
        if (lineEnd == pos) {
            break;  // not even one character fits: nothing more can be laid out at this width
        }
        const double lineWidth = lineEnd == end ? fittingWidth : widthOf(pos, lineEnd);
        lines.push_back({std::u16string(text.substr(pos, lineEnd - pos)), lineWidth});
        tryCharacters = fitting;
        pos = lineEnd;
        while (pos < text.size() && isBlank(text[pos])) {
            ++pos;
        }
    }
    return lines;
}

namespace {

double alignedLeft(Alignment alignment, double boxLeft, double boxWidth, double textWidth) {
    switch (alignment) {
        case Alignment::Right:
            return boxLeft + boxWidth - textWidth;
        case Alignment::Center:
            return boxLeft + (boxWidth - textWidth) / 2;
        case Alignment::Left:
            break;
    }
    return boxLeft;
}

}  // namespace

std::vector<TextItem> layoutLabel(const Label& label, double originLeftMm, double originTopMm,
                                  const FontSpec& font, const TextMeasurer& measurer) {
    std::vector<TextItem> items;
    if (label.caption.empty()) {
        return items;
    }
    const double lineHeight = measurer.lineHeightMm(font);

    TextItem box;
    box.labelName = label.name;
    box.boxLeftMm = originLeftMm + tenthsMmToMm(label.left);
    box.boxTopMm = originTopMm + tenthsMmToMm(label.top);
    box.boxWidthMm = tenthsMmToMm(label.width);
    box.boxHeightMm = label.height > 0 ? tenthsMmToMm(label.height) : lineHeight;
    box.font = font;
    box.alignment = label.alignment;

    if (label.autoSize) {
        // The box follows the text; its left edge stays where the label was placed.
        TextItem& item = items.emplace_back(box);
        item.text = label.caption;
        item.textWidthMm = measurer.advanceMm(font, item.text);
        item.boxWidthMm = item.textWidthMm;
        item.textLeftMm = item.boxLeftMm;
        item.lineTopMm = item.boxTopMm;
        return items;
    }

    std::size_t lineCount = 1;
    if (label.height > 0 && lineHeight > 0) {
        // A line fits when its bottom is within the box; the first line prints in any case.
        const double fitting = (box.boxHeightMm + kFitToleranceMm) / lineHeight;
        lineCount = fitting >= 1 ? static_cast<std::size_t>(fitting) : 1;
    }
    std::vector<BrokenLine> lines =
        breakLines(label.caption, box.boxWidthMm, font, measurer, lineCount);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        TextItem& item = items.emplace_back(box);
        item.text = std::move(lines[i].text);
        item.textWidthMm = lines[i].widthMm;
        item.textLeftMm =
            alignedLeft(label.alignment, box.boxLeftMm, box.boxWidthMm, item.textWidthMm);
        item.lineTopMm = box.boxTopMm + static_cast<double>(i) * lineHeight;
    }
    return items;
}

}  // namespace rk
