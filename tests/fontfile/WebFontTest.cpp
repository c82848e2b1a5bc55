// WOFF and WOFF2 files made by fontTools, or by libwoff2's encoder in the
// test, from a font the tests also read as sfnt: both parse to the same record,
// but for the format and the size, a collection to the same faces; damaged
// containers are refused with a reason and never read outside the file.

#include "fontfile/CollectionFaceParser.h"
#include "fontfile/FaceKey.h"
#include "fontfile/FontFileParser.h"
#include "fontfile/WebFontDecoder.h"
#include "platform/Logger.h"
#include "tests/support/TestEnvironment.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <woff2/encode.h>

using namespace Kernova;
using namespace Kernova::Test;

namespace {

// A file that cannot be opened gives an empty vector rather than an error, so a missing fixture
// first shows up in the caller's own checks.
std::vector<uint8_t> fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Overwrites four existing bytes in big-endian order, the byte order of WOFF and WOFF2 header
// fields. There is no bounds check: at + 4 must not exceed the size of the vector.
void putU32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    b[at] = uint8_t(v >> 24);
    b[at + 1] = uint8_t(v >> 16);
    b[at + 2] = uint8_t(v >> 8);
    b[at + 3] = uint8_t(v);
}

void writeBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    // The stream closes when the function returns, so the file is complete before a parser opens
    // it.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// WOFF2 as libwoff2 writes it: glyf, loca and hmtx transformed, a collection
// kept whole. A low Brotli quality keeps the test quick.
std::vector<uint8_t> encodeWoff2(const std::vector<uint8_t>& sfnt)
{
    std::vector<uint8_t> out(woff2::MaxWOFF2CompressedSize(sfnt.data(), sfnt.size()));
    // On input this is the room available in the buffer and on return the number of bytes written,
    // which is why the buffer starts at the upper bound and is cut down afterwards.
    size_t length = out.size();
    woff2::WOFF2Params params;
    params.brotli_quality = 2;
    // A failed conversion returns an empty vector, which the caller must check before writing the
    // file.
    if (!woff2::ConvertTTFToWOFF2(sfnt.data(), sfnt.size(), out.data(), &length, params))
        return {};
    out.resize(length);
    return out;
}

// The fields a record reads from the font's tables, outlines included.
void expectSameFields(const FontInfo& web, const FontInfo& plain)
{
    // Path, format and file size are left out because they describe the container, not the font.
    // EXPECT is used throughout so that one run reports every differing field; the caller's
    // SCOPED_TRACE tells which font it was.
    EXPECT_EQ(web.familyName, plain.familyName);
    EXPECT_EQ(web.styleName, plain.styleName);
    EXPECT_EQ(web.postscriptName, plain.postscriptName);
    EXPECT_EQ(web.version, plain.version);
    EXPECT_EQ(web.glyphCount, plain.glyphCount);
    EXPECT_EQ(web.scripts, plain.scripts);
    EXPECT_EQ(web.primaryScript, plain.primaryScript);
    EXPECT_EQ(web.casing, plain.casing);
    EXPECT_EQ(web.license, plain.license);
    EXPECT_EQ(web.isVariable, plain.isVariable);
    EXPECT_EQ(web.isBitmap, plain.isBitmap);
    EXPECT_EQ(web.propWeight, plain.propWeight);
    EXPECT_EQ(web.propWidth, plain.propWidth);
    EXPECT_EQ(web.propXHeight, plain.propXHeight);
    EXPECT_EQ(web.propContrast, plain.propContrast);
    EXPECT_EQ(web.propCase, plain.propCase);
    EXPECT_EQ(web.isMonospace, plain.isMonospace);
}

}  // namespace

