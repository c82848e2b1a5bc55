// The narrow ways into the catalogue, used as another part of the program
// uses them: through the interface alone.
#include "catalog/CatalogAccess.h"
#include "tests/catalog/CatalogTestSupport.h"

namespace {

using Kernova::Test::CatalogTest;
using Kernova::Test::familyName;

TEST_F(CatalogTest, FamilyLookupGivesTheFilesOfALibraryFamily)
{
    addFamilies(3, 2);
    auto model = makeModel();
    load(*model);
    const CatalogFamilyLookup& lookup = *model;
    const QString name = QString::fromStdString(familyName(1));
    // With i = 1 and two styles, addFamilies stores "/fonts/Family 00001-0.ttf" and "/fonts/Family
    // 00001-1.ttf".
    const QStringList expected = {QStringLiteral("/fonts/%1-0.ttf").arg(name),
                                  QStringLiteral("/fonts/%1-1.ttf").arg(name)};
    // Asks for "FAMILY 00001" with two trailing blanks; the sort below keeps the check independent
    // of the order in which the files come back.
    QStringList files = lookup.filesOfFamily(name.toUpper() + QStringLiteral("  "));
    files.sort();
    EXPECT_EQ(files, expected) << "by name, case and blanks aside, stub row or not";
    EXPECT_TRUE(lookup.filesOfFamily(QStringLiteral("No Such Family")).isEmpty());
    EXPECT_TRUE(lookup.filesOfFamily(QString()).isEmpty());
}

TEST_F(CatalogTest, ReloadShowsWhatTheDatabaseGainedMeanwhile)
{
    addFamilies(2);
    auto model = makeModel();
    load(*model);
    ASSERT_EQ(model->rowCount(), 2);
    // Starts at index 2, so families 2 to 4 join 0 and 1 without repeating a name: 2 + 3 = 5 rows.
    addFamilies(3, 2, 2);
    CatalogReload& reload = *model;
    reload.reloadCatalog();
    // Background tasks only run when the queue is drained, so the row count is read after this.
    tasks.runAll();
    EXPECT_EQ(model->rowCount(), 5);
}

}  // namespace
