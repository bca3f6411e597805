#include "reportkit/qt/GlyphInk.h"

#include <QByteArray>
#include <QString>
#include <map>
#include <mutex>

namespace rk::qt {

namespace {

// Where a TrueType face's glyphs lie in its glyf table: a glyph whose data is empty has no
// outline. Read from the face's own tables, once a face: asking FreeType for each glyph's path
// would load glyphs on a face that other threads' painters use at the same time.
struct GlyphOffsets {
    bool trueType = false;
    bool longOffsets = false;
    QByteArray loca;

    bool empty(quint32 glyph) const {
        const qsizetype size = longOffsets ? 4 : 2;
        const auto at = static_cast<qsizetype>(glyph) * size;
        if (!trueType || at + 2 * size > loca.size()) {
            return false;  // nothing known: taken as drawn, as before
        }
        return offset(at, size) == offset(at + size, size);
    }

private:
    quint32 offset(qsizetype at, qsizetype size) const {
        quint32 value = 0;
        for (qsizetype i = 0; i < size; ++i) {
            value = (value << 8) | static_cast<unsigned char>(loca[at + i]);
        }
        return value;
    }
};

const GlyphOffsets& offsetsOf(const QRawFont& face) {
    static std::mutex mutex;
    // Kept to the end of the process, like the faces themselves.
    static auto* faces = new std::map<QString, GlyphOffsets>;
    const QString key = face.familyName() + u'\n' + face.styleName();
    const std::lock_guard lock(mutex);
    const auto known = faces->find(key);
    if (known != faces->end()) {
        return known->second;
    }
    GlyphOffsets offsets;
    const QByteArray head = face.fontTable("head");
    offsets.loca = face.fontTable("loca");
    // Only faces with TrueType outlines have a loca table; glyf itself is not copied out, it is
    // megabytes.
    offsets.trueType = head.size() >= 54 && !offsets.loca.isEmpty();
    offsets.longOffsets = offsets.trueType && head[50] == 0 && head[51] == 1;
    return faces->emplace(key, std::move(offsets)).first->second;
}

}  // namespace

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
    return blankByNature(c) || !offsetsOf(face).empty(index);
}

}  // namespace rk::qt
