// Font programs for a document: only its glyphs (and their components), drawn as the face draws
// them, in a file whose checksums hold.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "SystemFont.h"
#include "reportkit/pdf/OpenTypeFont.h"

namespace {

using system_font::FacePtr;
using system_font::get16;
using system_font::get32;

std::uint32_t checksum(std::string_view bytes) {
    std::string padded(bytes);
    padded.resize((padded.size() + 3) / 4 * 4, '\0');
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < padded.size(); i += 4) {
        sum += get32(padded, i);
    }
    return sum;
}

// The tables of a font file by tag, each checked against its directory entry.
std::set<std::string> tagsOf(const std::string& file) {
    std::set<std::string> out;
    const std::uint32_t count = get16(file, 4);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t entry = 12 + 16 * i;
        const std::string tag = file.substr(entry, 4);
        const std::uint32_t offset = get32(file, entry + 8);
        const std::uint32_t length = get32(file, entry + 12);
        EXPECT_EQ(offset % 4, 0U) << tag;
        EXPECT_LE(offset + length, file.size()) << tag;
        std::string forSum = file.substr(offset, length);
        if (tag == "head") {
            forSum.replace(8, 4, 4, '\0');
        }
        EXPECT_EQ(get32(file, entry + 4), checksum(forSum)) << tag;
        out.insert(tag);
    }
    return out;
}

// The subset as HarfBuzz reads it: a TrueType program is a font file; a bare CFF program is
// put back among the face's metrics.
FacePtr subsetFace(const rk::pdf::FontSubset& subset, rk::pdf::Outlines outlines,
                   const FacePtr& source) {
    if (outlines == rk::pdf::Outlines::TrueType) {
        hb_blob_t* blob =
            hb_blob_create(subset.program.data(), static_cast<unsigned>(subset.program.size()),
                           HB_MEMORY_MODE_DUPLICATE, nullptr, nullptr);
        FacePtr face(hb_face_create(blob, 0), hb_face_destroy);
        hb_blob_destroy(blob);
        return face;
    }
    // HarfBuzz reads a CFF program only when the glyph count agrees with it: the program's
    // glyphs run up to the highest one kept.
    std::string maxp = system_font::tableOf(source.get(), "maxp");
    const unsigned count = subset.glyphs.rbegin()->second + 1U;
    maxp[4] = static_cast<char>(count >> 8);
    maxp[5] = static_cast<char>(count & 0xff);
    hb_face_t* builder = hb_face_builder_create();
    for (const std::string tag : {"head", "hhea", "maxp", "hmtx", "CFF "}) {
        const std::string bytes = tag == "CFF "   ? subset.program
                                  : tag == "maxp" ? maxp
                                                  : system_font::tableOf(source.get(), tag);
        hb_blob_t* blob = hb_blob_create(bytes.data(), static_cast<unsigned>(bytes.size()),
                                         HB_MEMORY_MODE_DUPLICATE, nullptr, nullptr);
        hb_face_builder_add_table(builder, system_font::tagOf(tag), blob);
        hb_blob_destroy(blob);
    }
    hb_blob_t* file = hb_face_reference_blob(builder);
    hb_face_destroy(builder);
    FacePtr face(hb_face_create(file, 0), hb_face_destroy);
    hb_blob_destroy(file);
    return face;
}

hb_glyph_extents_t extentsOf(hb_font_t* font, hb_codepoint_t glyph) {
    hb_glyph_extents_t extents{};
    hb_font_get_glyph_extents(font, glyph, &extents);
    return extents;
}

bool operator==(const hb_glyph_extents_t& a, const hb_glyph_extents_t& b) {
    return a.x_bearing == b.x_bearing && a.y_bearing == b.y_bearing && a.width == b.width &&
           a.height == b.height;
}

struct FaceCase {
    const char* name;
    std::string path;
    rk::pdf::Outlines outlines;
    std::u32string text;   // drawn by the document
    std::u32string other;  // in the face, not in the document
};

class OpenTypeFontSubset : public testing::TestWithParam<FaceCase> {};

