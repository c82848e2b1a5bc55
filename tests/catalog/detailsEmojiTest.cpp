/*
 * Checks how emoji database documents become a catalogue of glyph entries, and how the loader
 * picks and caches its source. Most tests wrap a few JSON items in a small document, parse it and
 * look entries up by their hex sequence in the list of all glyphs. That list holds bases and
 * unattached sequences; skin-tone variants sit inside their base entry, so a lookup by hex does
 * not find them. The last two tests go through EmojiDatabase, which reads the first candidate that
 * exists and keeps the result until reset.
 */
#include "catalog/details/EmojiDatabase.h"
#include "catalog/details/GlyphGroups.h"
#include "tests/support/TestEnvironment.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace Kernova;
using namespace Kernova::Test;

namespace {

// The items are inserted as they are, so callers pass comma-separated JSON objects. The name
// matters too, since it decides whether items are filtered by status.
QByteArray database(const QByteArray& name, const QByteArray& items)
{
    return "{\"metadata\":{\"database\":\"" + name + "\"},\"items\":[" + items + "]}";
}

// Compares the whole hex string, case included, and gives an empty map when nothing matches. Tests
// use that empty map to show that an entry was left out or folded into its base.
QVariantMap entryWithHex(const EmojiGlyphCatalog& c, const QString& hex)
{
    for (const QVariant& v : c.glyphsByCategory.value(kAllGlyphs))
        if (v.toMap().value("hex").toString() == hex)
            return v.toMap();
    return {};
}

QStringList hexes(const EmojiGlyphCatalog& c)
{
    QStringList out;
    for (const QVariant& v : c.glyphsByCategory.value(kAllGlyphs))
        out << v.toMap().value("hex").toString();
    return out;
}

TEST(EmojiDatabase, UniversalDatabasesKeepFullyQualifiedItemsAndComponentsOnly)
{
    const QByteArray items =
        R"({"emoji":"a","sequence":"263A FE0F","status":"fully-qualified","category":"Smileys & Emotion","name":"smiling face"},
           {"emoji":"b","sequence":"263A","status":"minimally-qualified","category":"Smileys & Emotion","name":"smiling"},
           {"emoji":"c","sequence":"1F3FB","status":"component","category":"Component","name":"light skin tone"},
           {"emoji":"d","sequence":"1F600","status":"","category":"Noto / Unmatched","name":"grin"})";
    const auto universal = parseEmojiDatabase(database("Universal Emoji Database", items));
    // Only the minimally-qualified item is dropped; an empty status is let through.
    EXPECT_EQ(hexes(universal), (QStringList{"263A FE0F", "1F3FB", "1F600"}));
    const QVariantMap component = entryWithHex(universal, "1F3FB");
    // The component is the third item, so its gid is 3, counted from 1. Its rank counts from 0
    // over the kept items only, which gives 1.
    EXPECT_EQ(component.value("gid").toInt(), 3);    // the skipped item is counted
    EXPECT_EQ(component.value("_rank").toInt(), 1);  // but not ranked
    EXPECT_EQ(component.value("category").toString(), "Component");
    // A category outside the known groups, here "Noto / Unmatched", is filed under Symbols.
    EXPECT_EQ(entryWithHex(universal, "1F600").value("category").toString(), "Symbols");

    const auto other = parseEmojiDatabase(database("Noto list", items));
    // The same items under another database name are all kept, so the status filter belongs to the
    // universal database alone.
    EXPECT_EQ(hexes(other).size(), 4);
}

