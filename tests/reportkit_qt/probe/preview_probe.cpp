// Runs the preview window in a process of its own, on a real display, and reports what the
// window showed and how the call ended. Modes:
//   show              3 pages; waits to be closed from outside (Esc)
//   print <pdf>       3 pages; prints from the window into <pdf>, then closes it
//   print-twice <pdf> as print, but Print is pressed again while the first printing runs
//   double-click      3 pages; Print is double-clicked, the clicks queued as a window system
//                     delivers them; reports the status line and how many printings ran
//   zoom              3 pages; reports the zoom readout, the page picture's size and the room
//                     for it after each zoom command
//   print-cancelled   3 pages; Print is pressed and the printing is cancelled; reports whether
//                     the window is still open, whether a failure was told and the printing
//                     status line, then closes it
//   close-early       1000 pages; the window is closed while page 3 renders
//   laying-out        40 pages; while page 20 is laid out reports the paging status, the page
//                     count so far and the Print command's state and tip, then presses Last;
//                     once all are in reports the same and the page on show
//   background <pic>  3 pages over the picture <pic>; reports the status line's warning and the
//                     colour of the page's top left corner, then closes the window
//   texts             3 pages; reports every text a person reads in the window, in the printing
//                     progress window and on an error box's button, then closes the window
#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProgressDialog>
#include <QPushButton>
#include <QRect>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QToolBar>
#include <cstdio>
#include <exception>
#include <functional>
#include <string>

#include "appkit/Application.h"
#include "reportkit/OutputError.h"
#include "reportkit/qt/PdfOutput.h"
#include "reportkit/qt/PreviewOutput.h"
#include "reportkit/qt/PreviewWindow.h"
#include "reportkit/qt/PrintProgress.h"
#include "../DefaultPreview.h"

using namespace Qt::StringLiterals;

namespace {

rk::qt::PreviewWindow* previewWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<rk::qt::PreviewWindow*>(widget)) {
            return window;
        }
    }
    return nullptr;
}

std::u16string decimal(int number) {
    return QString::number(number).toStdU16String();
}

void say(const QString& line) {
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// One detail band per page, its label naming the page.
class PagedReport : public rk::Report {
public:
    PagedReport(int pages, int closeOnPage) : pages_(pages), closeOnPage_(closeOnPage) {
        title = u"开放式基金 对账单";
        font = {u"宋体", 11};
        rk::Band& detail = addBand("detail", rk::BandKind::Detail);
        detail.height = 200;
        detail.forceNewPage = true;
        rk::Label label;
        label.name = "pageName";
        label.left = 500;
        label.top = 100;
        label_ = &detail.addLabel(label);
    }
    bool hasNeedData() const override { return true; }
    void beforePrint(bool&) override { served_ = 0; }
    void needData(bool& moreData) override { moreData = served_++ < pages_; }
    void bandBeforePrint(rk::Band&, const rk::PageInfo& page, bool&) override {
        label_->caption = u"第" + decimal(page.pageNumber) + u"页";
        lastPage = page.pageNumber;
        if (onPage) {
            onPage(page.pageNumber);
        }
        if (page.pageNumber == closeOnPage_) {
            if (rk::qt::PreviewWindow* window = previewWindow()) {
                window->close();
            }
        }
    }
    int lastPage = 0;
    std::function<void(int page)> onPage;  // told as each page's band is about to print

private:
    int pages_;
    int closeOnPage_;
    int served_ = 0;
    rk::Label* label_;
};

long inkOf(const QLabel* page) {
    const QImage image = page->pixmap().toImage();
    long ink = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            ink += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
        }
    }
    return ink;
}

// Reports the window once all pages are in: caption, paging status, whether it fills the
// screen, and how much ink the page on show has.
void reportWhenReady(int pages, const std::function<void(rk::qt::PreviewWindow&)>& then) {
    auto* timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, [timer, pages, then] {
        rk::qt::PreviewWindow* window = previewWindow();
        auto* print = window ? window->findChild<QAction*>(u"print"_s) : nullptr;
        if (!window || !window->isVisible() || window->pageCount() != pages || !print ||
            !print->isEnabled()) {
            return;
        }
        timer->stop();
        const auto* status = window->findChild<QLabel*>(u"pageStatus"_s);
        const auto* page = window->findChild<QLabel*>(u"page"_s);
        say(u"caption=%1"_s.arg(window->windowTitle()));
        say(u"status=%1"_s.arg(status ? status->text() : QString()));
        const QRect screen = window->screen()->availableGeometry();
        say(u"fills=%1"_s.arg(window->frameGeometry().contains(screen) ? u"yes"_s : u"no"_s));
        say(u"ink=%1"_s.arg(page ? inkOf(page) : 0));
        say(u"ready"_s);
        then(*window);
    });
    timer->start(20);
}

}  // namespace