TEST(WebFonts, WoffAndWoff2ParseLikeTheFontTheyWrap)
{
    struct Case {
        const char* sfnt;
        const char* web;
        const char* format;
    };
    const Case cases[] = {
        {"fonts/Cantarell-Regular.otf", "generated/web-cantarell.woff", "WOFF"},
        {"fonts/Cantarell-Regular.otf", "generated/web-cantarell.woff2", "WOFF2"},
        {"/usr/share/fonts/truetype/noto/NotoSansLydian-Regular.ttf", "generated/web-lydian.woff", "WOFF"},
        {"/usr/share/fonts/truetype/noto/NotoSansLydian-Regular.ttf", "generated/web-lydian.woff2", "WOFF2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.web);
        // Fixture names are relative, while a leading slash marks a font installed on the system,
        // which is used as given. If that font is not installed, the parse below fails the test
        // rather than skipping it.
        const std::string sfntPath = c.sfnt[0] == '/' ? std::string(c.sfnt) : fixturePath(c.sfnt).string();
        const std::string webPath = fixturePath(c.web).string();
        FontInfo plain, web;
        ASSERT_TRUE(parseFontFile(sfntPath, plain));
        ASSERT_TRUE(parseFontFile(webPath, web));
        EXPECT_EQ(web.format, c.format);
        // The size recorded is that of the compressed file on disk, not of the font unwrapped from
        // it.
        EXPECT_EQ(web.fileSize, int64_t(std::filesystem::file_size(webPath)));
        expectSameFields(web, plain);
    }
}

TEST(WebFonts, Woff2WithTransformedOutlinesAndCollectionsGivesTheSourcesFaces)
{
    struct Case {
        const char* source;
        uint32_t faces;
    };
    const Case cases[] = {
        {"fonts/DejaVuSansMono-Bold.ttf", 1},
        {"generated/latin-pair.ttc", 2},
    };
    // Both encoded files go into one folder; each takes the stem of its source, so they do not
    // overwrite each other.
    const std::filesystem::path folder = makeTempDir("woff2-faces");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        const std::string sourcePath = fixturePath(c.source).string();
        const std::vector<uint8_t> woff2 = encodeWoff2(fileBytes(sourcePath));
        ASSERT_FALSE(woff2.empty());
        const std::filesystem::path webPath =
            folder / (std::filesystem::path(c.source).stem().string() + ".woff2");
        writeBytes(webPath, woff2);

        std::vector<FontInfo> plainFaces, webFaces;
        ASSERT_TRUE(parseFontFaces(sourcePath, FontInfo{}, plainFaces));
        ASSERT_TRUE(parseFontFaces(webPath.string(), FontInfo{}, webFaces));
        // Both counts are asserted before the loop, which indexes the two vectors in step and
        // pairs faces by position.
        ASSERT_EQ(plainFaces.size(), c.faces);
        ASSERT_EQ(webFaces.size(), c.faces);
        for (uint32_t i = 0; i < c.faces; ++i) {
            SCOPED_TRACE(i);
            // Each face is identified by the container's path combined with its index, and that
            // key is passed back to the parser below.
            EXPECT_EQ(webFaces[i].filePath, makeFaceKey(webPath.string(), i));
            EXPECT_EQ(webFaces[i].format, "WOFF2");
            EXPECT_EQ(webFaces[i].fileSize, int64_t(woff2.size()));
            expectSameFields(webFaces[i], plainFaces[i]);

            // A face read alone by its key parses as it does among the others.
            FontInfo alone;
            ASSERT_TRUE(parseFontFile(webFaces[i].filePath, alone));
            // The record keeps the full key as its path, so a face read alone can still be told
            // apart from its siblings.
            EXPECT_EQ(alone.filePath, webFaces[i].filePath);
            expectSameFields(alone, plainFaces[i]);
        }
    }
}

