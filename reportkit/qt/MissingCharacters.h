#pragma once
// A character that no face of a font holds is printed as U+3013 GETA MARK (〓), as Chinese
// printing marks a missing character, instead of a face's "missing glyph" box: measured,
// painted and written to PDF/A alike.
#include <QFont>
#include <QString>
#include <vector>

namespace rk::qt {

inline constexpr char16_t kMissingCharacterMark = u'\u3013';

class Coverage;

// Characters of a text that one face draws. family is empty where the font draws them as Qt
// resolves it; otherwise it names the substitute to draw them with, for characters that a face
// before it maps to an empty glyph (which Qt would draw).
struct FaceRun {
    QString text;
    QString family;
};

// Marks the characters that neither the face a font resolves to nor any of its substitutes
// holds (see faceDraws: a glyph without an outline holds nothing). Cheap to make once the family is
// known; any thread.
class MissingCharacterMarker {
public:
    explicit MissingCharacterMarker(const QFont& font);
    // text with every such character replaced by the mark, and every control character by a
    // blank.
    QString marked(const QString& text) const;
    // The marked text in runs of one face each, in order; one run of the font's own for most
    // texts.
    std::vector<FaceRun> faceRuns(const QString& text) const;

private:
    Coverage* coverage_;
};

}  // namespace rk::qt
