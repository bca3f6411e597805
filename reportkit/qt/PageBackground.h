#pragma once
// A picture of the blank stationery (PNG, JPEG or SVG), drawn over the whole page behind the
// values: in the preview, and in a PDF meant to be read without the paper form.
#include <QImage>
#include <QRectF>
#include <QString>
#include <memory>

class QPainter;
class QSvgRenderer;

namespace rk::qt {

class PageBackground {
public:
    // Throws OutputError "cannot read the background picture <path>: <why>" when the file is
    // missing or is not a picture.
    static PageBackground load(const QString& path);

    // Fills rect with the picture, opaque and in its own colours; an SVG stays vector.
    void paint(QPainter& painter, const QRectF& rect) const;

private:
    QImage image_;
    std::shared_ptr<QSvgRenderer> svg_;
};

}  // namespace rk::qt
