#include "reportkit/pdf/OpenTypeFont.h"

#include <harfbuzz/hb-subset.h>
#include <harfbuzz/hb.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <map>
#include <mutex>
#include <span>
#include <vector>

#include "reportkit/pdf/FontBytes.h"
#include "reportkit/pdf/OverprintGlyphs.h"

namespace rk::pdf {

namespace {

using font_bytes::i16;
using font_bytes::u16;
using font_bytes::u32;

std::string pdfNameOf(std::string_view name) {
    std::string out;
    for (const char c : name) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '_') {
            out.push_back(c);
        }
    }
    return out.empty() ? std::string("Font") : out;
}

// nameID 6 from the name table: a Windows (UTF-16BE) record, else a Macintosh one.
std::string postScriptNameOf(std::string_view name) {
    if (name.size() < 6) {
        return {};
    }
    const std::uint16_t count = u16(name, 2);
    const std::uint16_t strings = u16(name, 4);
    std::string mac;
    for (std::uint16_t i = 0; i < count; ++i) {
        const std::size_t rec = 6 + 12 * static_cast<std::size_t>(i);
        if (rec + 12 > name.size()) {
            break;
        }
        if (u16(name, rec + 6) != 6) {
            continue;
        }
        const std::uint16_t platform = u16(name, rec);
        const std::size_t length = u16(name, rec + 8);
        const std::size_t offset = strings + static_cast<std::size_t>(u16(name, rec + 10));
        if (offset + length > name.size()) {
            continue;
        }
        const std::string_view text = name.substr(offset, length);
        if (platform == 3 || platform == 0) {
            std::string ascii;
            for (std::size_t k = 1; k < text.size(); k += 2) {
                ascii.push_back(text[k - 1] == 0 ? text[k] : '?');
            }
            return ascii;
        }
        if (platform == 1 && mac.empty()) {
            mac = std::string(text);
        }
    }
    return mac;
}

hb_tag_t tagOf(std::string_view tag) {
    return HB_TAG(tag[0], tag[1], tag[2], tag[3]);
}

// The tables a PDF's font program holds, by outlines. The character maps, names and layout
// tables stay out: a PDF reaches the glyphs by number and takes the names from its own
// dictionaries.
constexpr std::string_view kTrueTypeTables[] = {"head", "hhea", "maxp", "hmtx", "loca",
                                                "glyf", "cvt ", "fpgm", "prep"};
constexpr std::string_view kCffTables[] = {"head", "hhea", "maxp", "hmtx", "CFF "};

hb_blob_t* tableOf(hb_face_t* face, hb_tag_t tag) {
    return hb_face_reference_table(face, tag);
}

std::string_view bytesOf(hb_blob_t* blob) {
    unsigned length = 0;
    const char* data = hb_blob_get_data(blob, &length);
    return {data == nullptr ? "" : data, length};
}

// The glyphs a TrueType composite glyph is built from.
std::vector<std::uint16_t> componentsOf(std::string_view glyph) {
    constexpr std::uint16_t kWordArguments = 0x0001;
    constexpr std::uint16_t kScale = 0x0008;
    constexpr std::uint16_t kMoreComponents = 0x0020;
    constexpr std::uint16_t kXAndYScale = 0x0040;
    constexpr std::uint16_t kTwoByTwo = 0x0080;
    std::vector<std::uint16_t> components;
    if (glyph.size() < 10 || i16(glyph, 0) >= 0) {
        return components;
    }
    std::uint16_t flags = kMoreComponents;
    for (std::size_t at = 10; (flags & kMoreComponents) != 0;) {
        flags = u16(glyph, at);
        components.push_back(u16(glyph, at + 2));
        at += 4 + ((flags & kWordArguments) != 0 ? 4 : 2);
        at += (flags & kScale) != 0        ? 2
              : (flags & kXAndYScale) != 0 ? 4
              : (flags & kTwoByTwo) != 0   ? 8
                                           : 0;
    }
    return components;
}

