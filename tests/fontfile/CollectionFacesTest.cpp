// Every face of a collection is catalogued under its own key.
#include "fontfile/FaceKey.h"
#include "fontfile/CollectionFaceParser.h"
#include "fontfile/FontFaces.h"
#include "fontfile/FontFileParser.h"
#include "fontfile/SfntTables.h"
#include "tests/support/TestEnvironment.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace Kernova;
using namespace Kernova::Test;
namespace fs = std::filesystem;

TEST(CollectionFaces, KeysNameFileAndFace)
{
    struct Case {
        const char* key;
        const char* path;
        uint32_t face;
    };
    const Case cases[] = {
        {"/f/a.ttf", "/f/a.ttf", 0},
        {"/f/a.ttc", "/f/a.ttc", 0},
        {"/f/a.ttc#3", "/f/a.ttc", 3},
        {"/f/A.OTC#12", "/f/A.OTC", 12},
        // Not face keys: a plain font, face 0 spelt out, a leading zero,
        // no digits, past the face cap, a '#' inside the name.
        {"/f/a.ttf#1", "/f/a.ttf#1", 0},
        {"/f/a.ttc#0", "/f/a.ttc#0", 0},
        {"/f/a.ttc#01", "/f/a.ttc#01", 0},
        {"/f/a.ttc#", "/f/a.ttc#", 0},
        {"/f/a.ttc#x", "/f/a.ttc#x", 0},
        {"/f/a.ttc#999", "/f/a.ttc#999", 0},
        {"/f/#1/a.ttc", "/f/#1/a.ttc", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const FaceKeyParts parts = splitFaceKey(c.key);
        EXPECT_EQ(parts.path, c.path);
        EXPECT_EQ(parts.faceIndex, c.face);
        if (c.face != 0 || std::string(c.key) == c.path) {
            EXPECT_EQ(makeFaceKey(parts.path, parts.faceIndex), c.key);
        }
    }
}

TEST(CollectionFaces, EveryFaceIsARecordOfItsOwn)
{
    const std::string path = fixturePath("generated/collection.ttc").string();
    std::vector<FontInfo> faces;
    FontInfo defaults;
    defaults.isSystem = true;
    ASSERT_TRUE(parseFontFaces(path, defaults, faces));
    ASSERT_EQ(faces.size(), 2u);
    EXPECT_EQ(faces[0].filePath, path);
    EXPECT_EQ(faces[0].familyName, "Kernova Collection One");
    EXPECT_EQ(faces[1].filePath, path + "#1");
    EXPECT_EQ(faces[1].familyName, "Kernova Collection Two");
    EXPECT_EQ(faces[1].styleName, "Bold");
    for (const FontInfo& face : faces) {
        SCOPED_TRACE(face.filePath);
        EXPECT_EQ(face.fileName, "collection.ttc");
        EXPECT_EQ(face.format, "TTC");
        EXPECT_TRUE(face.isSystem) << "each face starts from the defaults";
        // The key reads the same face again, and the face's own tables.
        FontInfo again;
        ASSERT_TRUE(parseFontFile(face.filePath, again));
        EXPECT_EQ(again.familyName, face.familyName);
        EXPECT_EQ(again.filePath, face.filePath);
        const auto streamed = openStreamedFontFile(face.filePath);
        ASSERT_TRUE(streamed);
        EXPECT_EQ(readNameMap(*streamed)[1], face.familyName);
    }
    // A plain font is one record keyed by its path.
    faces.clear();
    ASSERT_TRUE(parseFontFaces(fixturePath("fonts/DejaVuSans.ttf").string(), FontInfo{}, faces));
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_EQ(faces[0].filePath, fixturePath("fonts/DejaVuSans.ttf").string());
}

TEST(CollectionFaces, LargeCollectionReadInPartsGivesEachFace)
{
    // A CJK collection (tens of MiB) is read in parts; every face's own
    // tables must be among them.
    const std::string path = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
    if (!fs::exists(path))
        GTEST_SKIP() << "fonts-noto-cjk is not installed";
    const TtcHeader header = readTtcFaceOffsets(path);
    ASSERT_GT(header.numFonts, 1u);
    std::vector<FontInfo> faces;
    ASSERT_TRUE(parseFontFaces(path, FontInfo{}, faces));
    ASSERT_EQ(faces.size(), header.numFonts);
    for (uint32_t i = 0; i < header.numFonts; ++i) {
        SCOPED_TRACE(i);
        const FontFaceNames names = readFaceNames(path, header.offsets[i]);
        std::string family;
        for (const char16_t c : names.familyName)
            family += char(c);
        EXPECT_EQ(faces[i].familyName, family);
        EXPECT_EQ(faces[i].filePath, makeFaceKey(path, i));
        EXPECT_GT(faces[i].glyphCount, 10000u);
        EXPECT_EQ(faces[i].primaryScript.empty(), false);
    }
}
