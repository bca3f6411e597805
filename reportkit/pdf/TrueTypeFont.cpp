#include "reportkit/pdf/TrueTypeFont.h"

#include <algorithm>

namespace rk::pdf {

namespace {

std::uint16_t u16(std::string_view b, std::size_t at) {
    if (at + 2 > b.size()) {
        throw FontError("font table too short");
    }
    return static_cast<std::uint16_t>((static_cast<unsigned char>(b[at]) << 8) |
                                      static_cast<unsigned char>(b[at + 1]));
}

std::int16_t i16(std::string_view b, std::size_t at) {
    return static_cast<std::int16_t>(u16(b, at));
}

std::uint32_t u32(std::string_view b, std::size_t at) {
    return (static_cast<std::uint32_t>(u16(b, at)) << 16) | u16(b, at + 2);
}

void put16(std::string& b, std::uint16_t v) {
    b.push_back(static_cast<char>(v >> 8));
    b.push_back(static_cast<char>(v & 0xff));
}

void put32(std::string& b, std::uint32_t v) {
    put16(b, static_cast<std::uint16_t>(v >> 16));
    put16(b, static_cast<std::uint16_t>(v & 0xffff));
}

void set32(std::string& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        b[at + i] = static_cast<char>((v >> (24 - 8 * i)) & 0xff);
    }
}

void padToFour(std::string& b) {
    while (b.size() % 4 != 0) {
        b.push_back('\0');
    }
}

// The table checksum: the sum of the bytes as big-endian 32-bit words, zero padded.
std::uint32_t checksumOf(std::string_view b) {
    std::uint32_t sum = 0;
    std::size_t i = 0;
    for (; i + 4 <= b.size(); i += 4) {
        sum += u32(b, i);
    }
    if (i < b.size()) {
        std::uint32_t last = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            last = (last << 8) | (i + k < b.size() ? static_cast<unsigned char>(b[i + k]) : 0U);
        }
        sum += last;
    }
    return sum;
}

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

constexpr std::uint16_t kArgsAreWords = 0x0001;
constexpr std::uint16_t kHaveScale = 0x0008;
constexpr std::uint16_t kMoreComponents = 0x0020;
constexpr std::uint16_t kHaveXYScale = 0x0040;
constexpr std::uint16_t kHaveTwoByTwo = 0x0080;

// The glyphs a composite glyph is built from (none for a simple one).
std::vector<std::uint16_t> componentsOf(std::string_view glyph) {
    std::vector<std::uint16_t> parts;
    if (glyph.size() < 10 || i16(glyph, 0) >= 0) {
        return parts;
    }
    std::size_t at = 10;
    for (;;) {
        const std::uint16_t flags = u16(glyph, at);
        parts.push_back(u16(glyph, at + 2));
        at += 4 + ((flags & kArgsAreWords) != 0 ? 4 : 2);
        if ((flags & kHaveScale) != 0) {
            at += 2;
        } else if ((flags & kHaveXYScale) != 0) {
            at += 4;
        } else if ((flags & kHaveTwoByTwo) != 0) {
            at += 8;
        }
        if ((flags & kMoreComponents) == 0) {
            return parts;
        }
    }
}

}  // namespace

