#include "reportkit/qt/MissingCharacters.h"

#include <QRawFont>
#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace rk::qt {

// What the faces of one family hold, learnt one character at a time: a document uses a few
// hundred characters, and asking the faces for all 65,536 would cost every run milliseconds.
class Coverage {
public:
    explicit Coverage(const QFont& font) {
        faces_.push_back(QRawFont::fromFont(font));
        for (const QString& substitute : QFont::substitutes(font.family())) {
            QFont other = font;
            other.setFamily(substitute);
            faces_.push_back(QRawFont::fromFont(other));
        }
    }

    bool holds(char16_t c) {
        std::atomic<std::uint8_t>& state = states_[c];
        const std::uint8_t known = state.load(std::memory_order_acquire);
        if (known != kUnknown) {
            return known == kHeld;
        }
        // The faces are asked one thread at a time.
        const std::lock_guard lock(mutex_);
        bool held = false;
        for (const QRawFont& face : faces_) {
            if (face.isValid() && face.supportsCharacter(QChar(c))) {
                held = true;
                break;
            }
        }
        state.store(held ? kHeld : kMissing, std::memory_order_release);
        return held;
    }

private:
    enum : std::uint8_t { kUnknown = 0, kHeld = 1, kMissing = 2 };
    std::mutex mutex_;
    std::vector<QRawFont> faces_;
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
