#pragma once
// Faces from the system's font files, handed to the writer table by table as a paint device
// hands them, and read back with HarfBuzz's own font functions.
#include <hb.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "reportkit/pdf/OpenTypeFont.h"

namespace system_font {

// Installed with the program's fonts and with Ghostscript's.
inline const std::string kSungti = "/usr/share/fonts/truetype/arphic-gbsn00lp/gbsn00lp.ttf";
inline const std::string kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline const std::string kNimbusCff = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf";

using FacePtr = std::shared_ptr<hb_face_t>;
using FontPtr = std::shared_ptr<hb_font_t>;

inline FacePtr faceOf(const std::string& path) {
    hb_blob_t* blob = hb_blob_create_from_file(path.c_str());
    FacePtr face(hb_face_create(blob, 0), hb_face_destroy);
    hb_blob_destroy(blob);
    return face;
}

inline FontPtr fontOf(const FacePtr& face) {
    return FontPtr(hb_font_create(face.get()), hb_font_destroy);
}

inline hb_tag_t tagOf(std::string_view tag) {
    return HB_TAG(tag[0], tag[1], tag[2], tag[3]);
}

inline std::string tableOf(hb_face_t* face, std::string_view tag) {
    hb_blob_t* blob = hb_face_reference_table(face, tagOf(tag));
    unsigned length = 0;
    const char* data = hb_blob_get_data(blob, &length);
    std::string out(data == nullptr ? "" : data, length);
    hb_blob_destroy(blob);
    return out;
}

// The face's tables by tag, as a table source; tags in without are left out.
inline std::function<rk::pdf::FontTable(std::string_view)> sourceOf(
    const std::string& path, std::initializer_list<std::string_view> without = {}) {
    auto face = faceOf(path);
    std::map<std::string, std::shared_ptr<const std::string>> tables;
    hb_tag_t tags[64];
    unsigned count = 64;
    hb_face_get_table_tags(face.get(), 0, &count, tags);
    for (unsigned i = 0; i < count; ++i) {
        char name[5] = {};
        hb_tag_to_string(tags[i], name);
        bool left = false;
        for (const std::string_view tag : without) {
            left = left || tag == name;
        }
        if (!left) {
            tables[name] = std::make_shared<const std::string>(tableOf(face.get(), name));
        }
    }
    return [tables](std::string_view tag) {
        const auto found = tables.find(std::string(tag));
        if (found == tables.end()) {
            return rk::pdf::FontTable{};
        }
        return rk::pdf::FontTable{found->second, *found->second};
    };
}

inline std::shared_ptr<const rk::pdf::OpenTypeFont> load(const std::string& path) {
    return std::make_shared<const rk::pdf::OpenTypeFont>(sourceOf(path));
}

inline std::uint16_t glyphOf(const FontPtr& font, char32_t c) {
    hb_codepoint_t glyph = 0;
    hb_font_get_nominal_glyph(font.get(), c, &glyph);
    return static_cast<std::uint16_t>(glyph);
}

inline std::uint32_t get16(std::string_view b, std::size_t at) {
    return (static_cast<unsigned char>(b[at]) << 8) | static_cast<unsigned char>(b[at + 1]);
}
inline std::uint32_t get32(std::string_view b, std::size_t at) {
    return (get16(b, at) << 16) | get16(b, at + 2);
}

}  // namespace system_font
