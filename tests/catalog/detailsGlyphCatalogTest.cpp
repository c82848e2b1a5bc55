/*
 * Tests how a font's character map becomes glyph lists grouped by category, and how those lists
 * are cached, filtered and searched. Several cases write a tiny font with a chosen cmap through
 * writeFont, scan it and read the resulting maps by keys such as hex, gid and category, so those
 * key names are part of what is checked. The cache cases pass a path and a filter, and use
 * scanCount to tell a stored answer from a new scan. The built-in tables and named lists need no
 * font file, and checks on system fonts run only where those are installed.
 */
#include "catalog/details/EmojiDatabase.h"
#include "catalog/details/GlyphCatalog.h"
#include "catalog/details/GlyphGroups.h"
#include "catalog/details/GlyphSearch.h"
#include "catalog/details/GlyphTableCache.h"
#include "catalog/details/NamedGlyphLists.h"
#include "tests/catalog/detailsFontBuilder.h"
#include "tests/support/TestEnvironment.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QtConcurrent>

#include <gtest/gtest.h>

#include <future>

using namespace Kernova;
using namespace Kernova::Test;

namespace {

QString glyphFixture(const char* relative)
{
    return QString::fromStdString(fixturePath(relative).string());
}

// Returns the path of the new file. The QFile closes as the function returns, which flushes the
// bytes, so a caller can scan the font at once.
QString writeFont(const std::string& name, const Bytes& bytes)
{
    const auto path = makeTempDir("glyphs") / name;
    QFile f(QString::fromStdString(path.string()));
    f.open(QIODevice::WriteOnly);
    f.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
    return f.fileName();
}

// Keeps the order of the list, so comparing the result also checks the display order.
QStringList namesOf(const QVariantList& categories)
{
    QStringList out;
    for (const QVariant& v : categories)
        out << v.toMap().value("name").toString();
    return out;
}

// Returns the first entry with this hex, spelt as the catalogue spells it: upper case, at least
// four digits. Without a match the map is empty and its values read as false, empty or zero.
QVariantMap withHex(const QVariantList& list, const QString& hex)
{
    for (const QVariant& v : list)
        if (v.toMap().value("hex") == hex)
            return v.toMap();
    return {};
}

const QString kNumbers = QString::fromUtf8("Numbers & Fractions (0\u20139)");

TEST(GlyphCatalog, ALatinTextFontListsItsGroupsInDisplayOrder)
{
    GlyphCatalog c = scanFontGlyphCatalog(glyphFixture("fonts/DejaVuSans.ttf"), false);
    ASSERT_GE(c.categoryNames.size(), 4);
    EXPECT_EQ(c.categoryNames.mid(0, 4), (QStringList{kAllGlyphs, "Uppercase Letters", "Lowercase Letters", kNumbers}));
    const QVariantMap a = c.glyphs("Uppercase Letters").first().toMap();
    EXPECT_EQ(a.value("char").toString(), "A");
    EXPECT_EQ(a.value("hex").toString(), "0041");
    // Glyph 0 is the font's missing glyph, so a letter that is really mapped has a higher id.
    EXPECT_GT(a.value("gid").toInt(), 0);
    EXPECT_EQ(a.value("_rank").toInt(), 999999);
    // Control codes up to 1F, delete, the zero width joiner and the variation selectors FE0E and
    // FE0F have no picture of their own and must stay out of the list.
    for (const QVariant& v : c.glyphs(kAllGlyphs)) {
        const int cp = v.toMap().value("dec").toInt();
        EXPECT_TRUE(cp > 0x1F && cp != 0x7F && cp != 0x200D && cp != 0xFE0E && cp != 0xFE0F) << cp;
    }
}

TEST(GlyphCatalog, AllGlyphsStopsAtTenThousandWhileGroupsKeepEveryCode)
{
    std::vector<std::pair<uint32_t, uint16_t>> codes;
    // Glyphs 1 to 100 are shared by 120 codes each, so the sizes below come out only if codes are
    // listed and not distinct glyphs. The last code is 4E00 + 11999 = 7CDF, still inside the CJK
    // Unified Ideographs block.
    for (uint32_t i = 0; i < 12000; ++i)
        codes.emplace_back(0x4E00 + i, uint16_t(1 + i % 100));
    codes.emplace_back(0x710, 5);  // Syriac: listed after the ordered groups
    codes.emplace_back(0x41, 6);
    const QString path = writeFont("wide.ttf", buildSfnt({{"cmap", cmapTable(codes)}, {"maxp", maxpTable(200)}}));
    GlyphCatalog c = scanFontGlyphCatalog(path, false);
    // The font maps 12002 codes, so the combined list has to be cut, while the group's own list
    // and its count keep the full 12000.
    EXPECT_EQ(c.glyphs(kAllGlyphs).size(), kMaxAllGlyphs);
    EXPECT_EQ(c.glyphs("CJK Unified Ideographs (East Asian)").size(), 12000);
    EXPECT_EQ(c.categories[2].toMap().value("count").toInt(), 12000);
    EXPECT_EQ(c.glyphs("Syriac").size(), 1);
    // A group without a mapped code gives an empty list and is also absent from the names below.
    EXPECT_TRUE(c.glyphs("Arabic").isEmpty());
    EXPECT_EQ(c.categoryNames,
              (QStringList{kAllGlyphs, "Uppercase Letters", "CJK Unified Ideographs (East Asian)", "Syriac"}));
}

// The studio opens on the category holding most of the font: Carian's
// letters, not the one no-break space it files under Latin-1.
TEST(GlyphCatalog, TheLargestCategoryOpensFirst)
{
    struct Case {
        const char* name;
        std::vector<std::pair<uint32_t, uint16_t>> codes;
        QString opens;
    };
    // Two codes from other groups precede 48 Carian letters, 102A0 to 102CF on glyphs 3 to 50, so
    // opening the first group would be the wrong answer.
    std::vector<std::pair<uint32_t, uint16_t>> carian{{0xA0, 1}, {0x41, 2}};
    for (uint32_t cp = 0x102A0; cp < 0x102D0; ++cp)
        carian.emplace_back(cp, uint16_t(3 + cp - 0x102A0));
    const std::vector<Case> cases = {
        {"a few Latin letters, many Carian", carian, QStringLiteral("Other Symbols & Misc")},
        {"equal counts open the first", {{0x41, 1}, {0x61, 2}}, QStringLiteral("Uppercase Letters")},
    };
    for (const Case& c : cases) {
        // The case name doubles as the file name, with hyphens for spaces, so each case writes a
        // font of its own.
        const QString path = writeFont(QString::fromLatin1(c.name).replace(' ', '-').toStdString() + ".ttf",
                                       buildSfnt({{"cmap", cmapTable(c.codes)}, {"maxp", maxpTable(80)}}));
        const GlyphCatalog catalog = scanFontGlyphCatalog(path, false);
        // Collects each flagged name instead of stopping at the first, so the comparison also
        // fails when two categories are flagged or none is. All Glyphs spans the other groups and
        // still must not be the flagged one.
        QStringList opening;
        for (const QVariant& v : catalog.categories)
            if (v.toMap().value("opensFirst").toBool())
                opening << v.toMap().value("name").toString();
        EXPECT_EQ(opening, QStringList{c.opens}) << c.name;
    }
}

TEST(GlyphCatalog, UnreadableAndEmptyFontsGiveEmptyCatalogues)
{
    // Forty equal bytes are no font at all: not even All Glyphs is listed.
    const QString broken = writeFont("broken.ttf", Bytes(40, 0x7A));
    EXPECT_TRUE(scanFontGlyphCatalog(broken, false).categories.isEmpty());
    const QString controlsOnly =
        writeFont("controls.ttf", buildSfnt({{"cmap", cmapTable({{0x9, 1}, {0xA, 1}, {0x7F, 1}})}, {"maxp", maxpTable(3)}}));
    // This font can be read, but 9, A and 7F are control codes, so All Glyphs remains as the
    // single category.
    const GlyphCatalog c = scanFontGlyphCatalog(controlsOnly, false);
    EXPECT_EQ(namesOf(c.categories), QStringList{kAllGlyphs});
}

TEST(GlyphCatalog, EmojiFontsAreDecidedByTheirMapAndFilteredBySupport)
{
    // Drops what is held from earlier tests in the same process, so that it cannot influence this
    // scan.
    emojiDatabase().reset();
    // Maps U+1F600 and not "A": an emoji font though nothing else says so.
    const QString path = writeFont("smileys.ttf",
        buildSfnt({{"cmap", cmapTable({{0x1F600, 1}, {0x1F44B, 2}, {0x1F3FD, 3}})}, {"maxp", maxpTable(4)}}));
    GlyphCatalog c = scanFontGlyphCatalog(path, false);
    const QVariantList all = c.glyphs(kAllGlyphs);
    ASSERT_EQ(all.size(), 3);  // 1F600, 1F44B and the modifier on its own
    const QVariantMap wave = withHex(all, "1F44B");
    EXPECT_FALSE(wave.value("hasVariants").toBool()) << "no ligature joins the toned sequence";
    EXPECT_TRUE(wave.value("variants").toList().isEmpty());

    // A text font mapping both is scanned as text.
    const QString both = writeFont("both.ttf",
        buildSfnt({{"cmap", cmapTable({{0x41, 1}, {0x1F600, 2}})}, {"maxp", maxpTable(3)}}));
    // With "A" mapped as well, the emoji gets the block group and the generated name of a text
    // font, not an emoji group.
    const QVariantMap grin = withHex(scanFontGlyphCatalog(both, false).glyphs(kAllGlyphs), "1F600");
    EXPECT_EQ(grin.value("category").toString(), "Other Symbols & Misc");
    EXPECT_EQ(grin.value("name").toString(), "Other Symbols & Misc (U+1F600)");

    const QString noto = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";
    // This font is expected to support the whole database, so filtering by support must remove
    // nothing.
    if (QFileInfo::exists(noto)) {
        GlyphCatalog whole = scanFontGlyphCatalog(noto, true);
        EXPECT_EQ(whole.glyphs(kAllGlyphs).size(),
                  loadEmojiDatabase().glyphsByCategory.value(kAllGlyphs).size());
        EXPECT_EQ(whole.categoryNames.size(), 11);
    }
}

TEST(GlyphCatalog, BuiltInTablesHaveTheirFixedContents)
{
    const GlyphCatalog text = builtInTextCatalog();
    const QStringList names{kAllGlyphs, "Uppercase Letters", "Lowercase Letters", kNumbers, "Punctuation & Marks",
                            QString::fromUtf8("Currency Symbols ($, \u20ac, \u00a3, \u00a5, etc.)"), "Accents & Latin-1",
                            "Latin Extended", QString::fromUtf8("Mathematical Operators (+, \u2212, \u00d7, \u00f7, etc.)")};
    // The first number is the sum of the others: 26 + 26 + 16 + 26 + 5 + 83 + 128 + 8 = 318. A
    // change to one group therefore changes two numbers here, and the last glyph id below as well.
    const QList<int> counts{318, 26, 26, 16, 26, 5, 83, 128, 8};
    ASSERT_EQ(namesOf(text.categories), names);
    for (int i = 0; i < counts.size(); ++i)
        EXPECT_EQ(text.categories[i].toMap().value("count").toInt(), counts[i]) << names[i].toStdString();
    EXPECT_EQ(text.glyphsByCategory.value(kAllGlyphs).first().toMap().value("gid").toInt(), 1);
    EXPECT_EQ(text.glyphsByCategory.value(kAllGlyphs).last().toMap().value("gid").toInt(), 318);

    const GlyphCatalog emoji = builtInEmojiCatalog(GlyphCatalog{});
    const QVariantList all = emoji.glyphsByCategory.value(kAllGlyphs);
    EXPECT_EQ(all.size(), 706);
    // The built-in emoji table holds 1F918 twice and the catalogue keeps both entries. They are
    // counted in a loop because withHex would stop at the first.
    int raisedHands = 0;
    for (const QVariant& v : all)
        raisedHands += v.toMap().value("hex") == "1F918";
    EXPECT_EQ(raisedHands, 2);
}

TEST(GlyphTableCache, SelectionFollowsTheFilterRules)
{
    GlyphTableCache cache;
    const QString font = glyphFixture("fonts/DejaVuSans.ttf");
    // The empty filter selects the whole font and sets the size that the four spellings below must
    // reach, whatever their case and surrounding spaces.
    const qsizetype all = cache.glyphs(font, false, "").size();
    ASSERT_GT(all, 0);
    for (const char* filter : {"All Glyphs", "  all  ", "ALL EMOJIS", "all glyphs"})
        EXPECT_EQ(cache.glyphs(font, false, filter).size(), all) << filter;
    EXPECT_EQ(cache.glyphs(font, false, "Uppercase Letters").size(), 26);
    // Group names, unlike the words for "all", are compared with their case.
    EXPECT_TRUE(cache.glyphs(font, false, "uppercase letters").isEmpty());
    // Seven requests with five filters and two group names have been answered from a single scan.
    EXPECT_EQ(cache.scanCount(), 1);
    // An empty path selects the built-in text table: its 318 glyphs, and All Glyphs plus eight
    // groups.
    EXPECT_EQ(cache.glyphs(QString(), false, "all").size(), 318);
    EXPECT_EQ(namesOf(cache.categoriesAfterBuild(QString(), false)).size(), 9);
}

TEST(GlyphTableCache, AFileIsScannedAgainOnlyWhenItChanges)
{
    GlyphTableCache cache;
    const QString path = writeFont("changing.ttf", buildSfnt({{"cmap", cmapTable({{0x41, 1}})}, {"maxp", maxpTable(3)}}));
    EXPECT_EQ(cache.glyphs(path, false, "all").size(), 1);
    // The same request again must be answered from the cache, which the scan count below confirms.
    EXPECT_EQ(cache.glyphs(path, false, "all").size(), 1);
    EXPECT_EQ(cache.scanCount(), 1);
    ASSERT_TRUE(cache.currentCategories(path));

    const Bytes two = buildSfnt({{"cmap", cmapTable({{0x41, 1}, {0x42, 2}})}, {"maxp", maxpTable(3)}});
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(reinterpret_cast<const char*>(two.data()), qint64(two.size()));
    ASSERT_TRUE(f.flush());  // written before the time is set, so the write cannot move it
    // A jump of 60 seconds makes the time differ from the stored one even where time stamps are
    // coarse. Qt sets file times only on an open file, so this has to come before close().
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
    f.close();
    // The old categories are refused as soon as the file differs, before a new scan. The glyphs()
    // call after it then makes the one extra scan and finds both letters.
    EXPECT_FALSE(cache.currentCategories(path));
    EXPECT_EQ(cache.glyphs(path, false, "all").size(), 2);
    EXPECT_EQ(cache.scanCount(), 2);

    // The file has not changed since the last scan, so here it is the emptied cache that leaves
    // nothing to return.
    cache.clear();
    EXPECT_FALSE(cache.currentCategories(path));
}

TEST(GlyphTableCache, CategoriesMadeAheadMatchTheirCountsAndTheOnesMadeOnDemand)
{
    const QString font = glyphFixture("fonts/DejaVuSans.ttf");
    // Both caches scan the same font but only this one prepares its categories, so equal lists
    // show that preparing gives the same result as building on request.
    GlyphTableCache ahead;
    GlyphTableCache onDemand;
    ahead.glyphs(font, false, "all");
    onDemand.glyphs(font, false, "all");
    ahead.prepareAllCategories(font);
    const auto categories = ahead.currentCategories(font);
    ASSERT_TRUE(categories);
    ASSERT_GT(categories->size(), 5);
    for (const QVariant& entry : *categories) {
        const QString name = entry.toMap().value("name").toString();
        const QVariantList list = ahead.glyphs(font, false, name);
        EXPECT_EQ(list.size(), entry.toMap().value("count").toInt()) << name.toStdString();
        EXPECT_EQ(list, onDemand.glyphs(font, false, name)) << name.toStdString();
    }
    // Neither preparing the categories nor listing them one by one may scan the font again.
    EXPECT_EQ(ahead.scanCount(), 1);
    ahead.prepareAllCategories(glyphFixture("fonts/missing.ttf"));  // nothing cached: nothing to do
}

TEST(NamedGlyphLists, SectionsAreSelectedByTheirWords)
{
    EXPECT_EQ(glyphsForNamedCategory("all").size(), 264);
    const QVariantList numbers = glyphsForNamedCategory("  Numbers ");
    // The word selects two sections in a row: entry 0 belongs to Numbers, entry 10 already to
    // Fractions. The assertion keeps the indexing below in range.
    ASSERT_EQ(numbers.size(), 19);
    EXPECT_EQ(numbers[0].toMap().value("category").toString(), "Numbers");
    EXPECT_EQ(numbers[10].toMap().value("category").toString(), "Fractions");
    EXPECT_EQ(glyphsForNamedCategory("accents"), glyphsForNamedCategory("latin_supp"));
    EXPECT_EQ(glyphsForNamedCategory("accents").first().toMap().value("name").toString(), "Unicode Character U+00C0");
    const QVariantList basic = glyphsForNamedCategory("basic");
    EXPECT_EQ(basic.first().toMap().value("name").toString(), "BASIC LATIN SYMBOL");
    EXPECT_EQ(withHex(basic, "0071").value("name").toString(), "LATIN SMALL LETTER Q");
    // The section ends at the tilde, 7E, just before the delete code 7F.
    EXPECT_EQ(basic.last().toMap().value("hex").toString(), "007E");
    // An empty word selects nothing here, whereas an empty filter on GlyphTableCache selects the
    // whole font.
    for (const char* none : {"emoji", "symbol", ""})
        EXPECT_TRUE(glyphsForNamedCategory(none).isEmpty()) << none;
}

TEST(GlyphSearch, MatchesCodesNamesCharactersAndKeywords)
{
    const QVariantList emoji = loadEmojiDatabase().glyphsByCategory.value(kAllGlyphs);
    ASSERT_FALSE(emoji.isEmpty());
    QStringList found;
    // Part of a code is enough and case is ignored: "1f60" has to find 1F600 to 1F60F.
    for (const QVariant& v : searchGlyphs(emoji, "1f60"))
        found << v.toMap().value("hex").toString();
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(found.contains(QStringLiteral("1F60%1").arg(i, 1, 16).toUpper())) << i;

    // Kiss mark: "heart" is only among its keywords.
    const QVariantList hearts = searchGlyphs(emoji, " HEART ");
    bool keywordOnly = false;
    for (const QVariant& v : hearts) {
        const QVariantMap m = v.toMap();
        // Turns true once a hit has the word in neither its name nor its subcategory, so another
        // field must have matched.
        keywordOnly |= !m.value("name").toString().contains("heart", Qt::CaseInsensitive)
                       && !m.value("subcategory").toString().contains("heart", Qt::CaseInsensitive);
    }
    EXPECT_TRUE(keywordOnly);
    EXPECT_GT(searchGlyphs(emoji, "smileys").size(), 100);

    const QVariantList text = builtInTextCatalog().glyphsByCategory.value(kAllGlyphs);
    const QVariantList upper = searchGlyphs(text, QString::fromUtf8("\u00c4"));
    // Exactly one result: the small letter 00E4 must not come along, so a typed character keeps
    // its case although words do not.
    ASSERT_EQ(upper.size(), 1);
    EXPECT_EQ(upper.first().toMap().value("hex").toString(), "00C4");
    EXPECT_TRUE(searchGlyphs(text, "   ").isEmpty());
}

TEST(GlyphTableCache, ACjkFontIsListedOffTheGuiThread)
{
    const QString cjk = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
    if (!QFileInfo::exists(cjk))
        GTEST_SKIP() << "fonts-noto-cjk is not installed";
    GlyphTableCache cache;
    QThread* gui = QThread::currentThread();
    QElapsedTimer timer;
    timer.start();
    QThread* worker = nullptr;
    // The async policy forces a new thread. `worker` is written there and read only after get(),
    // which orders the two accesses, and the pointer is compared but not dereferenced.
    auto listing = std::async(std::launch::async, [&] {
        worker = QThread::currentThread();
        return cache.glyphs(cjk, false, "CJK Unified Ideographs (East Asian)").size();
    });
    const qsizetype ideographs = listing.get();
    EXPECT_NE(worker, gui);
    // Covers starting the thread, the scan and the listing. It is printed for information and not
    // checked, as it depends on the machine.
    const qint64 ms = timer.elapsed();
    EXPECT_GT(ideographs, 20000);
    EXPECT_EQ(cache.glyphs(cjk, false, "all").size(), kMaxAllGlyphs);
    std::printf("first CJK glyph listing: %lld ms for %lld ideographs\n", static_cast<long long>(ms),
                static_cast<long long>(ideographs));
}

}  // namespace