TEST(EmojiDatabase, NamesFallBackToShortNameThenCategoryAndCode)
{
    const auto c = parseEmojiDatabase(database("x",
        R"({"sequence":"231A","category":"Objects","unicode":"U+231A"},
           {"sequence":"231B","category":"Objects"},
           {"sequence":"23F0","category":"Objects","cldr_short_name":" alarm clock ","keywords":[" time ",""]})"));
    // Without any name the text is built from the category and a code; the "unicode" field is
    // preferred, and the plain sequence is used when it is absent.
    EXPECT_EQ(entryWithHex(c, "231A").value("name").toString(), "Objects (U+231A)");
    EXPECT_EQ(entryWithHex(c, "231B").value("name").toString(), "Objects (231B)");
    const QVariantMap alarm = entryWithHex(c, "23F0");
    EXPECT_EQ(alarm.value("name").toString(), "alarm clock");
    EXPECT_EQ(alarm.value("cldr_name").toString(), "alarm clock");
    // Keywords are trimmed and blank ones dropped. An item without keywords has no such key at
    // all, rather than an empty list.
    EXPECT_EQ(alarm.value("keywords").toStringList(), QStringList{"time"});
    EXPECT_FALSE(entryWithHex(c, "231A").contains("keywords"));
}

TEST(EmojiDatabase, SkinToneVariantsAttachToTheirBaseByKeyOrName)
{
    const auto c = parseEmojiDatabase(database("x",
        R"({"sequence":"1F44B","category":"People & Body","name":"waving hand"},
           {"sequence":"1F44B 1F3FD","category":"People & Body","name":"waving hand: medium skin tone"},
           {"sequence":"1F44D","category":"People & Body","name":"thumbs up"},
           {"sequence":"1F44D FE0F 1F3FB 1F3FF","category":"People & Body","name":"Thumbs Up : mixed"},
           {"sequence":"1F590 1F3FC","category":"People & Body","name":"hand splayed: medium-light skin tone"},
           {"sequence":"1F44C 1f3fb","category":"People & Body","name":"ok hand lower"})"));
    const QVariantMap wave = entryWithHex(c, "1F44B");
    ASSERT_TRUE(wave.value("hasVariants").toBool());
    // value(0) on an empty list gives an empty map, so a missing variant fails the checks below
    // instead of reading out of range.
    const QVariantMap medium = wave.value("variants").toList().value(0).toMap();
    EXPECT_EQ(medium.value("toneName").toString(), "Medium");
    EXPECT_EQ(medium.value("swatchColor").toString(), "#BF8F68");
    EXPECT_FALSE(wave.contains("toneName"));

    // Found by name before the colon; the last modifier decides the tone.
    const QVariantMap thumbs = entryWithHex(c, "1F44D");
    // The sequence ends in 1F3FB 1F3FF, so the tone is Dark, not that of the first modifier.
    // "Thumbs Up " still matches "thumbs up": case and the space before the colon are ignored.
    EXPECT_EQ(thumbs.value("variants").toList().value(0).toMap().value("toneName").toString(), "Dark");

    // No base: listed on its own, after the bases; lower-case modifiers are no tone.
    EXPECT_EQ(hexes(c), (QStringList{"1F44B", "1F44D", "1F44C 1f3fb", "1F590 1F3FC"}));
    EXPECT_FALSE(entryWithHex(c, "1F590 1F3FC").value("hasVariants").toBool());
    EXPECT_TRUE(entryWithHex(c, "1F590 1F3FC").value("variants").toList().isEmpty());
}

TEST(EmojiDatabase, BrokenDocumentsGiveAnEmptyCatalogue)
{
    EXPECT_EQ(parseEmojiDatabase("not json").stamp, 0);
    EXPECT_TRUE(parseEmojiDatabase("[1,2]").categories.isEmpty());
    const auto noItems = parseEmojiDatabase("{\"items\":5}");
    // Valid JSON with unusable items still counts as parsed: stamp 1 and a single category with
    // nothing in it, whereas text that is not JSON gives stamp 0.
    EXPECT_EQ(noItems.stamp, 1);
    ASSERT_EQ(noItems.categories.size(), 1);
    EXPECT_EQ(noItems.categories.first().toMap().value("count").toInt(), 0);
}

TEST(EmojiDatabase, TheFirstExistingCandidateIsReadOnceUntilReset)
{
    const auto dir = makeTempDir("emoji");
    const QString universal = QString::fromStdString((dir / "emoji_universal_database.json").string());
    const QString noto = QString::fromStdString((dir / "noto_color_emoji_unicode.json").string());
    writeTextFile(universal.toStdString(), database("Universal", R"({"sequence":"1F600","category":"Smileys & Emotion"})").toStdString());
    writeTextFile(noto.toStdString(), database("Noto", R"({"sequence":"1F601"},{"sequence":"1F602"})").toStdString());

    // The first path does not exist and is skipped; of the two that do, the earlier one wins.
    EmojiDatabase db({dir.string().c_str() + QStringLiteral("/missing.json"), universal, noto});
    EXPECT_EQ(hexes(db.load()), QStringList{"1F600"});
    // With the file gone, the same answer can only come from the cached catalogue, and the load
    // count stays at 1.
    QFile::remove(universal);
    EXPECT_EQ(hexes(db.load()), QStringList{"1F600"});
    EXPECT_EQ(db.loadCount(), 1);
    // Reset drops the cached catalogue but not the counter. The next load searches the candidates
    // again, finds the universal file gone and falls through to the second one.
    db.reset();
    EXPECT_EQ(hexes(db.load()), (QStringList{"1F601", "1F602"}));
    EXPECT_EQ(db.loadCount(), 2);
}

TEST(EmojiDatabase, TheGeneratedDatabaseListsTenGroupsWithSkinTonesFolded)
{
    EmojiDatabase db({QStringLiteral(":/Data/emoji_universal_database.json")});
    const EmojiGlyphCatalog c = db.load();
    ASSERT_EQ(c.stamp, 1);
    QStringList expected{kAllGlyphs};
    expected << emojiGroupOrder();
    // Compares order as well as content: the list of all glyphs first, then the groups in their
    // fixed order.
    EXPECT_EQ(c.categoryNames, expected);
    const QVariantMap wave = entryWithHex(c, "1F44B");
    ASSERT_TRUE(wave.value("hasVariants").toBool());
    // Gathers over all variants, so the test does not depend on where the medium tone stands among
    // them.
    bool medium = false;
    for (const QVariant& v : wave.value("variants").toList())
        medium |= v.toMap().value("hex") == "1F44B 1F3FD" && v.toMap().value("toneName") == "Medium"
                  && v.toMap().value("swatchColor") == "#BF8F68";
    EXPECT_TRUE(medium);
    // The variant was found inside its base above, so here it must not also be listed on its own.
    EXPECT_TRUE(entryWithHex(c, "1F44B 1F3FD").isEmpty());
    EXPECT_TRUE(entryWithHex(c, "263A").isEmpty()) << "unqualified forms are left out";
}

}  // namespace
