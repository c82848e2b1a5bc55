/*
 * Checks the values that the font details view is filled with: embedding and licence texts,
 * feature tags, variation axes, the inspector report, companion documents and application font
 * families. Inputs are repository fixtures, small sfnt files built in memory and written to
 * temporary directories, or an installed CJK collection. Many results are QVariantMaps read by
 * string key, so the key spellings are as much under test as the values.
 */
#include "catalog/details/ApplicationFonts.h"
#include "catalog/details/CompanionDocuments.h"
#include "catalog/details/FontFeatures.h"
#include "catalog/details/FontFileDetails.h"
#include "catalog/details/InspectorReportMap.h"
#include "catalog/details/VariationAxes.h"
#include "fontfile/OpenTypeCatalog.h"
#include "tests/catalog/detailsFontBuilder.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace Kernova;
using namespace Kernova::Test;

namespace {

QString fixture(const char* relative)
{
    return QString::fromStdString(fixturePath(relative).string());
}

QString tempDir(const char* prefix)
{
    return QString::fromStdString(makeTempDir(prefix).string());
}

// Creates the parent folders first, so callers can name nested paths directly. The function
// returns void because ASSERT_TRUE needs that; a failed open ends this helper but not the calling
// test.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The file name is fixed, so a second font in the same directory would overwrite the first;
// callers pass a new temporary directory for each font.
QString writeFont(const QString& dir, const Bytes& bytes)
{
    const QString path = dir + "/font.ttf";
    writeFile(path, QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
    return path;
}

const char* const kPreview = "Preview & Print Embedding (May be embedded in documents for read-only view and print)";
const char* const kInstallable = "Installable Embedding (No embedding restrictions; font may be embedded into documents)";
const char* const kEditable = "Editable Embedding (May be embedded in documents and edited with application)";
const char* const kRestricted =
    "Restricted License Embedding (Cannot be modified or embedded without express permission)";

// The usage bits are 0x2 restricted, 0x4 preview and print, and 0x8 editable; 0x100 and 0x200 only
// add suffixes. So 0x0304 is 0x4 + 0x100 + 0x200 and gives the preview text with both suffixes,
// 0x0006 gives preview over restricted, and 0x0200 alone has no usage bit and reads as
// installable.
TEST(FontFileDetails, EmbeddingTextFollowsTheLeastRestrictiveUsageBit)
{
    const struct {
        int fsType;
        QString text;
    } cases[] = {
        {0x0304, QString(kPreview) + QString::fromUtf8(" \u2022 No Subsetting \u2022 Bitmap Embedding Only")},
        {0x000A, kEditable},  // restricted and editable both set: editable applies
        {0x0006, kPreview},
        {0x0002, kRestricted},
        {0x0000, kInstallable},
        {0x0200, QString(kInstallable) + QString::fromUtf8(" \u2022 Bitmap Embedding Only")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(embeddingPermissionText(c.fsType), c.text) << c.fsType;
}

TEST(FontFileDetails, LicenceTitlesAndSizes)
{
    EXPECT_EQ(licenseCategoryTitle("OpenSource"), "Open Source (SIL OFL / Apache / MIT)");
    EXPECT_EQ(licenseCategoryTitle("unknown"), "Standard / Proprietary License");
    EXPECT_EQ(licenseCategoryTitle(""), "Standard / Proprietary License");
    // 1536 bytes are 1.5 KB, which is rounded up to 2 rather than cut to 1.
    EXPECT_EQ(kilobyteText(1536), "2 KB");
    EXPECT_EQ(kilobyteText(0), "0 KB");
}

TEST(FontFileDetails, AParsedFileCompletesTheRowKeys)
{
    // The family differs from the name in the file, and the glyph count is 0, so the checks below
    // show that the parsed values replace both.
    QVariantMap d{{"family", "Row Family"}, {"subfamily", "Book"}, {"designer", "Row Designer"}, {"glyphCount", 0}};
    addFileDetails(d, fixture("fonts/DejaVuSans.ttf"));
    EXPECT_EQ(d.value("family").toString(), "DejaVu Sans");
    EXPECT_EQ(d.value("unitsPerEm").toInt(), 2048);
    EXPECT_GT(d.value("glyphCount").toInt(), 5000);
    EXPECT_TRUE(d.contains("fsType"));
    EXPECT_EQ(faceGlyphCount(fixture("fonts/DejaVuSans.ttf")), d.value("glyphCount").toInt());

    // 64 bytes of 'x' are no font. The call still supplies a usable em size of 1000, and the glyph
    // count the row already had stays at 7 instead of being reset.
    QVariantMap broken{{"glyphCount", 7}};
    const QString dir = tempDir("details");
    writeFile(dir + "/x.ttf", QByteArray(64, 'x'));
    addFileDetails(broken, dir + "/x.ttf");
    EXPECT_EQ(broken.value("unitsPerEm").toInt(), 1000);
    EXPECT_EQ(broken.value("glyphCount").toInt(), 7);
}

TEST(FontFeatures, TagsSortByByteValueAndTilesGetSampleGlyphs)
{
    const QString path =
        writeFont(tempDir("features"), buildSfnt({{"GSUB", gsubTable({"liga", "kern", "SS01", "calt", "liga"}, {})},
                                                  {"maxp", maxpTable(1)}}));
    // Upper case sorts before lower case by byte value ('S' is 0x53, 'c' is 0x63), so SS01 comes
    // first. The second liga is dropped.
    EXPECT_EQ(supportedOpenTypeTags(path), (QStringList{"SS01", "calt", "kern", "liga"}));
    const QVariantList detailed = detailedOpenTypeFeatures(path);
    QStringList tags;
    for (const QVariant& v : detailed)
        tags << v.toMap().value("tag").toString();
    EXPECT_EQ(tags.size(), 4);
    // removeDuplicates returns how many entries it removed, so 0 proves that the four tags are
    // distinct.
    EXPECT_EQ(tags.removeDuplicates(), 0);

    // Numbered sets such as ss01 and cv11 show the whole tag in capitals, while aalt and rlig show
    // their first two letters. Matching is case-sensitive: SS01 is not taken for the set ss01 and
    // is shortened to SS.
    const struct {
        const char* tag;
        QString glyph;
    } glyphs[] = {{"kern", "AV"}, {"ss01", "SS01"}, {"cv11", "CV11"}, {"aalt", "AA"}, {"rlig", "RL"},
                  {"zero", QString::fromUtf8("0\u0338")}, {"locl", QString::fromUtf8("\U0001F310")}, {"SS01", "SS"}};
    for (const auto& g : glyphs)
        EXPECT_EQ(featureSampleGlyph(g.tag), g.glyph) << g.tag;

    // A font without a GSUB table is a normal input and gives empty lists.
    const QString plain = writeFont(tempDir("nolayout"), buildSfnt({{"maxp", maxpTable(1)}}));
    EXPECT_TRUE(supportedOpenTypeTags(plain).isEmpty());
    EXPECT_TRUE(detailedOpenTypeFeatures(plain).isEmpty());
}

TEST(FontFeatures, ACollectionListsTheFeaturesOfItsFace)
{
    const QString cjk = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
    // A missing collection fails this test rather than skipping it, unlike the next test, which
    // just leaves those cases out.
    ASSERT_TRUE(QFileInfo::exists(cjk)) << "fonts-noto-cjk, which the test command installs";
    const QStringList tags = supportedOpenTypeTags(cjk, 0);
    for (const char* tag : {"vert", "locl", "palt"})
        EXPECT_TRUE(tags.contains(tag)) << tag;
    EXPECT_FALSE(supportedOpenTypeTags(cjk, 1).isEmpty());
    // A face index beyond the end of the collection gives an empty list, not the features of
    // another face.
    EXPECT_TRUE(supportedOpenTypeTags(cjk, 1000).isEmpty());
}

// The details view and the inspector report read one feature catalogue: the
// details' list is the catalogue's, entry for entry, for a built font and for
// each face of an installed collection.
TEST(FontFeatures, TheDetailsListIsTheInspectorCatalogue)
{
    // The tags mix familiar ones with an unfamiliar one (abcd), an upper-case variant (SS01) and a
    // duplicate (liga), so both lists must treat the odd cases alike.
    const QString built = writeFont(
        tempDir("samecatalogue"),
        buildSfnt({{"GSUB", gsubTable({"liga", "ss01", "zero", "abcd", "SS01", "cv07", "liga"}, {})},
                   {"maxp", maxpTable(1)}}));
    struct Case {
        QString path;
        uint32_t face;
    };
    std::vector<Case> cases{{built, 0}};
    const QString cjk = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
    if (QFileInfo::exists(cjk))
        cases.insert(cases.end(), {{cjk, 0}, {cjk, 3}});
    for (const Case& c : cases) {
        // Adds the path and face to each failure message below, since the same checks run for
        // several fonts.
        SCOPED_TRACE(c.path.toStdString() + " #" + std::to_string(c.face));
        OpenTypeCatalog catalog;
        ASSERT_TRUE(extractOpenTypeCatalog(c.path.toStdString(), catalog, c.face));
        const QVariantList detailed = detailedOpenTypeFeatures(c.path, c.face);
        // This has to be an ASSERT: the loop indexes `detailed` by the catalogue's positions and
        // would run past its end if the list were shorter.
        ASSERT_EQ(detailed.size(), qsizetype(catalog.features.size()));
        for (size_t i = 0; i < catalog.features.size(); ++i) {
            const OpenTypeFeature& f = catalog.features[i];
            const QVariantMap shown = detailed[qsizetype(i)].toMap();
            EXPECT_EQ(shown.value("tag").toString().toStdString(), f.tag);
            EXPECT_EQ(shown.value("name").toString().toStdString(), f.name) << f.tag;
            EXPECT_EQ(shown.value("category").toString().toStdString(), f.category) << f.tag;
            EXPECT_EQ(shown.value("description").toString().toStdString(), f.description) << f.tag;
            EXPECT_EQ(shown.value("sampleText").toString().toStdString(), f.sampleText) << f.tag;
            // The glyph is checked against featureSampleGlyph for the shown tag, not against a
            // field of the catalogue entry.
            EXPECT_EQ(shown.value("glyph").toString(), featureSampleGlyph(shown.value("tag").toString())) << f.tag;
            EXPECT_EQ(shown.value("isDefaultOn").toBool(), f.isDefaultOn) << f.tag;
        }
    }
}

// Neither source is sorted by tag: the fixture gives wght before wdth, while the JSON list below
// gives wdth first, each as stored.
TEST(VariationAxes, FileAxesComeInFileOrderAndTheBuiltInListByFamily)
{
    const QVariantList axes = variableAxesFromFile(fixture("generated/variable.ttf"));
    ASSERT_EQ(axes.size(), 2);
    EXPECT_EQ(axes[0].toMap().value("tag").toString(), "wght");
    EXPECT_EQ(axes[1].toMap().value("tag").toString(), "wdth");
    EXPECT_EQ(axes[0].toMap().value("value").toDouble(), 400.0);
    EXPECT_TRUE(variableAxesFromFile(fixture("fonts/DejaVuSans.ttf")).isEmpty());

    const QString dir = tempDir("axes");
    // The key is in lower case, and the lookup below uses outer spaces and mixed case, so axesFor
    // must trim and fold the name before it searches. XTRA has only a tag, to exercise the default
    // values.
    writeFile(dir + "/list.json", R"({"advent pro":{"family":"Advent Pro","axes":[
        {"tag":"wdth","name":"Width","min":100,"max":200,"default":100},{"tag":"wght","name":"Weight","min":100,"max":900,"default":400},
        {"tag":"XTRA"}]}})");
    BuiltInVariableAxes list(dir + "/list.json");
    const QVariantList advent = list.axesFor("  Advent PRO ");
    ASSERT_EQ(advent.size(), 3);
    EXPECT_EQ(advent[0].toMap().value("tag").toString(), "wdth");
    EXPECT_EQ(advent[1].toMap().value("max").toDouble(), 900.0);
    // The current value of an axis starts at its default, here 400.
    EXPECT_EQ(advent[1].toMap().value("value").toDouble(), 400.0);
    EXPECT_EQ(advent[2].toMap().value("max").toDouble(), 100.0);  // missing values take their defaults
    EXPECT_TRUE(list.axesFor("DejaVu Sans").isEmpty());
    // A list file that does not exist behaves as an empty list.
    EXPECT_TRUE(BuiltInVariableAxes(dir + "/missing.json").axesFor("advent pro").isEmpty());
}

TEST(VariationAxes, TheGoogleFontsListGivesAxesOfFamiliesWithoutAFile)
{
    // KERNOVA_DATA_DIR is a macro from the build, so the test reads the data file from there
    // whatever the working directory is.
    const QString list = QString::fromLocal8Bit(KERNOVA_DATA_DIR) + QStringLiteral("/google_variable_fonts.json");
    ASSERT_TRUE(QFileInfo::exists(list)) << "the committed Google Fonts data file";
    BuiltInVariableAxes axes(list);
    const QVariantList advent = axes.axesFor("Advent Pro");
    ASSERT_EQ(advent.size(), 2);
    EXPECT_EQ(advent[0].toMap().value("tag").toString(), "wdth");
    EXPECT_EQ(advent[1].toMap().value("tag").toString(), "wght");
    EXPECT_EQ(advent[1].toMap().value("default").toDouble(), 400.0);
}

TEST(InspectorReportMap, TheReportIsLaidOutWithHexTexts)
{
    // Eight digits padded with zeros, all in capitals including the X: 416 is 0x1A0 and becomes
    // 0X000001A0.
    EXPECT_EQ(inspectorHex(416), "0X000001A0");
    EXPECT_EQ(inspectorHex(12), "0X0000000C");
    const QVariantMap r = inspectorReportMap(fixture("fonts/DejaVuSans.ttf"));
    // Every valid head table carries this constant, so it shows that the field was read from the
    // right offset.
    EXPECT_EQ(r.value("head").toMap().value("magicNumber").toString(), "0X5F0F3CF5");
    // The descender is a signed 16-bit value; read as unsigned it would come out as a large
    // positive number.
    EXPECT_LT(r.value("hhea").toMap().value("descender").toInt(), 0);
    EXPECT_TRUE(r.contains("os2"));
    QStringList tags;
    for (const QVariant& t : r.value("tables").toList())
        tags << t.toMap().value("tag").toString();
    EXPECT_TRUE(tags.contains("glyf") && tags.contains("loca"));
    const QVariantMap cff = inspectorReportMap(fixture("fonts/Cantarell-Regular.otf"));
    bool hasCff = false;
    // Table tags are four characters, so the trailing space in "CFF " is part of the tag and must
    // survive into the report.
    for (const QVariant& t : cff.value("tables").toList())
        hasCff |= t.toMap().value("tag") == "CFF ";
    EXPECT_TRUE(hasCff);
    EXPECT_TRUE(inspectorReportMap(fixture("missing.ttf")).isEmpty());
}

// Keeps the order of the documents, so comparing the result with a list checks the ranking as well
// as the selection.
QStringList fileNames(const QVariantList& docs)
{
    QStringList out;
    for (const QVariant& d : docs)
        out << d.toMap().value("fileName").toString();
    return out;
}

// Licences come first, including one from the Licenses subfolder, then the readme, then the font
// log. Left out are the "._" file, the name without an extension, the PDF and the 600000-byte
// text, although all four have licence names.
TEST(CompanionDocuments, DocumentsBesideTheFontComeLicenceFirst)
{
    const QString dir = tempDir("docs") + "/Family";
    writeFile(dir + "/Font.ttf", "x");
    writeFile(dir + "/FONTLOG.txt", QByteArray(900, 'f'));
    writeFile(dir + "/README.md", "read me");
    writeFile(dir + "/OFL.txt", "licence");
    writeFile(dir + "/._license.txt", "mac");
    writeFile(dir + "/LICENSE", "no extension");
    writeFile(dir + "/License.pdf", "pdf");
    writeFile(dir + "/big-license.txt", QByteArray(600000, 'b'));
    writeFile(dir + "/Licenses/Apache-License.TXT", "sub");
    const QVariantList docs = folderCompanionDocuments(dir + "/Font.ttf", {});
    EXPECT_EQ(fileNames(docs), (QStringList{"OFL.txt", "Apache-License.TXT", "README.md", "FONTLOG.txt"}));
    const QVariantMap fontlog = docs.last().toMap();
    EXPECT_EQ(fontlog.value("type").toString(), "general");
    // Sizes below one kilobyte are given in plain bytes.
    EXPECT_EQ(fontlog.value("fileSizeFormatted").toString(), "900 B");
    EXPECT_EQ(docs.first().toMap().value("title").toString(), "License Agreement");

    // The callback answers true for every path it is given, which leaves out every document.
    EXPECT_TRUE(folderCompanionDocuments(dir + "/Font.ttf", [](const QString&) { return true; }).isEmpty());
    EXPECT_TRUE(folderCompanionDocuments(QString(), {}).isEmpty());
}

TEST(CompanionDocuments, TheParentFolderIsSearchedOnlyWhenNothingIsFound)
{
    const QString root = tempDir("parent");
    writeFile(root + "/readme.txt", "above");
    writeFile(root + "/Family/Font.ttf", "x");
    EXPECT_EQ(fileNames(folderCompanionDocuments(root + "/Family/Font.ttf", {})), QStringList{"readme.txt"});
    // One document beside the font is enough to end the search there, so the parent's readme.txt
    // disappears from the result.
    writeFile(root + "/Family/about.md", "here");
    EXPECT_EQ(fileNames(folderCompanionDocuments(root + "/Family/Font.ttf", {})), QStringList{"about.md"});
    // Inside an archive's __MACOSX folder the documents are skipped.
    writeFile(root + "/__MACOSX/Font.ttf", "x");
    // This licence is skipped, so the folder counts as having no documents and the search moves up
    // to the parent's readme.txt.
    writeFile(root + "/__MACOSX/license.txt", "resource fork");
    EXPECT_EQ(fileNames(folderCompanionDocuments(root + "/__MACOSX/Font.ttf", {})), QStringList{"readme.txt"});
}

TEST(CompanionDocuments, TextIsUtf8WhenValidAndLatin1Otherwise)
{
    // The encoding is chosen for the whole text. In mixed.txt the single byte E9 is not valid
    // UTF-8, so the earlier pair C3 A9 is read as two Latin-1 characters as well. The first case
    // also turns CRLF into LF.
    const QString dir = tempDir("enc");
    const struct {
        const char* name;
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"utf8.txt", "caf\xc3\xa9\r\nline", QString::fromUtf8("caf\u00e9\nline")},
        {"latin1.txt", "caf\xe9 \xa9 2020", QString::fromUtf8("caf\u00e9 \u00a9 2020")},
        {"mixed.txt", "\xc3\xa9 then \xe9", QString::fromUtf8("\u00c3\u00a9 then \u00e9")},
    };
    for (const auto& c : cases) {
        writeFile(dir + "/" + c.name, c.bytes);
        EXPECT_EQ(readCompanionText(dir + "/" + c.name), c.text) << c.name;
    }
    // A character cut by the read limit is not taken for invalid text.
    QByteArray longText(49999, 'a');
    longText += "\xc3\xa9 tail";
    writeFile(dir + "/long.txt", longText);
    const QString read = readCompanionText(dir + "/long.txt");
    EXPECT_EQ(read.size(), 49999);
    // 100000 / 1024 is 97.66, rounded to 98.
    EXPECT_EQ(companionSizeText(100000), "98 KB");
}

