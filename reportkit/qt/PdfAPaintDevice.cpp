#include "reportkit/qt/PdfAPaintDevice.h"

#include <QFont>
#include <QPaintEngine>
#include <QPen>
#include <QRawFont>
#include <QString>
#include <QTransform>
#include <climits>
#include <cmath>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "reportkit/core/Units.h"
#include "reportkit/qt/FaceFile.h"
#include "reportkit/qt/GlyphInk.h"

using namespace Qt::StringLiterals;

namespace rk::qt {

namespace {

constexpr double kPointsPerInch = 72;
// How far the glyphs' own advances may drift from the painter's layout of the same text before
// the text is left to Qt's writer (device dots; a 26.6 fixed-point step is 1/64).
constexpr double kLayoutTolerance = 0.05;

// A face's font program, shared by every document of the process: read and prepared for
// subsetting once. An empty pointer: the face has neither TrueType nor CFF outlines.
std::shared_ptr<const pdf::OpenTypeFont> programOf(const QRawFont& raw) {
    static std::mutex mutex;
    static std::map<QString, std::shared_ptr<const pdf::OpenTypeFont>> programs;
    const QString key = raw.familyName() + u'|' + raw.styleName() + u'|' +
                        QString::fromLatin1(raw.fontTable("head").toHex());
    const std::lock_guard lock(mutex);
    const auto found = programs.find(key);
    if (found != programs.end()) {
        return found->second;
    }
    std::shared_ptr<const pdf::OpenTypeFont> program;
    try {
        // The face's file, mapped, where fontconfig lists it; else its tables copied out.
        if (const std::optional<pdf::FontFile> file = faceFileOf(raw)) {
            program = std::make_shared<const pdf::OpenTypeFont>(*file);
        } else {
            program = std::make_shared<const pdf::OpenTypeFont>([&raw](std::string_view tag) {
                auto bytes =
                    std::make_shared<const QByteArray>(raw.fontTable(std::string(tag).c_str()));
                return pdf::FontTable{
                    bytes,
                    std::string_view(bytes->constData(), static_cast<std::size_t>(bytes->size()))};
            });
        }
    } catch (const pdf::FontError&) {
        program.reset();
    }
    programs.emplace(key, program);
    return program;
}

// The face's own bold flag as FreeType reads it: OS/2's selection bits where there is an OS/2
// table, else the header's style bits.
bool faceIsBold(const QRawFont& raw) {
    const QByteArray os2 = raw.fontTable("OS/2");
    if (os2.size() >= 64) {
        return (static_cast<unsigned char>(os2[63]) & 0x20U) != 0;
    }
    const QByteArray head = raw.fontTable("head");
    return head.size() >= 46 && (static_cast<unsigned char>(head[45]) & 0x01U) != 0;
}

struct Face {
    QRawFont raw;
    bool programLoaded = false;
    std::shared_ptr<const pdf::OpenTypeFont> program;
    bool synthesizeBold = false;
};

pdf::Rgb rgbOf(const QColor& colour) {
    return {colour.redF(), colour.greenF(), colour.blueF()};
}

}  // namespace

class PdfAPaintDevice::Engine : public QPaintEngine {
public:
    Engine(QSizeF pagePoints, int dotsPerInch, pdf::DocumentInfo info, pdf::ByteSink out)
        : QPaintEngine(QPaintEngine::AllFeatures),
          document_(pagePoints.width(), pagePoints.height(), dotsPerInch, std::move(info),
                    std::move(out)) {
        document_.beginPage();
    }

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }

    void updateState(const QPaintEngineState& state) override {
        const DirtyFlags dirty = state.state();
        if ((dirty & DirtyPen) != 0) {
            pen_ = state.pen();
        }
        if ((dirty & DirtyTransform) != 0) {
            const QTransform transform = state.transform();
            if (transform.type() > QTransform::TxTranslate) {
                unsupported_ = true;
            }
            offset_ = QPointF(transform.dx(), transform.dy());
        }
        if ((dirty & (DirtyClipRegion | DirtyClipPath)) != 0 &&
            state.clipOperation() != Qt::NoClip) {
            unsupported_ = true;
        }
        if ((dirty & DirtyClipEnabled) != 0 && state.isClipEnabled()) {
            unsupported_ = true;
        }
        if ((dirty & DirtyCompositionMode) != 0 &&
            state.compositionMode() != QPainter::CompositionMode_SourceOver) {
            unsupported_ = true;
        }
        if ((dirty & DirtyOpacity) != 0 && state.opacity() < 1.0) {
            unsupported_ = true;
        }
    }

    void drawTextItem(const QPointF& p, const QTextItem& item) override;
    void drawLines(const QLineF* lines, int count) override;

