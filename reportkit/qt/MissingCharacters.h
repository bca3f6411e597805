#pragma once
// A character that no face of a font holds is printed as U+3013 GETA MARK (〓), as Chinese
// printing marks a missing character, instead of a face's "missing glyph" box: measured,
// painted and written to PDF/A alike.
#include <QFont>
#include <QString>

namespace rk::qt {

inline constexpr char16_t kMissingCharacterMark = u'\u3013';

class Coverage;

// Marks the characters that neither the face a font resolves to nor any of its substitutes
// holds. Cheap to make once the family is known; any thread.
class MissingCharacterMarker {
public:
    explicit MissingCharacterMarker(const QFont& font);
    // text with every such character replaced by the mark.
    QString marked(const QString& text) const;

private:
    Coverage* coverage_;
};

}  // namespace rk::qt
