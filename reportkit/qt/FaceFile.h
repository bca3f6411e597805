#pragma once
// The font file a face was loaded from, mapped into memory: its tables are read where they lie,
// and only the pages a document's glyphs are on are ever read.
#include <QRawFont>
#include <optional>

#include "reportkit/pdf/OpenTypeFont.h"

namespace rk::qt {

// The file (and the face's number in it) that fontconfig lists for the face's family and whose
// face has the face's own header and metrics headers; nothing when none has. Any thread.
std::optional<pdf::FontFile> faceFileOf(const QRawFont& raw);

}  // namespace rk::qt
