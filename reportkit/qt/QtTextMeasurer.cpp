#include "reportkit/qt/QtTextMeasurer.h"

#include <QFontMetricsF>
#include <QImage>
#include <QString>
#include <vector>

#include "reportkit/core/Units.h"
#include "reportkit/qt/Fonts.h"
#include "reportkit/qt/MissingCharacters.h"

namespace rk::qt {

namespace {
constexpr double kMetresPerInch = 0.0254;
}  // namespace

struct QtTextMeasurer::Metrics {
    FontSpec face;
    QFontMetricsF metrics;
    // Measured as printed: a character no face holds as the mark that stands for it.
    MissingCharacterMarker marker;
};

// A report uses a handful of fonts, so a short list searched from the most recent entry beats
// a hash map; a long statement asks for the same font thousands of times in a row.
struct QtTextMeasurer::Cache {
    // The font resolves against a device of the printing resolution, so the glyph sizes are
    // quantised exactly as on the page.
    QImage device;
    std::vector<Metrics> fonts;
    std::size_t last = 0;
};

QtTextMeasurer::QtTextMeasurer(int dotsPerInch) : dpi_(dotsPerInch), cache_(new Cache) {
    cache_->device = QImage(1, 1, QImage::Format_RGB32);
    const int dotsPerMetre = qRound(dpi_ / kMetresPerInch);
    cache_->device.setDotsPerMeterX(dotsPerMetre);
    cache_->device.setDotsPerMeterY(dotsPerMetre);
}

QtTextMeasurer::~QtTextMeasurer() = default;

const QtTextMeasurer::Metrics& QtTextMeasurer::metricsFor(const FontSpec& font) const {
    Cache& cache = *cache_;
    if (cache.last < cache.fonts.size() && cache.fonts[cache.last].face == font) {
        return cache.fonts[cache.last];
    }
    for (std::size_t i = 0; i < cache.fonts.size(); ++i) {
        if (cache.fonts[i].face == font) {
            cache.last = i;
            return cache.fonts[i];
        }
    }
    // Resolved on the measuring device: the missing-character check then reads its faces from the
    // font engines the measuring loads anyway, rather than from engines of a screen's size.
    const QFont qfont = resolvedFont(font);
    cache.fonts.push_back(
        Metrics{font, QFontMetricsF(qfont, &cache.device), MissingCharacterMarker(qfont)});
    cache.last = cache.fonts.size() - 1;
    return cache.fonts.back();
}

QFont QtTextMeasurer::resolvedFont(const FontSpec& font) const {
    return QFont(toQFont(font), &cache_->device);
}

double QtTextMeasurer::advanceMm(const FontSpec& font, std::u16string_view text) const {
    if (text.empty()) {
        return 0;
    }
    const QString qtext = QString::fromRawData(reinterpret_cast<const QChar*>(text.data()),
                                               static_cast<qsizetype>(text.size()));
    const Metrics& metrics = metricsFor(font);
    double advance = 0;
    // Measured as printed: runs that a substitute draws in that substitute.
    for (const FaceRun& run : metrics.marker.faceRuns(qtext)) {
        if (run.family.isEmpty()) {
            advance += metrics.metrics.horizontalAdvance(run.text);
        } else {
            QFont substitute = toQFont(font);
            substitute.setFamily(run.family);
            advance += QFontMetricsF(substitute, &cache_->device).horizontalAdvance(run.text);
        }
    }
    return advance * kMmPerInch / dpi_;
}

double QtTextMeasurer::lineHeightMm(const FontSpec& font) const {
    // Ascent plus descent, without leading: the character height a label's line takes.
    return metricsFor(font).metrics.height() * kMmPerInch / dpi_;
}

}  // namespace rk::qt
