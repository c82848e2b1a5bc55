/*
 * Follows a specimen request on its way to a font file: identifySpecimenFont turns a parsed query
 * and the catalogue's rows into a record, and findLocalSpecimenFile turns such a record into a
 * path. Smaller functions are tested alone: name cleaning, acceptance of cached downloads, and the
 * look at a file's first bytes and table directory. Some calls delete the files they refuse, so
 * the steps inside those tests depend on their order and work on temporary folders.
 */
#include "render/SpecimenFontResolver.h"
#include "tests/render/ProviderTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <gtest/gtest.h>

using namespace Kernova;
using namespace Kernova::Test;

namespace {

QString tempFolder(const char* prefix)
{
    return QString::fromStdString(makeTempDir(prefix).string());
}

void writeBytes(const QString& path, qint64 size)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(size, 'x'));
}

TEST(SanitizeFileName, TrimsAndReplacesReservedCharacters)
{
    EXPECT_EQ(sanitizeFileName(QStringLiteral("  Open/Sans:Pro  ")), QStringLiteral("Open_Sans_Pro"));
    // Each reserved character becomes one underscore and runs aren't merged: the seven between A
    // and B give seven.
    EXPECT_EQ(sanitizeFileName(QStringLiteral("A\\*?\"<>|B")), QStringLiteral("A_______B"));
    EXPECT_EQ(sanitizeFileName(QStringLiteral("Open Sans")), QStringLiteral("Open Sans"));
}

TEST(CachedFontFiles, SmallFilesAreDeletedOnlyInsideTheCacheFolder)
{
    const QString cache = tempFolder("gcache");
    const QString outside = tempFolder("outside");
    // The limit is 8000 bytes: 7999 is refused and deleted, 8000 is kept. The content is plain x
    // characters, so size decides here, not whether the file is a font.
    writeBytes(cache + "/small.ttf", 7999);
    writeBytes(cache + "/big.ttf", 8000);
    writeBytes(outside + "/small.ttf", 10);
    // The target has 10 bytes, so by size alone it would be deleted; what saves it and the link is
    // that a link isn't a regular file.
    QFile::link(outside + "/small.ttf", cache + "/link.ttf");
    QDir(cache).mkpath("sub");
    writeBytes(cache + "/sub/small.ttf", 10);

    EXPECT_FALSE(acceptCachedFontFile(cache + "/small.ttf", cache));
    EXPECT_FALSE(QFileInfo::exists(cache + "/small.ttf"));
    EXPECT_TRUE(acceptCachedFontFile(cache + "/big.ttf", cache));

    // Not directly in the cache folder, or not a regular file: refused, kept.
    EXPECT_FALSE(acceptCachedFontFile(outside + "/small.ttf", cache));
    EXPECT_FALSE(acceptCachedFontFile(cache + "/link.ttf", cache));
    EXPECT_FALSE(acceptCachedFontFile(cache + "/sub/small.ttf", cache));
    // The text of this path begins with the cache folder but leads out of it, to a sibling
    // temporary folder; a mere comparison of prefixes would let the outside file be deleted.
    EXPECT_FALSE(acceptCachedFontFile(cache + "/../" + QFileInfo(outside).fileName() + "/small.ttf", cache));
    EXPECT_TRUE(QFileInfo::exists(outside + "/small.ttf"));
    EXPECT_TRUE(QFileInfo(cache + "/link.ttf").isSymLink());
    EXPECT_TRUE(QFileInfo::exists(cache + "/sub/small.ttf"));
}

TEST(ColourTables, FoundInTheTableDirectory)
{
    struct Case {
        const char* fixture;
        bool colour;
    };
    // A font counts as coloured through any of four kinds of table: COLR with CPAL, CBDT, SVG or
    // sbix. A truncated directory or a missing file answers false instead of failing.
    const Case cases[] = {{"generated/colr-cpal.ttf", true}, {"generated/cbdt.ttf", true}, {"generated/svg.ttf", true},
                          {"generated/sbix.ttf", true},      {"fonts/DejaVuSans.ttf", false},
                          {"generated/tables-201.ttf", false}, {"generated/truncated-tables.ttf", false}};
    for (const Case& c : cases)
        EXPECT_EQ(fileHasColorTables(fixture(c.fixture)), c.colour) << c.fixture;
    EXPECT_FALSE(fileHasColorTables(QStringLiteral("/nonexistent/font.ttf")));
}

