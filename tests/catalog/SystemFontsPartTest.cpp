// The system fonts' part on its own: the files an uninstall takes and the
// refusals checked before anything moves.
#include "catalog/systemfonts/CatalogSystemFonts.h"

#include "library/WindowsFontProtection.h"
#include "platform/SystemFontDirectories.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Checks the uninstall of a font row in three steps: which files the row gives, whether the
// request is turned down beforehand, and what the uninstaller does with one file. Each test walks
// a table of cases under a scoped trace, so a failure names its case. The first two tests work on
// path strings alone. The last one writes a real file into a temporary folder and puts a recording
// callback in place of the trash, so the desktop's own trash is not touched.
FontStyleItem styleFile(const QString& file, const QString& local = {})
{
    FontStyleItem s;
    s.filePath = file;
    s.localPath = local;
    return s;
}

TEST(CatalogSystemFonts, AnUninstallTakesEachFileOnce)
{
    struct Case {
        const char* name;
        QList<FontStyleItem> styles;
        QString rowFile;
        QStringList expected;
    };
    // The local copy wins over the path, and a face suffix such as "#1" is cut before duplicates
    // are dropped, so "/u/Set.ttc" and "/u/Set.ttc#1" give one entry. Files come in the order of
    // the styles. The row's own file counts when there are no styles, and an empty path gives no
    // entry.
    const Case cases[] = {
        {"every style's file", {styleFile("/u/A-R.ttf"), styleFile("/u/A-B.ttf")}, "/u/A-R.ttf", {"/u/A-R.ttf", "/u/A-B.ttf"}},
        {"a local copy before the path", {styleFile("https://x/A.ttf", "/cache/A.ttf")}, {}, {"/cache/A.ttf"}},
        {"the faces of one collection are one file", {styleFile("/u/Set.ttc"), styleFile("/u/Set.ttc#1")}, {},
         {"/u/Set.ttc"}},
        {"no styles: the row's own file", {}, "/u/Only.otf", {"/u/Only.otf"}},
        {"nothing to take", {styleFile({})}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FontItem row;
        row.family = QStringLiteral("A");
        row.styles = c.styles;
        row.filePath = c.rowFile;
        EXPECT_EQ(CatalogSystemFonts::filesOf(row), c.expected);
    }
}

TEST(CatalogSystemFonts, RefusalsComeBeforeAnythingMoves)
{
    const auto& dirs = Kernova::Platform::systemFontDirectories();
    // Stays a null string where no system folder is configured; the loop below uses that to
    // recognise the one case that needs the folder.
    const QString systemFile =
        dirs.empty() ? QString() : QString::fromStdString(dirs.front()) + QStringLiteral("/Packaged.ttf");
    const SystemFontUninstaller uninstaller{SystemFontUninstaller::Services()};
    struct Case {
        const char* name;
        QStringList files;
        bool backupFirst;
        QString folder;
        const char* refusalStart;  // nullptr: allowed
    };
    // A backup folder of two spaces counts as no folder. In the last case the first file could go
    // by itself, yet one system file in the list refuses the whole family.
    const Case cases[] = {
        {"a user font", {"/home/u/.local/share/fonts/Mine.ttf"}, false, {}, nullptr},
        {"a backup with its folder", {"/home/u/.local/share/fonts/Mine.ttf"}, true, "/backup", nullptr},
        {"a backup without a folder", {"/home/u/.local/share/fonts/Mine.ttf"}, true, "  ", "No backup folder"},
        {"one style the system owns refuses the family", {"/home/u/.local/share/fonts/Mine.ttf", systemFile}, false,
         {}, "'Fam' belongs to the system's font packages"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.files.contains(QString()))
            continue;  // no system font folder on this machine
        const auto refusal = CatalogSystemFonts::refusal(uninstaller, "Fam", c.files, c.backupFirst, c.folder);
        if (!c.refusalStart) {
            EXPECT_FALSE(refusal.has_value());
            continue;
        }
        ASSERT_TRUE(refusal.has_value());
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test and the rest of the message may change freely.
        EXPECT_EQ(refusal->rfind(c.refusalStart, 0), 0u) << *refusal;
    }
}

// The protection the uninstaller is given decides: a protected family in the
// user's own folder is refused and stays; without protection it is trashed.
TEST(CatalogSystemFonts, AProtectedFamilyIsRefusedByTheGivenProtection)
{
    // The services take a plain pointer to this object, so it has to outlive each uninstaller made
    // in the loop.
    const WindowsFontProtection protection{WindowsFontProtection::BuiltInOnly()};
    struct Case {
        const char* name;
        const WindowsFontProtection* protection;
        SystemFontUninstaller::Result expected;
    };
    const Case cases[] = {
        {"protected", &protection, SystemFontUninstaller::Result::Refused},
        {"no protection given", nullptr, SystemFontUninstaller::Result::Trashed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QString file = folder.filePath(QStringLiteral("Arial-Test.ttf"));
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("font");
        }
        QStringList trashed;
        SystemFontUninstaller::Services services;
        services.protection = c.protection;
        // Naming the temporary folder as a user font folder makes both cases alike except for the
        // protection.
        services.userFontFolders = {folder.path()};
        // Reports success but moves nothing; the file goes when the temporary folder is removed.
        services.moveToTrash = [&trashed](const QString& path, QString*) {
            trashed << path;
            return true;
        };
        const SystemFontUninstaller uninstaller(services);
        std::string error;
        EXPECT_EQ(uninstaller.uninstallFontFile(file.toStdString(), "Arial", error), c.expected) << error;
        // Checked besides the result, so that a refusal given after the file had already been
        // moved fails too.
        EXPECT_EQ(trashed.isEmpty(), c.expected == SystemFontUninstaller::Result::Refused);
    }
}

}  // namespace
