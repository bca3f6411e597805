#include "reportkit/qt/PreviewWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QImage>
#include <QKeySequence>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolBar>
#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>

#include "reportkit/OutputError.h"
#include "reportkit/core/Units.h"
#include "reportkit/qt/PainterSink.h"
#include "reportkit/qt/QtTextMeasurer.h"

using namespace Qt::StringLiterals;

namespace rk::qt {

namespace {

// Drops the double-click press of the widget it watches.
class DoubleClickDropper : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        return event->type() == QEvent::MouseButtonDblClick || QObject::eventFilter(watched, event);
    }
};

constexpr double kMetresPerInch = 0.0254;
// 100 % shows the page at the size of the report pixels it was designed in.
constexpr double kScreenDotsPerInch = 96.0;
constexpr double kMinZoom = 0.25;
constexpr double kMaxZoom = 4.0;
constexpr double kZoomStep = 1.25;
// Layout is measured at the printer's resolution so the preview breaks lines as paper does.
constexpr int kLayoutDotsPerInch = 1200;
// While following the newest page, how often its picture is painted.
constexpr qint64 kFollowPaintEveryMs = 200;

// The resolution a page is painted at for a zoom: a whole number of dots per inch.
double paintedDotsPerInch(double zoom) {
    return std::max(1.0, std::round(kScreenDotsPerInch * zoom));
}

QImage paintPage(const PreviewPage& content, const PageSetup& page, double zoom,
                 const PageBackground* background) {
    // Qt places text on an image at a whole number of dots per inch: a fractional zoom would
    // let the text drift against the page's size.
    const double dpi = paintedDotsPerInch(zoom);
    const int width = std::max(1, qRound(page.paperWidthMm / kMmPerInch * dpi));
    const int height = std::max(1, qRound(page.paperHeightMm / kMmPerInch * dpi));
    QImage image(width, height, QImage::Format_RGB32);
    image.setDotsPerMeterX(qRound(dpi / kMetresPerInch));
    image.setDotsPerMeterY(qRound(dpi / kMetresPerInch));
    image.fill(Qt::white);
    QPainter painter(&image);
    PainterSink sink(painter, {}, {}, {}, background);
    sink.beginPage(1);
    for (const TextItem& item : content.texts) {
        sink.drawText(item);
    }
    for (const LineItem& line : content.lines) {
        sink.drawLine(line);
    }
    sink.endPage();
    return image;
}

// Holds a flag raised, with the window's commands kept in step, for as long as it lives; also
// when the rendering inside it throws.
class RaisedFlag {
public:
    RaisedFlag(bool& flag, std::function<void()> changed)
        : flag_(flag), changed_(std::move(changed)) {
        flag_ = true;
        changed_();
    }
    ~RaisedFlag() {
        flag_ = false;
        changed_();
    }
    RaisedFlag(const RaisedFlag&) = delete;
    RaisedFlag& operator=(const RaisedFlag&) = delete;

private:
    bool& flag_;
    std::function<void()> changed_;
};

}  // namespace

// Collects each page's text lines and hands the finished page to the window, letting the
// window handle its events (paging, closing) while the rest still renders.
class PreviewWindow::Pages : public PageSink {
public:
    explicit Pages(PreviewWindow& window) : window_(window) {}

    void beginPage(int) override { page_ = {}; }
    void drawText(const TextItem& item) override { page_.texts.push_back(item); }
    void drawLine(const LineItem& line) override { page_.lines.push_back(line); }
    void endPage() override {
        window_.addPage(std::move(page_));
        page_ = {};
        QCoreApplication::processEvents();
    }
    bool cancelled() const override {
        QCoreApplication::processEvents();
        return window_.closed_;
    }

private:
    PreviewWindow& window_;
    PreviewPage page_;
};

