// A Google file that arrived, written through the row lists on their own:
// the catalogue row, the shown Google rows and the held lists point at it;
// a local family of the same name keeps its own file.
#include "catalog/google/GoogleRows.h"
#include "catalog/model/CatalogRowStore.h"

#include <gtest/gtest.h>

namespace {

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
        int row;
    };
    // Shown: the local Roboto, the Google Roboto, the Google Lato.
    const Case cases[] = {{"by family", QStringLiteral("roboto"), -1}, {"by shown row", QString(), 1}};
    const QString local = QStringLiteral("/cache/Roboto-Regular.ttf");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CatalogRowStore store;
        const QList<FontItem> shown = {row(1, "Roboto", false), row(2, "Roboto", true), row(3, "Lato", true)};
        store.replaceAll(shown, shown);
        store.setGoogleRows({row(10, "Lato", true), row(11, "Roboto", true)});
        const QList<FontItem> before = store.allRowsSnapshot();
        QList<int> changed;
        {
            auto lists = store.write();
            lists->rebuildGoogleIndexes();
            changed = markDownloadedInLists(*lists, c.family, c.row, local, QString());
            EXPECT_TRUE(lists->rows.isWholeOf(lists->allRows)) << "the held list shares the shown rows again";
        }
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
        EXPECT_NE(before.at(1).filePath, local) << "an earlier snapshot is left as it was";
    }
}

}  // namespace