void appendOffset(std::string& loca, std::size_t offset, bool longOffsets) {
    const auto value = static_cast<std::uint32_t>(longOffsets ? offset : offset / 2);
    if (longOffsets) {
        loca.push_back(static_cast<char>(value >> 24));
        loca.push_back(static_cast<char>(value >> 16));
    }
    loca.push_back(static_cast<char>(value >> 8));
    loca.push_back(static_cast<char>(value));
}

hb_blob_t* blobOf(std::string bytes) {
    auto* owned = new std::string(std::move(bytes));
    return hb_blob_create(owned->data(), static_cast<unsigned>(owned->size()),
                          HB_MEMORY_MODE_READONLY, owned,
                          [](void* data) { delete static_cast<std::string*>(data); });
}

}  // namespace

// The face as HarfBuzz holds it for subsetting. A face subset once (one document in a process)
// is subset from its tables as they are; a face subset again is first prepared for subsetting,
// which costs about as much as one subset and makes every later one cheaper.
struct OpenTypeFont::Source {
    hb_face_t* face = nullptr;
    std::mutex mutex;
    std::atomic<hb_face_t*> prepared = nullptr;
    bool subsetBefore = false;
    // Tables of a whole font file that no program takes.
    std::vector<hb_tag_t> leftOut;
    // The file's bytes read without the memory, and where its glyf table starts (TrueType faces
    // of a file only).
    std::function<std::string(std::size_t offset, std::size_t length)> read;
    std::size_t glyfOffset = 0;
    std::size_t glyfLength = 0;

    ~Source() {
        hb_face_destroy(prepared.load());
        hb_face_destroy(face);
    }

    // The face to subset these glyphs from, for one subset more; the caller destroys it.
    hb_face_t* forSubset(const hb_set_t* glyphs) {
        if (hb_face_t* ready = prepared.load(std::memory_order_acquire)) {
            return hb_face_reference(ready);
        }
        const std::lock_guard lock(mutex);
        if (hb_face_t* ready = prepared.load(std::memory_order_acquire)) {
            return hb_face_reference(ready);
        }
        if (!subsetBefore) {
            subsetBefore = true;
            return read ? withGlyphsOnly(glyphs) : hb_face_reference(face);
        }
        hb_face_t* ready = hb_subset_preprocess(face);
        prepared.store(ready, std::memory_order_release);
        return hb_face_reference(ready);
    }

private:
    // The face's program tables with only these glyphs (and those they are built from) in its
    // glyf table, the rest left empty, each glyph at its own number. Its glyphs are read from
    // the file with read: read through the memory, each would bring the pages around it in too
    // (the kernel maps up to 64 KB around a page read), pages that the painter's FreeType has
    // mapped already.
    hb_face_t* withGlyphsOnly(const hb_set_t* glyphs) const {
        hb_blob_t* headTable = tableOf(face, HB_TAG('h', 'e', 'a', 'd'));
        hb_blob_t* locaTable = tableOf(face, HB_TAG('l', 'o', 'c', 'a'));
        const std::string_view head = bytesOf(headTable);
        const std::string_view loca = bytesOf(locaTable);
        const bool longOffsets = head.size() >= 54 && i16(head, 50) == 1;
        const std::size_t count = hb_face_get_glyph_count(face);
        const auto offsetOf = [&](std::size_t glyph) -> std::size_t {
            return longOffsets ? u32(loca, 4 * glyph) : 2 * std::size_t{u16(loca, 2 * glyph)};
        };
        std::map<std::uint16_t, std::string> taken;
        std::vector<std::uint16_t> pending;
        for (hb_codepoint_t glyph = HB_SET_VALUE_INVALID; hb_set_next(glyphs, &glyph);) {
            pending.push_back(static_cast<std::uint16_t>(glyph));
        }
        while (!pending.empty()) {
            const std::uint16_t glyph = pending.back();
            pending.pop_back();
            if (glyph >= count || taken.contains(glyph)) {
                continue;
            }
            const std::size_t start = offsetOf(glyph);
            const std::size_t end = offsetOf(glyph + std::size_t{1});
            // A glyph that lies beyond its table is empty, as HarfBuzz reads it.
            std::string bytes = end > start && end <= glyfLength
                                    ? read(glyfOffset + start, end - start)
                                    : std::string();
            for (const std::uint16_t component : componentsOf(bytes)) {
                pending.push_back(component);
            }
            taken.emplace(glyph, std::move(bytes));
        }
        std::string glyf;
        std::string newLoca;
        for (std::size_t glyph = 0; glyph < count; ++glyph) {
            appendOffset(newLoca, glyf.size(), longOffsets);
            if (const auto found = taken.find(static_cast<std::uint16_t>(glyph));
                found != taken.end()) {
                glyf += found->second;
            }
        }
        appendOffset(newLoca, glyf.size(), longOffsets);
        hb_blob_destroy(locaTable);
        hb_blob_destroy(headTable);

        hb_face_t* builder = hb_face_builder_create();
        hb_blob_t* glyfBlob = blobOf(std::move(glyf));
        hb_blob_t* locaBlob = blobOf(std::move(newLoca));
        for (const std::string_view tag : kTrueTypeTables) {
            const hb_tag_t t = tagOf(tag);
            hb_blob_t* blob = t == HB_TAG('g', 'l', 'y', 'f')   ? hb_blob_reference(glyfBlob)
                              : t == HB_TAG('l', 'o', 'c', 'a') ? hb_blob_reference(locaBlob)
                                                                : tableOf(face, t);
            if (hb_blob_get_length(blob) > 0) {
                hb_face_builder_add_table(builder, t, blob);
            }
            hb_blob_destroy(blob);
        }
        hb_blob_destroy(locaBlob);
        hb_blob_destroy(glyfBlob);
        hb_blob_t* file = hb_face_reference_blob(builder);
        hb_face_destroy(builder);
        hb_face_t* only = hb_face_create(file, 0);
        hb_blob_destroy(file);
        return only;
    }
};