TEST_P(OpenTypeFontSubset, DrawsTheDocumentsGlyphsAndNoOthers) {
    const FaceCase& c = GetParam();
    const FacePtr source = system_font::faceOf(c.path);
    const auto sourceFont = system_font::fontOf(source);
    const auto font = system_font::load(c.path);
    ASSERT_EQ(font->outlines(), c.outlines);

    std::set<std::uint16_t> wanted;
    for (const char32_t ch : c.text) {
        wanted.insert(system_font::glyphOf(sourceFont, ch));
    }
    ASSERT_FALSE(wanted.count(0)) << "the face lacks a character of the test";
    const rk::pdf::FontSubset subset = font->subset(wanted);
    EXPECT_TRUE(subset.glyphs.count(0));
    for (const std::uint16_t glyph : wanted) {
        EXPECT_TRUE(subset.glyphs.count(glyph)) << glyph;
    }
    EXPECT_LT(subset.glyphs.size(), wanted.size() + 4);

    const FacePtr own = subsetFace(subset, c.outlines, source);
    const auto ownFont = system_font::fontOf(own);
    EXPECT_EQ(hb_face_get_upem(own.get()), hb_face_get_upem(source.get()));
    for (const std::uint16_t glyph : wanted) {
        EXPECT_TRUE(extentsOf(ownFont.get(), subset.glyphs.at(glyph)) ==
                    extentsOf(sourceFont.get(), glyph))
            << "glyph " << glyph << " drawn differently";
    }
    // A TrueType program numbers its glyphs anew and holds no others; a CFF program keeps the
    // face's numbers.
    if (c.outlines == rk::pdf::Outlines::TrueType) {
        EXPECT_EQ(hb_face_get_glyph_count(own.get()), subset.glyphs.size());
    } else {
        for (const auto& [glyph, programId] : subset.glyphs) {
            EXPECT_EQ(programId, glyph);
        }
    }
    for (const char32_t ch : c.other) {
        const std::uint16_t glyph = system_font::glyphOf(sourceFont, ch);
        ASSERT_NE(extentsOf(sourceFont.get(), glyph).width, 0);
        EXPECT_FALSE(subset.glyphs.count(glyph)) << "glyph " << glyph << " kept";
        if (c.outlines == rk::pdf::Outlines::Cff) {
            EXPECT_EQ(extentsOf(ownFont.get(), glyph).width, 0) << "glyph " << glyph << " kept";
        }
    }
    // Far smaller than the face: only these outlines are in it.
    const std::string outlinesTable = system_font::tableOf(
        source.get(), c.outlines == rk::pdf::Outlines::TrueType ? "glyf" : "CFF ");
    EXPECT_LT(subset.program.size(), outlinesTable.size() / 4);
}

// The first subset of a face is made from its tables as they are, later ones from the face
// prepared for subsetting: a document's program is the same whichever it was.
TEST_P(OpenTypeFontSubset, AFaceSubsetAgainGivesTheSameProgram) {
    const FaceCase& c = GetParam();
    const auto sourceFont = system_font::fontOf(system_font::faceOf(c.path));
    std::set<std::uint16_t> document;
    std::set<std::uint16_t> another;
    for (const char32_t ch : c.text) {
        document.insert(system_font::glyphOf(sourceFont, ch));
    }
    for (const char32_t ch : c.other) {
        another.insert(system_font::glyphOf(sourceFont, ch));
    }
    const auto font = system_font::load(c.path);
    const rk::pdf::FontSubset first = font->subset(document);
    const rk::pdf::FontSubset second = font->subset(another);
    const rk::pdf::FontSubset third = font->subset(document);
    EXPECT_EQ(third.program, first.program);
    EXPECT_EQ(third.glyphs, first.glyphs);
    EXPECT_NE(second.program, first.program);
}

// A face read where it lies in its file (the file mapped, its other tables left in place) gives
// the programs and metrics of the same face handed over table by table, subset once or again.
TEST_P(OpenTypeFontSubset, AFaceReadFromItsFileGivesTheProgramsOfItsTables) {
    const FaceCase& c = GetParam();
    const auto sourceFont = system_font::fontOf(system_font::faceOf(c.path));
    std::set<std::uint16_t> document;
    for (const char32_t ch : c.text + c.other) {
        document.insert(system_font::glyphOf(sourceFont, ch));
    }
    std::ifstream in(c.path, std::ios::binary);
    const auto bytes = std::make_shared<const std::string>(std::istreambuf_iterator<char>(in),
                                                           std::istreambuf_iterator<char>());
    const rk::pdf::OpenTypeFont fromFile(rk::pdf::FontFile{bytes, *bytes, 0, {}});
    const auto fromTables = system_font::load(c.path);
    EXPECT_EQ(fromFile.outlines(), fromTables->outlines());
    EXPECT_EQ(fromFile.glyphCount(), fromTables->glyphCount());
    EXPECT_EQ(fromFile.ascender(), fromTables->ascender());
    EXPECT_EQ(fromFile.capHeight(), fromTables->capHeight());
    EXPECT_EQ(fromFile.postScriptName(), fromTables->postScriptName());
    std::vector<rk::pdf::Overprint> overprints;
    if (c.outlines == rk::pdf::Outlines::TrueType) {
        overprints.push_back({*document.begin(), 20});
    }
    for (int pass = 0; pass < 3; ++pass) {
        const rk::pdf::FontSubset own = fromFile.subset(document, overprints);
        const rk::pdf::FontSubset given = fromTables->subset(document, overprints);
        EXPECT_EQ(own.program, given.program) << "pass " << pass;
        EXPECT_EQ(own.glyphs, given.glyphs) << "pass " << pass;
        EXPECT_EQ(own.overprinted, given.overprinted) << "pass " << pass;
    }
}

