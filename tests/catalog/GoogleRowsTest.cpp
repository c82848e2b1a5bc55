// A Google file that arrived, written through the row lists on their own:
// the catalogue row, the shown Google rows and the held lists point at it;
// a local family of the same name keeps its own file.
#include "catalog/google/CatalogGoogle.h"
#include "catalog/google/GoogleRows.h"
#include "catalog/model/CatalogRowStore.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// A row with one style, Regular, that shares the row's file. A Google row gets a web address and a
// local row a path, so a test can tell from the file which of two rows of the same name it holds.
FontItem row(int id, const QString& family, bool google)
{
    FontItem r;
    r.familyId = id;
    r.family = family;
    r.subfamily = QStringLiteral("Regular");
    r.isGoogle = google;
    r.filePath = google ? QStringLiteral("https://fonts.example/%1.ttf").arg(family)
                        : QStringLiteral("/fonts/%1.ttf").arg(family);
    FontStyleItem s;
    s.styleName = QStringLiteral("Regular");
    s.filePath = r.filePath;
    s.isGoogle = google;
    r.styles = {s};
    return r;
}

TEST(GoogleRows, ADownloadedFileReachesEveryListShowingTheFamily)
{
    struct Case {
        const char* name;
        QString family;
        // -1 when the family name is given instead; the other case leaves the name empty and has
        // it taken from the shown row.
        int row;
    };
    // Shown: the local Roboto, the Google Roboto, the Google Lato.
    const Case cases[] = {{"by family", QStringLiteral("roboto"), -1}, {"by shown row", QString(), 1}};
    const QString local = QStringLiteral("/cache/Roboto-Regular.ttf");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CatalogRowStore store;
        const QList<FontItem> shown = {row(1, "Roboto", false), row(2, "Roboto", true), row(3, "Lato", true)};
        // The same list is passed as shown rows and as all rows, so the two share their data at
        // the start. The check on isWholeOf() below needs that starting point.
        store.replaceAll(shown, shown);
        // Other ids and another order than the shown rows: Roboto is 2 there and 11 here, so the
        // two can be matched by family but not by id.
        store.setGoogleRows({row(10, "Lato", true), row(11, "Roboto", true)});
        const QList<FontItem> before = store.allRowsSnapshot();
        QList<int> changed;
        {
            // The block ends the write before the snapshots below are taken. The indexes are
            // rebuilt first because the Google rows have just been replaced and the lookup by
            // family goes through them.
            auto lists = store.write();
            lists->rebuildGoogleIndexes();
            changed = markDownloadedInLists(*lists, c.family, c.row, local, QString());
            EXPECT_TRUE(lists->rows.isWholeOf(lists->allRows)) << "the held list shares the shown rows again";
        }
        // The numbers of the shown rows that changed. Row 0 has the right name but is local and
        // row 2 is another family, which leaves row 1 in both cases.
        EXPECT_EQ(changed, QList<int>{1});
        const QList<FontItem> after = store.shownSnapshot();
        EXPECT_EQ(after.at(0).filePath, QStringLiteral("/fonts/Roboto.ttf")) << "the local family keeps its file";
        EXPECT_EQ(after.at(1).filePath, local);
        EXPECT_TRUE(after.at(1).isDownloaded);
        EXPECT_EQ(after.at(1).styles.first().localPath, local);
        EXPECT_FALSE(after.at(2).isDownloaded);
        EXPECT_EQ(store.allRowsSnapshot().at(1).filePath, local);
        EXPECT_TRUE(store.googleRowsSnapshot().at(1).isDownloaded);
        EXPECT_FALSE(store.googleRowsSnapshot().at(0).isDownloaded);
        // Snapshots share data with the store until one side is written, so marking the row must
        // detach from them and not change a list that a reader still holds.
        EXPECT_NE(before.at(1).filePath, local) << "an earlier snapshot is left as it was";
    }
}

}  // namespace

