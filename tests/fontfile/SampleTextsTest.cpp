/*
 * Checks the sample text chosen for a script word, also when several threads ask at once, and the
 * FontInfo record: its defaults, copy and move behaviour, and its JSON form. An unknown script
 * word gives the Latin pangram, so many checks compare against that text to tell a real entry from
 * the fallback.
 */
#include "fontfile/FontFileParser.h"
#include "fontfile/FontInfoJson.h"
#include "fontfile/SampleTexts.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <thread>

using namespace Kernova;

namespace {
const std::string kPangram = "Sphinx of black quartz, judge my vow.";
}

// Keys are matched exactly: "Arabic", "latn" and "syrc" are not keys and fall back to the pangram,
// while "arab", "syr" and "tamld" are aliases.
TEST(SampleTexts, Lookup)
{
    EXPECT_EQ(sampleTextForScript("latin"), kPangram);
    EXPECT_EQ(sampleTextForScript("arabic"), sampleTextForScript("arab"));
    EXPECT_EQ(sampleTextForScript("arabic"), "فن الخط والطباعة يمنح الكلمات روحاً وهيبة بصرية فريدة.");
    EXPECT_EQ(sampleTextForScript("Arabic"), kPangram);
    EXPECT_EQ(sampleTextForScript(""), kPangram);
    EXPECT_EQ(sampleTextForScript("latn"), kPangram);
    EXPECT_EQ(sampleTextForScript("syr"), sampleTextForScript("syriac"));
    EXPECT_NE(sampleTextForScript("syriac"), kPangram);
    EXPECT_EQ(sampleTextForScript("syrc"), kPangram);
    EXPECT_EQ(sampleTextForScript("tamld"), sampleTextForScript("tamil"));
    EXPECT_EQ(sampleTextForScript("math"), "∀x∈ℝ, ∃y: ∫₀^∞ e^(-x²) dx = √π/2 ≠ ∅");
    // rfind with position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(sampleTextForScript("music").rfind("𝄞", 0), 0u);
    const std::pair<const char*, const char*> aliases[] = {
        {"cyrl", "cyrillic"}, {"grek", "greek"}, {"hebr", "hebrew"}, {"jpan", "japanese"}, {"hang", "korean"},
        {"deva", "devanagari"}, {"cher", "cherokee"}, {"khmr", "khmer"}, {"mymr", "myanmar"}, {"laoo", "lao"},
    };
    for (const auto& [code, name] : aliases) {
        SCOPED_TRACE(code);
        EXPECT_EQ(sampleTextForScript(code), sampleTextForScript(name));
        // Needed beside the equality above: if both words were missing, both would return the
        // pangram and compare equal.
        EXPECT_NE(sampleTextForScript(code), kPangram);
    }
}

TEST(SampleTexts, EveryScriptWordHasItsOwnText)
{
    // Every word the script detection can produce, apart from the few that
    // are not keys, has a text in its own script.
    const char* words[] = {"greek", "cyrillic", "armenian", "hebrew", "vai", "arabic", "nko", "devanagari",
                           "bengali", "gurmukhi", "gujarati", "oriya", "tamil", "telugu", "kannada", "malayalam",
                           "thai", "lao", "georgian", "balinese", "korean", "chinese", "phoenician", "japanese",
                           "tibetan", "syriac", "thaana", "sinhala", "myanmar", "ethiopic", "cherokee",
                           "canadian_aboriginal", "ogham", "runic", "khmer", "mongolian", "yi", "tagalog",
                           "hanunoo", "buhid", "tagbanwa", "old_hungarian", "coptic", "limbu", "tai_le",
                           "new_tai_lue", "buginese", "glagolitic", "tifinagh", "sylheti_nagri", "linear_b",
                           "ugaritic", "old_persian", "shavian", "osmanya", "cypriot", "kharoshthi", "cuneiform",
                           "sundanese", "lepcha", "ol_chiki", "saurashtra", "kayah_li", "rejang", "cham",
                           "lycian", "javanese", "tai_viet", "meetei_mayek", "symbol"};
    for (const char* w : words) {
        SCOPED_TRACE(w);
        const std::string text = sampleTextForScript(w);
        EXPECT_NE(text, kPangram);
        bool nonAscii = false;
        // In UTF-8 a byte of 0x80 or more belongs to a non-ASCII character. The cast matters
        // because plain char may be signed, and such bytes would then compare as negative.
        for (const char c : text)
            nonAscii = nonAscii || static_cast<unsigned char>(c) >= 0x80;
        EXPECT_TRUE(nonAscii);
    }
}

