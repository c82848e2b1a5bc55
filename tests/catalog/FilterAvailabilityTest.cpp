// Volume and folder availability on mount points.
#include "catalog/filter/FolderAvailability.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(FolderAvailability, VolumesBelowTheMountFoldersNeedAMount)
{
    const QStringList mounts = {QStringLiteral("/"), QStringLiteral("/media"), QStringLiteral("/run/media/ann/USB"),
                                QStringLiteral("/mnt/share")};
    struct Case {
        const char* path;
        bool available;
    };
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

TEST(FolderAvailability, FoldersMustExistOnAnAvailableVolume)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QStringList mounts = {QStringLiteral("/")};
    EXPECT_TRUE(isFolderAvailable(dir.path(), mounts));
    EXPECT_FALSE(isFolderAvailable(dir.path() + QStringLiteral("/gone"), mounts));
    EXPECT_FALSE(isFolderAvailable(QStringLiteral("/run/media/nobody/USB"), mounts));
    // The real mount table: the root file system is always mounted.
    EXPECT_TRUE(currentMountPoints().contains(QStringLiteral("/")));
    EXPECT_TRUE(isFolderAvailable(dir.path()));
}

TEST(FolderAvailability, PathsInFoldersByWholeComponents)
{
    EXPECT_TRUE(isPathInFolder(QStringLiteral("/fonts/a.ttf"), QStringLiteral("/fonts")));
    EXPECT_TRUE(isPathInFolder(QStringLiteral("/fonts/a.ttf"), QStringLiteral("/fonts/")));
    EXPECT_TRUE(isPathInFolder(QStringLiteral("/fonts"), QStringLiteral("/fonts")));
    EXPECT_FALSE(isPathInFolder(QStringLiteral("/fonts2/a.ttf"), QStringLiteral("/fonts")));
    EXPECT_FALSE(isPathInFolder(QStringLiteral("/Fonts/a.ttf"), QStringLiteral("/fonts")));
}

}  // namespace
