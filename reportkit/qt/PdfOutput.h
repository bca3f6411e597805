#pragma once
// The report written as a PDF file: the same pages, the same positions as on paper.
#include <QFileDevice>
#include <QPointF>
#include <QString>
#include <functional>
#include <string>

#include "office/PublishedFile.h"
#include "reportkit/core/Label.h"
#include "reportkit/core/Renderer.h"
#include "reportkit/core/Report.h"

namespace rk::qt {

class PageBackground;

// Renders the report into a PDF at path (fonts embedded, text layer kept). cancelled, when
// given, is asked between bands (a cancel keeps the pages finished before it); pageBegun, when
// given, is told the number of each page as its laying out begins (for a progress display).
// offsetMm moves everything on the pages (a printer's correction; a PDF for people keeps the
// designed positions); background, when given, is drawn behind the values of every page. The file
// appears under path only once it is complete: a failure, or on Linux even a kill, on the way
// leaves nothing behind, and an existing file at path stays as it was. Throws OutputError when the
// file cannot be written, its message naming the reason (a full disk as such).
RenderResult writePdf(Report& report, const QString& path,
                      const std::function<bool()>& cancelled = {},
                      const std::function<void(int page)>& pageBegun = {}, QPointF offsetMm = {},
                      const PageBackground* background = nullptr);

// The same into an open file (the pages waiting for the spooler), written from where it stands;
// nothing is cut or committed.
RenderResult writePdf(Report& report, QFileDevice& file, const std::function<bool()>& cancelled,
                      const std::function<void(int page)>& pageBegun, QPointF offsetMm);
// The same at a path given as bytes, used as they are whatever the locale. With
// ExistingFile::Refuse a file already under the name is never replaced: OutputExists is thrown
// ("PDF file <path> already exists"), also when another process takes the name at the same
// moment. With Replace a plain file or a link under the name is replaced (the link's target stays
// untouched). The file is a new one with newFileMode, less the umask.
RenderResult writePdf(Report& report, const std::string& path, ExistingFile existing,
                      QPointF offsetMm = {}, const PageBackground* background = nullptr,
                      unsigned newFileMode = kCustomerFileMode);

// Makes ready, ahead of the first document, the program of the face a PDF's text in face is
// embedded from. Any thread.
void preparePdfFont(const FontSpec& face);

// The same document through Qt's own PDF writer, which writePdf leaves to pictures and to text
// its own writer cannot place exactly as Qt would; for comparing the two.
RenderResult writePdfWithQtWriter(Report& report, const QString& path);

}  // namespace rk::qt
