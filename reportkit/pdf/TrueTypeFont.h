#pragma once
// One TrueType face as a PDF embeds it: its metrics, and font programs that hold only the
// glyphs a document uses. Glyphs keep their numbers, so a document's glyph ids are its CIDs; an
// unused glyph is left empty. The parts that are the same in every document (each glyph's
// outline, the hinting programs, the metrics) are compressed once and kept.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "reportkit/pdf/Deflate.h"

namespace rk::pdf {

class FontError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A part of a font program: bytes of this document, or a chunk shared by every document.
struct FontPiece {
    std::string fresh;
    const SharedChunk* shared = nullptr;
};

struct FontProgram {
    std::vector<FontPiece> pieces;
    std::size_t length = 0;  // uncompressed
};

// A table of a face: its bytes, kept alive by owner (the outlines are megabytes and are not
// copied again).
struct FontTable {
    std::shared_ptr<const void> owner;
    std::string_view bytes;
};

class TrueTypeFont {
public:
    // table returns the face's table of that tag ("glyf"), empty when it has none. Throws
    // FontError when the face has no TrueType outlines or a table it needs is malformed.
    explicit TrueTypeFont(const std::function<FontTable(std::string_view tag)>& table);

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

    // The glyphs and every glyph a composite among them is built from, with glyph 0.
    std::set<std::uint16_t> withComponents(const std::set<std::uint16_t>& glyphs) const;
    // A complete font program holding exactly these glyphs (components already added).
    FontProgram program(const std::set<std::uint16_t>& glyphs) const;

private:
    struct Table {
        std::string tag;
        std::uint32_t length = 0;  // unpadded
    };
    struct Cached {
        SharedChunk chunk;
        std::uint32_t checksum = 0;  // of the bytes padded to four
    };

    std::string_view glyphBytes(std::uint16_t glyph) const;
    const Cached& glyphChunk(std::uint16_t glyph) const;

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

    std::string head_;
    std::shared_ptr<const void> glyfOwner_;
    std::string_view glyf_;
    std::vector<std::uint32_t> loca_;
    std::vector<std::uint16_t> advances_;
    std::string hmtx_;
    std::size_t metricCount_ = 0;
    // Tables copied whole into every program, in the order they are written.
    std::vector<Table> keptTables_;
    std::vector<Cached> keptChunks_;

    mutable std::mutex glyphsMutex_;
    mutable std::unordered_map<std::uint16_t, Cached> glyphChunks_;
};

}  // namespace rk::pdf
