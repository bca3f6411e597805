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

namespace rk::qt {

// What the faces of one family hold, learnt one character at a time: a document uses a few
// hundred characters, and asking the faces for all 65,536 would cost every run milliseconds.
class Coverage {
public:
    // A face is loaded only once a character reaches it: most documents find every character
    // in the first face, and loading a CJK face costs milliseconds and megabytes.
    explicit Coverage(const QFont& font)
        : font_(font), substitutes_(QFont::substitutes(font.family())) {}

    bool holds(char16_t c) {
        std::atomic<std::uint8_t>& state = states_[c];
        const std::uint8_t known = state.load(std::memory_order_acquire);
        if (known != kUnknown) {
            return known == kHeld;
        }
        // The faces are asked one thread at a time, in their order: the first one that holds
        // the character ends the search.
        const std::lock_guard lock(mutex_);
        bool held = false;
        for (std::size_t k = 0; !held && k < faceCount(); ++k) {
            const QRawFont& face = this->face(k);
            held = face.isValid() && face.supportsCharacter(QChar(c));
        }
        state.store(held ? kHeld : kMissing, std::memory_order_release);
        return held;
    }

private:
    enum : std::uint8_t { kUnknown = 0, kHeld = 1, kMissing = 2 };

    // The face the font resolves to, then its substitutes in their order.
    std::size_t faceCount() const { return 1 + static_cast<std::size_t>(substitutes_.size()); }

    const QRawFont& face(std::size_t k) {
        while (faces_.size() <= k) {
            const std::size_t next = faces_.size();
            if (next == 0) {
                faces_.push_back(QRawFont::fromFont(font_));
            } else {
                QFont other = font_;
                other.setFamily(substitutes_[static_cast<qsizetype>(next - 1)]);
                faces_.push_back(QRawFont::fromFont(other));
            }
        }
        return faces_[k];
    }

    std::mutex mutex_;
    QFont font_;
    QStringList substitutes_;
    std::deque<QRawFont> faces_;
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
        // A pair of surrogates (a character beyond GBK) is left to the writers.
        if (!c.isSurrogate() && !coverage_->holds(c.unicode())) {
            out[i] = QChar(kMissingCharacterMark);
        }
    }
    return out;
}

}  // namespace rk::qt