PreviewWindow::PreviewWindow(Report& report, std::function<PrintedJob(Report&)> print,
                             std::function<void(const QString&)> failed, QWidget* parent)
    : QMainWindow(parent), report_(report), print_(std::move(print)), failed_(std::move(failed)) {
    setWindowTitle(QString::fromStdU16String(report.title));

    scroll_ = new QScrollArea(this);
    scroll_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    scroll_->setBackgroundRole(QPalette::Dark);
    page_ = new QLabel(scroll_);
    page_->setObjectName(u"page"_s);
    scroll_->setWidget(page_);
    setCentralWidget(scroll_);

    status_ = new QLabel(this);
    status_->setObjectName(u"pageStatus"_s);
    statusBar()->addWidget(status_);
    zoomStatus_ = new QLabel(this);
    zoomStatus_->setObjectName(u"zoomStatus"_s);
    statusBar()->addWidget(zoomStatus_);
    printStatus_ = new QLabel(this);
    printStatus_->setObjectName(u"printStatus"_s);
    statusBar()->addWidget(printStatus_);
    pictureStatus_ = new QLabel(this);
    pictureStatus_->setObjectName(u"pictureStatus"_s);
    // It names a path, which is shown as the text it is.
    pictureStatus_->setTextFormat(Qt::PlainText);
    statusBar()->addWidget(pictureStatus_);

    QToolBar* tools = addToolBar(tr("Preview"));
    tools->setMovable(false);
    auto command = [&](const QString& name, const QString& text, const QString& tip,
                       const QKeySequence& key, auto slot) {
        QAction* action = tools->addAction(text);
        action->setObjectName(name);
        action->setToolTip(tip);
        action->setShortcut(key);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    first_ = command(u"firstPage"_s, tr("First"), tr("First page"), QKeySequence(Qt::Key_Home),
                     [this] { goTo(0); });
    previous_ = command(u"previousPage"_s, tr("Previous"), tr("Previous page"),
                        QKeySequence(Qt::Key_PageUp), [this] { goTo(current_ - 1); });
    next_ = command(u"nextPage"_s, tr("Next"), tr("Next page"), QKeySequence(Qt::Key_PageDown),
                    [this] { goTo(current_ + 1); });
    last_ = command(u"lastPage"_s, tr("Last"), tr("Last page"), QKeySequence(Qt::Key_End),
                    [this] { goToLast(); });
    tools->addSeparator();
    zoomIn_ = command(u"zoomIn"_s, tr("Zoom in"), tr("Show the page larger"), QKeySequence::ZoomIn,
                      [this] { setZoom(zoom_ * kZoomStep); });
    zoomOut_ = command(u"zoomOut"_s, tr("Zoom out"), tr("Show the page smaller"),
                       QKeySequence::ZoomOut, [this] { setZoom(zoom_ / kZoomStep); });
    command(u"fitWidth"_s, tr("Fit width"), tr("Show the page as wide as the window"),
            QKeySequence(), [this] { fit(Fit::Width); });
    command(u"fitPage"_s, tr("Whole page"), tr("Show the whole page in the window"), QKeySequence(),
            [this] { fit(Fit::Page); });
    command(u"actualSize"_s, tr("100 %"), tr("Show the page at its actual size"),
            QKeySequence(Qt::CTRL | Qt::Key_0), [this] { setZoom(1.0); });
    tools->addSeparator();
    printAction_ = command(u"print"_s, tr("Print"), tr("Print the document"), QKeySequence::Print,
                           [this] { printAgain(); });
    command(u"close"_s, tr("Close"), tr("Close the preview"), QKeySequence(Qt::Key_Escape),
            [this] { close(); });
    // A double click on Print is one request: its second press, which a button takes as a click
    // of its own, is dropped. A key press or a later click prints again.
    tools->widgetForAction(printAction_)->installEventFilter(new DoubleClickDropper(this));

    updateControls();
}

PreviewWindow::~PreviewWindow() = default;

void PreviewWindow::setBackground(const QString& path) {
    try {
        background_ = PageBackground::load(path);
        pictureStatus_->clear();
    } catch (const std::exception& error) {
        background_.reset();
        // The reason is the program's own English text: the window says it in its language.
        pictureStatus_->setText(tr("The blank form is not shown: cannot read %1").arg(path));
    }
    if (!pages_.empty()) {
        showCurrentPage();
    }
}

void PreviewWindow::open() {
    // Without a window manager showMaximized() changes nothing: size the window to the screen
    // as well.
    if (QScreen* screen = this->screen()) {
        setGeometry(screen->availableGeometry());
    }
    showMaximized();
    raise();
    activateWindow();
}

RenderResult PreviewWindow::renderPages() {
    Pages sink(*this);
    const QtTextMeasurer measurer(kLayoutDotsPerInch);
    const RaisedFlag rendering(rendering_, [this] { updateControls(); });
    RenderResult result;
    {
        const RaisedFlag layingOut(layingOut_, [this] { updateControls(); });
        result = Renderer::render(report_, sink, measurer);
    }
    followLast_ = false;
    // Following the newest page skips pictures that would be replaced at once: the page the
    // window ends on is painted now.
    if (shownPage_ != current_) {
        showCurrentPage();
    }
    return result;
}

void PreviewWindow::closeEvent(QCloseEvent* event) {
    QMainWindow::closeEvent(event);
    if (event->isAccepted() && !closed_) {
        closed_ = true;
        emit closed();
    }
}

void PreviewWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (fit_ != Fit::None) {
        fit(fit_);
    }
}

void PreviewWindow::addPage(PreviewPage page) {
    pages_.push_back(std::move(page));
    if (pages_.size() == 1) {
        showCurrentPage();
    } else if (followLast_) {
        current_ = pageCount() - 1;
        // Painting every page as it arrives would slow the laying out down: a picture at most
        // every so often, and the last one once the rendering ends.
        if (!followPainted_.isValid() || followPainted_.hasExpired(kFollowPaintEveryMs)) {
            showCurrentPage();
            followPainted_.start();
        }
    }
    updateControls();
}

void PreviewWindow::goToLast() {
    goTo(pageCount() - 1);
    followLast_ = layingOut_;
    updateControls();
}

