// The details readers as a part of their own, over a row store and hooks,
// without a model.
#include "catalog/detailsmodel/RowDetails.h"
#include "catalog/details/GlyphTableCache.h"
#include "catalog/model/CatalogRowStore.h"

#include <gtest/gtest.h>

namespace {

// Runs the family lookup and the details readers directly on a CatalogRowStore, with small lambdas
// in place of the model. Rows from familyRow enter the store through replaceAll, held rows first
// and shown rows second, and a reader is then asked about a row by its index. The tests check what
// comes back and also what is left behind: hook calls counted, or fields written back to the row.
// The RowDetails tests read the font file at the path below, so it has to be present where they
// run.
const QString kDejaVuSans = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");

FontItem familyRow(const QString& family, const QString& path = QString(), bool hydrated = true)
{
    FontItem item;
    item.family = family;
    item.filePath = path;
    item.hydrated = hydrated;
    return item;
}

QList<FontItem> familyRows(const QStringList& families)
{
    QList<FontItem> rows;
    for (const QString& f : families)
        rows << familyRow(f);
    return rows;
}

TEST(MatchFamily, FindsShownRowsBeforeHeldOnesAndExactNamesBeforeParts)
{
    // The four numbers are positions in the shown or the held list, with -1 for no match.
    struct Case {
        const char* name;
        QString wanted;
        int visible;
        int visibleSub;
        int heldExact;
        int heldSub;
        QString heldCopy;  // the held row that would join the view
    };
    const QList<FontItem> shown = familyRows({"Alpha Sans", "Beta"});
    const QList<FontItem> held = familyRows({"Alpha Sans", "Beta", "Gamma Serif", "Sans"});
    // "Sans" traces the order: it is part of shown "Alpha Sans" (visibleSub 0), it is the whole
    // name of held row 3 (heldExact 3), and held "Alpha Sans" contains it too (heldSub 0); the
    // exact held row is the one copied. For "beta" the exact shown match ends the search, so
    // heldExact stays -1 although Beta is also held.
    const std::vector<Case> cases = {
        {"shown, any case", "beta", 1, -1, -1, -1, ""},
        {"part of a shown name; no held row joins", "alpha", -1, 0, -1, 0, ""},
        {"held only, exact", "gamma serif", -1, -1, 2, -1, "Gamma Serif"},
        {"part of a held name only", "gamm", -1, -1, -1, 2, "Gamma Serif"},
        {"held exact wins over part of a shown name", "Sans", -1, 0, 3, 0, "Sans"},
        {"nowhere", "Delta", -1, -1, -1, -1, ""},
    };
    CatalogRowStore store;
    store.replaceAll(held, shown);
    for (const Case& c : cases) {
        const FamilyMatch m = matchFamily(*store.read(), c.wanted);
        EXPECT_EQ(m.visible, c.visible) << c.name;
        EXPECT_EQ(m.visibleSub, c.visibleSub) << c.name;
        EXPECT_EQ(m.heldExact, c.heldExact) << c.name;
        EXPECT_EQ(m.heldSub, c.heldSub) << c.name;
        EXPECT_EQ(m.heldCopy.family, c.heldCopy) << c.name;
    }
}

// A stub row is completed through the model's hook only on the model's
// thread; elsewhere the stub is read as it stands.
TEST(RowDetails, CompletesAStubOnlyOnTheModelsThread)
{
    struct Case {
        const char* name;
        bool stub;
        bool onModelThread;
        int hydrations;
    };
    const std::vector<Case> cases = {
        {"stub on the model's thread", true, true, 1},
        {"stub on a worker", true, false, 0},
        {"complete row", false, true, 0},
    };
    for (const Case& c : cases) {
        // Store, counter and cache are declared before the reader because the hooks keep
        // references to them; they are destroyed after it.
        CatalogRowStore store;
        const QList<FontItem> rows = {familyRow("DejaVu Sans", kDejaVuSans, !c.stub)};
        store.replaceAll(rows, rows);
        int hydrations = 0;
        Kernova::GlyphTableCache tables;
        RowDetails::Hooks hooks;
        // Plays the model: it swaps the stub for a complete row in both lists. The reader has to
        // fetch the row again after this call to see the completed one.
        hooks.hydrateRow = [&](int row) {
            ++hydrations;
            FontItem done = familyRow("DejaVu Sans", kDejaVuSans);
            store.replaceAll({done}, {done});
            EXPECT_EQ(row, 0);
        };
        hooks.onModelThread = [&] { return c.onModelThread; };
        // The written return type matters: without it the lambda would return a copy of the cache
        // instead of the cache itself.
        hooks.glyphTables = [&tables]() -> Kernova::GlyphTableCache& { return tables; };
        RowDetails details(store, hooks);
        // Holds for the stub on a worker too, since a stub already carries the path of its file.
        EXPECT_FALSE(details.glyphCategoryNames(0, QString()).isEmpty()) << c.name;
        EXPECT_EQ(hydrations, c.hydrations) << c.name;
    }
}

TEST(RowDetails, FontDetailsFollowTheCataloguesPreviewAndView)
{
    struct Case {
        const char* name;
        RowDetails::PreviewInputs preview;
        QString previewText;
        bool isSystem;
    };
    const std::vector<Case> cases = {
        {"default text", {false, false, QString(), "Default words"}, "Default words", false},
        {"the user's text wins", {false, false, "Own words", "Default words"}, "Own words", false},
        {"system view: always active", {true, false, QString(), "Default words"}, "Default words", true},
    };
    for (const Case& c : cases) {
        CatalogRowStore store;
        FontItem dejavu = familyRow("DejaVu Sans", kDejaVuSans);
        // Starts at zero, so the count above 1000 checked below can only come from reading the
        // file.
        dejavu.glyphCount = 0;
        store.replaceAll({dejavu}, {dejavu});
        RowDetails details(store, {[](int) {}, [] { return true; }, {}});

        const QVariantMap map = details.fontDetails(0, c.preview);
        EXPECT_EQ(map.value("previewText").toString(), c.previewText) << c.name;
        EXPECT_EQ(map.value("isSystem").toBool(), c.isSystem) << c.name;
        // The row is never activated here, so only the system view can make this true.
        EXPECT_EQ(map.value("isActivated").toBool(), c.isSystem) << c.name;
        // The file found and its glyph count go back to the row.
        const FontItem written = store.shownSnapshot().at(0);
        // familyRow sets filePath alone; a localPath on the stored row was put there by
        // fontDetails.
        EXPECT_EQ(written.localPath, kDejaVuSans) << c.name;
        EXPECT_EQ(written.glyphCount, map.value("glyphCount").toInt()) << c.name;
        EXPECT_GT(written.glyphCount, 1000) << c.name;
    }
    // With no rows, index 0 is as much out of range as -1 and 3. Each must give an empty map
    // without reaching the hydrate hook, which fails the test when called.
    CatalogRowStore empty;
    RowDetails none(empty, {[](int) { ADD_FAILURE() << "nothing to complete"; }, [] { return true; }, {}});
    for (int bad : {-1, 0, 3})
        EXPECT_TRUE(none.fontDetails(bad, {}).isEmpty()) << bad;
}

}  // namespace