TrueTypeFont::TrueTypeFont(const std::function<FontTable(std::string_view tag)>& source) {
    auto table = [&source](std::string_view tag) { return std::string(source(tag).bytes); };
    head_ = table("head");
    const std::string hhea = table("hhea");
    const std::string maxp = table("maxp");
    const std::string loca = table("loca");
    const FontTable glyf = source("glyf");
    glyfOwner_ = glyf.owner;
    glyf_ = glyf.bytes;
    const std::string hmtx = table("hmtx");
    if (head_.size() < 54 || hhea.size() < 36 || maxp.size() < 6 || loca.empty() || hmtx.empty()) {
        throw FontError("not a TrueType face with outlines");
    }
    unitsPerEm_ = u16(head_, 18);
    if (unitsPerEm_ == 0) {
        throw FontError("font has no em size");
    }
    xMin_ = i16(head_, 36);
    yMin_ = i16(head_, 38);
    xMax_ = i16(head_, 40);
    yMax_ = i16(head_, 42);
    bold_ = (u16(head_, 44) & 1U) != 0;
    const bool longOffsets = i16(head_, 50) != 0;
    ascender_ = i16(hhea, 4);
    descender_ = i16(hhea, 6);
    capHeight_ = ascender_;
    glyphCount_ = u16(maxp, 4);

    const std::size_t entries = static_cast<std::size_t>(glyphCount_) + 1;
    if (loca.size() < entries * (longOffsets ? 4 : 2)) {
        throw FontError("font's glyph index too short");
    }
    loca_.resize(entries);
    for (std::size_t i = 0; i < entries; ++i) {
        loca_[i] = longOffsets ? u32(loca, 4 * i) : 2U * u16(loca, 2 * i);
        if (loca_[i] > glyf_.size() || (i > 0 && loca_[i] < loca_[i - 1])) {
            throw FontError("font's glyph index out of order");
        }
    }

    const std::size_t metrics = u16(hhea, 34);
    if (metrics == 0 || hmtx.size() < metrics * 4) {
        throw FontError("font's metrics too short");
    }
    advances_.resize(metrics);
    for (std::size_t i = 0; i < metrics; ++i) {
        advances_[i] = u16(hmtx, 4 * i);
    }

    if (const std::string post = table("post"); post.size() >= 16) {
        italicAngle_ = static_cast<std::int32_t>(u32(post, 4)) / 65536.0;
        fixedPitch_ = u32(post, 12) != 0;
    }
    if (const std::string os2 = table("OS/2"); os2.size() >= 90 && u16(os2, 0) >= 2) {
        capHeight_ = i16(os2, 88);
    }
    postScriptName_ = pdfNameOf(postScriptNameOf(table("name")));

    // Written whole into every program; maxp and hhea keep their counts, since glyphs keep
    // their numbers.
    hmtx_ = hmtx;
    metricCount_ = metrics;
    for (const char* tag : {"hhea", "maxp", "cvt ", "fpgm", "prep"}) {
        std::string bytes = table(tag);
        if (bytes.empty()) {
            continue;
        }
        Cached cached;
        cached.checksum = checksumOf(bytes);
        keptTables_.push_back({tag, static_cast<std::uint32_t>(bytes.size())});
        padToFour(bytes);
        cached.chunk = makeSharedChunk(bytes);
        keptChunks_.push_back(std::move(cached));
    }
}

int TrueTypeFont::advanceWidth(std::uint16_t glyph) const {
    return glyph < advances_.size() ? advances_[glyph] : advances_.back();
}

std::string_view TrueTypeFont::glyphBytes(std::uint16_t glyph) const {
    if (glyph >= glyphCount_) {
        return {};
    }
    return glyf_.substr(loca_[glyph], loca_[glyph + 1] - loca_[glyph]);
}

std::set<std::uint16_t> TrueTypeFont::withComponents(const std::set<std::uint16_t>& glyphs) const {
    std::set<std::uint16_t> all{0};
    std::vector<std::uint16_t> open(glyphs.begin(), glyphs.end());
    while (!open.empty()) {
        const std::uint16_t glyph = open.back();
        open.pop_back();
        if (glyph >= glyphCount_ || !all.insert(glyph).second) {
            continue;
        }
        for (const std::uint16_t part : componentsOf(glyphBytes(glyph))) {
            open.push_back(part);
        }
    }
    return all;
}

const TrueTypeFont::Cached& TrueTypeFont::glyphChunk(std::uint16_t glyph) const {
    const std::lock_guard lock(glyphsMutex_);
    auto found = glyphChunks_.find(glyph);
    if (found == glyphChunks_.end()) {
        std::string bytes(glyphBytes(glyph));
        padToFour(bytes);
        Cached cached;
        cached.checksum = checksumOf(bytes);
        cached.chunk = makeSharedChunk(bytes);
        found = glyphChunks_.emplace(glyph, std::move(cached)).first;
    }
    return found->second;
}