INSTANTIATE_TEST_SUITE_P(Faces, OpenTypeFontSubset,
                         testing::Values(FaceCase{"TrueType", system_font::kSungti,
                                                  rk::pdf::Outlines::TrueType, U"开放式基金Ab1",
                                                  U"对账单Z9"},
                                         FaceCase{"Cff", system_font::kNimbusCff,
                                                  rk::pdf::Outlines::Cff, U"Ab1\u00e9", U"Z9%"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct ReadCase {
    const char* name;
    std::string path;
    std::u32string text;
};

class OpenTypeFontGlyphsRead : public testing::TestWithParam<ReadCase> {};

// A TrueType face whose file can be read apart from its mapping: its first subset reads only the
// glyphs it takes (composites with their components) and gives the programs of the face read
// where it lies, bold overprints included; a later subset is made as before.
TEST_P(OpenTypeFontGlyphsRead, AFirstSubsetReadsOnlyItsGlyphsAndGivesTheSameProgram) {
    const ReadCase& c = GetParam();
    const FacePtr source = system_font::faceOf(c.path);
    const auto sourceFont = system_font::fontOf(source);
    std::set<std::uint16_t> document;
    for (const char32_t ch : c.text) {
        document.insert(system_font::glyphOf(sourceFont, ch));
    }
    const std::vector<rk::pdf::Overprint> overprints{{*document.rbegin(), 20}};
    std::ifstream in(c.path, std::ios::binary);
    const auto bytes = std::make_shared<const std::string>(std::istreambuf_iterator<char>(in),
                                                           std::istreambuf_iterator<char>());
    std::size_t bytesRead = 0;
    rk::pdf::FontFile readApart{bytes, *bytes, 0, {}};
    readApart.read = [&bytes, &bytesRead](std::size_t offset, std::size_t length) {
        bytesRead += length;
        return bytes->substr(offset, length);
    };
    const rk::pdf::OpenTypeFont apart(readApart);
    const rk::pdf::OpenTypeFont whole(rk::pdf::FontFile{bytes, *bytes, 0, {}});
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        const rk::pdf::FontSubset own = apart.subset(document, overprints);
        const rk::pdf::FontSubset given = whole.subset(document, overprints);
        EXPECT_EQ(own.program, given.program);
        EXPECT_EQ(own.glyphs, given.glyphs);
        EXPECT_EQ(own.overprinted, given.overprinted);
    }
    EXPECT_GT(bytesRead, 0U);
    EXPECT_LT(bytesRead, system_font::tableOf(source.get(), "glyf").size() / 20);
}

INSTANTIATE_TEST_SUITE_P(
    Faces, OpenTypeFontGlyphsRead,
    testing::Values(ReadCase{"Song", system_font::kSungti, U"开放式基金Ab1对账单"},
                    // é and ü are composites of a letter and an accent.
                    ReadCase{"Composites", system_font::kDejaVu, U"Ab1\u00e9\u00fcZ"}),
    [](const auto& info) { return std::string(info.param.name); });

// A face whose glyphs lie at short (halved) offsets: a program of the subsetter's own is one.
TEST(OpenTypeFont, AFirstSubsetOfAFaceWithShortOffsetsGivesTheSameProgram) {
    const FacePtr source = system_font::faceOf(system_font::kDejaVu);
    const auto sourceFont = system_font::fontOf(source);
    std::set<std::uint16_t> glyphs;
    for (const char32_t ch : std::u32string(U"Ab1\u00e9\u00fcZqx")) {
        glyphs.insert(system_font::glyphOf(sourceFont, ch));
    }
    const auto program = std::make_shared<const std::string>(
        system_font::load(system_font::kDejaVu)->subset(glyphs).program);
    rk::pdf::FontFile readApart{program, *program, 0, {}};
    readApart.read = [&program](std::size_t offset, std::size_t length) {
        return program->substr(offset, length);
    };
    const rk::pdf::OpenTypeFont apart(readApart);
    const rk::pdf::OpenTypeFont whole(rk::pdf::FontFile{program, *program, 0, {}});
    hb_blob_t* blob = hb_blob_create(program->data(), static_cast<unsigned>(program->size()),
                                     HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    const FacePtr programFace(hb_face_create(blob, 0), hb_face_destroy);
    hb_blob_destroy(blob);
    ASSERT_EQ(get16(system_font::tableOf(programFace.get(), "head"), 50), 0U) << "short offsets";
    const std::set<std::uint16_t> some{1, 3, 4};
    EXPECT_EQ(apart.subset(some).program, whole.subset(some).program);
}

TEST(OpenTypeFont, ATrueTypeProgramIsAWholeFontFileOfTheEmbeddedTables) {
    const auto font = system_font::load(system_font::kSungti);
    const rk::pdf::FontSubset subset = font->subset({10, 20, 30});
    EXPECT_EQ(checksum(subset.program), 0xB1B0AFBAU) << "whole-file checksum adjustment";
    EXPECT_EQ(tagsOf(subset.program), (std::set<std::string>{"cvt ", "fpgm", "glyf", "head", "hhea",
                                                             "hmtx", "loca", "maxp", "prep"}));
}

TEST(OpenTypeFont, ACompositeBringsItsComponents) {
    const FacePtr source = system_font::faceOf(system_font::kDejaVu);
    const auto sourceFont = system_font::fontOf(source);
    const std::uint16_t composite = system_font::glyphOf(sourceFont, U'\u00e9');
    // Its first component, read from the face's own outline record.
    const std::string head = system_font::tableOf(source.get(), "head");
    const std::string loca = system_font::tableOf(source.get(), "loca");
    const std::string glyf = system_font::tableOf(source.get(), "glyf");
    ASSERT_EQ(get16(head, 50), 1U) << "long offsets expected";
    const std::string record = glyf.substr(get32(loca, 4 * composite));
    ASSERT_EQ(get16(record, 0), 0xffffU) << "not a composite";
    const auto component = static_cast<std::uint16_t>(get16(record, 12));

    const auto font = system_font::load(system_font::kDejaVu);
    const rk::pdf::FontSubset subset = font->subset({composite});
    EXPECT_TRUE(subset.glyphs.count(component));
    const FacePtr own = subsetFace(subset, rk::pdf::Outlines::TrueType, source);
    EXPECT_TRUE(extentsOf(system_font::fontOf(own).get(), subset.glyphs.at(composite)) ==
                extentsOf(sourceFont.get(), composite));
}

// A face made bold: each glyph drawn where it stands and once more to the left, as one glyph of
// the program with the glyph's advance, whether the glyph is also shown plain or not.
TEST(OpenTypeFont, AnOverprintIsOneGlyphThatDrawsBothPasses) {
    const FacePtr source = system_font::faceOf(system_font::kSungti);
    const auto sourceFont = system_font::fontOf(source);
    const std::uint16_t plainToo = system_font::glyphOf(sourceFont, U'A');
    const std::uint16_t onlyBold = system_font::glyphOf(sourceFont, U'基');
    constexpr int kShift = 40;
    const auto font = system_font::load(system_font::kSungti);
    const rk::pdf::FontSubset subset =
        font->subset({plainToo}, {{plainToo, kShift}, {onlyBold, kShift}});
    ASSERT_EQ(subset.overprinted.size(), 2U);
    EXPECT_EQ(checksum(subset.program), 0xB1B0AFBAU) << "whole-file checksum adjustment";
    tagsOf(subset.program);

    const FacePtr own = subsetFace(subset, rk::pdf::Outlines::TrueType, source);
    const auto ownFont = system_font::fontOf(own);
    EXPECT_EQ(hb_face_get_glyph_count(own.get()), subset.glyphs.size() + 2);
    const std::uint16_t faceGlyphs[] = {plainToo, onlyBold};
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const hb_glyph_extents_t plain = extentsOf(sourceFont.get(), faceGlyphs[i]);
        const hb_glyph_extents_t bold = extentsOf(ownFont.get(), subset.overprinted[i]);
        EXPECT_EQ(bold.x_bearing, plain.x_bearing - kShift);
        EXPECT_EQ(bold.width, plain.width + kShift);
        EXPECT_EQ(bold.y_bearing, plain.y_bearing);
        EXPECT_EQ(bold.height, plain.height);
        EXPECT_EQ(hb_font_get_glyph_h_advance(ownFont.get(), subset.overprinted[i]),
                  hb_font_get_glyph_h_advance(sourceFont.get(), faceGlyphs[i]));
    }
    // The plain glyph is still there as it was.
    EXPECT_TRUE(extentsOf(ownFont.get(), subset.glyphs.at(plainToo)) ==
                extentsOf(sourceFont.get(), plainToo));

    // A bare CFF program cannot hold such a glyph.
    EXPECT_THROW(system_font::load(system_font::kNimbusCff)->subset({}, {{10, kShift}}),
                 rk::pdf::FontError);
}

std::int16_t signed16(const std::string& bytes, std::size_t at) {
    return static_cast<std::int16_t>(get16(bytes, at));
}

// The overprints follow the subset's glyphs on a four-byte boundary. SungtiL's empty vertical
// forms are its last glyphs, so a subset of one ends in an empty glyph: it stays empty (a glyph
// of one to three bytes is no glyph a reader can load), and the head's box takes in the
// composites, which reach further left than any glyph of the face.
TEST(OpenTypeFont, OverprintsLeaveAnEmptyLastGlyphEmptyAndTheHeadsBoxHoldsThem) {
    const FacePtr source = system_font::faceOf(system_font::kSungti);
    const auto sourceFont = system_font::fontOf(source);
    const auto font = system_font::load(system_font::kSungti);
    const std::uint16_t emptyLast = system_font::glyphOf(sourceFont, U'\uFE44');
    for (const char32_t c : std::u32string(U"北京市区张A1")) {
        SCOPED_TRACE(static_cast<std::uint32_t>(c));
        const std::uint16_t glyph = system_font::glyphOf(sourceFont, c);
        const rk::pdf::FontSubset subset = font->subset({glyph, emptyLast}, {{glyph, 60}});
        const FacePtr own = subsetFace(subset, rk::pdf::Outlines::TrueType, source);
        const std::string head = system_font::tableOf(own.get(), "head");
        const std::string loca = system_font::tableOf(own.get(), "loca");
        ASSERT_EQ(signed16(head, 50), 1) << "long offsets";
        const unsigned count = hb_face_get_glyph_count(own.get());
        ASSERT_GE(loca.size(), 4 * (count + 1U));
        const auto ownFont = system_font::fontOf(own);
        for (unsigned g = 0; g < count; ++g) {
            SCOPED_TRACE(g);
            const std::uint32_t length = get32(loca, 4 * (g + 1)) - get32(loca, 4 * g);
            EXPECT_TRUE(length == 0 || length >= 10) << length << " bytes";
            const hb_glyph_extents_t box = extentsOf(ownFont.get(), g);
            if (box.width == 0 && box.height == 0) {
                continue;
            }
            EXPECT_GE(box.x_bearing, signed16(head, 36));
            EXPECT_GE(box.y_bearing + box.height, signed16(head, 38));
            EXPECT_LE(box.x_bearing + box.width, signed16(head, 40));
            EXPECT_LE(box.y_bearing, signed16(head, 42));
        }
        EXPECT_EQ(get32(loca, 4 * subset.glyphs.at(emptyLast)),
                  get32(loca, 4 * (subset.glyphs.at(emptyLast) + 1U)));
    }
}

TEST(OpenTypeFont, ReadsTheMetricsHarfBuzzReads) {
    for (const std::string& path :
         {system_font::kSungti, system_font::kDejaVu, system_font::kNimbusCff}) {
        SCOPED_TRACE(path);
        const FacePtr source = system_font::faceOf(path);
        const auto sourceFont = system_font::fontOf(source);
        const auto font = system_font::load(path);
        EXPECT_EQ(font->unitsPerEm(), static_cast<int>(hb_face_get_upem(source.get())));
        EXPECT_EQ(font->glyphCount(), static_cast<int>(hb_face_get_glyph_count(source.get())));
        for (const char32_t c : U"A1 i") {
            const std::uint16_t glyph = system_font::glyphOf(sourceFont, c);
            EXPECT_EQ(font->advanceWidth(glyph),
                      hb_font_get_glyph_h_advance(sourceFont.get(), glyph));
        }
        EXPECT_FALSE(font->postScriptName().empty());
    }
}

TEST(OpenTypeFont, RefusesAFaceItCannotEmbed) {
    using system_font::sourceOf;
    for (const auto& source :
         {sourceOf(system_font::kSungti, {"hmtx"}), sourceOf(system_font::kSungti, {"glyf"}),
          sourceOf(system_font::kNimbusCff, {"CFF "}), sourceOf(system_font::kDejaVu, {"head"})}) {
        EXPECT_THROW(rk::pdf::OpenTypeFont{source}, rk::pdf::FontError);
    }
}

}  // namespace
