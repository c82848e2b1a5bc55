/*
 * Checks the conversion between a font entry and its JSON document in both directions, and the
 * clean-up of raw text and foundry names. Writing goes through fontEntryToJson or the direct
 * writer serializeFontDocument, whose texts must be identical; reading goes through
 * fontEntryFromJson, which fills absent keys and derives some values from others. Several tests
 * compare serialised text instead of single fields, because one comparison then covers every
 * stored key. The cases are tables that work in memory without a database.
 */
#include "db/FontDocument.h"
#include "db/FoundryName.h"
#include "fontfile/SampleTexts.h"

#include <gtest/gtest.h>

#include <limits>

namespace Kernova {
namespace {

// Used both as the expected output for a default entry and as input for the reader. The keys are
// sorted and there is no white space, so adding, renaming or reordering a field changes this text.
const char* const kDefaultDocument =
    R"({"casing":"mixed","categoryConf":0.0,"categorySource":0,"classification":-1,"colorType":"","copyright":"","description":"","designer":"","designerUrl":"","familyName":"","fileName":"","filePath":"","fileSize":0,"format":"","foundry":"","fsType":0,"fullName":"","glyphCount":0,"isAdobe":false,"isBitmap":false,"isColor":false,"isCreativeCloud":false,"isMonochromeColr":false,"isMonospace":false,"isSVG":false,"isSystem":false,"isVariable":false,"lastWriteTime":0,"license":"","licenseCategory":"unknown","licenseUrl":"","nativeSampleText":"","postscriptName":"","preferredFamily":"","preferredSubfamily":"","primaryScript":"latin","propCase":0,"propContrast":1,"propWeight":1,"propWidth":1,"propXHeight":1,"scripts":[],"source":"","styleName":"","trademark":"","uniqueId":"","vendorUrl":"","version":""})";

// The Latin sample text the reader derives for a document without one.
std::string latinSample() { return sampleTextForScript("latin"); }

TEST(FontDocument, DefaultRecordSerialisesToTheExactCompactSortedText)
{
    // The comparison is byte for byte, so it also fixes number formats such as 0.0 for a float and
    // 0 for an integer.
    EXPECT_EQ(serializeFontDocument(CachedFontEntry{}), kDefaultDocument);
}

TEST(FontDocument, WriteSideSubstitutionsAndNumbers)
{
    CachedFontEntry e;
    // An empty casing or primary script is replaced while writing, so the document holds "mixed"
    // and "latin" although the entry itself stays empty.
    e.info.casing = "";
    e.info.primaryScript = "";
    e.info.categoryConf = 0.85f;
    // The record and the entry each have a size; different values show which of them reaches the
    // document.
    e.info.fileSize = 77;
    e.fileSize = 99;
    e.lastWriteTime = 1234;
    const auto j = fontEntryToJson(e);
    // A field added to the document must raise this number and appear in the default text above.
    EXPECT_EQ(j.size(), 48u);
    EXPECT_EQ(j["casing"], "mixed");
    EXPECT_EQ(j["primaryScript"], "latin");
    EXPECT_EQ(j["fileSize"], 77);  // the record's size, not the entry's
    EXPECT_EQ(j["lastWriteTime"], 1234);
    const std::string text = serializeFontDocument(e);
    // The float is widened to double before printing, so 0.85f shows its nearest binary value
    // instead of 0.85.
    EXPECT_NE(text.find("\"categoryConf\":0.8500000238418579"), std::string::npos) << text;
    e.info.categoryConf = 1.0f;
    // A whole number keeps its ".0", so it reads back as a floating-point value and not as an
    // integer.
    EXPECT_NE(serializeFontDocument(e).find("\"categoryConf\":1.0"), std::string::npos);
}

TEST(FontDocument, DefaultDocumentReadsBackAsTheDefaultRecord)
{
    const auto entry = fontEntryFromJson(nlohmann::json::parse(kDefaultDocument));
    // Only the empty sample text is derived; the present but empty source
    // and format stay empty (defaults apply to absent keys only).
    std::string expected = kDefaultDocument;
    const std::string empty = "\"nativeSampleText\":\"\"";
    // dump() adds the quotes and escapes, so the sample text appears here just as the serialiser
    // writes it.
    expected.replace(expected.find(empty), empty.size(), "\"nativeSampleText\":" + nlohmann::json(latinSample()).dump());
    EXPECT_EQ(serializeFontDocument(entry), expected);
}

TEST(FontDocument, ReadingDerivesMissingValues)
{
    // `check` receives the entry read from `document`; keys left out of the document are what the
    // case is about.
    struct Case {
        const char* name;
        const char* document;
        std::function<void(const CachedFontEntry&)> check;
    };
    const std::vector<Case> cases = {
        {"empty object", "{}",
         [](const CachedFontEntry& e) {
             // An absent key gets a default, unlike a key that is present but empty: {} gives
             // "TTF", while "format":"" stays empty.
             EXPECT_EQ(e.info.format, "TTF");
             EXPECT_EQ(e.info.source, "local");
             EXPECT_EQ(e.info.primaryScript, "latin");
             EXPECT_EQ(e.info.casing, "mixed");
             EXPECT_EQ(e.info.nativeSampleText, latinSample());
             EXPECT_FALSE(e.info.nativeSampleText.empty());
             EXPECT_EQ(e.info.licenseCategory, "unknown");
         }},
        {"adobe flag only", R"({"isAdobe":true})",
         [](const CachedFontEntry& e) {
             // One flag leads to two derived values: it sets the source, and the source in turn
             // makes the class commercial without any licence text.
             EXPECT_EQ(e.info.source, "adobe");
             EXPECT_EQ(e.info.licenseCategory, "commercial");
         }},
        {"sample text follows the primary script", R"({"primaryScript":"arabic"})",
         [](const CachedFontEntry& e) {
             EXPECT_EQ(e.info.nativeSampleText, sampleTextForScript("arabic"));
             EXPECT_NE(e.info.nativeSampleText, latinSample());
         }},
        {"licence text is classified", R"({"license":"Licensed under the SIL Open Font License"})",
         [](const CachedFontEntry& e) { EXPECT_EQ(e.info.licenseCategory, "opensource"); }},
        {"system flag gives system source", R"({"isSystem":true})",
         [](const CachedFontEntry& e) { EXPECT_EQ(e.info.source, "system"); }},
        {"google source is open source", R"({"source":"google","license":"x"})",
         [](const CachedFontEntry& e) { EXPECT_EQ(e.info.licenseCategory, "opensource"); }},
        {"svg colour type", R"({"colorType":"COLR/CPAL/SVG"})",
         [](const CachedFontEntry& e) {
             // The colour type lists several tables separated by slashes, and SVG is recognised
             // although it comes last.
             EXPECT_TRUE(e.info.isSVG);
             EXPECT_FALSE(e.info.isBitmap);
         }},
        {"bitmap colour type", R"({"colorType":"CBDT/CBLC"})",
         [](const CachedFontEntry& e) {
             EXPECT_FALSE(e.info.isSVG);
             EXPECT_TRUE(e.info.isBitmap);
         }},
        {"explicit flag beats colour type", R"({"colorType":"SVG","isSVG":false})",
         [](const CachedFontEntry& e) { EXPECT_FALSE(e.info.isSVG); }},
        {"boolean glyph count", R"({"glyphCount":true})",
         [](const CachedFontEntry& e) { EXPECT_EQ(e.info.glyphCount, 1u); }},
        {"scripts skip non-strings", R"({"scripts":["latin",3,"greek"]})",
         [](const CachedFontEntry& e) { EXPECT_EQ(e.info.scripts, (std::vector<std::string>{"latin", "greek"})); }},
        {"scripts not an array are ignored", R"({"scripts":"latin"})",
         [](const CachedFontEntry& e) { EXPECT_TRUE(e.info.scripts.empty()); }},
        {"sizes and time", R"({"fileSize":55,"lastWriteTime":66})",
         [](const CachedFontEntry& e) {
             // A single fileSize key fills both the record's and the entry's size, whereas the
             // writer stores only the record's. An entry whose two sizes differ therefore comes
             // back with the record's size in both.
             EXPECT_EQ(e.info.fileSize, 55);
             EXPECT_EQ(e.fileSize, 55);
             EXPECT_EQ(e.lastWriteTime, 66);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.check(fontEntryFromJson(nlohmann::json::parse(c.document)));
    }
}

TEST(FontDocument, WrongKindsRaiseTypeErrors)
{
    // An absent key is fine, but a present one of the wrong kind is refused, null included. A
    // number is no boolean, although a boolean is accepted as a glyph count. The last two are
    // valid JSON but not objects.
    for (const char* doc : {R"({"familyName":null})", R"({"isColor":1})", R"({"glyphCount":"7"})", "[]", "3"}) {
        SCOPED_TRACE(doc);
        EXPECT_THROW(fontEntryFromJson(nlohmann::json::parse(doc)), nlohmann::json::type_error);
    }
}

// A restored backup may hold any JSON number: floating-point values beyond a
// field's range saturate instead of being cast (undefined behaviour), and
// whatever is read writes a document that reads back unchanged.
TEST(FontDocument, HostileNumbersSaturateAndRoundTrip)
{
    // The document text doubles as the trace label, so there is no separate name.
    struct Case {
        const char* document;
        std::function<void(const CachedFontEntry&)> check;
    };
    const std::vector<Case> cases = {
        {R"({"glyphCount":1e300,"fsType":-1e300})",
         [](const CachedFontEntry& e) {
             // 1e300 is far above the 32-bit maximum and stops there; the unsigned field below has
             // 0 as its lower end, so -1e300 becomes 0.
             EXPECT_EQ(e.info.glyphCount, std::numeric_limits<uint32_t>::max());
             EXPECT_EQ(e.info.fsType, 0u);
         }},
        {R"({"propWeight":-1e300,"propWidth":3e9,"classification":2.9,"categorySource":-7.5})",
         [](const CachedFontEntry& e) {
             EXPECT_EQ(e.info.propWeight, std::numeric_limits<int32_t>::min());
             // 3e9 exceeds 2147483647, the largest int32_t, so it is clamped as well although it
             // would fit an unsigned field.
             EXPECT_EQ(e.info.propWidth, std::numeric_limits<int32_t>::max());
             // Within range the fraction is cut off towards zero: 2.9 becomes 2 and -7.5 becomes
             // -7, not -8.
             EXPECT_EQ(e.info.classification, 2);
             EXPECT_EQ(e.info.categorySource, -7);
         }},
        {R"({"fileSize":1.8446744073709552e19,"lastWriteTime":-1e19})",
         [](const CachedFontEntry& e) {
             // The value is 2 to the power of 64, about twice the int64_t maximum. Both sizes come
             // from the same key and saturate alike.
             EXPECT_EQ(e.info.fileSize, std::numeric_limits<int64_t>::max());
             EXPECT_EQ(e.fileSize, std::numeric_limits<int64_t>::max());
             EXPECT_EQ(e.lastWriteTime, std::numeric_limits<int64_t>::min());
         }},
        {R"({"categoryConf":1e300})",
         [](const CachedFontEntry& e) { EXPECT_EQ(e.info.categoryConf, std::numeric_limits<float>::max()); }},
        {R"({"categoryConf":-1e300})",
         [](const CachedFontEntry& e) { EXPECT_EQ(e.info.categoryConf, -std::numeric_limits<float>::max()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.document);
        const CachedFontEntry first = fontEntryFromJson(nlohmann::json::parse(c.document));
        c.check(first);
        // The clamped values must also be writable. JSON has no infinity and the library writes
        // one as null, so a float that overflowed instead of stopping at its maximum would not
        // survive this round trip.
        const std::string written = serializeFontDocument(first);
        CachedFontEntry second;
        ASSERT_NO_THROW(second = fontEntryFromJson(nlohmann::json::parse(written))) << written;
        EXPECT_EQ(serializeFontDocument(second), written);
    }
}

TEST(FontDocument, DirectWriterMatchesTheLibrarysText)
{
    // The row writer builds the text itself; it must be the library's text
    // byte for byte (the catalogue matches words against it verbatim).
    const auto entry = [](const std::string& text, float conf = 0.0f, int64_t time = 100) {
        // The same text goes into a path, two plain strings and an array element, so escaping is
        // checked in each of these places. The negative size covers the minus sign of integers.
        CachedFontEntry e;
        e.info.filePath = "/home/Ann/Fonts/" + text + ".ttf";
        e.info.familyName = text;
        e.info.designer = text;
        e.info.scripts = {"latin", text};
        e.info.categoryConf = conf;
        e.info.classification = -1;
        e.info.fileSize = -5;
        e.lastWriteTime = time;
        return e;
    };
    const struct {
        const char* name;
        CachedFontEntry entry;
    } cases[] = {
        {"plain", entry("Acme Sans")},
        {"quotes, backslashes and controls", entry("O\"Brien\\x\t\n\r\b\f\x01\x1f\x7f/")},
        {"non-ASCII", entry("\xC3\x89migr\xC3\xA9 \xF0\x9F\x98\x80")},
        {"invalid bytes", entry("bad\xFF\xC3")},
        {"overlong form", entry("slash\xC0\xAF")},
        {"surrogate", entry("half\xED\xA0\x80")},
        {"beyond U+10FFFF", entry("big\xF4\x90\x80\x80")},
        {"a fraction", entry("Acme", 0.7f, -1)},
        {"not a number", entry("Acme", std::numeric_limits<float>::quiet_NaN())},
        {"empty", CachedFontEntry{}},
    };
    for (const auto& c : cases) {
        // The arguments ask for compact output, leave non-ASCII characters unescaped and replace
        // invalid UTF-8, where the library's default would throw. NaN becomes null here, so the
        // direct writer has to produce null too.
        const std::string expected =
            fontEntryToJson(c.entry).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        EXPECT_EQ(serializeFontDocument(c.entry), expected) << c.name;
    }
}

TEST(FontDocument, SanitizeUtf8KeepsOnlyWholeSequences)
{
    // The input is a std::string because one case contains a NUL byte, which would end a plain C
    // string; that case passes its length of 3 explicitly.
    struct Case {
        std::string in;
        std::string out;
    };
    // Every byte that belongs to no whole sequence becomes one space, so E2 82 before "z" gives
    // two spaces and the five-byte F8 form gives five. NUL is dropped without a space. The split
    // literal in the first case keeps "B" from being read as part of the hex escape.
    const std::vector<Case> cases = {
        {"A\xFF" "B", "A B"},
        {std::string("a\0b", 3), "ab"},
        {"\xC3\xA9", "\xC3\xA9"},
        {"x\xC3", "x "},
        {"\x80z", " z"},
        {"\xE2\x82\xAC", "\xE2\x82\xAC"},
        {"\xE2\x82z", "  z"},
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"\xF8\x88\x80\x80\x80", "     "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sanitizeUtf8(c.in), c.out);
}

TEST(FoundryName, CanonicalNames)
{
    struct Case {
        const char* raw;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"  \"Monotype Imaging Inc.\"  ", "Monotype"},
        {"Adobe Systems Incorporated", "Adobe"},
        {"Adobe Illustrator", "Adobe Illustrator"},
        {"The Foundry Type Co.", "Foundry Type"},
        {"Acme Typography", "Acme"},
        {"Acme, Inc. Systems", "Acme, Inc"},
        {"itc", "ITC"},
        {"Copyright 2020 Someone", ""},
        {"(c) Someone", ""},
        {"Digitized data copyright", ""},
        {"", ""},
        {" ' \" ", ""},
        {"...", "..."},
        {"Agfa Monotype Corporation", "Agfa Monotype"},
        {"Hoefler Type Foundry", "Hoefler&Co."},
        {"Small Foundry GmbH", "Small Foundry"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(normalizeFoundryName(c.raw), c.expected) << c.raw;
    // 60 characters is the longest name accepted; a longer one is rejected with an empty result,
    // not cut.
    EXPECT_EQ(normalizeFoundryName(std::string(61, 'x')), "");
    EXPECT_EQ(normalizeFoundryName(std::string(60, 'x')), std::string(60, 'x'));
}

}  // namespace
}  // namespace Kernova
