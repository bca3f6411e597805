#include "reportkit/qt/Fonts.h"

#include <QFontDatabase>
#include <QString>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace rk::qt {

namespace {

// Free faces, closest first: SungtiL has SimSun's look and widths (half-em digits, one-em CJK)
// but covers GB2312 only; UMing fills most of the GBK extension; WenQuanYi Zen Hei, a Hei face
// rather than a Song one, holds the rest of GBK, so that no character of a data file is left
// without a face. Noto CJK is left out on purpose: Qt's PDFs of it read back wrong characters
// from the text layer.
QStringList songFaces() {
    return {u"AR PL SungtiL GB"_s, u"AR PL UMing CN"_s, u"WenQuanYi Zen Hei"_s};
}

void substituteWhereMissing(const QStringList& installed, const QString& family,
                            const QStringList& replacements) {
    if (installed.contains(family, Qt::CaseInsensitive)) {
        return;
    }
    if (QFont::substitutes(family) == replacements) {
        return;
    }
    QFont::removeSubstitutions(family);
    QFont::insertSubstitutions(family, replacements);
}

}  // namespace

void installFontSubstitutions() {
    const QStringList installed = QFontDatabase::families();
    for (const QString& song : {u"宋体"_s, u"新宋体"_s, u"SimSun"_s, u"NSimSun"_s}) {
        substituteWhereMissing(installed, song, songFaces());
    }
    // The driver form's sans: Latin text in a Helvetica-like face, CJK from the Song faces as
    // the platform's font linking would give it.
    substituteWhereMissing(installed, u"MS Sans Serif"_s,
                           QStringList{u"Nimbus Sans"_s, u"DejaVu Sans"_s} + songFaces());
}

QFont toQFont(const FontSpec& face) {
    QFont font(QString::fromStdU16String(face.family));
    font.setPointSizeF(face.pointSize);
    font.setBold(face.bold);
    // Measured and painted on the same high-resolution device: no hinting, no kerning, so an
    // advance measured for layout is the advance that prints.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(false);
    font.setStyleStrategy(QFont::PreferOutline);
    return font;
}

}  // namespace rk::qt