void OpenTypeFont::readFace(const std::function<FontTable(std::string_view tag)>& table) {
    const FontTable headTable = table("head");
    const FontTable hheaTable = table("hhea");
    const FontTable maxpTable = table("maxp");
    const FontTable hmtxTable = table("hmtx");
    const std::string_view head = headTable.bytes;
    const std::string_view hhea = hheaTable.bytes;
    const std::string_view maxp = maxpTable.bytes;
    const std::string_view hmtx = hmtxTable.bytes;
    if (head.size() < 54 || hhea.size() < 36 || maxp.size() < 6 || hmtx.empty()) {
        throw FontError("not an OpenType face with metrics");
    }
    if (!table("glyf").bytes.empty() && !table("loca").bytes.empty()) {
        outlines_ = Outlines::TrueType;
    } else if (!table("CFF ").bytes.empty()) {
        outlines_ = Outlines::Cff;
    } else {
        throw FontError("font has neither TrueType nor CFF outlines");
    }
    unitsPerEm_ = u16(head, 18);
    if (unitsPerEm_ == 0) {
        throw FontError("font has no em size");
    }
    xMin_ = i16(head, 36);
    yMin_ = i16(head, 38);
    xMax_ = i16(head, 40);
    yMax_ = i16(head, 42);
    bold_ = (u16(head, 44) & 1U) != 0;
    ascender_ = i16(hhea, 4);
    descender_ = i16(hhea, 6);
    capHeight_ = ascender_;
    glyphCount_ = u16(maxp, 4);

    const std::size_t metrics = u16(hhea, 34);
    if (metrics == 0 || hmtx.size() < metrics * 4) {
        throw FontError("font's metrics too short");
    }
    advances_.resize(metrics);
    for (std::size_t i = 0; i < metrics; ++i) {
        advances_[i] = u16(hmtx, 4 * i);
    }
    if (const FontTable post = table("post"); post.bytes.size() >= 16) {
        italicAngle_ = static_cast<std::int32_t>(u32(post.bytes, 4)) / 65536.0;
        fixedPitch_ = u32(post.bytes, 12) != 0;
    }
    if (const FontTable os2 = table("OS/2"); os2.bytes.size() >= 90 && u16(os2.bytes, 0) >= 2) {
        capHeight_ = i16(os2.bytes, 88);
    }
    postScriptName_ = pdfNameOf(postScriptNameOf(table("name").bytes));
}

