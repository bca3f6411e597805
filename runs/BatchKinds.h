#pragma once
// What a batch finds once for each kind of document before the first one: where printed
// documents of the kind go, or the picture of its blank form behind a PDF.
#include <optional>
#include <string>

#include "office/PrintPlan.h"
#include "office/Settings.h"
#include "reportkit/qt/PageBackground.h"
#include "reports/DocumentKinds.h"

namespace zedi {

// Where one kind of document goes when the batch prints: the offsets are drawn into the pages.
struct KindTarget {
    std::optional<std::string> destination;  // the real name
    std::optional<std::string> inputSlot;
    double offsetXMm = 0;
    double offsetYMm = 0;
    std::optional<std::string> error;  // why documents of this kind cannot be printed
};

// Finds the plan's destination; a tray its PPD does not list is told on standard error once.
KindTarget kindTarget(const PrintPlan& plan);

// The picture of one kind's blank form, with --with-background.
struct KindBackground {
    std::optional<rk::qt::PageBackground> picture;
    std::optional<std::string> error;
};

// The kind's name says which document lacks one in the message when none is set.
KindBackground kindBackground(const Settings& settings, const DocumentKind& kind);

}  // namespace zedi