TEST(WebFonts, DamagedContainersAreRefusedWithAReason)
{
    const std::vector<uint8_t> woff = fileBytes(fixturePath("generated/web-lydian.woff").string());
    const std::vector<uint8_t> woff2 = fileBytes(fixturePath("generated/web-lydian.woff2").string());
    ASSERT_GT(woff.size(), 100u);
    ASSERT_GT(woff2.size(), 100u);
    // The untouched files must unwrap first; otherwise the refusals below could come from a bad
    // fixture instead of the damage done to it.
    ASSERT_FALSE(unwrapWebFont(woff).sfnt.empty());
    ASSERT_FALSE(unwrapWebFont(woff2).sfnt.empty());

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        // Cases that leave this out run under the normal limit, so their refusal has to come from
        // the damaged bytes.
        uint64_t cap = kMaxUnwrappedFontBytes;
    };
    std::vector<Case> cases;
    // A WOFF header takes 44 bytes, so 50 bytes leave just 6 of the first 20-byte table entry.
    cases.push_back({"WOFF cut after its header", {woff.begin(), woff.begin() + 50}});
    cases.push_back({"WOFF2 cut in its compressed data", {woff2.begin(), woff2.end() - 200}});
    {
        std::vector<uint8_t> b = woff;
        // Table entries start at byte 44, and the offset follows the 4-byte tag, at byte 48. The
        // new value is close to 2 GiB, far beyond the end of the fixture.
        putU32(b, 44 + 4, 0x7FFFFFF0u);  // first table's offset
        cases.push_back({"WOFF table outside the file", b});
    }
    {
        std::vector<uint8_t> b = woff;
        // The inflated length is the fourth field of the entry, at byte 56. The compressed data is
        // unchanged, so it yields far fewer than the 16,777,215 bytes now stated.
        putU32(b, 44 + 12, 0x00FFFFFFu);  // first table's inflated length
        cases.push_back({"WOFF table that inflates short of its length", b});
    }
    // These two files are intact; the 64-byte cap alone has to stop them.
    cases.push_back({"WOFF over the size cap", woff, 64});
    cases.push_back({"WOFF2 over the size cap", woff2, 64});
    {
        std::vector<uint8_t> b = woff2;
        // Bytes 4 to 7 of a WOFF2 header state the kind of font inside. Changing them leaves a
        // file that announces a collection but has no collection directory.
        putU32(b, 4, 0x74746366);  // "ttcf"
        cases.push_back({"WOFF2 claiming a collection it does not hold", b});
    }
    {
        std::vector<uint8_t> b = woff2;
        // XOR with a non-zero value changes every one of these 100 bytes, while the file keeps its
        // length, so the size fields in the header still agree with it.
        for (size_t i = b.size() - 300; i < b.size() - 200; ++i)
            b[i] ^= 0x5A;
        cases.push_back({"WOFF2 with damaged compressed data", b});
    }
    for (const Case& c : cases) {
        const UnwrappedWebFont result = unwrapWebFont(c.bytes, c.cap);
        // A refusal has two parts: no font data and a stated reason. Checking both catches a
        // failure that would otherwise be silent.
        EXPECT_TRUE(result.sfnt.empty()) << c.name;
        EXPECT_FALSE(result.error.empty()) << c.name;
    }
    // Three bytes are too few for the 4-byte signature, so the format must come back as None.
    EXPECT_EQ(webFontFormatOf(std::vector<uint8_t>{'w', 'O', 'F'}), WebFontFormat::None);
}

TEST(WebFonts, ARefusedWebFontIsLoggedWithItsReason)
{
    const std::filesystem::path path = makeTempDir("webfont") / "cut.woff2";
    const std::vector<uint8_t> woff2 = fileBytes(fixturePath("generated/web-lydian.woff2").string());
    {
        // The inner scope closes the stream, so the shortened file is fully written before it is
        // parsed.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(woff2.data()), std::streamsize(woff2.size() - 200));
    }
    FontInfo info;
    EXPECT_FALSE(parseFontFile(path.string(), info));
    // The parse has already happened at this point, and its warning must still be found in the
    // file read after this call.
    Logger::getInstance().init();
    std::ifstream log(Logger::getInstance().filePath(), std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>()};
    // The log may hold other lines, so the test searches for this one; the path in it ties the
    // warning to the file written above.
    EXPECT_NE(text.find("[WARN] Skipping web font " + path.string() + ": WOFF2 data could not be decoded"),
              std::string::npos);
}