OpenTypeFont::OpenTypeFont(const std::function<FontTable(std::string_view tag)>& table) {
    // Each table is asked for once: a face's source may copy it out.
    std::map<std::string_view, FontTable> asked;
    const auto once = [&](std::string_view tag) {
        auto found = asked.find(tag);
        if (found == asked.end()) {
            found = asked.emplace(tag, table(tag)).first;
        }
        return found->second;
    };
    readFace(once);

    // The embedded tables gathered into one font file that HarfBuzz reads; the face's own
    // buffers are let go once it is built.
    hb_face_t* builder = hb_face_builder_create();
    const std::span<const std::string_view> tags =
        outlines_ == Outlines::TrueType ? std::span<const std::string_view>(kTrueTypeTables)
                                        : std::span<const std::string_view>(kCffTables);
    for (const std::string_view tag : tags) {
        const FontTable bytes = once(tag);
        if (bytes.bytes.empty()) {
            continue;
        }
        auto* owner = new std::shared_ptr<const void>(bytes.owner);
        hb_blob_t* blob = hb_blob_create(
            bytes.bytes.data(), static_cast<unsigned>(bytes.bytes.size()), HB_MEMORY_MODE_READONLY,
            owner, [](void* data) { delete static_cast<std::shared_ptr<const void>*>(data); });
        hb_face_builder_add_table(builder, tagOf(tag), blob);
        hb_blob_destroy(blob);
    }
    hb_blob_t* file = hb_face_reference_blob(builder);
    hb_face_destroy(builder);
    hb_face_t* face = hb_face_create(file, 0);
    hb_blob_destroy(file);
    source_ = std::make_unique<Source>();
    source_->face = face;
    if (hb_face_get_glyph_count(source_->face) == 0) {
        throw FontError("font has no glyphs");
    }
}

OpenTypeFont::OpenTypeFont(const FontFile& file) {
    auto* owner = new std::shared_ptr<const void>(file.owner);
    hb_blob_t* blob = hb_blob_create(
        file.bytes.data(), static_cast<unsigned>(file.bytes.size()), HB_MEMORY_MODE_READONLY, owner,
        [](void* data) { delete static_cast<std::shared_ptr<const void>*>(data); });
    hb_face_t* face = hb_face_create(blob, file.index);
    hb_blob_destroy(blob);
    source_ = std::make_unique<Source>();
    source_->face = face;
    readFace([face](std::string_view tag) {
        std::shared_ptr<hb_blob_t> table(hb_face_reference_table(face, tagOf(tag)),
                                         hb_blob_destroy);
        unsigned length = 0;
        const char* data = hb_blob_get_data(table.get(), &length);
        return FontTable{table, std::string_view(data == nullptr ? "" : data, length)};
    });
    // The face's other tables stay out of its programs.
    const std::span<const std::string_view> embedded =
        outlines_ == Outlines::TrueType ? std::span<const std::string_view>(kTrueTypeTables)
                                        : std::span<const std::string_view>(kCffTables);
    hb_tag_t tags[64];
    for (unsigned offset = 0;;) {
        unsigned count = std::size(tags);
        hb_face_get_table_tags(face, offset, &count, tags);
        if (count == 0) {
            break;
        }
        offset += count;
        for (const hb_tag_t tag : std::span(tags, count)) {
            if (std::none_of(embedded.begin(), embedded.end(),
                             [tag](std::string_view kept) { return tagOf(kept) == tag; })) {
                source_->leftOut.push_back(tag);
            }
        }
    }
    if (hb_face_get_glyph_count(face) == 0) {
        throw FontError("font has no glyphs");
    }
    if (file.read && outlines_ == Outlines::TrueType) {
        hb_blob_t* glyf = tableOf(face, HB_TAG('g', 'l', 'y', 'f'));
        source_->glyfOffset = static_cast<std::size_t>(bytesOf(glyf).data() - file.bytes.data());
        source_->glyfLength = hb_blob_get_length(glyf);
        hb_blob_destroy(glyf);
        source_->read = file.read;
    }
}

OpenTypeFont::~OpenTypeFont() = default;

