#include "reportkit/qt/GlyphInk.h"

#include <QPainterPath>

namespace rk::qt {

bool blankByNature(QChar c) {
    const QChar::Category category = c.category();
    return c.isSpace() || category == QChar::Other_Format || category == QChar::Other_Control;
}

bool faceDraws(const QRawFont& face, QChar c, quint32* glyph) {
    quint32 index = 0;
    int count = 1;
    const bool mapped =
        face.isValid() && face.glyphIndexesForChars(&c, 1, &index, &count) && count == 1;
    if (glyph != nullptr) {
        *glyph = mapped ? index : 0;
    }
    if (!mapped || index == 0) {
        return false;
    }
    return blankByNature(c) || !face.pathForGlyph(index).isEmpty();
}

}  // namespace rk::qt
