#pragma once
// The single run's outputs: the driver form's document written to a PDF, previewed or printed,
// with its archive copy, to the destination the options and settings choose.
#include "driver/FormOutput.h"
#include "office/ProgramOptions.h"

namespace appkit {
class Application;
}
namespace rk::qt {
struct PrintTarget;
}

namespace zedi {

class SingleRunOutput : public FormOutput {
public:
    SingleRunOutput(appkit::Application& application, const ProgramOptions& options);

    std::optional<ArchiveFolder> archiveFolder(const Settings& settings) override;
    void output(rk::Report& report, const DocumentKind& kind, const FormJob& job) override;
    SheetDestination sheetDestination(const Settings& settings, const DocumentKind& form) override;

private:
    // The document by e-mail (--email).
    void mail(rk::Report& report, const DocumentKind& kind, const FormJob& job);
    // Where a document of the kind is printed.
    rk::qt::PrintTarget printTarget(const Settings& settings, const DocumentKind& kind) const;

    appkit::Application& application_;
    const ProgramOptions& options_;
};

}  // namespace zedi
