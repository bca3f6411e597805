#pragma once
// Whether a face draws a character. A face may map a character to a glyph without an outline
// (AR PL SungtiL GB does so for the small Roman numerals, the vertical forms and a few Latin
// letters of GBK): such a face does not hold the character, and the next face draws it.
#include <QChar>
#include <QRawFont>

namespace rk::qt {

// A character that draws nothing in any face: a space (U+0020, U+3000 and the other Unicode
// white space), a format or a control character.
bool blankByNature(QChar c);

// face maps c to a glyph with an outline, or to any glyph when c is blank by nature. glyph, when
// given, receives the glyph (0 when the face has none).
bool faceDraws(const QRawFont& face, QChar c, quint32* glyph = nullptr);

}  // namespace rk::qt
