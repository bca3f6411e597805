#include "reportkit/qt/PrintProgress.h"

#include <QCoreApplication>
#include <QProgressDialog>
#include <algorithm>

#include "reportkit/qt/Display.h"

using namespace Qt::StringLiterals;

namespace rk::qt {

PrintProgress::PrintProgress(const QString& title, std::optional<int> pages)
    : pages_(pages.value_or(0) > 0 ? *pages : 0) {
    if (!hasDisplay()) {
        return;
    }
    dialog_ = std::make_unique<QProgressDialog>();
    dialog_->setWindowTitle(title);
    dialog_->setCancelButtonText(QCoreApplication::translate("rk::qt::PrintProgress", "Cancel"));
    // Unknown, the page count is only known after the last page: a busy bar.
    dialog_->setRange(0, pages_);
    dialog_->setMinimumDuration(0);
    dialog_->setAutoClose(false);
    dialog_->setAutoReset(false);
    // Esc and closing the window mean Cancel too: a dialog's Esc only hides it otherwise.
    QObject::connect(dialog_.get(), &QProgressDialog::canceled, [this] { cancelled_ = true; });
    QObject::connect(dialog_.get(), &QDialog::rejected, [this] { cancelled_ = true; });
    setPage(1);
    dialog_->show();
    QCoreApplication::processEvents();
}

PrintProgress::~PrintProgress() = default;

void PrintProgress::setPage(int page) {
    if (!dialog_) {
        return;
    }
    if (pages_ == 0) {
        dialog_->setLabelText(
            QCoreApplication::translate("rk::qt::PrintProgress", "Printing page %1").arg(page));
        return;
    }
    dialog_->setLabelText(
        QCoreApplication::translate("rk::qt::PrintProgress", "Printing page %1 of %2")
            .arg(page)
            .arg(pages_));
    dialog_->setValue(std::clamp(page - 1, 0, pages_));
}

void PrintProgress::setWaiting() {
    if (dialog_) {
        dialog_->setLabelText(
            QCoreApplication::translate("rk::qt::PrintProgress", "Waiting for the printer"));
        if (pages_ > 0) {
            dialog_->setValue(pages_);  // every page is rendered and sent
        }
        QCoreApplication::processEvents();
    }
}

bool PrintProgress::cancelled() {
    if (!dialog_) {
        return false;
    }
    QCoreApplication::processEvents();
    return cancelled_ || dialog_->wasCanceled();
}

}  // namespace rk::qt
