// Cloud-drive folders: where each service's local root is found, which
// service a path belongs to, and reading a folder's metadata file.
#include "library/CloudDrives.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace Kernova::Test;
namespace fs = std::filesystem;

// fromStdString decodes the bytes as UTF-8, so expected paths and the locator's answers are
// compared as the same kind of string.
QString qs(const fs::path& p)
{
    return QString::fromStdString(p.string());
}

// A throwaway home with its own runtime folder and mount table, so detection depends on what a
// test puts there and not on the machine. Members are initialised in the order they are declared,
// so home has to stay first: the other two paths are built from it.
struct CloudHome {
    fs::path home = makeTempDir("cloudhome");
    fs::path runtime = home / "run";
    fs::path mounts = home / "mounts";
    CloudHome()
    {
        // The runtime path is a folder but mounts is a plain file in the layout of /proc/mounts.
        // It starts with one line that is no cloud drive, so a table without a match is the normal
        // state.
        fs::create_directories(runtime);
        writeTextFile(mounts, "proc /proc proc rw 0 0\n");
    }
    // Builds a new locator on each call, from the home, config, runtime and mount table paths in
    // that order. Call it after the folders and files of a case are in place, so the result holds
    // whether the locator reads the disk at once or later.
    CloudFolderLocator locator() const
    {
        return CloudFolderLocator({qs(home), qs(home / ".config"), qs(runtime), qs(mounts)});
    }
    // Creates the folder with any missing parents and returns its full path, so a case can make a
    // root and name it as the expected answer in one step. An existing folder is no error.
    fs::path dir(const fs::path& relative) const
    {
        fs::create_directories(home / relative);
        return home / relative;
    }
};

TEST(CloudDrives, RootsFromTheClientsAndMounts)
{
    // One detection scenario: arrange fills the fake home and returns the root that detect must
    // then report. An empty path stands for "no root found".
    struct Case {
        const char* name;
        std::function<fs::path(CloudHome&)> arrange;  // gives the expected root
        std::function<QString(const CloudFolderLocator&)> detect;
    };
    // These wrappers give the three root lookups one signature, so that a row can pick its service
    // as plain data.
    const auto dropbox = [](const CloudFolderLocator& l) { return l.dropboxRoot(); };
    const auto drive = [](const CloudFolderLocator& l) { return l.googleDriveRoot(); };
    const auto onedrive = [](const CloudFolderLocator& l) { return l.oneDriveRoot(); };
    const std::vector<Case> cases = {
        {"Dropbox in the home folder", [](CloudHome& h) { return h.dir("Dropbox"); }, dropbox},
        {"Dropbox where its client says",
         [](CloudHome& h) {
             // Two things are tested at once. The "personal" path is a number and has to be passed
             // over in favour of "business", and the Dropbox folder in the home exists too, so the
             // client's own file must win over the default place.
             const fs::path root = h.dir("Sync/Work Box");
             h.dir("Dropbox");
             writeTextFile(h.home / ".dropbox/info.json",
                           "{\"personal\": {\"path\": 5}, \"business\": {\"path\": \"" + root.string() + "\"}}");
             return root;
         },
         dropbox},
        {"a Dropbox client file naming a missing folder",
         [](CloudHome& h) {
             // The client file is valid JSON but its folder does not exist, so the lookup has to
             // go on to the Dropbox folder in the home instead of returning a dead path.
             writeTextFile(h.home / ".dropbox/info.json", "{\"personal\": {\"path\": \"/nowhere/at/all\"}}");
             return h.dir("Dropbox");
         },
         dropbox},
        {"Dropbox as an rclone mount",
         [](CloudHome& h) {
             // A mount table writes a space as the octal escape \040, since spaces separate its
             // fields. The folder on disk is "box space" and the table says "box\040space", so the
             // root matches only after the escape is decoded.
             const fs::path root = h.dir("mnt/box space");
             writeTextFile(h.mounts, "dropbox: " + (h.home / "mnt/box\\040space").string() +
                                         " fuse.rclone rw,nosuid 0 0\n");
             return root;
         },
         dropbox},
        {"Google Drive from online accounts, My Drive preferred",
         [](CloudHome& h) { return h.dir("run/gvfs/google-drive:host=gmail.com,user=me/My Drive"); }, drive},
        {"Google Drive as an rclone mount",
         [](CloudHome& h) {
             // The remote's name before the colon, "gdrive", is what ties this mount to the
             // service, as the file system type is the same fuse.rclone as in the Dropbox row.
             const fs::path root = h.dir("mnt/GDrive");
             writeTextFile(h.mounts, "gdrive: " + root.string() + " fuse.rclone rw 0 0\n");
             return root;
         },
         drive},
        {"Google Drive in the home folder", [](CloudHome& h) { return h.dir("Google Drive"); }, drive},
        {"OneDrive where its client's sync_dir says",
         [](CloudHome& h) {
             // The default OneDrive folder is there as a decoy. The config line has to win, with
             // its comment line skipped, its quotes removed and "~" replaced by the fake home:
             // "~/Cloud/One" becomes home/Cloud/One.
             h.dir("OneDrive");
             writeTextFile(h.home / ".config/onedrive/config", "# comment\nsync_dir = \"~/Cloud/One\"\n");
             return h.dir("Cloud/One");
         },
         onedrive},
        {"OneDrive in the home folder", [](CloudHome& h) { return h.dir("OneDrive"); }, onedrive},
        {"nothing anywhere", [](CloudHome&) { return fs::path(); }, onedrive},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new home for each row keeps one row's folders from being detected in the next. The
        // home is arranged before the locator is made.
        CloudHome home;
        const fs::path expected = c.arrange(home);
        EXPECT_EQ(c.detect(home.locator()), expected.empty() ? QString() : qs(expected));
    }
}

