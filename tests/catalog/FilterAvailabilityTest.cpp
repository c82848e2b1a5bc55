// Volume and folder availability on mount points.
#include "catalog/filter/FolderAvailability.h"
#include "platform/MountTable.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(FolderAvailability, VolumesBelowTheMountFoldersNeedAMount)
{
    // /media is listed as a mount point itself, as on systems that keep a tmpfs there. It must not
    // make the volumes below it count as present.
    const QStringList mounts = {QStringLiteral("/"), QStringLiteral("/media"), QStringLiteral("/run/media/ann/USB"),
                                QStringLiteral("/mnt/share")};
    struct Case {
        const char* path;
        bool available;
    };
    // The parents /mnt and /run/media/ann count as available because they name no volume
    // themselves; a mount is needed only from the next component down. The ".." case is resolved
    // before the test: /mnt/share/../backup becomes /mnt/backup, which is not mounted, although
    // the text begins with the mounted /mnt/share.
    const std::vector<Case> cases = {
        {"", false},
        {"fonts/a.ttf", true},
        {"https://fonts.example/a.ttf", true},
        {"/home/ann/fonts/a.ttf", true},
        {"/home/ann/missing-folder", true},  // absent, but not on a volume
        {"/run/media/ann/USB/fonts/a.ttf", true},
        {"/run/media/ann/USB", true},
        {"/run/media/ann/USB2/fonts", false},  // whole components: USB does not cover USB2
        {"/run/media/ann/Other/fonts", false},
        {"/run/media/ann", true},
        {"/media/ann/Disk/fonts", false},  // /media itself being mounted is no volume
        {"/mnt/share/fonts", true},
        {"/mnt/backup/fonts", false},
        {"/mnt/share/../backup/fonts", false},
        {"/mnt", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isDriveAvailable(QString::fromUtf8(c.path), mounts), c.available) << c.path;
}

// The mount table is read as the kernel writes it; a share the automounter
// watches counts once it is mounted, not for its placeholder.
TEST(FolderAvailability, VolumesComeFromTheMountTable)
{
    // The doubled backslash puts the four characters \040 in the table, the octal escape for a
    // blank in a mount point.
    const std::string table = "/dev/sda1 / ext4 rw 0 0\n"
                              "# a comment line\n"
                              "tmpfs /media tmpfs rw 0 0\n"
                              "/dev/sdb1 /run/media/ann/My\\040Disk vfat rw 0 0\n"
                              "systemd-1 /mnt/nas autofs rw 0 0\n"
                              "systemd-1 /mnt/archive autofs rw 0 0\n"
                              "nas:/fonts /mnt/nas nfs4 rw 0 0\n"
                              "none relative ext4 rw 0 0\n";
    const std::vector<Kernova::Platform::MountEntry> entries = Kernova::Platform::mountTable(table);
    // The checks below index into the list, so a wrong count has to stop the test here. The
    // comment line gives no entry: / is at 0, /media at 1 and the USB disk at 2.
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_EQ(entries[2].point, "/run/media/ann/My Disk");
    EXPECT_EQ(entries[2].type, "vfat");
    // /mnt/nas stands in the table twice, first as autofs and then as nfs4, and the second makes
    // it count. /mnt/archive has only its autofs line and stays unavailable.
    const QStringList mounts = mountPointsOf(entries);
    struct Case {
        const char* path;
        bool available;
    };
    const std::vector<Case> cases = {
        {"/run/media/ann/My Disk/fonts", true},
        {"/mnt/nas/fonts", true},
        {"/mnt/archive/fonts", false},  // only the automounter's placeholder
        {"/media/ann/Disk/fonts", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isDriveAvailable(QString::fromUtf8(c.path), mounts), c.available) << c.path;
}

// Two conditions must hold together: the volume is mounted and the directory exists. This is
// stricter than isDriveAvailable, which accepts an absent folder on the root file system.
TEST(FolderAvailability, FoldersMustExistOnAnAvailableVolume)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // With only the root listed, the temporary directory has to lie outside folders such as /mnt
    // and /run/media, or the first check would report its volume as absent.
    const QStringList mounts = {QStringLiteral("/")};
    EXPECT_TRUE(isFolderAvailable(dir.path(), mounts));
    EXPECT_FALSE(isFolderAvailable(dir.path() + QStringLiteral("/gone"), mounts));
    EXPECT_FALSE(isFolderAvailable(QStringLiteral("/run/media/nobody/USB"), mounts));
    // The real mount table: the root file system is always mounted.
    EXPECT_TRUE(currentMountPoints().contains(QStringLiteral("/")));
    EXPECT_TRUE(isFolderAvailable(dir.path()));
}

// The comparison respects case and stops at component borders, so /fonts does not take in /fonts2.
// A trailing slash on the folder changes nothing, and a folder counts as lying in itself.
TEST(FolderAvailability, PathsInFoldersByWholeComponents)
{
    EXPECT_TRUE(isPathInFolder(QStringLiteral("/fonts/a.ttf"), QStringLiteral("/fonts")));
    EXPECT_TRUE(isPathInFolder(QStringLiteral("/fonts/a.ttf"), QStringLiteral("/fonts/")));
    EXPECT_TRUE(isPathInFolder(QStringLiteral("/fonts"), QStringLiteral("/fonts")));
    EXPECT_FALSE(isPathInFolder(QStringLiteral("/fonts2/a.ttf"), QStringLiteral("/fonts")));
    EXPECT_FALSE(isPathInFolder(QStringLiteral("/Fonts/a.ttf"), QStringLiteral("/fonts")));
}

}  // namespace
