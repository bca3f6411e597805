#include "reportkit/core/LabelText.h"

#include "reportkit/core/Utf.h"

namespace rk {

namespace {

bool isBlank(char16_t c) {
    return c == u' ';
}

// The index after the character that starts at i (a surrogate pair is one character).
std::size_t nextCharacter(std::u16string_view text, std::size_t i) {
    return isHighSurrogate(text[i]) && i + 1 < text.size() ? i + 2 : i + 1;
}

}  // namespace

std::vector<BrokenLine> breakLines(std::u16string_view text, double widthMm, const FontSpec& font,
                                   const TextMeasurer& measurer) {
    auto widthOf = [&](std::size_t from, std::size_t to) {
        return measurer.advanceMm(font, text.substr(from, to - from));
    };
    auto fits = [&](double width) { return width <= widthMm + kFitToleranceMm; };

    std::vector<BrokenLine> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const double restWidth = widthOf(pos, text.size());
        if (fits(restWidth)) {
            lines.push_back({std::u16string(text.substr(pos)), restWidth});
            break;
        }
        // The longest run from pos that fits; the whole rest does not.
        std::size_t end = pos;
        double endWidth = 0;
        for (std::size_t next = nextCharacter(text, end);; next = nextCharacter(text, end)) {
            const double width = widthOf(pos, next);
            if (!fits(width)) {
                break;
            }
            end = next;
            endWidth = width;
        }
        // The line ends after the last hyphen that fits, or before the last run of blanks that
        // starts within the fitting part. The blanks at a break belong to neither line, so a
        // right-aligned or centred line is placed by its visible text.
        std::size_t lineEnd = pos;
        for (std::size_t i = end; i > pos; --i) {
            if (text[i - 1] == u'-' || (isBlank(text[i]) && !isBlank(text[i - 1]))) {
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
        const double lineWidth = lineEnd == end ? endWidth : widthOf(pos, lineEnd);
        lines.push_back({std::u16string(text.substr(pos, lineEnd - pos)), lineWidth});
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

    std::vector<BrokenLine> lines = breakLines(label.caption, box.boxWidthMm, font, measurer);
    std::size_t lineCount = 1;
    if (label.height > 0 && lineHeight > 0) {
        // A line fits when its bottom is within the box; the first line prints in any case.
        const double fitting = (box.boxHeightMm + kFitToleranceMm) / lineHeight;
        lineCount = fitting >= 1 ? static_cast<std::size_t>(fitting) : 1;
    }
    if (lines.size() > lineCount) {
        lines.resize(lineCount);
    }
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
