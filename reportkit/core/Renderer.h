#pragma once
// One rendering of a report: events in order, bands placed on pages, label text laid out.
#include "reportkit/core/PageSink.h"
#include "reportkit/core/Report.h"

namespace rk {

struct RenderResult {
    int pages = 0;
    bool cancelled = false;
};

class Renderer {
public:
    // Runs the report's before-print event once, then prints its bands: the title band once,
    // a page header before each page, a detail band after each need-data answer of yes (each
    // on a new page with force-new-page), a band's before-print event before it prints.
    static RenderResult render(Report& report, PageSink& sink, const TextMeasurer& measurer);
};

}  // namespace rk
