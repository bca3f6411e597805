#include "reportkit/qt/FaceFile.h"

#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <harfbuzz/hb.h>
#include <unistd.h>

#include <QByteArray>
#include <QString>
#include <cerrno>
#include <memory>
#include <string>
#include <string_view>

namespace rk::qt {

namespace {

using FilePtr = std::shared_ptr<hb_blob_t>;

QByteArray tableOf(hb_face_t* face, const char* tag) {
    hb_blob_t* blob = hb_face_reference_table(face, hb_tag_from_string(tag, 4));
    unsigned length = 0;
    const char* data = hb_blob_get_data(blob, &length);
    QByteArray out(data, static_cast<qsizetype>(length));
    hb_blob_destroy(blob);
    return out;
}

// A face in a file is the face when its headers are the same bytes: the header's checksum
// adjustment covers every table of the face.
bool sameFace(hb_face_t* face, const QRawFont& raw) {
    for (const char* tag : {"head", "hhea", "maxp"}) {
        const QByteArray own = raw.fontTable(tag);
        if (own.isEmpty() || tableOf(face, tag) != own) {
            return false;
        }
    }
    return true;
}

// The file mapped, and open for reading its bytes without the mapping.
struct OpenFile {
    FilePtr mapped;
    int descriptor = -1;

    explicit OpenFile(const char* path)
        : mapped(hb_blob_create_from_file_or_fail(path), hb_blob_destroy),
          descriptor(::open(path, O_RDONLY | O_CLOEXEC)) {}
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    ~OpenFile() {
        if (descriptor >= 0) {
            ::close(descriptor);
        }
    }

    std::string read(std::size_t offset, std::size_t length) const {
        std::string bytes(length, '\0');
        std::size_t done = 0;
        while (done < length) {
            const ssize_t got = ::pread(descriptor, bytes.data() + done, length - done,
                                        static_cast<off_t>(offset + done));
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                throw pdf::FontError("cannot read the font file");
            }
            done += static_cast<std::size_t>(got);
        }
        return bytes;
    }
};

std::optional<pdf::FontFile> matching(const char* path, unsigned index, const QRawFont& raw) {
    // Mapped, not read: HarfBuzz maps the file where it can.
    const auto file = std::make_shared<const OpenFile>(path);
    if (!file->mapped || file->descriptor < 0) {
        return std::nullopt;
    }
    hb_face_t* face = hb_face_create(file->mapped.get(), index);
    const bool same = sameFace(face, raw);
    hb_face_destroy(face);
    if (!same) {
        return std::nullopt;
    }
    unsigned length = 0;
    const char* data = hb_blob_get_data(file->mapped.get(), &length);
    return pdf::FontFile{
        file, std::string_view(data, length), index,
        [file](std::size_t offset, std::size_t count) { return file->read(offset, count); }};
}

}  // namespace

std::optional<pdf::FontFile> faceFileOf(const QRawFont& raw) {
    if (!raw.isValid()) {
        return std::nullopt;
    }
    const QByteArray family = raw.familyName().toUtf8();
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.constData()));
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, nullptr);
    FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    std::optional<pdf::FontFile> found;
    for (int i = 0; fonts != nullptr && i < fonts->nfont && !found; ++i) {
        FcChar8* path = nullptr;
        int index = 0;
        if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &path) != FcResultMatch ||
            FcPatternGetInteger(fonts->fonts[i], FC_INDEX, 0, &index) != FcResultMatch) {
            continue;
        }
        // The upper bits number a named instance of a variable face: not a face of its own.
        if (index < 0 || (index >> 16) != 0) {
            continue;
        }
        found = matching(reinterpret_cast<const char*>(path), static_cast<unsigned>(index), raw);
    }
    if (fonts != nullptr) {
        FcFontSetDestroy(fonts);
    }
    return found;
}

}  // namespace rk::qt
