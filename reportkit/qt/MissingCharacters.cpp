#include "reportkit/qt/MissingCharacters.h"

#include <QRawFont>
#include <QStringList>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "reportkit/qt/GlyphInk.h"

namespace rk::qt {

// What the faces of one family hold, learnt one character at a time: a document uses a few
// hundred characters, and asking the faces for all 65,536 would cost every run milliseconds.
class Coverage {
public:
    explicit Coverage(const QFont& font) : font_(font) {
        families_.emplace_back();
        for (const QString& substitute : QFont::substitutes(font.family())) {
            families_.push_back(substitute);
        }
    }

    bool holds(char16_t c) { return stateOf(c) != kMissing; }

    // Empty when Qt's own choice of face draws c (or nothing does); else the substitute that
    // has to.
    const QString& drawingFamily(char16_t c) {
        const std::uint8_t state = stateOf(c);
        return state >= kByFace ? families_[state - kByFace] : families_.front();
    }

private:
    enum : std::uint8_t { kUnknown = 0, kHeld = 1, kMissing = 2, kByFace = 3 };

    std::uint8_t stateOf(char16_t c) {
        std::atomic<std::uint8_t>& state = states_[c];
        const std::uint8_t known = state.load(std::memory_order_acquire);
        if (known != kUnknown) {
            return known;
        }
        // The faces are asked one thread at a time.
        const std::lock_guard lock(mutex_);
        const std::uint8_t found = firstDrawing(QChar(c));
        state.store(found, std::memory_order_release);
        return found;
    }

    // Qt draws a character with the first face that maps it to any glyph; where that glyph is
    // empty, a later face with an outline for it is named instead. A face is loaded only once a
    // character reaches it: most documents find every character in the first face, and loading
    // a CJK face costs milliseconds and megabytes.
    std::uint8_t firstDrawing(QChar c) const {
        const std::size_t none = families_.size();
        std::size_t qtChoice = none;
        for (std::size_t k = 0; k < families_.size() && k + kByFace <= UINT8_MAX; ++k) {
            quint32 glyph = 0;
            if (faceDraws(faceHere(k), c, &glyph)) {
                return qtChoice == none || qtChoice == k ? std::uint8_t{kHeld}
                                                         : static_cast<std::uint8_t>(kByFace + k);
            }
            if (glyph != 0 && qtChoice == none) {
                qtChoice = k;
            }
        }
        return kMissing;
    }

    // Face k as this thread's font engines give it: a raw font is used in the thread that made
    // it only (a batch measures and paints on several threads, which come and go).
    const QRawFont& faceHere(std::size_t k) const {
        thread_local std::map<const Coverage*, std::deque<QRawFont>> perThread;
        std::deque<QRawFont>& faces = perThread[this];
        while (faces.size() <= k) {
            if (faces.empty()) {
                faces.push_back(QRawFont::fromFont(font_));
            } else {
                QFont other = font_;
                other.setFamily(families_[faces.size()]);
                faces.push_back(QRawFont::fromFont(other));
            }
        }
        return faces[k];
    }

    std::mutex mutex_;
    QFont font_;
    std::vector<QString> families_;  // of the faces in order; empty for the font's own face
    std::array<std::atomic<std::uint8_t>, 65536> states_{};
};

namespace {

Coverage& coverageOf(const QFont& font) {
    static std::mutex mutex;
    // Kept to the end of the process and never destroyed: the faces must not be released after
    // the application that loaded them.
    static auto* families = new std::map<QString, std::unique_ptr<Coverage>>;
    const std::lock_guard lock(mutex);
    std::unique_ptr<Coverage>& coverage = (*families)[font.family()];
    if (!coverage) {
        coverage = std::make_unique<Coverage>(font);
    }
    return *coverage;
}

}  // namespace

MissingCharacterMarker::MissingCharacterMarker(const QFont& font) : coverage_(&coverageOf(font)) {}

QString MissingCharacterMarker::marked(const QString& text) const {
    QString out = text;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.category() == QChar::Other_Control) {
            // A control character has no glyph, so Qt would take one from whichever fallback
            // face happens to be loaded already: its width would change from one measurement
            // of a text to the next. It prints as the blank the driver form shows for it.
            out[i] = QChar(u' ');
        } else if (!c.isSurrogate() && !coverage_->holds(c.unicode())) {
            // A pair of surrogates (a character beyond GBK) is left to the writers.
            out[i] = QChar(kMissingCharacterMark);
        }
    }
    return out;
}

std::vector<FaceRun> MissingCharacterMarker::faceRuns(const QString& text) const {
    const QString marks = marked(text);
    std::vector<FaceRun> runs;
    qsizetype start = 0;
    QString family;
    for (qsizetype i = 0; i < marks.size(); ++i) {
        const QChar c = marks[i];
        const QString drawing = c.isSurrogate() ? QString() : coverage_->drawingFamily(c.unicode());
        if (i > 0 && drawing != family) {
            runs.push_back({marks.mid(start, i - start), family});
            start = i;
        }
        family = drawing;
    }
    runs.push_back({marks.mid(start), family});
    return runs;
}

}  // namespace rk::qt