TEST(LocalSpecimenFile, GoogleCacheNamesAreTriedInOrder)
{
    const QString cache = tempFolder("gorder");
    SpecimenFontRecord font;
    font.family = QStringLiteral("Open Sans");
    font.style = QStringLiteral("Bold");
    font.isGoogle = true;

    // With just the spaceless name present it is accepted; once the spelling with a space exists
    // too, that one is preferred. Adding the files in the opposite order would not show the
    // fallback.
    ASSERT_TRUE(copyFile(dejaVu(), cache + "/OpenSans-Bold.ttf"));
    EXPECT_EQ(findLocalSpecimenFile(font, QString(), cache), cache + "/OpenSans-Bold.ttf");
    ASSERT_TRUE(copyFile(dejaVu(), cache + "/Open Sans-Bold.ttf"));
    EXPECT_EQ(findLocalSpecimenFile(font, QString(), cache), cache + "/Open Sans-Bold.ttf");

    SpecimenFontRecord regular = font;
    regular.style.clear();
    ASSERT_TRUE(copyFile(dejaVu(), cache + "/Open Sans.ttf"));
    EXPECT_EQ(findLocalSpecimenFile(regular, QString(), cache), cache + "/Open Sans.ttf");
}

TEST(LocalSpecimenFile, UprightNamesHoldingItalicsAreDeletedAndListingsMatchWeight)
{
    const QString cache = tempFolder("gitalic");
    // An oblique font under an upright name is a wrong cache entry: the lookup returns nothing and
    // removes the file, which lets the next step put an upright Regular in the same place.
    ASSERT_TRUE(copyFile(kObliqueFont, cache + "/Fam-Regular.ttf"));
    SpecimenFontRecord font;
    font.family = QStringLiteral("Fam");
    font.isGoogle = true;
    EXPECT_TRUE(findLocalSpecimenFile(font, QString(), cache).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(cache + "/Fam-Regular.ttf"));

    // A Bold request takes no Regular file from the listing, only a
    // variable font (padded past the broken-download size).
    ASSERT_TRUE(copyFile(dejaVu(), cache + "/Fam-Regular.ttf"));
    SpecimenFontRecord bold = font;
    bold.style = QStringLiteral("Bold");
    EXPECT_TRUE(findLocalSpecimenFile(bold, QString(), cache).isEmpty());
    ASSERT_TRUE(copyFile(fixture("generated/variable.ttf"), cache + "/Fam[wght].ttf"));
    {
        // The inner scope closes the file, so the padding is on disk before the lookup reads its
        // size. Bytes added at the end leave the font readable, as table offsets count from the
        // start.
        QFile f(cache + "/Fam[wght].ttf");
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write(QByteArray(8000, '\0'));
    }
    EXPECT_EQ(findLocalSpecimenFile(bold, QString(), cache), cache + "/Fam[wght].ttf");
}

TEST(FontIdentity, GoogleAddressesMatchRowsByCoreName)
{
    FakeCatalog catalog;
    SpecimenFontRow row;
    row.family = QStringLiteral("Roboto Flex");
    row.style = QStringLiteral("Regular");
    row.casing = QStringLiteral("uppercase");
    catalog.rows.insert(3, row);

    // The scheme is accepted in upper case. RobotoFlex[GRAD,XOPQ].ttf without its axis list equals
    // the row's family without its space, so family and casing are those of the row.
    const auto font = identifySpecimenFont(
        parseSpecimenQuery(QStringLiteral("3?path=HTTPS%3A%2F%2Fexample.org%2Ffonts%2FRobotoFlex%5BGRAD,XOPQ%5D.ttf")),
        &catalog);
    ASSERT_TRUE(font.has_value());
    EXPECT_TRUE(font->isGoogle);
    EXPECT_EQ(font->family, QStringLiteral("Roboto Flex"));
    EXPECT_EQ(font->casing, QStringLiteral("uppercase"));
}

