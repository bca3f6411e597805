#pragma once
// The hidden driver form: it owns the data lines and the wrap boxes, and its start timer runs
// the one print job of the process once the event loop is running.
#include <QObject>
#include <QTimer>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "driver/DataLines.h"
#include "driver/WrapBox.h"

namespace appkit {
class Application;
}
namespace rk {
class Report;
}

namespace zedi {

class TfrmZediRararJJJYDZD;

class TfrmZediRararCY : public QObject {
public:
    // jobArguments are argv[1..] of the classic call (path, delimiter carrier, quote carrier);
    // with pdfPath the document is written there instead of being printed or previewed.
    TfrmZediRararCY(appkit::Application& application, std::vector<std::string> jobArguments,
                    std::optional<std::string> pdfPath = std::nullopt);
    ~TfrmZediRararCY() override;

    DataLines MemoContent;  // the line store
    WrapBoxes wrapBoxes;    // mmoCustName, mmoContact, mmoIdentityNo
    QTimer tmrAutoPrint;    // 100 ms, single shot, started at creation

    // The whole job: load, pick report and output, output, clean up, delete the data file,
    // close. A failure ends the job with the error shown and the data file kept.
    void tmrAutoPrintTimer();
    // Raised by Close(): frees what the form holds of the job and ends the program.
    void FormClose();

    // Closing the driver form ends the program with this status.
    int exitStatus() const { return exitStatus_; }

private:
    void runJob();
    void output(rk::Report& report);
    void Close();

    appkit::Application& application_;
    std::vector<std::string> jobArguments_;
    std::optional<std::string> pdfPath_;
    // The statement stays until the program ends; its cells go right after output.
    std::unique_ptr<TfrmZediRararJJJYDZD> statement_;
    int exitStatus_ = 0;
};

}  // namespace zedi
