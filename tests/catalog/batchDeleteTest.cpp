// Deleting fonts: the files of the chosen families go to the test's own
// freedesktop Trash (with their .trashinfo), and only the records of files
// that got there leave the database and the rows.
#include "tests/catalog/viewsTestSupport.h"

#include "fontfile/FaceKey.h"
#include "platform/FileTrash.h"
#include "platform/Wording.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace Kernova::Test;

namespace {

// The helpers set up and inspect the places a delete has to keep in step: files on disk, database
// records, the Trash and the model's rows. Tests record families, load or set rows, start the
// delete, then wait for fontsDeleted before looking at any of them.
class BatchDeleteTest : public ViewsTest {
protected:
    // A family of `styles` font files recorded in the database.
    QStringList addFamily(const std::string& name, int styles)
    {
        // Three names, so `styles` may be at most 3. The position in the returned list is the
        // style's index, which the refused-style case relies on.
        static const char* const styleNames[] = {"Regular", "Bold", "Italic"};
        std::vector<Kernova::CachedFontEntry> entries;
        QStringList paths;
        for (int s = 0; s < styles; ++s) {
            const std::string path = fake.font("lib/" + name + "-" + std::to_string(s) + ".ttf");
            entries.push_back(styleEntry(name, styleNames[s], path));
            paths << QString::fromStdString(path);
        }
        EXPECT_TRUE(db->putBatch(entries));
        return paths;
    }

    // Sorted so that it compares directly with lists built in style order: the files end in -0,
    // -1, -2 and therefore already sort that way.
    QStringList recordedPaths(const std::string& family)
    {
        QStringList out;
        for (const auto& r : db->getFontsByNames({family}))
            out << QString::fromStdString(r.filePath);
        out.sort();
        return out;
    }

    static QString trashFolder()
    {
        return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash");
    }

    // Needs both halves of a Trash entry: the moved file and an info file naming its old path. The
    // path is percent-encoded with slashes kept, so a space would appear as %20. The lookup uses
    // the original file name, so a name must not already be taken in the Trash; the cases below
    // use a fresh family name each for that.
    static bool inTrash(const QString& path)
    {
        const QString name = QFileInfo(path).fileName();
        const QString info = trashFolder() + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo");
        QFile f(info);
        return QFileInfo::exists(trashFolder() + QStringLiteral("/files/") + name) && f.open(QIODevice::ReadOnly)
               && QString::fromUtf8(f.readAll()).contains(QStringLiteral("Path=") + QUrl::toPercentEncoding(path, "/"));
    }

