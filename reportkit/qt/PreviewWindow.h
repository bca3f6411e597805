#pragma once
// The window behind previewReport: page pictures rendered one by one as the report renders,
// shown one page at a time at a chosen zoom.
#include <QElapsedTimer>
#include <QMainWindow>
#include <functional>
#include <optional>
#include <vector>

#include "reportkit/core/PageSink.h"
#include "reportkit/core/Renderer.h"
#include "reportkit/core/Report.h"
#include "reportkit/qt/PageBackground.h"
#include "reportkit/qt/PrintedJob.h"

class QAction;
class QLabel;
class QScrollArea;

namespace rk::qt {

// What one finished page holds.
struct PreviewPage {
    std::vector<TextItem> texts;
    std::vector<LineItem> lines;
};

class PreviewWindow : public QMainWindow {
    Q_OBJECT
public:
    // A printing from the window that fails is told to failed; without it an error box over
    // the window shows it. Where a printing went is told in the status line.
    PreviewWindow(Report& report, std::function<PrintedJob(Report&)> print,
                  std::function<void(const QString&)> failed = {}, QWidget* parent = nullptr);
    ~PreviewWindow() override;

    // Draws the picture behind every page; one that cannot be read is a warning in the status
    // line and the pages show without it.
    void setBackground(const QString& path);
    // Shows the window maximised on its screen.
    void open();
    // Renders the report into the window page by page, handling events between pages; stops
    // early once the window is closed.
    RenderResult renderPages();

    bool isClosed() const { return closed_; }
    int pageCount() const { return static_cast<int>(pages_.size()); }
    int currentPage() const { return current_ + 1; }
    // Whether the last printing from the window failed, and why.
    bool lastPrintingFailed() const { return lastPrintingFailed_; }
    const QString& lastPrintingError() const { return lastPrintingError_; }

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class Pages;
    friend class Pages;

    void addPage(PreviewPage page);
    void goTo(int index);
    // The last page; while pages are still laid out, each new one as it comes.
    void goToLast();
    // How the zoom follows the window: not at all, to its width, or to the whole page.
    enum class Fit { None, Width, Page };

    void setZoom(double zoom);
    void fit(Fit how);
    void printAgain();
    void showCurrentPage();
    void updateControls();
    double fitZoom(Fit how) const;

    Report& report_;
    std::function<PrintedJob(Report&)> print_;
    std::function<void(const QString&)> failed_;
    bool lastPrintingFailed_ = false;
    QString lastPrintingError_;
    std::vector<PreviewPage> pages_;
    int current_ = 0;
    double zoom_ = 1.0;
    Fit fit_ = Fit::None;
    // A rendering of the report runs: into the window, or for the printer from it.
    bool rendering_ = false;
    // The window's own rendering runs: more pages may follow the last one on show.
    bool layingOut_ = false;
    // Last was asked for while laying out: the window stays on the newest page.
    bool followLast_ = false;
    // The page whose picture is on show; -1 for none.
    int shownPage_ = -1;
    // Since the newest page followed was last painted.
    QElapsedTimer followPainted_;
    bool closed_ = false;

    std::optional<PageBackground> background_;
    QLabel* pictureStatus_;
    QScrollArea* scroll_;
    QLabel* page_;
    QLabel* status_;
    QLabel* zoomStatus_;
    QLabel* printStatus_;
    QAction* first_;
    QAction* previous_;
    QAction* next_;
    QAction* last_;
    QAction* zoomIn_;
    QAction* zoomOut_;
    QAction* printAction_;
};

}  // namespace rk::qt