namespace {

// A Google row with the two fields the view narrows by besides the name. The id is 0 throughout,
// as these tests tell rows apart by family.
FontItem classified(const QString& family, const QString& category, int classification)
{
    FontItem r = row(0, family, true);
    r.category = category;
    r.classification = classification;
    return r;
}

TEST(CatalogGoogle, TheGoogleViewNarrowsTheHeldRows)
{
    const QList<FontItem> held = {classified(QStringLiteral("Roboto"), QStringLiteral("sans-serif"), 1),
                                  classified(QStringLiteral("Roboto Slab"), QStringLiteral("serif"), 2),
                                  classified(QStringLiteral("Lobster"), QStringLiteral("display"), 4)};
    struct Case {
        const char* name;
        QString search;
        int classification;
        QStringList expected;
    };
    // A class of -1 accepts all. The search looks for part of the family or of the category, so
    // "serif" also finds Roboto through "sans-serif". With "roboto" and class 2, the search keeps
    // two rows and the class then drops Roboto, which has class 1.
    const Case cases[] = {
        {"no search, any class", {}, -1, {"Roboto", "Roboto Slab", "Lobster"}},
        {"family, case and outer spaces ignored", QStringLiteral("  ROBOTO "), -1, {"Roboto", "Roboto Slab"}},
        {"category", QStringLiteral("serif"), -1, {"Roboto", "Roboto Slab"}},
        {"search and class together", QStringLiteral("roboto"), 2, {"Roboto Slab"}},
        {"class alone", {}, 4, {"Lobster"}},
        {"nothing matches", QStringLiteral("mono"), -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList got;
        for (const FontItem& r : CatalogGoogle::viewRows(held, c.search, c.classification))
            got << r.family;
        // Lists are compared in order, so narrowing must also keep the order of the held rows.
        EXPECT_EQ(got, c.expected);
    }
}

TEST(CatalogGoogle, OnlyTheGoogleViewsAndTheLibraryAskingForColourOrVariableMergeGoogleRows)
{
    struct Case {
        int mode;
        bool colour;
        bool variable;
        bool merges;
    };
    // View 0 merges once either flag is set, and views 5 and 6 do so with both off. Views 1 and 3
    // do not merge even with a flag on, so the view number is decisive there.
    const Case cases[] = {
        {0, false, false, false}, {0, true, false, true}, {0, false, true, true}, {5, false, false, true},
        {6, false, false, true},  {1, true, true, false}, {3, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "view " << c.mode << " colour " << c.colour << " variable " << c.variable);
        EXPECT_EQ(CatalogGoogle::viewMergesRows(c.mode, c.colour, c.variable), c.merges);
    }
}

TEST(CatalogGoogle, DownloadStateFollowsItsRuns)
{
    CatalogGoogle google;
    // beginLoad() claims the load and returns false while one is running, so a caller that gets
    // false must neither load nor call endLoad().
    EXPECT_TRUE(google.beginLoad());
    EXPECT_FALSE(google.beginLoad());  // one load at a time
    google.endLoad();
    EXPECT_FALSE(google.isLoading());

    google.downloadStarted(QStringLiteral("Lato"));
    EXPECT_TRUE(google.isDownloading());
    EXPECT_TRUE(google.downloadStatusText().contains(QStringLiteral("Lato")));
    google.downloadFinished();
    EXPECT_FALSE(google.isDownloading());
    EXPECT_TRUE(google.downloadStatusText().isEmpty());
    // The text is emptied at the end but the progress stays full; it does not fall back to 0.
    EXPECT_EQ(google.downloadProgress(), 1.0);

    EXPECT_FALSE(google.cancelBatch());  // nothing runs
    ASSERT_TRUE(google.beginBatch());
    EXPECT_FALSE(google.beginBatch());
    google.batchPrepared(4, QStringLiteral("Preparing"));
    google.batchProgressed(2, 0.5, QStringLiteral("2 of 4"));
    EXPECT_EQ(google.batchCurrent(), 2);
    EXPECT_EQ(google.batchTotal(), 4);
    // Cancelling raises the flag and changes the text, and the return value says there was a batch
    // to cancel. The run itself is closed by batchFinished(), so the worker has to read the flag
    // and still report its end.
    EXPECT_TRUE(google.cancelBatch());
    EXPECT_TRUE(google.batchCancelFlag().load());
    EXPECT_EQ(google.batchStatusText(), QStringLiteral("Cancelling offline sync..."));
    // The argument says whether the last message stays: false empties it, true keeps it, as the
    // second run below shows.
    google.batchFinished(false);
    EXPECT_FALSE(google.isBatchRunning());
    EXPECT_TRUE(google.batchStatusText().isEmpty());
    // A new run starts uncancelled; its last message can stay.
    ASSERT_TRUE(google.beginBatch());
    // The flag raised by the cancelled run must be lowered by beginBatch(), or the new run would
    // stop at once.
    EXPECT_FALSE(google.batchCancelFlag().load());
    google.batchProgressed(4, 1.0, QStringLiteral("All cached"));
    google.batchFinished(true);
    EXPECT_EQ(google.batchStatusText(), QStringLiteral("All cached"));

    // Once stopped, no more work starts.
    google.stop();
    EXPECT_TRUE(google.abortFlag()->load());
    std::atomic<bool> ran{false};
    // Work handed over after stop() is dropped. The second stop() also shows that stopping twice
    // is allowed.
    google.run([&ran] { ran = true; });
    google.stop();
    EXPECT_FALSE(ran.load());
}

}  // namespace

namespace {

// A font record as the database returns it. `google` marks a copy that came from Google, which
// does not count as installed.
Kernova::DbFontRecord installed(const char* family, const char* style, const std::string& path, bool google = false)
{
    Kernova::DbFontRecord r;
    r.familyName = family;
    r.styleName = style;
    r.filePath = path;
    r.isGoogle = google;
    return r;
}

// The styles get addresses of their own, unlike the row's, so an installed file can be matched by
// style name but not by address. The row's own style stays Regular, from row().
FontItem googleFamily(const QString& family, const QStringList& styles)
{
    FontItem r = row(1, family, true);
    r.styles.clear();
    for (const QString& name : styles) {
        FontStyleItem s;
        s.styleName = name;
        s.filePath = QStringLiteral("https://fonts.example/%1-%2.ttf").arg(family, name);
        s.isGoogle = true;
        r.styles.append(s);
    }
    return r;
}

}  // namespace

// A Google family installed here takes the installed files for the styles
// they provide and is not downloaded; styles not installed, Google's own
// cached records and files that are gone are left to the download.
TEST(GoogleRows, InstalledFamiliesUseTheirOwnFiles)
{
    // Real files are needed, because a record whose file is not on the disk is passed over.
    const std::string lato = "/usr/share/fonts/truetype/lato/Lato-";
    QList<FontItem> rows = {
        googleFamily(QStringLiteral("Lato"), {"Regular", "Italic", "Bold", "Thin"}),
        googleFamily(QStringLiteral("Absent Sans"), {"Regular"}),
    };
    // Italic is recorded under "lato", so the family has to match without regard to letter case.
    // The last three records each match a family and style by name and are turned down because of
    // their file or origin.
    const std::vector<Kernova::DbFontRecord> records = {
        installed("Lato", "Regular", lato + "Regular.ttf"),
        installed("lato", "Italic", lato + "Italic.ttf"),
        installed("Lato", "Bold", "https://fonts.example/Lato-Bold.ttf"),  // not a local file
        installed("Lato", "Thin", lato + "Thin.ttf", true),                 // a cached Google copy
        installed("Absent Sans", "Regular", "/nowhere/AbsentSans.ttf"),    // gone from the disk
    };
    ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(lato + "Regular.ttf"))) << "the test command installs fonts-lato";
    // Counts styles, not families: Regular and Italic of the one Lato row.
    EXPECT_EQ(useInstalledFiles(rows, records), 2);

    const FontItem& l = rows.at(0);
    EXPECT_TRUE(l.isDownloaded) << "its own style is installed";
    EXPECT_EQ(l.localPath, QString::fromStdString(lato + "Regular.ttf"));
    struct Expect {
        const char* style;
        std::string file;  // empty: still to download
    };
    // Bold and Thin have to keep an empty local path, as a path without a usable file would hide
    // that they still need fetching.
    const Expect expected[] = {
        {"Regular", lato + "Regular.ttf"}, {"Italic", lato + "Italic.ttf"}, {"Bold", ""}, {"Thin", ""}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(expected[i].style);
        EXPECT_EQ(l.styles.at(i).isDownloaded, !expected[i].file.empty());
        EXPECT_EQ(l.styles.at(i).localPath, QString::fromStdString(expected[i].file));
    }
    // The name matches its record, but the recorded file does not exist, so the family stays fully
    // with the download.
    EXPECT_FALSE(rows.at(1).isDownloaded);
    EXPECT_TRUE(rows.at(1).localPath.isEmpty());

    // "Roman" and "Regular Italic" name the same styles.
    QList<FontItem> c059 = {googleFamily(QStringLiteral("Lato"), {"Regular", "Italic"})};
    // "Roman" is taken as Regular and "Regular Italic" as Italic, so both styles find a file and
    // the count is again 2.
    EXPECT_EQ(useInstalledFiles(c059, {installed("Lato", "Roman", lato + "Regular.ttf"),
                                       installed("Lato", "Regular Italic", lato + "Italic.ttf")}),
              2);
}
