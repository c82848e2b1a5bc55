// Bringing fonts in through the catalogue: sorting drops, unpacking
// packages into new or watched folders, copying font files, hidden system
// fonts, uninstalling installed fonts and the folder metadata of a new
// watched folder.
#include "catalog/import/FolderMetadataImport.h"
#include "tests/catalog/FoldersTestSupport.h"
#include "tests/library/importArchiveWriter.h"
#include "platform/SystemFontDirectories.h"
#include "tests/support/WaitFor.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <QDir>
#include <QSettings>
#include <QUrl>

namespace {

using namespace Kernova::Test;
namespace fs = std::filesystem;

// The helpers here build paths as fs::path while the model's methods take QString. fromStdString
// reads the narrow string as UTF-8, which suits the plain ASCII names used in these tests.
QString qs(const fs::path& p)
{
    return QString::fromStdString(p.string());
}

// The error_code overload turns a folder that cannot be opened into an empty range instead of an
// exception, so a missing folder and an empty one both give an empty list. Subfolders are listed
// by name but not entered. Directory order is unspecified, hence the sort: callers compare against
// lists written in byte order.
std::vector<std::string> namesIn(const fs::path& dir)
{
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
        out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// Extends the folders fixture with a temporary folder of its own. Pointing TMPDIR at it lets a
// test check, after an import, that nothing was left behind while unpacking.
class Import : public FoldersTest {
protected:
    void SetUp() override
    {
        FoldersTest::SetUp();
        tmp = makeTempDir("tmp");
        // On Unix both Qt and std::filesystem look up TMPDIR for the temporary folder, so it has
        // to be set before the code under test asks for one.
        qputenv("TMPDIR", QByteArray::fromStdString(tmp.string()));
    }
    void TearDown() override
    {
        // The environment belongs to the whole process, so a value left set would carry this
        // test's folder into the tests that run later.
        qunsetenv("TMPDIR");
        FoldersTest::TearDown();
    }
    // A ZIP of DejaVu Sans, Cantarell and a readme.
    fs::path twoFontPackage()
    {
        // The dot in "1.1" belongs to the name: the extraction toast is expected to quote "Sans
        // Pack 1.1.zip" whole.
        const fs::path zip = makeTempDir("zips") / "Sans Pack 1.1.zip";
        // The entries sit in a "Pack" folder and include a text file. Tests that unpack this
        // archive expect the two fonts directly in the target, without "Pack" and without the
        // readme.
        writeArchive(zip, {{"Pack/DejaVuSans.ttf", fileBytes(fixtureFont("DejaVuSans.ttf"))},
                           {"Pack/Cantarell-Regular.otf", fileBytes(fixtureFont("Cantarell-Regular.otf"))},
                           {"Pack/README.txt", "Read me"}});
        return zip;
    }
    // True when the temporary folder holds nothing at all, or when its "Kernova" subfolder is
    // empty or absent, since namesIn gives an empty list for both. Other entries beside that
    // subfolder do not count as leftovers.
    bool temporaryFolderEmpty() { return namesIn(tmp).empty() || namesIn(tmp / "Kernova").empty(); }
    // The icon of the last toast whose text begins with `prefix`, and its
    // text; empty when there is none. Toasts of other work (the first
    // load's scan of an empty library) may come in between.
    std::pair<QString, QString> lastToastStarting(const QString& prefix) const
    {
        // Walks from the newest toast back, so an older one with the same prefix is not picked.
        // Argument 0 of a recorded toast is its text and argument 1 its icon; the pair returned
        // keeps that order, text first.
        for (qsizetype i = toasts->size() - 1; i >= 0; --i) {
            const QString text = toasts->at(i).at(0).toString();
            if (text.startsWith(prefix))
                return {text, toasts->at(i).at(1).toString()};
        }
        return {};
    }

    // The folder TMPDIR names while a test runs; temporaryFolderEmpty looks into it.
    fs::path tmp;
};

// Follows one package from the call to the result: files on disk, the watched folder in the store,
// catalogue entries, the order of the toasts and the clean-up.
TEST_F(Import, APackageIntoANewFolderBecomesAWatchedFolder)
{
    load(*model);
    const fs::path target = makeTempDir("fonts") / "Sans Pack 1.1";
    // The last argument says that the folder is new. The test does not create the target itself,
    // only its parent.
    model->extractZipToFolder(qs(twoFontPackage()), qs(target), true);
    ASSERT_TRUE(runUntil([&] { return familiesShown().size() == 2; })) << toastTexts().join("|").toStdString();

    EXPECT_EQ(familiesShown(), (QStringList{"Cantarell", "DejaVu Sans"}));
    EXPECT_EQ(namesIn(target), (std::vector<std::string>{"Cantarell-Regular.otf", "DejaVuSans.ttf"}));
    EXPECT_EQ(store->getWatchedFolders(), std::vector<std::string>{target.string()});
    EXPECT_TRUE(catalogued(target / "DejaVuSans.ttf"));
    const QStringList texts = toastTexts();
    const qsizetype extracting = texts.indexOf("Extracting fonts from 'Sans Pack 1.1.zip'...");
    const qsizetype indexed = texts.indexOf("Successfully indexed 2 fonts from 'Sans Pack 1.1'");
    // indexOf gives -1 for a toast that never came. Without this check a missing "Extracting"
    // toast would still satisfy the comparison below, as any found index is greater than -1.
    ASSERT_GE(extracting, 0) << texts.join("|").toStdString();
    EXPECT_GT(indexed, extracting) << texts.join("|").toStdString();
    for (const QString& t : texts)
        EXPECT_FALSE(t.startsWith("Extracted")) << "a new folder is announced by the folder addition alone";
    EXPECT_TRUE(temporaryFolderEmpty());
}

// Runs packages into a folder that already exists, one that succeeds and two whose sole entry must
// be refused, and compares the toast, its icon and the files on disk.
TEST_F(Import, APackageIntoAnExistingFolderOrAFailingOne)
{
    struct Case {
        const char* name;
        std::vector<ArchiveItem> items;
        QString toast;
        QString icon;
        std::vector<std::string> files;
    };
    const std::string sans = fileBytes(fixtureFont("DejaVuSans.ttf"));
    // In the first case both entries end up with the same file name once their folders are
    // dropped, so the second is numbered. "DejaVuSans (2).ttf" is listed first because a space
    // sorts before a dot. The refused cases expect an empty file list and a toast that quotes the
    // entry with the reason it was skipped.
    const std::vector<Case> cases = {
        {"fonts", {{"a/DejaVuSans.ttf", sans}, {"b/DejaVuSans.ttf", sans}}, "Extracted 2 fonts into 'Existing'",
         "check", {"DejaVuSans (2).ttf", "DejaVuSans.ttf"}},
        {"a climbing entry", {{"../evil.ttf", sans}},
         "Failed to extract zip: No font files could be extracted from package. Skipped: '../evil.ttf': a path "
         "that leaves the archive's folder",
         "close", {}},
        {"a symbolic link", {ArchiveItem::symlink("link.ttf", "/etc/passwd")},
         "Failed to extract zip: No font files could be extracted from package. Skipped: 'link.ttf': a symbolic "
         "link",
         "close", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts afresh, so toasts, watched folders and queued tasks of the case before
        // cannot satisfy its checks.
        restart();
        load(*model);
        const fs::path existing = makeTempDir("watched") / "Existing";
        fs::create_directories(existing);
        const fs::path zip = makeTempDir("zip") / "p.zip";
        writeArchive(zip, c.items);
        // The trailing slash is deliberate: the toast must still name the folder 'Existing', not
        // an empty last path part.
        model->extractZipToFolder(qs(zip), qs(existing) + "/", false);
        tasks.runAll();
        // Twelve characters are enough to tell the kinds of toast apart ("Extracted 2 " or "Failed
        // to ex"), and the full text is compared next, so a wrong ending shows up as a readable
        // difference.
        const auto [text, icon] = lastToastStarting(c.toast.left(12));
        EXPECT_EQ(text, c.toast) << toastTexts().join("|").toStdString();
        EXPECT_EQ(icon, c.icon);
        EXPECT_EQ(namesIn(existing), c.files);
        // The package itself must stay where it was, and nothing may appear beside it.
        EXPECT_EQ(namesIn(zip.parent_path()), std::vector<std::string>{"p.zip"});
        // With the new-folder argument false, unpacking into a folder does not make it a watched
        // one.
        EXPECT_TRUE(store->getWatchedFolders().empty());
        EXPECT_TRUE(temporaryFolderEmpty());
    }
    // An empty source or an empty destination is dropped before any work is queued, which the task
    // count of zero proves.
    model->extractZipToFolder("", "/x");
    model->extractZipToFolder("/x.zip", "");
    EXPECT_EQ(tasks.size(), 0u);
}

TEST_F(Import, SidebarCountsFollowAnImportAtOnce)
{
    // After an import the library's count and the folder's count read what
    // the catalogue holds, without waiting for another event.
    struct Case {
        const char* name;
        bool package;    // a ZIP, else font files
        bool newFolder;  // into a new folder, else into a watched one
    };
    // The four combinations of source and destination. Each adds the same two fonts to a library
    // of two, so the expected totals are the same while the folder's own count depends on the
    // destination.
    const std::vector<Case> cases = {
        {"a package into a new folder", true, true},
        {"a package into a watched folder", true, false},
        {"font files into a new folder", false, true},
        {"font files into a watched folder", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        connectWatcher();
        load(*model);
        // Two styles of one family: the count of fonts differs from the
        // count of rows.
        const fs::path watched = makeTempDir("watched") / "Mine";
        copyInto(fixtureFont("DejaVuSansMono-Bold.ttf"), watched / "DejaVuSansMono-Bold.ttf");
        // This style is taken from the system's DejaVu package, so the machine running the test
        // needs that font installed at this path.
        copyInto("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", watched / "DejaVuSansMono.ttf");
        model->addWatchedFolder(qs(watched));
        // Waiting for the starting count of 2 keeps the folder addition apart from the import: the
        // later total of 4 is then these two plus the two imported.
        ASSERT_TRUE(runUntil([&] { return model->totalCount() == 2; })) << model->totalCount();

        const fs::path target = c.newFolder ? makeTempDir("new") / "Fresh" : watched;
        if (c.package) {
            model->extractZipToFolder(qs(twoFontPackage()), qs(target), c.newFolder);
        } else {
            const fs::path sources = makeTempDir("sources");
            copyInto(fixtureFont("DejaVuSans.ttf"), sources / "DejaVuSans.ttf");
            copyInto(fixtureFont("Cantarell-Regular.otf"), sources / "Cantarell-Regular.otf");
            model->importFontsToFolder({qs(sources / "DejaVuSans.ttf"), qs(sources / "Cantarell-Regular.otf")},
                                       qs(target), c.newFolder);
        }
        // Waits for the catalogue first and for the counts shown afterwards. A failure here means
        // that the import did not finish; a failure further down means that it finished but the
        // sidebar lagged behind.
        ASSERT_TRUE(runUntil([&] { return db->getCatalogFontCount() == 4; })) << db->getCatalogFontCount();
        // Gives -1 for a folder that is not among the watched ones, so a missing entry is not
        // mistaken for a folder with a count of 0.
        const auto folderCount = [&](const fs::path& folder) {
            for (const QVariant& entry : model->watchedFolders()) {
                const QVariantMap map = entry.toMap();
                if (map.value("path").toString() == qs(folder))
                    return map.value("count").toInt();
            }
            return -1;
        };
        // A new folder holds just the 2 imported fonts; the watched one holds its 2 Mono styles
        // plus the 2 imported, which makes 4.
        const int expectedInTarget = c.newFolder ? 2 : 4;
        EXPECT_TRUE(runUntil([&] { return model->totalCount() == 4 && folderCount(target) == expectedInTarget; },
                             std::chrono::seconds(5)))
            << "TROVES " << model->totalCount() << ", folder " << folderCount(target) << " of "
            << db->getCatalogFontCount() << " catalogued";
        // Four fonts make three rows, because the two Mono styles share one family.
        EXPECT_EQ(familiesShown(), (QStringList{"Cantarell", "DejaVu Sans", "DejaVu Sans Mono"}));
    }
}

// Covers name clashes, a source that already lies in the target and a source that does not exist,
// all in one call, then an import into a new folder.
TEST_F(Import, FontFilesAreCopiedWithoutReplacingAnything)
{
    load(*model);
    const fs::path target = makeTempDir("target") / "Mine";
    const fs::path sources = makeTempDir("sources");
    copyInto(fixtureFont("DejaVuSans.ttf"), sources / "DejaVuSans.ttf");
    copyInto(fixtureFont("Cantarell-Regular.otf"), sources / "Cantarell-Regular.otf");
    // This file has the name of an incoming font but text as its content, so any overwriting would
    // show when it is read back.
    writeTextFile(target / "DejaVuSans.ttf", "the user's own file");
    copyInto(fixtureFont("DejaVuSansMono-Bold.ttf"), target / "Already.ttf");

    // Of the four sources two are copied: DejaVuSans under a numbered name, as its own is taken,
    // and Cantarell. "Already.ttf" is in the target already and gets no second copy, and the
    // missing file is skipped without stopping the others. The toast therefore counts 2.
    model->importFontsToFolder({qs(sources / "DejaVuSans.ttf"), qs(sources / "Cantarell-Regular.otf"),
                                qs(target / "Already.ttf"), qs(sources / "missing.ttf")},
                               qs(target));
    tasks.runAll();
    EXPECT_EQ(lastToastStarting("Imported"), std::make_pair(QString("Imported 2 fonts into 'Mine'"), QString("folder")));
    EXPECT_EQ(namesIn(target),
              (std::vector<std::string>{"Already.ttf", "Cantarell-Regular.otf", "DejaVuSans (2).ttf", "DejaVuSans.ttf"}));
    EXPECT_EQ(readTextFile(target / "DejaVuSans.ttf"), "the user's own file");
    EXPECT_EQ(namesIn(sources), (std::vector<std::string>{"Cantarell-Regular.otf", "DejaVuSans.ttf"}))
        << "copied, not moved";

    // Into a new folder: it is created and watched.
    const fs::path fresh = makeTempDir("fresh") / "Sans Library";
    model->importFontsToFolder({qs(sources / "DejaVuSans.ttf")}, qs(fresh), true);
    tasks.runAll();
    // Comparing the whole list also shows that the earlier import into "Mine", made without the
    // new-folder argument, left that folder unwatched.
    EXPECT_EQ(store->getWatchedFolders(), std::vector<std::string>{fresh.string()});
    EXPECT_TRUE(catalogued(fresh / "DejaVuSans.ttf"));
}

// Checks how dropped items are split into folders, packages and fonts, whatever form the address
// takes.
TEST_F(Import, SortingADrop)
{
    const fs::path dir = makeTempDir("drop");
    fs::create_directories(dir / "Folder");
    // The content is a single letter in each file, so the sorting can rest only on the name's
    // ending and on the file being there, not on valid font data.
    for (const char* name : {"Fonts.ZIP", "a.ttf", "b.OTF", "c.woff2", "d.dfont", "e.otc", "f.fon", "g.txt", "noext"})
        writeTextFile(dir / name, "x");
    const QVariantList urls = {
        QUrl::fromLocalFile(qs(dir / "Folder")),
        QUrl::fromLocalFile(qs(dir / "Fonts.ZIP")).toString(),
        qs(dir / "a.ttf"),
        qs(dir / "Folder" / ".." / "b.OTF"),
        QUrl::fromLocalFile(qs(dir / "c.woff2")),
        "file://" + qs(dir / "d.dfont"),
        qs(dir / "e.otc"),
        qs(dir / "f.fon"),
        qs(dir / "g.txt"),
        qs(dir / "noext"),
        qs(dir / "missing.ttf"),
        "https://example.com/x.ttf",
        qs(dir / "a.ttf"),
    };
    const QVariantMap sorted = model->classifyDroppedUrls(urls);
    EXPECT_EQ(sorted.value("folders").toStringList(), QStringList{qs(dir / "Folder")});
    EXPECT_EQ(sorted.value("zips").toStringList(), QStringList{qs(dir / "Fonts.ZIP")});
    // The fonts keep the order of the drop, "Folder/../b.OTF" comes back as the plain path, and
    // the repeated a.ttf is listed twice, so duplicates are not removed at this step. The .otc,
    // .fon and .txt files, the name without an ending, the missing file and the web address appear
    // in none of the three lists.
    EXPECT_EQ(sorted.value("fonts").toStringList(),
              (QStringList{qs(dir / "a.ttf"), qs(dir / "b.OTF"), qs(dir / "c.woff2"), qs(dir / "d.dfont"),
                           qs(dir / "a.ttf")}));
}

// Follows hiding by name and by file path through the rows, the counts, the stored setting and a
// new model.
TEST_F(Import, HiddenSystemFonts)
{
    const fs::path folder = makeTempDir("system");
    std::vector<CachedFontEntry> entries;
    // Both families use the same font data; the rows show the family names given in the entries,
    // not the name inside the file.
    for (const char* family : {"Arial", "Verdana Local"}) {
        const fs::path file = folder / (std::string(family) + ".ttf");
        copyInto(fixtureFont("DejaVuSans.ttf"), file);
        CachedFontEntry e = styleEntry(family, "Regular", file.string());
        e.info.isSystem = true;
        entries.push_back(e);
    }
    // One more in a folder the system manages, where the System Fonts count looks.
    const auto& systemDirs = Kernova::Platform::systemFontDirectories();
    ASSERT_FALSE(systemDirs.empty());
    // The entry is only a catalogue record: the test writes no file into the system's folder.
    CachedFontEntry managed = styleEntry("Managed Serif", "Regular", systemDirs.front() + "/kernova-test/Managed.ttf");
    managed.info.isSystem = true;
    entries.push_back(managed);
    ASSERT_TRUE(db->putBatch(entries));
    // In Fatal mode the tester aborts the run when row signals and row counts disagree, so it
    // checks the removals and insertions caused by hiding and showing, besides the explicit
    // expectations.
    QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy listChanged(model.get(), &FontCatalogModel::hiddenSystemFontsChanged);
    load(*model);
    model->updateCategoryCounts(false);
    tasks.runAll();
    ASSERT_EQ(familiesShown(), (QStringList{"Arial", "Managed Serif", "Verdana Local"}));
    ASSERT_EQ(model->totalCount(), 3);
    // All three fonts carry the isSystem flag, yet the count is 1: the two in the temporary folder
    // are not in a folder the system manages.
    ASSERT_EQ(model->systemCount(), 1);

    // Hidden fonts leave the rows and the counts; shown again, they return.
    model->hideSystemFont("managed serif");
    tasks.runAll();
    EXPECT_EQ(model->totalCount(), 2);
    EXPECT_EQ(model->systemCount(), 0);
    model->unhideSystemFont("Managed Serif");
    tasks.runAll();
    EXPECT_EQ(model->totalCount(), 3);
    EXPECT_EQ(model->systemCount(), 1);
    EXPECT_EQ(familiesShown(), (QStringList{"Arial", "Managed Serif", "Verdana Local"}));
    // One hide and one unhide so far give exactly two signals. The check has to come before the
    // next hide, which would add another.
    EXPECT_EQ(listChanged.count(), 2);

    // Spaces around the name are trimmed and the case is folded, so " Arial " is stored as
    // "arial", the form the setting and the list show below.
    model->hideSystemFont(" Arial ");
    tasks.runAll();
    EXPECT_EQ(familiesShown(), (QStringList{"Managed Serif", "Verdana Local"}));
    EXPECT_EQ(model->totalCount(), 2);
    QSettings settings("Kernova", "Kernova");
    EXPECT_EQ(settings.value("SystemFonts/hiddenList").toStringList(), QStringList{"arial"});
    EXPECT_TRUE(model->isSystemFontHidden("ARIAL"));
    EXPECT_EQ(model->getHiddenSystemFonts(), QStringList{"arial"});

    model->hideSystemFont("   ");
    EXPECT_EQ(model->getHiddenSystemFonts(), QStringList{"arial"}) << "a blank name changes nothing";

    // A file path hides as well, and a new model reads the stored names.
    model->hideSystemFont(qs(folder / "Verdana Local.ttf").toUpper());
    tasks.runAll();
    EXPECT_EQ(familiesShown(), QStringList{"Managed Serif"});
    EXPECT_EQ(model->totalCount(), 1);
    restart();
    EXPECT_TRUE(model->isSystemFontHidden("arial"));
    // The two names that survive are "arial" and the file path; the blank name was not stored.
    EXPECT_EQ(model->getHiddenSystemFonts().size(), 2);

    model->unhideSystemFont("Arial");
    EXPECT_FALSE(model->isSystemFontHidden("arial"));
    model->clearHiddenSystemFonts();
    tasks.runAll();
    // A missing setting also reads as an empty list, so this holds whether clearing removes the
    // key or stores nothing under it.
    EXPECT_EQ(QSettings("Kernova", "Kernova").value("SystemFonts/hiddenList").toStringList(), QStringList{});
    EXPECT_TRUE(model->getHiddenSystemFonts().isEmpty());
}

// Goes from the refusals to the full uninstall: a packaged font, a backup that fails, a backup
// without a folder, then the real removal with its backup, trash entry and catalogue clean-up.
TEST_F(Import, UninstallingTheUsersOwnInstalledFont)
{
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    // With an empty value the path below would become a relative "fonts/...", and the test would
    // write into its working folder.
    ASSERT_FALSE(dataHome.isEmpty());
    const fs::path installed = fs::path(dataHome.toStdString()) / "fonts" / "KernovaUninstallCase.ttf";
    copyInto(fixtureFont("DejaVuSansMono-Bold.ttf"), installed);
    // Fontconfig must know the font before it is removed; otherwise the empty listing expected at
    // the end would prove nothing.
    runCommand("fc-cache " + installed.parent_path().string());
    ASSERT_NE(fontsListedByFontconfig("KernovaUninstallCase"), "") << "fontconfig sees the installed font first";

    const std::string system = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    ASSERT_TRUE(fs::exists(system));
    const auto systemSize = fs::file_size(system);
    std::vector<CachedFontEntry> entries;
    CachedFontEntry user = styleEntry("Uninstall Mono", "Bold", installed.string());
    user.info.isSystem = true;
    entries.push_back(user);
    CachedFontEntry packaged = styleEntry("Packaged Sans", "Book", system);
    packaged.info.isSystem = true;
    entries.push_back(packaged);
    ASSERT_TRUE(db->putBatch(entries));
    load(*model);
    // Fixes the row numbers used below: rows follow the family names, not the order of the batch,
    // so the packaged font is row 0 and the user's font row 1.
    ASSERT_EQ(familiesShown(), (QStringList{"Packaged Sans", "Uninstall Mono"}));

    // The system's own font is refused and untouched.
    EXPECT_FALSE(model->uninstallSystemFont(0, false, QString()));
    EXPECT_TRUE(lastToastStarting("'Packaged Sans'").first.contains("belongs to the system's font packages"))
        << toastTexts().join("|").toStdString();
    EXPECT_EQ(fs::file_size(system), systemSize);
    EXPECT_TRUE(catalogued(system));

    // A backup that cannot be made stops the uninstall.
    const fs::path blocked = makeTempDir("blocked") / "file";
    writeTextFile(blocked, "a file, not a folder");
    // True means only that the uninstall was started. The failed backup is reported later by a
    // toast, which is why the test polls for it and then checks that the font is still there.
    EXPECT_TRUE(model->uninstallSystemFont(1, true, qs(blocked / "Backups")));
    // Queued tasks run inside the polled condition, so results handed back to the queue are
    // processed while waiting.
    EXPECT_TRUE(waitFor([&] {
        tasks.runAll();
        return !lastToastStarting("Backup failed").first.isEmpty();
    }, 10000));
    EXPECT_TRUE(fs::exists(installed));
    // A backup requested without a destination is refused at once, with false and no later toast
    // to wait for.
    EXPECT_FALSE(model->uninstallSystemFont(1, true, QString()));
    EXPECT_TRUE(fs::exists(installed));

    const QVariantMap status = model->checkSystemFontLibraryStatus(1);
    EXPECT_EQ(status.value("family").toString(), "Uninstall Mono");
    EXPECT_FALSE(status.value("isProtected").toBool());
    EXPECT_FALSE(status.value("hasCopy").toBool());

    // Neither "Saved" nor "Fonts" exists yet, so the backup has to create both levels.
    const fs::path backups = makeTempDir("backups") / "Saved" / "Fonts";
    ASSERT_TRUE(model->uninstallSystemFont(1, true, qs(backups)));
    ASSERT_TRUE(waitFor([&] {
        tasks.runAll();
        return !lastToastStarting("System font uninstalled: Uninstall Mono").first.isEmpty();
    }, 30000));
    EXPECT_EQ(fileBytes(backups / "KernovaUninstallCase.ttf"), fileBytes(fixtureFont("DejaVuSansMono-Bold.ttf")));
    EXPECT_FALSE(fs::exists(installed));
    const fs::path trash = fs::path(dataHome.toStdString()) / "Trash";
    // The desktop trash layout keeps the file under "files" and a record of the same name plus
    // ".trashinfo" under "info"; both are needed for a file manager to restore it.
    EXPECT_TRUE(fs::exists(trash / "files" / "KernovaUninstallCase.ttf"));
    EXPECT_TRUE(fs::exists(trash / "info" / "KernovaUninstallCase.ttf.trashinfo"));
    EXPECT_EQ(fontsListedByFontconfig("KernovaUninstallCase"), "");
    EXPECT_EQ(familiesShown(), QStringList{"Packaged Sans"});
    EXPECT_FALSE(catalogued(installed));

    // One row is left, so -1 and 5 both lie outside the list and must be refused.
    EXPECT_FALSE(model->uninstallSystemFont(-1, false, QString()));
    EXPECT_FALSE(model->uninstallSystemFont(5, false, QString()));
}

TEST_F(Import, UninstallingOneFaceOfAnInstalledCollectionTakesTheFile)
{
    // The row of a collection's second face names "<file>#1": the file is
    // what is uninstalled, and every face of it leaves the library.
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    ASSERT_FALSE(dataHome.isEmpty());
    const fs::path installed = fs::path(dataHome.toStdString()) / "fonts" / "KernovaUninstallSet.ttc";
    copyInto(fixturePath("generated/collection.ttc"), installed);
    std::vector<CachedFontEntry> entries;
    // The first face uses the plain path as its key and the second adds "#1", so both records
    // point at one file on disk.
    for (const auto& [family, key] : {std::pair<std::string, std::string>{"Set One", installed.string()},
                                      {"Set Two", installed.string() + "#1"}}) {
        CachedFontEntry face = styleEntry(family, "Regular", key);
        face.info.isSystem = true;
        entries.push_back(face);
    }
    ASSERT_TRUE(db->putBatch(entries));
    load(*model);
    ASSERT_EQ(familiesShown(), (QStringList{"Set One", "Set Two"}));

    // The uninstall ends with one toast: done, or refused (icon "close").
    const qsizetype before = toasts->size();
    ASSERT_TRUE(model->uninstallSystemFont(1, false, QString()));
    ASSERT_TRUE(waitFor([&] {
        tasks.runAll();
        for (qsizetype i = before; i < toasts->size(); ++i)
            if (toasts->at(i).at(0).toString().contains("Set Two") || toasts->at(i).at(1).toString() == "close")
                return true;
        return false;
    }, 30000)) << toastTexts().join("|").toStdString();
    EXPECT_FALSE(lastToastStarting("System font uninstalled: Set Two").first.isEmpty())
        << toastTexts().join("|").toStdString();
    EXPECT_FALSE(fs::exists(installed));
    EXPECT_TRUE(fs::exists(fs::path(dataHome.toStdString()) / "Trash" / "files" / "KernovaUninstallSet.ttc"));
    // Only row 1 was uninstalled, yet "Set One" goes as well, because its file no longer exists.
    EXPECT_EQ(familiesShown(), QStringList{});
}

TEST_F(Import, AFolderMetadataFileOrganisesTheNewWatchedFolder)
{
    // Created before the import with a colour that differs from the one in the metadata file, so
    // the later check shows which of the two was kept.
    store->createCollection("Existing", "folder", "#111111");
    const fs::path folder = makeTempDir("meta") / "Shared";
    copyInto(fixtureFont("DejaVuSans.ttf"), folder / "Sans" / "DejaVuSans.ttf");
    // "Brand" comes without a colour or icon, so the import has to supply its defaults. "Unknown"
    // is named by a font but not declared in the list, and "../x" points outside the folder.
    writeTextFile(folder / "kernova_meta.json", R"({
        "collections": [{"name": "Brand"}, {"name": "Existing", "color": "#222222"}],
        "fonts": [{"relPath": "Sans/DejaVuSans.ttf", "collections": ["Brand", "Existing", "Unknown"],
                   "isFavorite": true},
                  {"relPath": "../x", "collections": ["Brand"]}]
    })");
    load(*model);
    QSignalSpy collections(model.get(), &FontCatalogModel::collectionsChanged);
    model->addWatchedFolder(qs(folder));
    tasks.runAll();

    // Collections and favourites refer to a font by its full path, so the relative path in the
    // file has to be joined to the folder first.
    const std::string font = (folder / "Sans" / "DejaVuSans.ttf").string();
    int brands = 0;
    for (const CollectionRecord& c : store->getCollections()) {
        if (c.name == "Brand") {
            ++brands;
            EXPECT_EQ(c.color, "#ea580c");
            EXPECT_EQ(c.icon, "folder");
            EXPECT_EQ(c.fonts, std::vector<std::string>{font});
        }
        if (c.name == "Existing") {
            EXPECT_EQ(c.color, "#111111") << "an existing collection is not created again";
            EXPECT_EQ(c.fonts, std::vector<std::string>{font});
        }
        for (const std::string& f : c.fonts)
            EXPECT_EQ(f.find("/x"), std::string::npos) << "../x names nothing outside the folder";
    }
    EXPECT_EQ(brands, 1);
    EXPECT_TRUE(store->isFavorite(font));
    EXPECT_GE(collections.count(), 2);

    // A second import keeps the favourite and adds no second collection.
    EXPECT_TRUE(importFolderMetadata(*store, qs(folder)));
    EXPECT_TRUE(store->isFavorite(font));
    int after = 0;
    for (const CollectionRecord& c : store->getCollections()) {
        // The comparison adds 1 for each match, so a duplicate "Brand" would give 2.
        after += c.name == "Brand";
        if (c.name == "Brand" || c.name == "Existing") {
            EXPECT_EQ(c.fonts.size(), 1u) << "no font listed twice";
        }
    }
    EXPECT_EQ(after, 1);
}

TEST_F(Import, TheFolderPickerAndCloudRoots)
{
    pickerAnswer = "/chosen";
    EXPECT_EQ(model->pickFolder(), "/chosen");
    EXPECT_EQ(model->pickFolder("Select Folder Location"), "/chosen");
    // The first title is the default used when the caller passes none.
    EXPECT_EQ(pickerTitles, (QStringList{"Select Destination Folder", "Select Folder Location"}));
    EXPECT_EQ(model->defaultImportLocation(), QDir::homePath() + "/Fonts");
    // The first call gives a lower-case identifier and the second the name to display. The
    // provider's folder may be in the middle of the path or at its end.
    EXPECT_EQ(model->getCloudProvider("/srv/Dropbox/Fonts"), "dropbox");
    EXPECT_EQ(model->getCloudProviderName("/srv/x/OneDrive"), "OneDrive");
    EXPECT_EQ(model->detectCloudPath("box"), QString());
}

}  // namespace
