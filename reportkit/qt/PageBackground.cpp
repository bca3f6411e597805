#include "reportkit/qt/PageBackground.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>

#include "reportkit/OutputError.h"

using namespace Qt::StringLiterals;

namespace rk::qt {

namespace {

[[noreturn]] void cannotRead(const QString& path, const QString& why) {
    throw OutputError(OutputFault::BackgroundUnreadable, {path.toStdString(), why.toStdString()},
                      u"cannot read the background picture %1: %2"_s.arg(path, why).toStdString());
}

}  // namespace

PageBackground PageBackground::load(const QString& path) {
    const QFileInfo file(path);
    if (!file.isFile() || !file.isReadable()) {
        cannotRead(path, file.exists() ? u"not a readable file"_s : u"no such file"_s);
    }
    PageBackground background;
    if (file.suffix().compare(u"svg"_s, Qt::CaseInsensitive) == 0) {
        background.svg_ = std::make_shared<QSvgRenderer>(path);
        if (!background.svg_->isValid()) {
            cannotRead(path, u"not a valid SVG picture"_s);
        }
        return background;
    }
    QImageReader reader(path);
    reader.setAutoTransform(true);
    background.image_ = reader.read();
    if (background.image_.isNull()) {
        cannotRead(path, reader.errorString());
    }
    return background;
}

void PageBackground::paint(QPainter& painter, const QRectF& rect) const {
    if (svg_) {
        svg_->render(&painter, rect);
    } else {
        painter.drawImage(rect, image_);
    }
}

}  // namespace rk::qt