int OpenTypeFont::advanceWidth(std::uint16_t glyph) const {
    return glyph < advances_.size() ? advances_[glyph] : advances_.back();
}

FontSubset OpenTypeFont::subset(const std::set<std::uint16_t>& glyphs,
                                const std::vector<Overprint>& overprints) const {
    if (!overprints.empty() && outlines_ != Outlines::TrueType) {
        throw FontError("only a TrueType face is drawn with an overprint");
    }
    hb_subset_input_t* input = hb_subset_input_create_or_fail();
    if (input == nullptr) {
        throw FontError("cannot subset the font: out of memory");
    }
    hb_set_t* dropped = hb_subset_input_set(input, HB_SUBSET_SETS_DROP_TABLE_TAG);
    for (const hb_tag_t tag : source_->leftOut) {
        hb_set_add(dropped, tag);
    }
    hb_set_t* wanted = hb_subset_input_glyph_set(input);
    hb_set_add(wanted, 0);
    for (const std::uint16_t glyph : glyphs) {
        if (glyph < glyphCount_) {
            hb_set_add(wanted, glyph);
        }
    }
    for (const Overprint& overprint : overprints) {
        if (overprint.glyph < glyphCount_) {
            hb_set_add(wanted, overprint.glyph);
        }
    }
    // A TrueType program is reached through a CIDToGIDMap, so its glyphs are numbered anew; a
    // bare CFF program takes the CIDs as glyph ids itself, so its glyphs keep their numbers.
    // Glyph 0 keeps its outline, which readers draw for a code the font lacks.
    const unsigned keepNumbers =
        outlines_ == Outlines::Cff ? unsigned{HB_SUBSET_FLAGS_RETAIN_GIDS} : 0U;
    hb_subset_input_set_flags(input, keepNumbers | HB_SUBSET_FLAGS_NOTDEF_OUTLINE);
    hb_face_t* from = source_->forSubset(wanted);
    hb_subset_plan_t* plan = hb_subset_plan_create_or_fail(from, input);
    hb_subset_input_destroy(input);
    hb_face_destroy(from);
    if (plan == nullptr) {
        throw FontError("cannot subset the font");
    }
    FontSubset out;
    // HarfBuzz 6 cannot walk a map: the program's glyphs are looked up in order until all are
    // found (with kept numbers, some numbers below the highest hold no glyph).
    const hb_map_t* faceIdOf = hb_subset_plan_new_to_old_glyph_mapping(plan);
    const unsigned count = hb_map_get_population(faceIdOf);
    for (unsigned id = 0; out.glyphs.size() < count && id < 0x10000U; ++id) {
        const hb_codepoint_t faceId = hb_map_get(faceIdOf, id);
        if (faceId != HB_MAP_VALUE_INVALID && faceId < 0x10000U) {
            out.glyphs.emplace(static_cast<std::uint16_t>(faceId), static_cast<std::uint16_t>(id));
        }
    }
    hb_face_t* subset = hb_subset_plan_execute_or_fail(plan);
    hb_subset_plan_destroy(plan);
    if (subset == nullptr) {
        throw FontError("cannot subset the font");
    }
    hb_blob_t* blob = outlines_ == Outlines::TrueType
                          ? hb_face_reference_blob(subset)
                          : hb_face_reference_table(subset, HB_TAG('C', 'F', 'F', ' '));
    unsigned length = 0;
    const char* data = hb_blob_get_data(blob, &length);
    out.program.assign(data, length);
    hb_blob_destroy(blob);
    hb_face_destroy(subset);
    if (out.program.empty()) {
        throw FontError("cannot subset the font");
    }
    if (!overprints.empty()) {
        std::vector<Overprint> inProgram;
        inProgram.reserve(overprints.size());
        for (const Overprint& overprint : overprints) {
            const auto kept = out.glyphs.find(overprint.glyph);
            // A glyph the face lacks is drawn as glyph 0.
            inProgram.push_back(
                {kept != out.glyphs.end() ? kept->second : std::uint16_t{0}, overprint.shiftUnits});
        }
        out.program = addOverprintGlyphs(out.program, inProgram, out.overprinted);
    }
    return out;
}

}  // namespace rk::pdf