    // Matches the name exactly and gives -1 when there is no such row. The index holds only until
    // the rows change, so callers look it up again after a delete.
    int rowOf(const QString& family)
    {
        const QList<FontItem> list = rows();
        for (int i = 0; i < list.size(); ++i)
            if (list.at(i).family == family)
                return i;
        return -1;
    }
};

TEST_F(BatchDeleteTest, DeleteMovesTheChosenFilesAndDropsOnlyTheirRecords)
{
    struct Case {
        const char* name;
        bool stub;           // the row is a stub when deleted
        int refusedStyle;    // a style the Trash refuses, or -1
        int trashed;
        int failed;
    };
    // In the last case style 1 is refused: styles 0 and 2 are moved, giving 2 trashed and 1
    // failed, and only the path of style 1 stays recorded.
    const std::vector<Case> cases = {
        {"every style of a family", false, -1, 3, 0},
        {"a stub row is read first", true, -1, 3, 0},
        {"a file that cannot be moved keeps its record", false, 1, 2, 1},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The counter rises here, so the first case pairs "Doomed0" with "Keeper1". New names keep
        // the records of one case out of the next.
        const std::string family = "Doomed" + std::to_string(n++);
        const QStringList files = addFamily(family, 3);
        addFamily("Keeper" + std::to_string(n), 1);
        std::string error;
        // Style 0 is moved in each case, the refused one being style 1, so its activation must be
        // gone afterwards even when the delete is only partly successful.
        ASSERT_TRUE(fake.engine->activateFont(files.at(0).toStdString(), error)) << error;

        // Refuses the chosen style and passes the others to the real Trash. It captures this
        // iteration's variables by reference, so the delete must have finished before the
        // iteration ends; waiting for fontsDeleted below ensures that.
        model->setFileTrash([&](const QString& path, std::string& err) {
            if (c.refusedStyle >= 0 && path == files.at(c.refusedStyle)) {
                err = "refused";
                return false;
            }
            return Kernova::Platform::moveFileToTrash(path, err);
        });
        if (c.stub) {
            // The stub has no styles or path, so the three files can only be found through the
            // records written by addFamily. setRows makes it the only row, unlike the load in the
            // other branch.
            FontItem stub;
            stub.familyId = 1;
            stub.family = QString::fromStdString(family);
            stub.hydrated = false;
            setRows({stub});
        } else {
            load(*model);
        }
        const int row = rowOf(QString::fromStdString(family));
        ASSERT_GE(row, 0);

        // The spies are attached before the delete starts, so no signal can be missed.
        QSignalSpy done(model.get(), &FontCatalogModel::fontsDeleted);
        QSignalSpy toasts(model.get(), &FontCatalogModel::folderSyncToast);
        // The return value says only that the delete was started; its outcome arrives later with
        // fontsDeleted, as the number moved and then the number that failed.
        ASSERT_TRUE(model->deleteFont(row));
        ASSERT_TRUE(settle([&] { return done.count() == 1; }));
        EXPECT_EQ(done.at(0).at(0).toInt(), c.trashed);
        EXPECT_EQ(done.at(0).at(1).toInt(), c.failed);
        ASSERT_GE(toasts.count(), 1);
        // Only the beginning is compared, since more text may follow. The number phrase comes from
        // the same counted() helper, so the test does not fix its wording.
        EXPECT_TRUE(toasts.last().at(0).toString().startsWith(QStringLiteral("Moved %1 to the Trash").arg(Kernova::Platform::counted(c.trashed, QStringLiteral("font file")))));

        // Collects the paths that should have survived; the records and the remaining row are both
        // checked against this list.
        QStringList kept;
        for (int s = 0; s < files.size(); ++s) {
            if (s == c.refusedStyle) {
                EXPECT_TRUE(QFileInfo::exists(files.at(s)));
                kept << files.at(s);
            } else {
                EXPECT_FALSE(QFileInfo::exists(files.at(s))) << s;
                EXPECT_TRUE(inTrash(files.at(s))) << s;
            }
        }
        EXPECT_EQ(recordedPaths(family), kept);
        EXPECT_FALSE(fake.engine->isFontActive(files.at(0).toStdString()));
        // The row goes with its last file; otherwise it lists what is left.
        const int after = rowOf(QString::fromStdString(family));
        if (kept.isEmpty()) {
            EXPECT_EQ(after, -1);
        } else {
            ASSERT_GE(after, 0);
            const FontItem left = rows().at(after);
            // The refused style is the single one left, so the row must have shrunk from three
            // styles to one rather than keeping its old list.
            ASSERT_EQ(left.styles.size(), 1);
            EXPECT_EQ(left.styles.at(0).filePath, kept.at(0));
        }
    }
}

TEST_F(BatchDeleteTest, DeletingOneFaceOfACollectionTakesTheWholeFileWithItsFaces)
{
    // A collection holds three families, one face each; the Trash takes the
    // file, so every face of it leaves: its records, its rows and, for the
    // faces that were active, the file's one activation. Two faces of one
    // file deleted together move it once.
    struct Case {
        const char* name;
        bool twoSelected;  // "Serif" and "Mono" selected and deleted, else "Serif" alone
    };
    const std::vector<Case> cases = {{"one face", false}, {"two faces of the file selected", true}};
    // An unrelated family outside the collection, added once and checked after both cases, so a
    // delete that reaches too far is noticed.
    const QStringList keeper = addFamily("Keeper", 1);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString set = QStringLiteral("Set%1").arg(n++);
        const QString file = QString::fromStdString(fake.font(
            "lib/" + set.toStdString() + ".ttc",
            {{u"Sans", u"Sans", false}, {u"Serif", u"Serif", false}, {u"Mono", u"Mono", false}}));
        const QStringList families = {set + " Sans", set + " Serif", set + " Mono"};
        std::vector<Kernova::CachedFontEntry> entries;
        // The face number is the position in `families`: 0 is Sans, 1 is Serif, 2 is Mono. Each
        // record therefore has its own key while all three share one file.
        for (int face = 0; face < families.size(); ++face)
            entries.push_back(styleEntry(families.at(face).toStdString(), "Regular",
                                         Kernova::makeFaceKey(file.toStdString(), static_cast<uint32_t>(face))));
        ASSERT_TRUE(db->putBatch(entries));
        std::string error;
        // Activates Serif and then Mono and leaves Sans inactive. In the single-face case Mono is
        // active but not selected, so its activation must end because its file leaves.
        ASSERT_TRUE(fake.engine->activateFont(file.toStdString() + "#1", error)) << error;
        ASSERT_TRUE(fake.engine->activateFont(file.toStdString() + "#2", error)) << error;

        load(*model);
        ASSERT_GE(rowOf(families.at(1)), 0);
        QSignalSpy done(model.get(), &FontCatalogModel::fontsDeleted);
        QSignalSpy toasts(model.get(), &FontCatalogModel::folderSyncToast);
        if (c.twoSelected) {
            model->toggleSelection(rowOf(families.at(1)));
            model->toggleSelection(rowOf(families.at(2)));
            model->deleteSelected();
        } else {
            ASSERT_TRUE(model->deleteFont(rowOf(families.at(1))));
        }
        ASSERT_TRUE(settle([&] { return done.count() == 1; }));
        // Counts files, not families or faces: selecting both Serif and Mono must still give 1,
        // with no failure for a second attempt on a file already moved.
        EXPECT_EQ(done.at(0).at(0).toInt(), 1) << "one file went to the Trash";
        EXPECT_EQ(done.at(0).at(1).toInt(), 0);
        ASSERT_GE(toasts.count(), 1);
        const QString toast = toasts.last().at(0).toString();
        EXPECT_TRUE(toast.startsWith(QStringLiteral("Moved 1 font file to the Trash"))) << toast.toStdString();
        EXPECT_TRUE(toast.contains(set + QStringLiteral(".ttc"))) << toast.toStdString();
        // Three in both cases, because the number covers each face in the file, not just the
        // selected ones.
        EXPECT_TRUE(toast.contains(QStringLiteral("3 fonts"))) << "the toast says the file's other faces went too: "
                                                                << toast.toStdString();

        EXPECT_FALSE(QFileInfo::exists(file));
        EXPECT_TRUE(inTrash(file));
        for (const QString& family : families) {
            EXPECT_TRUE(recordedPaths(family.toStdString()).isEmpty()) << family.toStdString();
            EXPECT_EQ(rowOf(family), -1) << family.toStdString();
        }
        EXPECT_EQ(recordedPaths("Keeper"), keeper);
        EXPECT_GE(rowOf("Keeper"), 0);
        EXPECT_FALSE(fake.engine->isFontActive(file.toStdString() + "#1"));
        EXPECT_FALSE(fake.engine->isFontActive(file.toStdString() + "#2"));
        // Both activated faces rest on the same loaded file, so the count reaches zero only when
        // both have been released.
        EXPECT_EQ(fake.table->loadCount(file.toStdString()), 0) << "no link is left pointing at the Trash";
    }
}