FontProgram TrueTypeFont::program(const std::set<std::uint16_t>& glyphs) const {
    // Tables in the order they are written: head, the kept ones, loca, glyf. The directory lists
    // them by tag.
    struct Entry {
        std::string tag;
        std::uint32_t checksum;
        std::uint32_t length;
    };
    std::vector<Entry> entries;

    std::string head = head_;
    set32(head, 8, 0);  // checkSumAdjustment, set below
    entries.push_back({"head", checksumOf(head), static_cast<std::uint32_t>(head.size())});
    padToFour(head);

    for (std::size_t i = 0; i < keptTables_.size(); ++i) {
        entries.push_back({keptTables_[i].tag, keptChunks_[i].checksum, keptTables_[i].length});
    }

    // The metrics of this document's glyphs only (the last full entry too: later glyphs take
    // its advance); the others are zero, which compresses to nearly nothing.
    std::string hmtx(hmtx_.size(), '\0');
    auto copyMetrics = [&](std::size_t glyph) {
        const std::size_t at =
            glyph < metricCount_ ? 4 * glyph : 4 * metricCount_ + 2 * (glyph - metricCount_);
        const std::size_t size = glyph < metricCount_ ? 4 : 2;
        if (at + size <= hmtx_.size()) {
            hmtx.replace(at, size, hmtx_, at, size);
        }
    };
    copyMetrics(metricCount_ - 1);
    for (const std::uint16_t glyph : glyphs) {
        copyMetrics(glyph);
    }
    entries.push_back({"hmtx", checksumOf(hmtx), static_cast<std::uint32_t>(hmtx.size())});
    padToFour(hmtx);

    // The outlines in glyph order (the set is ordered).
    std::vector<std::pair<std::uint16_t, const Cached*>> outlines;
    outlines.reserve(glyphs.size());
    std::uint32_t total = 0;
    std::uint32_t glyfChecksum = 0;
    for (const std::uint16_t glyph : glyphs) {
        if (glyph < glyphCount_ && !glyphBytes(glyph).empty()) {
            const Cached& outline = glyphChunk(glyph);
            outlines.emplace_back(glyph, &outline);
            total += static_cast<std::uint32_t>(outline.chunk.length);
            glyfChecksum += outline.checksum;
        }
    }
    // Short offsets (halved, 16 bits) while the outlines allow: the index is most of what a
    // document's font program adds.
    const bool shortOffsets = total / 2 <= 0xffff;
    std::string loca((static_cast<std::size_t>(glyphCount_) + 1) * (shortOffsets ? 2 : 4), '\0');
    {
        char* at = loca.data();
        auto put = [&](std::uint32_t value) {
            if (shortOffsets) {
                value /= 2;
                *at++ = static_cast<char>((value >> 8) & 0xff);
                *at++ = static_cast<char>(value & 0xff);
            } else {
                for (int shift = 24; shift >= 0; shift -= 8) {
                    *at++ = static_cast<char>((value >> shift) & 0xff);
                }
            }
        };
        std::uint32_t offset = 0;
        std::size_t next = 0;
        for (int glyph = 0; glyph < glyphCount_; ++glyph) {
            put(offset);
            if (next < outlines.size() && outlines[next].first == glyph) {
                offset += static_cast<std::uint32_t>(outlines[next].second->chunk.length);
                ++next;
            }
        }
        put(offset);
    }
    head[50] = 0;
    head[51] = shortOffsets ? 0 : 1;
    const std::uint32_t offset = total;
    entries.front().checksum = checksumOf(head);
    entries.push_back({"loca", checksumOf(loca), static_cast<std::uint32_t>(loca.size())});
    padToFour(loca);
    entries.push_back({"glyf", glyfChecksum, offset});

    // The directory.
    const auto count = static_cast<std::uint16_t>(entries.size());
    std::uint16_t power = 1;
    std::uint16_t log2 = 0;
    while (power * 2 <= count) {
        power *= 2;
        ++log2;
    }
    std::string directory;
    put32(directory, 0x00010000);
    put16(directory, count);
    put16(directory, static_cast<std::uint16_t>(power * 16));
    put16(directory, log2);
    put16(directory, static_cast<std::uint16_t>(count * 16 - power * 16));
    std::vector<std::uint32_t> offsets;
    std::uint32_t at = 12 + 16U * count;
    for (const Entry& entry : entries) {
        offsets.push_back(at);
        at += (entry.length + 3U) & ~3U;
    }
    std::vector<std::size_t> byTag(entries.size());
    for (std::size_t i = 0; i < byTag.size(); ++i) {
        byTag[i] = i;
    }
    std::sort(byTag.begin(), byTag.end(),
              [&](std::size_t a, std::size_t b) { return entries[a].tag < entries[b].tag; });
    std::uint32_t sum = 0;
    for (const std::size_t i : byTag) {
        directory.append(entries[i].tag);
        put32(directory, entries[i].checksum);
        put32(directory, offsets[i]);
        put32(directory, entries[i].length);
        sum += entries[i].checksum;
    }
    sum += checksumOf(directory);
    set32(head, 8, 0xB1B0AFBAU - sum);

    FontProgram out;
    out.pieces.push_back({directory + head, nullptr});
    for (const Cached& kept : keptChunks_) {
        out.pieces.push_back({{}, &kept.chunk});
    }
    hmtx.append(loca);
    out.pieces.push_back({std::move(hmtx), nullptr});
    for (const auto& [glyph, outline] : outlines) {
        out.pieces.push_back({{}, &outline->chunk});
    }
    out.length = at;
    return out;
}

}  // namespace rk::pdf
