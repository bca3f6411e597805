#include "runs/BatchKinds.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>
#include <exception>
#include <memory>

#include "office/TerminalText.h"
#include "runs/PlannedDestination.h"
#include "spooler/Spooler.h"

namespace zedi {

KindTarget kindTarget(const PrintPlan& plan) {
    KindTarget target;
    std::unique_ptr<spooler::Destination> found;
    try {
        found = findPlannedDestination(plan);
    } catch (const std::exception& error) {
        target.error = error.what();
        return target;
    }
    const DestinationPlan at = plan.at(found->name());
    target.destination = at.destination;
    target.inputSlot = at.tray;
    target.offsetXMm = at.offsetXMm;
    target.offsetYMm = at.offsetYMm;
    // Told before any document, once a kind: every job of the kind goes with that tray.
    if (const std::optional<Message> warning = trayWarning(*found, at)) {
        std::fprintf(stderr, "%s: warning: %s\n",
                     QCoreApplication::applicationName().toUtf8().constData(),
                     escapedControls(englishText(*warning)).c_str());
    }
    return target;
}

KindBackground kindBackground(const Settings& settings, const DocumentKind& kind) {
    const DocumentSettings& document = *settings.documentGroup(kind.name);
    KindBackground background;
    if (!document.background) {
        background.error = "no background picture is set for the " + std::string(kind.name);
        return background;
    }
    try {
        background.picture = rk::qt::PageBackground::load(
            QFile::decodeName(QByteArray::fromStdString(*document.background)));
    } catch (const std::exception& error) {
        background.error = error.what();
    }
    return background;
}

}  // namespace zedi