// Alpha has two files and Charlie one, so the expected total is 3 moved files for 2 selected
// families. Bravo is loaded but not selected and must keep its file, record and row.
TEST_F(BatchDeleteTest, DeleteSelectedTakesEverySelectedFamilyAndEmptiesTheSelection)
{
    const QStringList a = addFamily("Alpha", 2);
    const QStringList b = addFamily("Bravo", 1);
    const QStringList c = addFamily("Charlie", 1);
    load(*model);
    model->toggleSelection(rowOf("Alpha"));
    model->toggleSelection(rowOf("Charlie"));
    ASSERT_EQ(model->selectedCount(), 2);

    QSignalSpy done(model.get(), &FontCatalogModel::fontsDeleted);
    model->deleteSelected();
    // Checked before waiting: the selection is emptied as the delete starts, not when it finishes.
    EXPECT_EQ(model->selectedCount(), 0);
    ASSERT_TRUE(settle([&] { return done.count() == 1; }));
    EXPECT_EQ(done.at(0).at(0).toInt(), 3);
    EXPECT_EQ(done.at(0).at(1).toInt(), 0);
    for (const QString& f : a + c)
        EXPECT_TRUE(inTrash(f)) << f.toStdString();
    EXPECT_TRUE(QFileInfo::exists(b.at(0)));
    EXPECT_TRUE(recordedPaths("Alpha").isEmpty());
    EXPECT_TRUE(recordedPaths("Charlie").isEmpty());
    EXPECT_EQ(recordedPaths("Bravo"), b);
    EXPECT_EQ(rowOf("Alpha"), -1);
    EXPECT_EQ(rowOf("Charlie"), -1);
    EXPECT_GE(rowOf("Bravo"), 0);
}