    // Everything else goes to Qt's writer.
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override { unsupported_ = true; }
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {
        unsupported_ = true;
    }
    void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {
        unsupported_ = true;
    }
    void drawPath(const QPainterPath&) override { unsupported_ = true; }
    void drawRects(const QRectF*, int) override { unsupported_ = true; }
    void drawRects(const QRect*, int) override { unsupported_ = true; }
    void drawEllipse(const QRectF&) override { unsupported_ = true; }
    void drawPoints(const QPointF*, int) override { unsupported_ = true; }
    void drawPoints(const QPoint*, int) override { unsupported_ = true; }
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override { unsupported_ = true; }
    void drawPolygon(const QPoint*, int, PolygonDrawMode) override { unsupported_ = true; }

    void newPage() { document_.beginPage(); }
    bool unsupported() const { return unsupported_; }
    void finish() { document_.finish(); }

private:
    struct FaceSet {
        QString key;
        QFont font;
        std::vector<Face> faces;
        bool substitutesAdded = false;
    };
    FaceSet& facesFor(const QFont& font);
    static void addFace(FaceSet& faces, const QRawFont& raw);
    static void addSubstitutes(FaceSet& faces);
    bool loadProgram(Face& face);

    pdf::PdfAWriter document_;
    QPen pen_;
    QPointF offset_;
    bool unsupported_ = false;
    // The faces of each font: the one Qt resolves it to, then its substitutes, which fill in the
    // characters the first lacks. A deque: a face set stays where it is as others are added.
    std::deque<FaceSet> fonts_;
};

PdfAPaintDevice::Engine::FaceSet& PdfAPaintDevice::Engine::facesFor(const QFont& font) {
    const QString key = font.key();
    for (FaceSet& known : fonts_) {
        if (known.key == key) {
            return known;
        }
    }
    FaceSet faces;
    faces.key = key;
    faces.font = font;
    addFace(faces, QRawFont::fromFont(font));
    fonts_.push_back(std::move(faces));
    return fonts_.back();
}

void PdfAPaintDevice::Engine::addFace(FaceSet& faces, const QRawFont& raw) {
    if (!raw.isValid()) {
        return;
    }
    for (const Face& face : faces.faces) {
        if (face.raw.familyName() == raw.familyName() && face.raw.styleName() == raw.styleName()) {
            return;
        }
    }
    Face face;
    face.raw = raw;
    face.synthesizeBold = faces.font.weight() >= QFont::Bold && !faceIsBold(raw);
    faces.faces.push_back(std::move(face));
}

// The substitutes are looked at only once the first face lacks a character: most documents
// never need them.
void PdfAPaintDevice::Engine::addSubstitutes(FaceSet& faces) {
    if (faces.substitutesAdded) {
        return;
    }
    faces.substitutesAdded = true;
    for (const QString& substitute : QFont::substitutes(faces.font.family())) {
        QFont other = faces.font;
        other.setFamily(substitute);
        addFace(faces, QRawFont::fromFont(other));
    }
}

bool PdfAPaintDevice::Engine::loadProgram(Face& face) {
    if (!face.programLoaded) {
        face.program = programOf(face.raw);
        face.programLoaded = true;
    }
    return face.program != nullptr;
}