TEST(SampleTexts, ConcurrentFirstUse)
{
    std::vector<std::thread> threads;
    // Sized before the threads start, so each one writes to its own element and the vector never
    // reallocates under them.
    std::vector<std::string> results(8);
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] { results[i] = sampleTextForScript(i % 2 ? "thai" : "korean"); });
    for (auto& t : threads)
        t.join();
    // Runs after the joins, so the results are complete, and compares them with a single-threaded
    // lookup.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(results[i], sampleTextForScript(i % 2 ? "thai" : "korean"));
}

TEST(FontInfo, DefaultsCopyAndMove)
{
    const FontInfo d;
    EXPECT_EQ(d.licenseCategory, "unknown");
    EXPECT_EQ(d.primaryScript, "latin");
    EXPECT_EQ(d.casing, "mixed");
    EXPECT_EQ(d.classification, -1);
    EXPECT_EQ(d.propWeight, 1);
    EXPECT_EQ(d.propWidth, 1);
    EXPECT_EQ(d.propXHeight, 1);
    EXPECT_EQ(d.propContrast, 1);
    EXPECT_EQ(d.propCase, 0);
    EXPECT_TRUE(d.familyName.empty() && d.scripts.empty() && d.format.empty());
    EXPECT_FALSE(d.isColor || d.isActive || d.isMonospace);
    EXPECT_EQ(d.glyphCount, 0u);

    FontInfo a;
    a.scripts = {"latin", "greek"};
    a.glyphCount = 7;
    FontInfo copy = a;
    copy.scripts.push_back("x");
    EXPECT_EQ(a.scripts.size(), 2u);
    FontInfo moved = std::move(a);
    EXPECT_EQ(moved.scripts.size(), 2u);
    // Move construction empties the source vector, but a plain number is merely copied, so
    // glyphCount below keeps its 7.
    EXPECT_TRUE(a.scripts.empty());  // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(a.glyphCount, 7u);
}

TEST(FontInfo, JsonRoundTrip)
{
    FontInfo info;
    ASSERT_TRUE(parseFontFile(Kernova::Test::fixturePath("fonts/DejaVuSans.ttf").string(), info));
    // Both flags are set to true so that their absence from the JSON below shows they are left out
    // on purpose, not because they hold a default.
    info.isActive = true;
    info.isProtected = true;
    // 0.5 has an exact binary form, so it survives the trip through text without rounding.
    info.categoryConf = 0.5f;
    info.classification = 3;
    const nlohmann::json j = info;
    EXPECT_EQ(j.at("familyName"), "DejaVu Sans");
    EXPECT_EQ(j.at("glyphCount"), 6253);
    EXPECT_TRUE(j.at("scripts").is_array());
    EXPECT_FALSE(j.contains("isActive"));
    EXPECT_FALSE(j.contains("isProtected"));
    // Adding or removing a serialised field changes this number, so it must be updated along with
    // the conversion code.
    EXPECT_EQ(j.size(), 47u);

    const FontInfo back = nlohmann::json::parse(j.dump()).get<FontInfo>();
    // Comparing the JSON forms covers every serialised field at once.
    EXPECT_EQ(nlohmann::json(back), j);
    EXPECT_FALSE(back.isActive);

    // Missing keys and values of the wrong type leave the defaults.
    const FontInfo partial = nlohmann::json::parse(R"({"familyName": 5, "glyphCount": -3, "casing": "none", "scripts": ["a", 1]})")
                                 .get<FontInfo>();
    EXPECT_EQ(partial.familyName, "");
    // A negative number is rejected for this unsigned field instead of wrapping to a huge count.
    EXPECT_EQ(partial.glyphCount, 0u);
    EXPECT_EQ(partial.casing, "none");
    // One element of the wrong type discards the whole list; the valid "a" is not kept.
    EXPECT_TRUE(partial.scripts.empty());
    EXPECT_EQ(partial.primaryScript, "latin");
}
