#pragma once
// The window that shows while a report renders for the printer, with a Cancel button. It only
// appears where there is a display; elsewhere it shows nothing and is never cancelled.
#include <QString>
#include <memory>
#include <optional>

class QProgressDialog;

namespace rk::qt {

class PrintProgress {
public:
    // pages: how many pages the document has, when known before rendering: the window then
    // shows "page n of m" over a bar that fills as they go; else the page alone and a busy bar.
    explicit PrintProgress(const QString& title, std::optional<int> pages = std::nullopt);
    ~PrintProgress();
    PrintProgress(const PrintProgress&) = delete;
    PrintProgress& operator=(const PrintProgress&) = delete;

    // "Printing page N", or "Printing page N of M" with the pages before it done on the bar.
    void setPage(int page);
    // "Waiting for the printer": the job is sent and followed to its end.
    void setWaiting();
    // Lets the window handle its events (the Cancel button); true once Cancel was pressed, Esc
    // typed or the window closed.
    bool cancelled();

private:
    std::unique_ptr<QProgressDialog> dialog_;
    bool cancelled_ = false;
    int pages_ = 0;  // 0: not known
};

}  // namespace rk::qt