TEST(CloudDrives, ProviderOfAPath)
{
    // Only Dropbox and Google Drive get a folder here, so the checks at the end can tell detected
    // services from a missing one.
    CloudHome home;
    const fs::path dropbox = home.dir("Dropbox/Fonts");
    const fs::path drive = home.dir("Google Drive");
    const CloudFolderLocator locator = home.locator();
    struct Case {
        QString path;
        int kind;
        QString id;
        QString name;
    };
    // The first rows lie under detected roots, while the /srv rows lie under none and are
    // recognised by a folder name in the path. Names must match as whole components: "Dropbox2"
    // begins with the text of the Dropbox root and "OneDriveX" with a known name, yet both give 0.
    const std::vector<Case> cases = {
        {qs(dropbox), 1, "dropbox", "Dropbox"},
        {qs(home.home / "Dropbox"), 1, "dropbox", "Dropbox"},
        {qs(home.home / "Dropbox2/Fonts"), 0, "", ""},
        {qs(drive / "x"), 2, "googledrive", "Google Drive"},
        {"/srv/work/Dropbox/Fonts", 1, "dropbox", "Dropbox"},
        {"/srv/My Drive/a", 2, "googledrive", "Google Drive"},
        {"/srv/share/OneDrive", 3, "onedrive", "OneDrive"},
        {"/srv/share/OneDriveX", 0, "", ""},
        {"", 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // Both outputs start with a junk value, so the rows with kind 0 also prove that the
        // strings are cleared and not just left alone.
        QString id = "unset";
        QString name = "unset";
        EXPECT_EQ(locator.providerForPath(c.path, &id, &name), c.kind);
        EXPECT_EQ(id, c.id);
        EXPECT_EQ(name, c.name);
    }
    // Provider names are matched without regard to case and "GDRIVE" is accepted for Google Drive.
    // "box" is only a part of "dropbox" and finds nothing.
    EXPECT_EQ(locator.rootForProviderName("GDRIVE"), qs(drive));
    EXPECT_EQ(locator.rootForProviderName("DropBox"), qs(home.home / "Dropbox"));
    EXPECT_EQ(locator.rootForProviderName("box"), QString());
    // The list holds every service in a fixed order, found or not: OneDrive has no folder here but
    // still comes third, with detected false.
    const QList<CloudProviderInfo> providers = locator.listProviders();
    ASSERT_EQ(providers.size(), 3);
    EXPECT_TRUE(providers[0].detected);
    EXPECT_EQ(providers[1].rootPath, qs(drive));
    EXPECT_FALSE(providers[2].detected);
    EXPECT_EQ(providers[2].id, "onedrive");
}

TEST(CloudDrives, TheTestHomesDropboxFolder)
{
    // The process-wide locator reads the test's own home.
    const fs::path fonts = fs::path(QDir::homePath().toStdString()) / "Dropbox" / "Fonts";
    fs::create_directories(fonts);
    QString id;
    // The name output is left out here, so this call also covers asking for the id alone.
    EXPECT_EQ(CloudFolderLocator::instance().providerForPath(qs(fonts), &id), 1);
    EXPECT_EQ(id, "dropbox");
    // The test home is shared with the rest of the process, so the whole Dropbox folder goes, not
    // just Fonts. Left behind, it could be detected by later tests.
    fs::remove_all(fonts.parent_path());
}

TEST(CloudDrives, FolderMetadata)
{
    const fs::path folder = makeTempDir("shared");
    const fs::path outside = makeTempDir("outside");
    fs::create_directories(folder / "Sub");
    // A link inside the shared folder that leads out of it. "Escape/z.ttf" has no ".." in it, so
    // only resolving the link shows that it leaves the folder.
    fs::create_symlink(outside, folder / "Escape");
    // Of the four collections, the one with an empty name and the bare 7 are dropped. Of the eight
    // fonts, two are kept, four leave the folder and are reported as rejected, and the empty path
    // and the "text" element vanish without a report.
    writeTextFile(folder / ".kernova_meta.json", R"({
        "collections": [{"name": "Brand", "icon": "star"}, {"name": "", "color": "#000"}, 7,
                        {"name": "Display", "color": "#123456"}],
        "fonts": [{"relPath": "Sub/A.ttf", "collections": ["Brand", 3], "isFavorite": true},
                  {"relPath": "../x", "collections": ["Brand"]},
                  {"relPath": "/etc/passwd"},
                  {"relPath": "Sub/../../y.ttf"},
                  {"relPath": "Escape/z.ttf"},
                  {"relPath": ""}, "text",
                  {"relPath": "./B.otf"}]
    })");
    // With both files present only the dotted one may be read, so "Ignored" must not turn up among
    // the collections.
    writeTextFile(folder / "kernova_meta.json", R"({"collections": [{"name": "Ignored"}]})");

    FolderMetadata meta;
    ASSERT_TRUE(CloudFolderLocator::readFolderMetadata(qs(folder), meta));
    EXPECT_EQ(meta.file, qs(folder / ".kernova_meta.json"));
    ASSERT_EQ(meta.collections.size(), 2);
    EXPECT_EQ(meta.collections[0].name, "Brand");
    // "Brand" names no colour in the file, so this is the default that the reader fills in.
    EXPECT_EQ(meta.collections[0].color, "#ea580c");
    EXPECT_EQ(meta.collections[1].color, "#123456");
    ASSERT_EQ(meta.fonts.size(), 2);
    // Neither font file was created, so an entry is kept for where its path points and not because
    // the file exists.
    EXPECT_EQ(meta.fonts[0].path, qs(folder / "Sub/A.ttf"));
    EXPECT_EQ(meta.fonts[0].collections, QStringList{"Brand"});
    EXPECT_TRUE(meta.fonts[0].favorite);
    // "./B.otf" comes back without its "./", in the same form as a path built directly.
    EXPECT_EQ(meta.fonts[1].path, qs(folder / "B.otf"));
    EXPECT_FALSE(meta.fonts[1].favorite);
    EXPECT_EQ(meta.rejected, (QStringList{"../x", "/etc/passwd", "Sub/../../y.ttf", "Escape/z.ttf"}));

    struct Case {
        const char* name;
        const char* text;  // of kernova_meta.json, the only file
        bool read;
    };
    // Alone in its folder, the undotted name is read. An array at the top level and text that
    // breaks off both count as unreadable.
    for (const Case& c : std::vector<Case>{{"the name without the dot", R"({"fonts": []})", true},
                                           {"not an object", "[1, 2]", false},
                                           {"not JSON", "{\"fonts\": [", false}}) {
        SCOPED_TRACE(c.name);
        const fs::path other = makeTempDir("meta");
        writeTextFile(other / "kernova_meta.json", c.text);
        EXPECT_EQ(CloudFolderLocator::readFolderMetadata(qs(other), meta), c.read);
    }
    EXPECT_FALSE(CloudFolderLocator::readFolderMetadata(qs(makeTempDir("none")), meta));
}

}  // namespace