// A plain path may contain real percent signs, so "100%25" and "A%41" stay as they are. The file
// scheme is recognised in either case.
TEST(ApplicationFonts, OnlyUrlsArePercentDecoded)
{
    const struct {
        const char *argument, *path;
    } cases[] = {
        {"file:///tmp/My%20Font.ttf", "/tmp/My Font.ttf"},
        {"FILE:///tmp/a.ttf", "/tmp/a.ttf"},
        {"/tmp/100%25/A%41.ttf", "/tmp/100%25/A%41.ttf"},
        {"/tmp/dir/a.ttf", "/tmp/dir/a.ttf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(applicationFontLocalPath(c.argument), c.path) << c.argument;
}

TEST(ApplicationFonts, EachFileIsRegisteredOnce)
{
    const QString dir = tempDir("appfont");
    writeFile(dir + "/My Font.ttf", "x");
    int calls = 0;
    // Stands in for the real registration and counts its calls. It gives a family only for the
    // decoded name "My Font.ttf", so a path still holding %20 would return nothing.
    ApplicationFontCache cache([&calls](const QString& path) {
        ++calls;
        return QFileInfo(path).fileName() == "My Font.ttf" ? QStringList{"Mine"} : QStringList{};
    });
    const QString url = "file://" + dir + "/My%20Font.ttf";
    EXPECT_EQ(cache.registerFont(url), "Mine");
    EXPECT_EQ(cache.registerFont(url), "Mine");
    // The URL and the plain path name the same file, so they must share one cache entry;
    // loadedFamily below uses that entry too, which keeps the count at 1.
    EXPECT_EQ(cache.registerFont(dir + "/My Font.ttf"), "Mine");
    EXPECT_EQ(cache.loadedFamily(dir + "/My Font.ttf", "Row", ""), "Mine");
    EXPECT_EQ(calls, 1);
    // A missing file gives an empty family without reaching the callback, and an empty path falls
    // back to the row's family, so the count checked below is still 1.
    EXPECT_EQ(cache.registerFont(dir + "/missing.ttf"), "");
    EXPECT_EQ(cache.loadedFamily("", "Row", ""), "Row");
    EXPECT_EQ(calls, 1);

    // Built without a callback, the cache registers the font itself, so the family comes from the
    // file and not from the row. The second request must not add a registration.
    ApplicationFontCache real;
    EXPECT_EQ(real.loadedFamily(fixture("fonts/DejaVuSans.ttf"), "Row", ""), "DejaVu Sans");
    EXPECT_EQ(real.loadedFamily(fixture("fonts/DejaVuSans.ttf"), "Row", ""), "DejaVu Sans");
    EXPECT_EQ(real.registrations(), 1);
}

}  // namespace