void PdfAPaintDevice::Engine::drawTextItem(const QPointF& p, const QTextItem& item) {
    if (unsupported_) {
        return;
    }
    const QFont font = item.font();
    if (item.renderFlags() != QTextItem::RenderFlags() || font.style() != QFont::StyleNormal ||
        (font.stretch() != QFont::AnyStretch && font.stretch() != QFont::Unstretched) ||
        pen_.style() == Qt::NoPen || pen_.brush().style() != Qt::SolidPattern) {
        unsupported_ = true;
        return;
    }
    const QString text = item.text();
    FaceSet& set = facesFor(font);
    std::vector<Face>* faces = &set.faces;
    if (faces->empty()) {
        unsupported_ = true;
        return;
    }

    // Runs of characters that one face draws, each character in the first face that has it.
    struct Run {
        std::size_t face = 0;
        QList<quint32> glyphs;
        std::vector<std::u16string> texts;
    };
    std::vector<Run> runs;
    for (const QChar c : text) {
        if (c.isSurrogate()) {
            unsupported_ = true;
            return;
        }
        std::optional<std::size_t> chosen;
        quint32 glyph = 0;
        for (std::size_t k = 0; !chosen; ++k) {
            if (k == faces->size()) {
                if (set.substitutesAdded) {
                    break;
                }
                addSubstitutes(set);
                if (k == faces->size()) {
                    break;
                }
            }
            // A face whose glyph for c has no outline does not hold it.
            if (faceDraws((*faces)[k].raw, c, &glyph)) {
                chosen = k;
            }
        }
        if (!chosen || glyph > 0xffff) {
            unsupported_ = true;
            return;
        }
        if (runs.empty() || runs.back().face != *chosen) {
            runs.push_back({*chosen, {}, {}});
        }
        runs.back().glyphs.append(glyph);
        runs.back().texts.emplace_back(1, c.unicode());
    }

    const double start = p.x() + offset_.x();
    const double baseline = p.y() + offset_.y();
    double x = start;
    std::vector<std::vector<pdf::PlacedGlyph>> placedRuns;
    for (const Run& run : runs) {
        Face& face = (*faces)[run.face];
        if (!loadProgram(face)) {
            unsupported_ = true;
            return;
        }
        const QList<QPointF> advances = face.raw.advancesForGlyphIndexes(run.glyphs);
        std::vector<pdf::PlacedGlyph> placed;
        placed.reserve(static_cast<std::size_t>(run.glyphs.size()));
        for (qsizetype i = 0; i < run.glyphs.size(); ++i) {
            placed.push_back({static_cast<std::uint16_t>(run.glyphs[i]), x,
                              run.texts[static_cast<std::size_t>(i)]});
            x += advances[i].x();
        }
        placedRuns.push_back(std::move(placed));
    }
    // The painter laid the text out already; glyphs that would not land where it put them
    // (a shaping rule of the font, a character drawn by another face) are Qt's to write.
    if (std::abs((x - start) - item.width()) > kLayoutTolerance) {
        unsupported_ = true;
        return;
    }

    const pdf::Rgb colour = rgbOf(pen_.color());
    for (std::size_t r = 0; r < runs.size(); ++r) {
        const Face& face = (*faces)[runs[r].face];
        const double size = face.raw.pixelSize();
        // A face without a bold cut is made bold as Qt's writer makes it: the glyphs once more,
        // half a rule's width to the left.
        document_.glyphRun(face.program, size, baseline, placedRuns[r], colour,
                           face.synthesizeBold ? 0.5 * face.raw.lineThickness() : 0.0);
    }
}

void PdfAPaintDevice::Engine::drawLines(const QLineF* lines, int count) {
    if (unsupported_ || pen_.style() == Qt::NoPen) {
        return;
    }
    if (pen_.style() != Qt::SolidLine || pen_.brush().style() != Qt::SolidPattern ||
        pen_.capStyle() == Qt::RoundCap || pen_.isCosmetic()) {
        unsupported_ = true;
        return;
    }
    for (int i = 0; i < count; ++i) {
        const QLineF& line = lines[i];
        document_.line(line.x1() + offset_.x(), line.y1() + offset_.y(), line.x2() + offset_.x(),
                       line.y2() + offset_.y(), pen_.widthF(), rgbOf(pen_.color()),
                       pen_.capStyle() == Qt::FlatCap);
    }
}

void preparePdfAFont(const QFont& font) {
    const QRawFont raw = QRawFont::fromFont(font);
    if (raw.isValid()) {
        programOf(raw);
    }
}

PdfAPaintDevice::PdfAPaintDevice(QSizeF pagePoints, int dotsPerInch, pdf::DocumentInfo info,
                                 pdf::ByteSink out)
    : pagePoints_(pagePoints),
      dotsPerInch_(dotsPerInch),
      engine_(std::make_unique<Engine>(pagePoints, dotsPerInch, std::move(info), std::move(out))) {}

PdfAPaintDevice::~PdfAPaintDevice() = default;

QPaintEngine* PdfAPaintDevice::paintEngine() const {
    return engine_.get();
}

void PdfAPaintDevice::newPage() {
    engine_->newPage();
}

bool PdfAPaintDevice::unsupported() const {
    return engine_->unsupported();
}

void PdfAPaintDevice::finish() {
    engine_->finish();
}

int PdfAPaintDevice::metric(PaintDeviceMetric metric) const {
    switch (metric) {
        case PdmWidth:
            return qRound(pagePoints_.width() / kPointsPerInch * dotsPerInch_);
        case PdmHeight:
            return qRound(pagePoints_.height() / kPointsPerInch * dotsPerInch_);
        case PdmWidthMM:
            return qRound(pagePoints_.width() / kPointsPerInch * kMmPerInch);
        case PdmHeightMM:
            return qRound(pagePoints_.height() / kPointsPerInch * kMmPerInch);
        case PdmNumColors:
            return INT_MAX;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return dotsPerInch_;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return static_cast<int>(devicePixelRatioFScale());
        default:
            return QPaintDevice::metric(metric);
    }
}

}  // namespace rk::qt