int main(int argc, char** argv) {
    appkit::Application app(argc, argv, u"澄屿基金单封打印"_s);
    app.fontsReady();
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    try {
        if (mode == u"show"_s) {
            PagedReport report(3, 0);
            reportWhenReady(3, [](rk::qt::PreviewWindow&) {});
            rk::qt::previewReport(report);
            say(u"returned renderings=%1"_s.arg(report.renderings()));
        } else if (mode == u"print"_s && argc > 2) {
            const QString pdf = QString::fromLocal8Bit(argv[2]);
            PagedReport report(3, 0);
            reportWhenReady(3, [](rk::qt::PreviewWindow& window) {
                window.findChild<QAction*>(u"print"_s)->trigger();
                window.close();
            });
            rk::qt::previewReport(report, [pdf](rk::Report& r) {
                rk::qt::writePdf(r, pdf);
                return rk::qt::PrintedJob{"PDF", 42};
            });
            say(u"returned renderings=%1"_s.arg(report.renderings()));
        } else if (mode == u"print-twice"_s && argc > 2) {
            const QString pdf = QString::fromLocal8Bit(argv[2]);
            PagedReport report(3, 0);
            rk::qt::PreviewWindow* window = nullptr;
            reportWhenReady(3, [&window](rk::qt::PreviewWindow& shown) {
                window = &shown;
                shown.findChild<QAction*>(u"print"_s)->trigger();
                shown.close();
            });
            bool pressedAgain = false;
            rk::qt::previewReport(report, [&](rk::Report& r) {
                // The printing handles events; a press arriving meanwhile must not start another.
                if (!pressedAgain) {
                    pressedAgain = true;
                    window->findChild<QAction*>(u"print"_s)->trigger();
                }
                rk::qt::writePdf(r, pdf);
                return rk::qt::PrintedJob{"PDF", 42};
            });
            say(u"returned renderings=%1"_s.arg(report.renderings()));
        } else if (mode == u"double-click"_s) {
            // A real double click on Print, its events queued as the window system delivers
            // them: the second click arrives once the first printing is over.
            // An interval no stall of a busy machine reaches between two queued clicks.
            QApplication::setDoubleClickInterval(5000);
            PagedReport report(3, 0);
            reportWhenReady(3, [](rk::qt::PreviewWindow& window) {
                QAction* print = window.findChild<QAction*>(u"print"_s);
                QWidget* button = window.findChild<QToolBar*>()->widgetForAction(print);
                const QPointF at = QRectF(button->rect()).center();
                const QPointF global = button->mapToGlobal(at);
                for (const QEvent::Type type :
                     {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                      QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
                    const Qt::MouseButtons held =
                        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
                    QCoreApplication::postEvent(
                        button,
                        new QMouseEvent(type, at, global, Qt::LeftButton, held, Qt::NoModifier));
                }
                QMetaObject::invokeMethod(
                    &window,
                    [&window] {
                        const auto* status = window.findChild<QLabel*>(u"printStatus"_s);
                        say(u"printStatus=%1"_s.arg(status->text()));
                        window.close();
                    },
                    Qt::QueuedConnection);
            });
            int printings = 0;
            rk::qt::previewReport(report, [&printings](rk::Report&) {
                ++printings;
                return rk::qt::PrintedJob{"Forms", 7};
            });
            say(u"returned printings=%1"_s.arg(printings));
        } else if (mode == u"zoom"_s) {
            // The readout after each zoom command, with the page picture's width and the room
            // the window gives it.
            PagedReport report(3, 0);
            reportWhenReady(3, [](rk::qt::PreviewWindow& window) {
                const auto* zoom = window.findChild<QLabel*>(u"zoomStatus"_s);
                const auto* page = window.findChild<QLabel*>(u"page"_s);
                const auto* scroll = window.findChild<QScrollArea*>();
                const auto tell = [&](const QString& step) {
                    say(u"%1=%2|%3x%4|%5x%6"_s.arg(step, zoom->text())
                            .arg(page->pixmap().width())
                            .arg(page->pixmap().height())
                            .arg(scroll->viewport()->width())
                            .arg(scroll->viewport()->height()));
                };
                tell(u"start"_s);
                for (const QString& command : {u"zoomIn"_s, u"zoomIn"_s, u"zoomOut"_s,
                                               u"fitWidth"_s, u"fitPage"_s, u"zoomOut"_s}) {
                    window.findChild<QAction*>(command)->trigger();
                    tell(command);
                }
                window.close();
            });
            rk::qt::previewReport(report);
        } else if (mode == u"print-cancelled"_s) {
            PagedReport report(3, 0);
            reportWhenReady(3, [](rk::qt::PreviewWindow& window) {
                window.findChild<QAction*>(u"print"_s)->trigger();
                say(u"open=%1"_s.arg(window.isVisible() ? u"yes"_s : u"no"_s));
                say(u"failed=%1"_s.arg(window.lastPrintingFailed() ? u"yes"_s : u"no"_s));
                say(u"printStatus=%1"_s.arg(window.findChild<QLabel*>(u"printStatus"_s)->text()));
                window.close();
            });
            try {
                rk::qt::previewReport(
                    report,
                    [](rk::Report&) -> rk::qt::PrintedJob {
                        throw rk::OutputCancelled("printing cancelled");
                    },
                    [](const QString& message) { say(u"told=%1"_s.arg(message)); });
                say(u"returned"_s);
            } catch (const rk::OutputError& error) {
                say(u"threw=%1"_s.arg(QString::fromUtf8(error.what())));
            }
        } else if (mode == u"background"_s && argc > 2) {
            PagedReport report(3, 0);
            reportWhenReady(3, [](rk::qt::PreviewWindow& window) {
                const auto* status = window.findChild<QLabel*>(u"pictureStatus"_s);
                const auto* page = window.findChild<QLabel*>(u"page"_s);
                say(u"picture=%1"_s.arg(status ? status->text() : QString()));
                say(u"corner=%1"_s.arg(page ? page->pixmap().toImage().pixelColor(5, 5).name()
                                            : QString()));
                window.close();
            });
            rk::qt::previewReport(
                report, [](rk::Report&) { return rk::qt::PrintedJob{}; }, {},
                QString::fromLocal8Bit(argv[2]));
        } else if (mode == u"texts"_s) {
            PagedReport report(3, 0);
            reportWhenReady(3, [](rk::qt::PreviewWindow& window) {
                for (const QToolBar* tools : window.findChildren<QToolBar*>()) {
                    say(u"toolbar=%1"_s.arg(tools->windowTitle()));
                }
                for (const QAction* action : window.findChildren<QAction*>()) {
                    if (!action->objectName().isEmpty()) {
                        say(u"action %1=%2|%3"_s.arg(action->objectName(), action->text(),
                                                     action->toolTip()));
                    }
                }
                {
                    const rk::qt::PrintProgress progress(u"t"_s);
                    for (QWidget* widget : QApplication::topLevelWidgets()) {
                        if (auto* dialog = qobject_cast<QProgressDialog*>(widget)) {
                            say(u"progress=%1|%2"_s.arg(dialog->labelText(),
                                                        dialog->findChild<QPushButton*>()->text()));
                        }
                    }
                }
                {
                    // With the pages counted beforehand: the page of how many, and a bar of
                    // the pages done.
                    rk::qt::PrintProgress progress(u"t"_s, 5);
                    progress.setPage(2);
                    for (QWidget* widget : QApplication::topLevelWidgets()) {
                        if (auto* dialog = qobject_cast<QProgressDialog*>(widget)) {
                            say(u"counted=%1|%2 of %3"_s.arg(dialog->labelText())
                                    .arg(dialog->value())
                                    .arg(dialog->maximum()));
                        }
                    }
                }
                QMessageBox box(QMessageBox::Critical, u"t"_s, u"m"_s, QMessageBox::Ok);
                say(u"box=%1"_s.arg(box.button(QMessageBox::Ok)->text()));
                say(u"zoomStatus=%1"_s.arg(window.findChild<QLabel*>(u"zoomStatus"_s)->text()));
                window.findChild<QAction*>(u"print"_s)->trigger();
                say(u"printStatus=%1"_s.arg(window.findChild<QLabel*>(u"printStatus"_s)->text()));
                window.close();
            });
            rk::qt::previewReport(report, [](rk::Report&) {
                return rk::qt::PrintedJob{"Forms", 7};
            });
        } else if (mode == u"laying-out"_s) {
            PagedReport report(40, 0);
            const auto tell = [](const QString& when, rk::qt::PreviewWindow& window) {
                const QAction* print = window.findChild<QAction*>(u"print"_s);
                say(u"%1 status=%2"_s.arg(when,
                                          window.findChild<QLabel*>(u"pageStatus"_s)->text()));
                say(u"%1 pages=%2"_s.arg(when).arg(window.pageCount()));
                say(u"%1 current=%2"_s.arg(when).arg(window.currentPage()));
                say(u"%1 print=%2|%3"_s.arg(when, print->isEnabled() ? u"on"_s : u"off"_s,
                                            print->toolTip()));
            };
            report.onPage = [&tell](int page) {
                rk::qt::PreviewWindow* window = previewWindow();
                if (page != 20 || !window) {
                    return;
                }
                tell(u"during"_s, *window);
                window->findChild<QAction*>(u"lastPage"_s)->trigger();
                say(u"during last=%1"_s.arg(window->currentPage()));
            };
            reportWhenReady(40, [&tell](rk::qt::PreviewWindow& window) {
                tell(u"done"_s, window);
                window.close();
            });
            rk::qt::previewReport(report, [](rk::Report&) { return rk::qt::PrintedJob{}; });
        } else if (mode == u"close-early"_s) {
            PagedReport report(1000, 3);
            rk::qt::previewReport(report);
            say(u"returned pages=%1"_s.arg(report.lastPage));
        } else {
            say(u"unknown mode"_s);
            return 2;
        }
    } catch (const std::exception& error) {
        say(u"error=%1"_s.arg(QString::fromUtf8(error.what())));
        return 1;
    }
    return 0;
}