TEST_F(BatchDeleteTest, FontsOfTheSystemAndWebRowsAreNeverMoved)
{
    const QStringList files = addFamily("Shipped", 1);
    load(*model);
    int calls = 0;
    // Reports success without moving anything. A call would thus show up in the counter and in the
    // moved total, and zero calls proves the refusal happens before the Trash is reached.
    model->setFileTrash([&](const QString&, std::string&) {
        ++calls;
        return true;
    });
    // A system row, then a web row with no file on disk.
    FontItem shipped = rows().at(rowOf("Shipped"));
    // The flag is set on the row and on its style, while the file and its database record stay
    // those of an ordinary font.
    shipped.isSystem = true;
    shipped.styles[0].isSystem = true;
    FontItem web;
    web.familyId = 2;
    web.family = QStringLiteral("Web Only");
    web.isGoogle = true;
    web.filePath = QStringLiteral("https://fonts.example/web.ttf");
    setRows({shipped, web});

    QSignalSpy done(model.get(), &FontCatalogModel::fontsDeleted);
    // The two rows are turned down differently. The system row starts a delete that ends with 0
    // moved and 1 failed; the web row below makes deleteFont return false at once.
    ASSERT_TRUE(model->deleteFont(0));
    ASSERT_TRUE(settle([&] { return done.count() == 1; }));
    EXPECT_EQ(done.at(0).at(0).toInt(), 0);
    EXPECT_EQ(done.at(0).at(1).toInt(), 1);
    EXPECT_FALSE(model->deleteFont(1));
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(QFileInfo::exists(files.at(0)));
    EXPECT_EQ(recordedPaths("Shipped"), files);
}

}  // namespace

namespace {

// The Trash takes single files only.
TEST(FileTrashTest, FoldersAndMissingPathsStayWhereTheyAre)
{
    const std::filesystem::path dir = makeTempDir("trash-refusals");
    std::filesystem::create_directories(dir / "folder");
    // The folder is not empty, so the check at the end can tell that its contents were left alone
    // as well.
    writeTextFile(dir / "folder" / "inside.ttf", "font");
    struct Case {
        const char* name;
        QString path;
    };
    const std::vector<Case> cases = {
        {"a folder", QString::fromStdString((dir / "folder").string())},
        {"a missing file", QString::fromStdString((dir / "gone.ttf").string())},
        {"no path", QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(Kernova::Platform::moveFileToTrash(c.path, error));
        // Callers pass the reason on, so a refusal must fill the error text as well as return
        // false, even for an empty path.
        EXPECT_FALSE(error.empty());
    }
    EXPECT_TRUE(std::filesystem::exists(dir / "folder" / "inside.ttf"));
}

}  // namespace
