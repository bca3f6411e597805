#include "reportkit/qt/PrintProgress.h"

#include <QApplication>
#include <QProgressDialog>

using namespace Qt::StringLiterals;

namespace rk::qt {

namespace {

// The offscreen and minimal platforms have no screen a window could be seen on.
bool haveDisplay() {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        return false;
    }
    const QString platform = QGuiApplication::platformName();
    return platform != u"offscreen"_s && platform != u"minimal"_s;
}

}  // namespace

PrintProgress::PrintProgress(const QString& title) {
    if (!haveDisplay()) {
        return;
    }
    dialog_ = std::make_unique<QProgressDialog>();
    dialog_->setWindowTitle(title);
    dialog_->setCancelButtonText(u"Cancel"_s);
    dialog_->setRange(0, 0);  // the page count is not known before the last page
    dialog_->setMinimumDuration(0);
    dialog_->setAutoClose(false);
    dialog_->setAutoReset(false);
    setPage(1);
    dialog_->show();
    QCoreApplication::processEvents();
}

PrintProgress::~PrintProgress() = default;

void PrintProgress::setPage(int page) {
    if (dialog_) {
        dialog_->setLabelText(u"Printing page %1"_s.arg(page));
    }
}

bool PrintProgress::cancelled() {
    if (!dialog_) {
        return false;
    }
    QCoreApplication::processEvents();
    return dialog_->wasCanceled();
}

}  // namespace rk::qt
