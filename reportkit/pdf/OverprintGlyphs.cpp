#include "reportkit/pdf/OverprintGlyphs.h"

#include <harfbuzz/hb.h>

#include <algorithm>
#include <memory>

#include "reportkit/pdf/FontBytes.h"
#include "reportkit/pdf/OpenTypeFont.h"

namespace rk::pdf {

namespace {

constexpr std::uint16_t kArgsAreWords = 0x0001;
constexpr std::uint16_t kArgsAreXyValues = 0x0002;
constexpr std::uint16_t kMoreComponents = 0x0020;
constexpr std::uint16_t kUseMyMetrics = 0x0200;
constexpr std::uint16_t kOverlapCompound = 0x0400;

using font_bytes::i16;
using font_bytes::u16;
using font_bytes::u32;

void put16(std::string& b, std::size_t at, int value) {
    b[at] = static_cast<char>((static_cast<unsigned>(value) >> 8) & 0xff);
    b[at + 1] = static_cast<char>(static_cast<unsigned>(value) & 0xff);
}

void put32(std::string& b, std::size_t at, std::uint32_t value) {
    put16(b, at, static_cast<int>(value >> 16));
    put16(b, at + 2, static_cast<int>(value & 0xffff));
}

void append16(std::string& b, int value) {
    b.push_back(static_cast<char>((static_cast<unsigned>(value) >> 8) & 0xff));
    b.push_back(static_cast<char>(static_cast<unsigned>(value) & 0xff));
}

void append32(std::string& b, std::uint32_t value) {
    append16(b, static_cast<int>(value >> 16));
    append16(b, static_cast<int>(value & 0xffff));
}

using FacePtr = std::unique_ptr<hb_face_t, decltype(&hb_face_destroy)>;

std::string tableOf(hb_face_t* face, hb_tag_t tag) {
    hb_blob_t* blob = hb_face_reference_table(face, tag);
    unsigned length = 0;
    const char* data = hb_blob_get_data(blob, &length);
    std::string bytes(data != nullptr ? data : "", length);
    hb_blob_destroy(blob);
    return bytes;
}

}  // namespace

std::string addOverprintGlyphs(std::string_view program, const std::vector<Overprint>& overprints,
                               std::vector<std::uint16_t>& doubled) {
    hb_blob_t* source = hb_blob_create(program.data(), static_cast<unsigned>(program.size()),
                                       HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    const FacePtr face(hb_face_create(source, 0), hb_face_destroy);
    hb_blob_destroy(source);

    std::string head = tableOf(face.get(), HB_TAG('h', 'e', 'a', 'd'));
    std::string maxp = tableOf(face.get(), HB_TAG('m', 'a', 'x', 'p'));
    std::string hhea = tableOf(face.get(), HB_TAG('h', 'h', 'e', 'a'));
    const std::string hmtx = tableOf(face.get(), HB_TAG('h', 'm', 't', 'x'));
    const std::string loca = tableOf(face.get(), HB_TAG('l', 'o', 'c', 'a'));
    std::string glyf = tableOf(face.get(), HB_TAG('g', 'l', 'y', 'f'));
    if (head.size() < 54 || maxp.size() < 32 || hhea.size() < 36) {
        throw FontError("font program without the tables of a TrueType font");
    }
    const bool longOffsets = i16(head, 50) == 1;
    const std::size_t count = u16(maxp, 4);
    const std::size_t metrics = u16(hhea, 34);
    if (metrics == 0 || metrics > count || hmtx.size() < 4 * metrics + 2 * (count - metrics) ||
        loca.size() < (longOffsets ? 4 : 2) * (count + 1)) {
        throw FontError("font program's metrics or offsets too short");
    }
    if (count + overprints.size() > 0xffff) {
        throw FontError("font program would hold too many glyphs");
    }
    const auto offsetOf = [&](std::size_t glyph) -> std::size_t {
        return longOffsets ? u32(loca, 4 * glyph) : std::size_t{2} * u16(loca, 2 * glyph);
    };

    // Every glyph's metrics in full, the added ones after them, and long offsets throughout.
    std::string newHmtx;
    std::string newLoca;
    for (std::size_t g = 0; g < count; ++g) {
        append16(newHmtx, u16(hmtx, 4 * std::min(g, metrics - 1)));
        append16(newHmtx,
                 g < metrics ? i16(hmtx, 4 * g + 2) : i16(hmtx, 4 * metrics + 2 * (g - metrics)));
        append32(newLoca, static_cast<std::uint32_t>(offsetOf(g)));
    }
    // The composites start on a four-byte boundary. The padding belongs to no glyph: the empty
    // glyphs at the end of the outlines (which start where they end) start after it too, so
    // that none of them becomes a few zero bytes.
    const std::size_t outlinesEnd = glyf.size();
    while (glyf.size() % 4 != 0) {
        glyf.push_back('\0');
    }
    for (std::size_t g = count; g > 0 && offsetOf(g - 1) == outlinesEnd; --g) {
        put32(newLoca, 4 * (g - 1), static_cast<std::uint32_t>(glyf.size()));
    }
    // The head's box holds every glyph: the composites reach further left by their shift.
    int boxLeft = i16(head, 36);
    int leftBearing = i16(hhea, 6);
    // The composites bound how many points and contours a glyph gathers, and how deep.
    int compositePoints = u16(maxp, 10);
    int compositeContours = u16(maxp, 12);
    const int depth = u16(maxp, 30);
    doubled.clear();
    doubled.reserve(overprints.size());
    for (const auto& [glyph, shiftUnits] : overprints) {
        if (glyph >= count) {
            throw FontError("no such glyph in the font program");
        }
        const std::size_t start = offsetOf(glyph);
        const std::size_t end = offsetOf(glyph + std::size_t{1});
        const int advance = u16(hmtx, 4 * std::min<std::size_t>(glyph, metrics - 1));
        doubled.push_back(static_cast<std::uint16_t>(count + doubled.size()));
        while (glyf.size() % 4 != 0) {
            glyf.push_back('\0');
        }
        append32(newLoca, static_cast<std::uint32_t>(glyf.size()));
        if (end <= start || end > glyf.size() || end - start < 10) {
            append16(newHmtx, advance);
            append16(newHmtx, 0);
            continue;
        }
        const std::string_view record = std::string_view(glyf).substr(start, end - start);
        const int contours = i16(record, 0);
        const int xMin = i16(record, 2);
        if (contours >= 0) {
            const int points = contours > 0 ? u16(record, 10 + 2 * (contours - 1)) + 1 : 0;
            compositePoints = std::max(compositePoints, 2 * points);
            compositeContours = std::max(compositeContours, 2 * contours);
        } else {
            compositePoints = std::max(compositePoints, 2 * u16(maxp, 10));
            compositeContours = std::max(compositeContours, 2 * u16(maxp, 12));
        }
        const int left = std::max(-0x8000, xMin - shiftUnits);
        boxLeft = std::min(boxLeft, left);
        leftBearing = std::min(leftBearing, left);
        std::string composite;
        append16(composite, -1);
        append16(composite, left);
        append16(composite, i16(record, 4));
        append16(composite, i16(record, 6));
        append16(composite, i16(record, 8));
        append16(composite, kArgsAreWords | kArgsAreXyValues | kMoreComponents | kUseMyMetrics |
                                kOverlapCompound);
        append16(composite, glyph);
        append16(composite, 0);
        append16(composite, 0);
        append16(composite, kArgsAreWords | kArgsAreXyValues);
        append16(composite, glyph);
        append16(composite, -shiftUnits);
        append16(composite, 0);
        glyf += composite;
        append16(newHmtx, advance);
        append16(newHmtx, left);
    }
    while (glyf.size() % 4 != 0) {
        glyf.push_back('\0');
    }
    append32(newLoca, static_cast<std::uint32_t>(glyf.size()));

    const std::size_t total = count + overprints.size();
    put16(head, 36, boxLeft);
    put16(head, 50, 1);
    put16(hhea, 6, leftBearing);
    put16(maxp, 4, static_cast<int>(total));
    put16(maxp, 10, std::min(compositePoints, 0xffff));
    put16(maxp, 12, std::min(compositeContours, 0xffff));
    put16(maxp, 28, std::max<int>(u16(maxp, 28), 2));
    put16(maxp, 30, std::min(0xffff, depth + 1));
    put16(hhea, 34, static_cast<int>(total));

    // The other tables go in unchanged; HarfBuzz writes the directory and the checksums.
    hb_face_t* builder = hb_face_builder_create();
    const auto add = [builder](hb_tag_t tag, const std::string& bytes) {
        hb_blob_t* blob = hb_blob_create(bytes.data(), static_cast<unsigned>(bytes.size()),
                                         HB_MEMORY_MODE_DUPLICATE, nullptr, nullptr);
        hb_face_builder_add_table(builder, tag, blob);
        hb_blob_destroy(blob);
    };
    hb_tag_t tags[32];
    unsigned tagCount = 32;
    hb_face_get_table_tags(face.get(), 0, &tagCount, tags);
    for (unsigned i = 0; i < tagCount; ++i) {
        const hb_tag_t tag = tags[i];
        if (tag == HB_TAG('h', 'e', 'a', 'd')) {
            add(tag, head);
        } else if (tag == HB_TAG('m', 'a', 'x', 'p')) {
            add(tag, maxp);
        } else if (tag == HB_TAG('h', 'h', 'e', 'a')) {
            add(tag, hhea);
        } else if (tag == HB_TAG('h', 'm', 't', 'x')) {
            add(tag, newHmtx);
        } else if (tag == HB_TAG('l', 'o', 'c', 'a')) {
            add(tag, newLoca);
        } else if (tag == HB_TAG('g', 'l', 'y', 'f')) {
            add(tag, glyf);
        } else {
            add(tag, tableOf(face.get(), tag));
        }
    }
    hb_blob_t* file = hb_face_reference_blob(builder);
    hb_face_destroy(builder);
    unsigned length = 0;
    const char* data = hb_blob_get_data(file, &length);
    std::string out(data != nullptr ? data : "", length);
    hb_blob_destroy(file);
    if (out.empty()) {
        throw FontError("cannot write the font program");
    }
    return out;
}

}  // namespace rk::pdf