void PreviewWindow::goTo(int index) {
    followLast_ = false;
    index = std::clamp(index, 0, std::max(0, pageCount() - 1));
    if (index == current_) {
        return;
    }
    current_ = index;
    showCurrentPage();
    scroll_->verticalScrollBar()->setValue(0);
    updateControls();
}

void PreviewWindow::setZoom(double zoom) {
    fit_ = Fit::None;
    zoom_ = std::clamp(zoom, kMinZoom, kMaxZoom);
    showCurrentPage();
    updateControls();
}

double PreviewWindow::fitZoom(Fit how) const {
    const double pageWidth = report_.page.paperWidthMm / kMmPerInch * kScreenDotsPerInch;
    const double pageHeight = report_.page.paperHeightMm / kMmPerInch * kScreenDotsPerInch;
    const int frame = scroll_->verticalScrollBar()->sizeHint().width() + 8;
    double zoom = (scroll_->viewport()->width() - frame) / pageWidth;
    if (how == Fit::Page) {
        zoom = std::min(zoom, (scroll_->viewport()->height() - 8) / pageHeight);
    }
    return std::clamp(zoom, kMinZoom, kMaxZoom);
}

void PreviewWindow::fit(Fit how) {
    const double zoom = fitZoom(how);
    fit_ = how;
    if (zoom != zoom_ || page_->pixmap().isNull()) {
        zoom_ = zoom;
        showCurrentPage();
    }
    updateControls();
}

void PreviewWindow::showCurrentPage() {
    if (pages_.empty()) {
        page_->clear();
        shownPage_ = -1;
        return;
    }
    shownPage_ = current_;
    page_->setPixmap(QPixmap::fromImage(
        paintPage(pages_[current_], report_.page, zoom_, background_ ? &*background_ : nullptr)));
    page_->adjustSize();
}

void PreviewWindow::printAgain() {
    if (rendering_ || !print_) {
        return;
    }
    // Printing renders the report anew; the pages on screen stay as they are. It handles
    // events while it runs (its progress window's Cancel), so the Print command is off until it
    // is done. Nothing may leave this slot by an exception: Qt's event loop cannot carry one.
    QString error;
    printStatus_->setText(tr("Printing…"));
    try {
        PrintedJob job;
        {
            const RaisedFlag printing(rendering_, [this] { updateControls(); });
            job = print_(report_);
        }
        lastPrintingFailed_ = false;
        const QString destination = QString::fromStdString(job.destination);
        printStatus_->setText(job.jobId > 0
                                  ? tr("Sent to %1, job %2").arg(destination).arg(job.jobId)
                                  : tr("Nothing was sent to %1").arg(destination));
        return;
    } catch (const OutputCancelled&) {
        // Cancelled on purpose: nothing was sent, and nothing failed either.
        printStatus_->setText(tr("Printing cancelled"));
        return;
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    } catch (...) {
        error = u"Printing failed for an unknown reason"_s;
    }
    printStatus_->setText(tr("Printing failed"));
    lastPrintingFailed_ = true;
    lastPrintingError_ = error;
    if (failed_) {
        failed_(error);
    } else {
        // The spooler's text, shown as text: never read as markup.
        QMessageBox box(QMessageBox::Critical, windowTitle(), error, QMessageBox::Ok, this);
        box.setTextFormat(Qt::PlainText);
        box.exec();
    }
}

void PreviewWindow::updateControls() {
    const int count = pageCount();
    // While laying out, the count is the pages so far: more may follow.
    if (count == 0) {
        status_->setText(layingOut_ ? tr("Laying out the pages…") : QString());
    } else if (layingOut_) {
        status_->setText(tr("Page %1 of %2+").arg(current_ + 1).arg(count));
    } else {
        status_->setText(tr("Page %1 of %2").arg(current_ + 1).arg(count));
    }
    first_->setEnabled(current_ > 0);
    previous_->setEnabled(current_ > 0);
    next_->setEnabled(current_ + 1 < count);
    // While laying out the last page is still to come: Last follows the pages until it is there.
    last_->setEnabled(current_ + 1 < count || (layingOut_ && !followLast_));
    // The zoom the page is painted at, which is whole dots per inch.
    zoomStatus_->setText(
        tr("Zoom %1 %").arg(qRound(paintedDotsPerInch(zoom_) / kScreenDotsPerInch * 100)));
    zoomIn_->setEnabled(zoom_ < kMaxZoom);
    zoomOut_->setEnabled(zoom_ > kMinZoom);
    // A second rendering may not start while the first is still running on the same report.
    printAction_->setEnabled(!rendering_ && static_cast<bool>(print_));
    if (layingOut_) {
        printAction_->setToolTip(tr("Printing is possible once every page is laid out"));
    } else if (rendering_) {
        printAction_->setToolTip(tr("The document is being printed"));
    } else {
        printAction_->setToolTip(tr("Print the document"));
    }
}

}  // namespace rk::qt
