#pragma once
// One OpenType face as a PDF embeds it: its metrics, and font programs that hold only the glyphs
// a document uses, made by HarfBuzz's subsetter. A document's CIDs are the face's glyph ids.
// Faces with TrueType outlines give whole TrueType programs whose glyphs are numbered anew from 0
// (so that the program carries no metrics and offsets for the glyphs it leaves out); faces with
// CFF outlines give their bare CFF table, as PDF 1.4 embeds a CID-keyed font, with the glyphs at
// their own numbers.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "reportkit/pdf/OverprintGlyphs.h"

namespace rk::pdf {

class FontError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A table of a face: its bytes, kept alive by owner (the outlines are megabytes and are not
// copied on the way in).
struct FontTable {
    std::shared_ptr<const void> owner;
    std::string_view bytes;
};

// A whole font file (or collection) in memory, kept alive by owner, and the face's number in it.
// read, where given, reads length bytes at offset of the same file without going through the
// memory: the glyphs of a single subset are read with it.
struct FontFile {
    std::shared_ptr<const void> owner;
    std::string_view bytes;
    unsigned index = 0;
    std::function<std::string(std::size_t offset, std::size_t length)> read;
};

enum class Outlines { TrueType, Cff };

// A document's font program and the glyphs it holds (those asked for, the glyphs composites
// among them are built from, and glyph 0): each glyph's id in the face, with its id in the
// program; and the program's glyph that draws each overprint asked for, in their order.
struct FontSubset {
    std::string program;
    std::map<std::uint16_t, std::uint16_t> glyphs;
    std::vector<std::uint16_t> overprinted;
};

class OpenTypeFont {
public:
    // table returns the face's table of that tag ("glyf"), empty when it has none. Throws
    // FontError when the face has neither TrueType nor CFF outlines or a table it needs is
    // malformed.
    explicit OpenTypeFont(const std::function<FontTable(std::string_view tag)>& table);
    // The face numbered file.index in the file, read where it lies: a subset reads only the
    // glyphs it takes, so a file mapped into memory is read only there (and, with file.read, a
    // face subset once reads its glyphs through that, not the memory). The same programs as the
    // face given table by table.
    explicit OpenTypeFont(const FontFile& file);
    ~OpenTypeFont();
    OpenTypeFont(const OpenTypeFont&) = delete;
    OpenTypeFont& operator=(const OpenTypeFont&) = delete;

    Outlines outlines() const { return outlines_; }
    int unitsPerEm() const { return unitsPerEm_; }
    int glyphCount() const { return glyphCount_; }
    // In font units.
    int advanceWidth(std::uint16_t glyph) const;
    int ascender() const { return ascender_; }
    int descender() const { return descender_; }
    int capHeight() const { return capHeight_; }
    int xMin() const { return xMin_; }
    int yMin() const { return yMin_; }
    int xMax() const { return xMax_; }
    int yMax() const { return yMax_; }
    double italicAngle() const { return italicAngle_; }
    bool isBold() const { return bold_; }
    bool isFixedPitch() const { return fixedPitch_; }
    // The PostScript name, reduced to the characters a PDF name takes plainly.
    const std::string& postScriptName() const { return postScriptName_; }

    // The font program of these glyphs, uncompressed. Any thread. overprints (glyph ids in the
    // face; TrueType faces only) are glyphs drawn as Qt's writer makes a face bold, each by a
    // glyph of its own in the program.
    FontSubset subset(const std::set<std::uint16_t>& glyphs,
                      const std::vector<Overprint>& overprints = {}) const;

private:
    struct Source;

    // Reads the metrics and names; throws FontError as the constructors say.
    void readFace(const std::function<FontTable(std::string_view tag)>& table);

    Outlines outlines_ = Outlines::TrueType;
    int unitsPerEm_ = 1000;
    int glyphCount_ = 0;
    int ascender_ = 0;
    int descender_ = 0;
    int capHeight_ = 0;
    int xMin_ = 0, yMin_ = 0, xMax_ = 0, yMax_ = 0;
    double italicAngle_ = 0;
    bool bold_ = false;
    bool fixedPitch_ = false;
    std::string postScriptName_;
    std::vector<std::uint16_t> advances_;
    std::unique_ptr<Source> source_;
};

}  // namespace rk::pdf
