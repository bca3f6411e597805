#pragma once
// The window that shows while a report renders for the printer, with a Cancel button. It only
// appears where there is a display; elsewhere it shows nothing and is never cancelled.
#include <QString>
#include <memory>

class QProgressDialog;

namespace rk::qt {

class PrintProgress {
public:
    explicit PrintProgress(const QString& title);
    ~PrintProgress();
    PrintProgress(const PrintProgress&) = delete;
    PrintProgress& operator=(const PrintProgress&) = delete;

    // "Printing page N".
    void setPage(int page);
    // "Waiting for the printer": the job is sent and followed to its end.
    void setWaiting();
    // Lets the window handle its events (the Cancel button); true once Cancel was pressed, Esc
    // typed or the window closed.
    bool cancelled();

private:
    std::unique_ptr<QProgressDialog> dialog_;
    bool cancelled_ = false;
};

}  // namespace rk::qt