TEST(FontIdentity, RequestsWithoutAFontOrOverPlainHttpHaveNone)
{
    FakeCatalog catalog;
    struct Case {
        const char* id;
        bool found;
    };
    const Case cases[] = {
        {"path?t=a", false},
        {"path?fam=", false},
        {"path?fam=Inter&style=Bold", true},
        {"path?path=http%3A%2F%2Fexample.org%2FA.ttf", false},
        {"path?path=https%3A%2F%2Fexample.org%2FA.ttf", true},
        {"path?path=%2Fnonexistent%2FA.ttf", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(identifySpecimenFont(parseSpecimenQuery(QString::fromUtf8(c.id)), &catalog).has_value(), c.found)
            << c.id;
}

// A request naming a local file that is not a font is refused by the one
// look at its first bytes, before any renderer opens it.
TEST(FontIdentity, LocalFilesThatAreNotFontsAreRefusedAtOnce)
{
    FakeCatalog catalog;
    const QString dir = QString::fromStdString(Kernova::Test::makeTempDir("not-fonts").string());
    struct Case {
        const char* name;
        QByteArray bytes;
        bool found;
    };
    // A QByteArray made from a bare literal ends at the first zero byte, so the last two files
    // hold just their four-letter signature, and that is enough to be accepted.
    const Case cases[] = {
        {"shadow.ttf", "root:*:19000:0:99999:7:::\n", false},
        {"empty.ttf", "", false},
        {"short.otf", "OT", false},
        {"png.ttf", "\x89PNG\r\n\x1a\n", false},
        {"woff.woff", "wOFF\0\1\0\0", true},
        {"collection.ttc", "ttcf\0\1\0\0", true},
    };
    for (const Case& c : cases) {
        const QString path = dir + QLatin1Char('/') + QLatin1String(c.name);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        const QString id = QStringLiteral("path?path=") + QString::fromLatin1(QUrl::toPercentEncoding(path));
        EXPECT_EQ(identifySpecimenFont(parseSpecimenQuery(id), &catalog).has_value(), c.found) << c.name;
        EXPECT_EQ(startsLikeAFontFile(path), c.found) << c.name;
    }
    EXPECT_TRUE(startsLikeAFontFile(dejaVu()));
    EXPECT_FALSE(startsLikeAFontFile(dir)) << "a folder";
}

TEST(FontIdentity, AMovedFileIsFoundThroughTheRowStyles)
{
    FakeCatalog catalog;
    SpecimenFontRow row;
    row.family = QStringLiteral("DejaVu Sans");
    // The three values are the style's name, its recorded path and the path that ends up as
    // localPath. The requested folder matches neither path, so only the file name can lead to this
    // entry.
    row.styles = {{QStringLiteral("Book"), QStringLiteral("/gone/DejaVuSans.ttf"), dejaVu()}};
    catalog.rows.insert(0, row);
    const auto font = identifySpecimenFont(
        parseSpecimenQuery(QStringLiteral("0?path=%2Fold%2Fplace%2FDejaVuSans.ttf")), &catalog);
    ASSERT_TRUE(font.has_value());
    EXPECT_EQ(font->localPath, dejaVu());
    EXPECT_EQ(font->style, QStringLiteral("Book"));
}

}  // namespace

TEST(LocalSpecimenFile, AnInstalledFontIsNeverTakenForABrokenDownload)
{
    // A Noto font of one historic script is a few kilobytes; a catalogue row
    // may know its family from the Google catalogue. The installed file is
    // the font: it is drawn, kept, and nothing is downloaded for it.
    const QString cache = tempFolder("gsmall-cache");
    const QString installed = tempFolder("gsmall-installed") + "/NotoSansLydian-Regular.ttf";
    ASSERT_TRUE(copyFile(QStringLiteral("/usr/share/fonts/truetype/noto/NotoSansLydian-Regular.ttf"), installed));
    // Guards the test itself: at 8000 bytes or more the size rule wouldn't apply and the result
    // would prove nothing.
    ASSERT_LT(QFileInfo(installed).size(), 8000);
    SpecimenFontRecord font;
    font.family = QStringLiteral("Noto Sans Lydian");
    font.isGoogle = true;
    font.filePath = font.localPath = installed;
    EXPECT_EQ(findLocalSpecimenFile(font, installed, cache), installed);
    EXPECT_TRUE(QFileInfo::exists(installed));
}
