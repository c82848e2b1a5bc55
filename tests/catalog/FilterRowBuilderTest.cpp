// The family row builder: grouping, per-style inference, classification
// votes and names, the representative style and files that are gone.
#include "catalog/filter/RowBuilder.h"
#include "catalog/filter/RowInference.h"
#include "fontfile/SampleTexts.h"
#include "google/GoogleFontCache.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Makes a record with just the fields grouping needs. Everything else keeps its default, so a test
// sets only what it is about. The shared write time of 100 matters where two files compete for one
// style.
Kernova::DbFontRecord rec(const std::string& family, const std::string& style, const std::string& path,
                          int64_t writeTime = 100)
{
    Kernova::DbFontRecord r;
    r.familyName = family;
    r.styleName = style;
    r.filePath = path;
    r.format = "TTF";
    r.lastWriteTime = writeTime;
    r.fileSize = 1000;
    return r;
}

// Calls the row builder with neutral settings. With -1 no class is filtered out, and with an empty
// existence check the files are not looked for, which is why most tests can use paths that do not
// exist.
QList<FontItem> build(const std::vector<Kernova::DbFontRecord>& records, const CatalogFilterSnapshot& filter = {},
                      int classificationFilter = -1, const FileExistenceCheck& exists = {})
{
    return groupRecordsIntoRows(records, {}, {}, QStringLiteral("preview"), 1, nullptr, classificationFilter, false,
                                filter, exists);
}

// Returns a pointer into the row's own style list, valid while the row lives unchanged, or nullptr
// if no style has exactly this name.
const FontStyleItem* styleNamed(const FontItem& row, const QString& name)
{
    for (const FontStyleItem& s : row.styles) {
        if (s.styleName == name)
            return &s;
    }
    return nullptr;
}

TEST(RowBuilder, GroupingKeysAndDuplicates)
{
    // No family name: the file name stands in, case kept, for each file of
    // a run of records without one.
    QList<FontItem> rows = build({rec("", "", "/home/Ann/Fonts/Acme-Bold.otf"), rec("", "", "/home/Ann/Fonts/Zeta.ttf"),
                                  rec(" ", "", "/home/Ann/.hidden")});
    // The records without a family name must not fall together into one nameless family. A name
    // made of a blank counts as missing as well.
    ASSERT_EQ(rows.size(), 3);
    // The leading dot belongs to the name and is not taken for the start of an extension, which
    // would leave nothing. The row also sorts before "Acme-Bold".
    EXPECT_EQ(rows[0].family, QStringLiteral(".hidden"));
    EXPECT_EQ(rows[1].family, QStringLiteral("Acme-Bold"));
    // An empty style name is shown as Regular.
    EXPECT_EQ(rows[1].subfamily, QStringLiteral("Regular"));
    EXPECT_EQ(rows[2].family, QStringLiteral("Zeta"));

    // One style in two files: the newer file represents it.
    rows = build({rec("Acme", "Bold", "/home/Ann/Fonts/Acme-Bold.ttf", 100),
                  rec("ACME", "bold", "/home/Ann/Fonts/Old/ACME-BOLD.TTF", 200)});
    // Family and style names are compared without case, so "ACME" with "bold" joins "Acme" with
    // "Bold" as one style of one row.
    ASSERT_EQ(rows.size(), 1);
    ASSERT_EQ(rows[0].styles.size(), 1);
    // 200 is later than 100, so the file in Old represents the style. The other is not lost but
    // kept as a duplicate path.
    EXPECT_EQ(rows[0].styles[0].filePath, QStringLiteral("/home/Ann/Fonts/Old/ACME-BOLD.TTF"));
    EXPECT_EQ(rows[0].styles[0].duplicatePaths, QStringList{QStringLiteral("/home/Ann/Fonts/Acme-Bold.ttf")});

    // A library copy of a system family with another version is a row of its own.
    auto system = rec("Acme", "Regular", "/usr/share/fonts/Acme.ttf");
    // The separate row applies to a copy beside a system font, so this flag is what brings the
    // versions into play.
    system.isSystem = true;
    system.version = "Version 1.000";
    auto copy = rec("Acme", "Regular", "/home/Ann/Fonts/Acme.ttf");
    copy.version = "2.0";
    EXPECT_EQ(build({system, copy}).size(), 2);
    // "v1.000" and "Version 1.000" mean the same version: the prefix is ignored in the comparison,
    // and the copy joins the system row.
    copy.version = "v1.000";
    EXPECT_EQ(build({system, copy}).size(), 1);
    // An empty version says nothing about a difference, so the copy stays in the system family's
    // row.
    copy.version.clear();
    EXPECT_EQ(build({system, copy}).size(), 1);
}

TEST(RowBuilder, StylesInferredFromNamesAndPaths)
{
    struct Case {
        const char* name;
        Kernova::DbFontRecord record;
        int weight;
        int width;
        int caseClass;
        bool monospace;
    };
    auto upper = rec("Acme", "Regular", "/f/Acme.ttf");
    // The record's casing text, not its name, is what should turn propCase into 1.
    upper.casing = "uppercase";
    auto bothWeights = rec("Acme", "Bold Light", "/f/Acme-BL.ttf");
    // Sets the weight this case expects to find unchanged. With both "Bold" and "Light" in the
    // style name the words cancel out and the record's own value stands.
    bothWeights.propWeight = 1;
    // The expected columns are weight (0 light, 1 regular, 2 bold), width (0 condensed, 1 normal),
    // case and spacing. "UltraLight" must give 0 although "Ultra" alone gives 2, and "Highlight"
    // must stay 1 since words are matched whole. A Mono folder marks a font as monospaced, but not
    // when a Monotype folder follows it.
    const std::vector<Case> cases = {
        {"UltraLight", rec("Acme", "UltraLight", "/f/Acme-UltraLight.ttf"), 0, 1, 0, false},
        {"Ultra", rec("Acme", "Ultra", "/f/Acme-U.ttf"), 2, 1, 0, false},
        {"Highlight is not light", rec("Acme", "Highlight", "/f/Acme-H.ttf"), 1, 1, 0, false},
        {"bold and light keep the record", bothWeights, 1, 1, 0, false},
        {"condensed from the path", rec("Acme", "Regular", "/f/Acme-Condensed.ttf"), 1, 0, 0, false},
        {"condensed and wide keep the record", rec("Acme", "Condensed Wide", "/f/Acme-CW.ttf"), 1, 1, 0, false},
        {"uppercase casing", upper, 1, 1, 1, false},
        {"mono folder", rec("Acme", "Regular", "/home/Ann/Mono/Acme.ttf"), 1, 1, 0, true},
        {"monotype folder", rec("Acme", "Regular", "/home/Ann/Mono/Monotype/Acme.ttf"), 1, 1, 0, false},
    };
    // Each record is built alone, so styles[0] is its style and no other file can influence the
    // result.
    for (const auto& c : cases) {
        const QList<FontItem> rows = build({c.record});
        ASSERT_EQ(rows.size(), 1) << c.name;
        const FontStyleItem& s = rows[0].styles[0];
        EXPECT_EQ(s.propWeight, c.weight) << c.name;
        EXPECT_EQ(s.propWidth, c.width) << c.name;
        EXPECT_EQ(s.propCase, c.caseClass) << c.name;
        EXPECT_EQ(s.isMonospace, c.monospace) << c.name;
    }
}

TEST(RowBuilder, ColourFontsAreNeverOpenType)
{
    // The record says OTF and sets no colour flag, so nothing but the family name can tell the
    // builder that this is a colour font.
    auto otf = rec("Nabla", "Regular", "/f/Nabla.otf");
    otf.format = "OTF";
    auto plain = rec("Plain", "Regular", "/f/Plain.otf");
    // Written in small letters to show that the row's format is put into capitals.
    plain.format = "otf";
    const QList<FontItem> rows = build({otf, plain});
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].format, QStringLiteral("COLOR"));
    EXPECT_TRUE(rows[0].isColor);
    // Although the file is an .otf, the colour format excludes the OpenType flag, so the row does
    // not count as both.
    EXPECT_FALSE(rows[0].isOpenType);
    EXPECT_EQ(rows[1].format, QStringLiteral("OTF"));
    EXPECT_TRUE(rows[1].isOpenType);
}

TEST(RowBuilder, ClassificationFromVotesAndNames)
{
    struct Case {
        const char* name;
        std::vector<Kernova::DbFontRecord> records;
        int classification;
        const char* category;
    };
    // Makes a record that already carries a classifier result: a class and the confidence with
    // which it votes. The style is part of the path, so two styles of a family are different
    // files.
    auto classified = [](const char* family, const char* style, int cls, float conf) {
        auto r = rec(family, style, std::string("/f/") + family + "-" + style + ".ttf");
        r.classification = cls;
        r.categoryConf = conf;
        return r;
    };
    // Names come first where they are clear: "Wingdings" is 8 despite a vote of 0.9 for class 0,
    // and "Open Sans" is 1 although "Open" ends in "pen". Otherwise confidences are summed per
    // class. Class 8 wins with 0.5 against 0.2, an equal 0.9 goes to the lower class, and a
    // Regular style decides alone, even with 0.1 against 0.9.
    const std::vector<Case> cases = {
        {"fixedsys", {rec("Fixedsys Excelsior", "Regular", "/f/FSEX300.ttf")}, 5, "Monospace"},
        {"symbol sans", {rec("Symbol Sans", "Regular", "/f/SymSans.ttf")}, 8, "Dingbats & Ornaments"},
        {"wingdings over the classifier", {classified("Wingdings", "Regular", 0, 0.9f)}, 8, "Dingbats & Ornaments"},
        {"nothing decides: no class", {rec("Acme", "Regular", "/f/Acme.ttf")}, 255, ""},
        {"lato: no class", {rec("Lato", "Regular", "/f/Lato.ttf")}, 255, ""},
        {"acme pen", {rec("Acme Pen", "Regular", "/f/AcmePen.ttf")}, 6, "Handwritten"},
        {"open sans before pen", {rec("Open Sans", "Regular", "/f/OpenSans.ttf")}, 1, "Sans-Serif"},
        {"tie to the lower class", {classified("Acme", "Bold", 1, 0.9f), classified("Acme", "Italic", 0, 0.9f)}, 0,
         "Serif"},
        {"dingbat class by a larger sum", {classified("Acme", "Bold", 0, 0.2f), classified("Acme", "Italic", 8, 0.5f)},
         8, "Dingbats & Ornaments"},
        {"a regular style decides", {classified("Acme", "Bold", 0, 0.9f), classified("Acme", "Regular", 3, 0.1f)}, 3,
         "Script"},
    };
    for (const auto& c : cases) {
        const QList<FontItem> rows = build(c.records);
        ASSERT_EQ(rows.size(), 1) << c.name;
        EXPECT_EQ(rows[0].classification, c.classification) << c.name;
        EXPECT_EQ(rows[0].category, QString::fromUtf8(c.category)) << c.name;
    }
    // The class filter keeps what the card shows: a family the classifier
    // left alone but whose name says serif is a Serif card and passes the
    // Serif filter; an undecided family passes no class.
    const std::vector<Kernova::DbFontRecord> mixed = {rec("DejaVu Serif", "Book", "/f/DejaVuSerif.ttf"),
                                                      rec("Noto Sans", "Regular", "/f/NotoSans.ttf"),
                                                      rec("Carlito", "Regular", "/f/Carlito.ttf")};
    // Class 7 expects no family at all. Carlito has neither a vote nor a telling name, so it must
    // not turn up under any of the three filters.
    for (const auto& [filter, family] : std::vector<std::pair<int, QString>>{
             {0, QStringLiteral("DejaVu Serif")}, {1, QStringLiteral("Noto Sans")}, {7, QString()}}) {
        const QList<FontItem> kept = build(mixed, {}, filter);
        SCOPED_TRACE(filter);
        ASSERT_EQ(kept.size(), family.isEmpty() ? 0 : 1);
        if (!family.isEmpty()) {
            EXPECT_EQ(kept[0].family, family);
            // The card's category must be the very name of the class that was filtered for.
            EXPECT_EQ(kept[0].category, classificationName(filter));
        }
    }
    // The name gives this family class 5, Monospace, yet its one style is not marked as
    // monospaced. The class must not set the row's spacing flag.
    const QList<FontItem> fixedsys = build({rec("Fixedsys Excelsior", "Regular", "/f/FSEX300.ttf")});
    EXPECT_FALSE(fixedsys[0].isMonospace) << "the row's spacing is its style's";
}

TEST(RowBuilder, RepresentativeStyle)
{
    auto bold = rec("Acme", "Bold", "/f/Acme-B.ttf");
    bold.propWeight = 2;
    // Bold is put first, so that Regular can be chosen only for being the regular style and not
    // for its place in the list.
    const std::vector<Kernova::DbFontRecord> records = {bold, rec("Acme", "Regular", "/f/Acme-R.ttf"),
                                                        rec("Acme", "Italic", "/f/Acme-I.ttf")};
    EXPECT_EQ(build(records)[0].subfamily, QStringLiteral("Regular"));
    CatalogFilterSnapshot heavy;
    // With the weight filter at 2 only Bold fits, so it must represent the row, and the row's file
    // path must follow it.
    heavy.weight = 2;
    const QList<FontItem> rows = build(records, heavy);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].subfamily, QStringLiteral("Bold"));
    EXPECT_EQ(rows[0].filePath, QStringLiteral("/f/Acme-B.ttf"));
    // No style has weight 0, so the whole family goes, not just its representative.
    heavy.weight = 0;
    EXPECT_TRUE(build(records, heavy).isEmpty()) << "no light style";
}

TEST(RowBuilder, FilesThatAreGoneLeaveTheRow)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString base = dir.path() + QStringLiteral("/My Fonts");
    ASSERT_TRUE(QDir().mkpath(base));
    // Creates a file of one byte. An ASSERT in a lambda leaves only the lambda, so a failed open
    // would show up again in the row checks below.
    const auto touch = [&](const QString& name) {
        QFile f(base + QLatin1Char('/') + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    };
    touch(QStringLiteral("Acme-Regular.TTF"));
    touch(QStringLiteral("Acme-Italic.ttf"));
    const std::string b = base.toStdString();
    // Four records but two files: Acme has lost its Bold, and Gone has lost its only style.
    const std::vector<Kernova::DbFontRecord> records = {
        rec("Acme", "Regular", b + "/Acme-Regular.TTF"),
        rec("Acme", "Italic", b + "/Acme-Italic.ttf"),
        rec("Acme", "Bold", b + "/Acme-Bold.ttf"),
        rec("Gone", "Regular", b + "/Gone.ttf"),
    };
    int batches = 0;
    // Wraps the real check to count its calls. The builder is meant to collect all paths and ask
    // once, not once per family or style.
    const FileExistenceCheck check = [&](const QStringList& paths) {
        ++batches;
        return existingFontFiles(paths);
    };
    QList<FontItem> rows = build(records, {}, -1, check);
    EXPECT_EQ(batches, 1) << "every file checked in one batch";
    // A family without any remaining file gives no row, so Gone disappears while Acme stays with
    // two of its three styles.
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].family, QStringLiteral("Acme"));
    EXPECT_EQ(rows[0].styleCount, 2);
    EXPECT_EQ(rows[0].subfamily, QStringLiteral("Regular")) << "a file name with capitals is found";
    EXPECT_EQ(styleNamed(rows[0], QStringLiteral("Bold")), nullptr);

    // Removes the style that represented the row, which forces the builder to choose another one
    // from what is left.
    ASSERT_TRUE(QFile::remove(base + QStringLiteral("/Acme-Regular.TTF")));
    rows = build(records, {}, -1, check);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].subfamily, QStringLiteral("Italic")) << "the first remaining style stands in";
    EXPECT_EQ(rows[0].familyId, 1);

    // Ids are handed out per family, also to families that are dropped.
    const QList<FontItem> withGone = build({rec("Gone", "Regular", b + "/Gone.ttf"), records[1]}, {}, -1, check);
    ASSERT_EQ(withGone.size(), 1);
    // Gone is listed first in the input, but ids follow the sorted families, so Acme gets 1 and
    // Gone 2.
    EXPECT_EQ(withGone[0].familyId, 1) << "acme sorts first";
    // Zulu borrows the existing italic file so that it survives, while the file of Mid does not
    // exist. Sorted, the ids are Acme 1, Mid 2 and Zulu 3, and dropping Mid must not move Zulu to
    // 2.
    const QList<FontItem> later = build({records[1], rec("Mid", "Regular", b + "/Mid.ttf"),
                                         rec("Zulu", "Regular", b + "/Acme-Italic.ttf")}, {}, -1, check);
    ASSERT_EQ(later.size(), 2);
    EXPECT_EQ(later[0].familyId, 1);
    EXPECT_EQ(later[1].familyId, 3) << "the dropped middle family keeps its id";

    // The answers come in the order of the paths, one for each. A name in the wrong case, a file
    // on a drive that is not mounted and an empty path all count as missing.
    const std::vector<bool> found = existingFontFiles({base + "/Acme-Italic.ttf", base + "/acme-italic.ttf",
                                                       QStringLiteral("/run/media/nobody/USB/a.ttf"), QString()});
    EXPECT_EQ(found, (std::vector<bool>{true, false, false, false})) << "case counts on this file system";
}

TEST(RowBuilder, AdobeFontPaths)
{
    // Both kinds of path separator are recognised. The maker's name has to be a folder on the way
    // to the file: in the file name alone it does not count, and an empty path is refused.
    const std::vector<std::pair<const char*, bool>> cases = {
        {"C:\\Program Files\\Common Files\\Adobe\\Fonts\\a.otf", true},
        {"/home/ann/.local/share/Adobe/CoreSync/plugins/livetype/r/123.otf", true},
        {"/home/ann/AppData/Roaming/Adobe/x/Fonts/a.otf", true},
        {"/home/ann/fonts/adobe-garamond.otf", false},
        {"", false},
    };
    for (const auto& [path, adobe] : cases)
        EXPECT_EQ(isAdobeFontPath(QString::fromUtf8(path)), adobe) << path;
}

// A file of `bytes` bytes at `path`.
void writeFile(const QString& path, qint64 bytes)
{
    QFile f(path);
    // Truncating matters in the shared cache folder, where a longer file from an earlier run would
    // otherwise keep its size and upset the cases about the byte limit.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QByteArray(bytes, 'x'));
}

TEST(RowBuilder, GoogleStylesAndTheirCachedCopies)
{
    namespace G = Kernova::Google;
    // The folder must exist before the copies are written into it, since opening a file does not
    // create its parent folder.
    ASSERT_TRUE(G::ensureCacheDirectory());
    const QString cache = G::cacheDirectory();
    QTemporaryDir watched;
    ASSERT_TRUE(watched.isValid());
    const std::string local = watched.path().toStdString();
    const QString smallUrl = QStringLiteral("https://fonts.example/s/acmeweb/v1/small.ttf");
    const QString wholeUrl = QStringLiteral("https://fonts.example/s/acmeweb/v1/whole.ttf");
    // The two sizes sit on either side of the limit: 7999 bytes is still unfinished and 8000 is
    // the smallest size accepted as whole.
    writeFile(cache + QLatin1Char('/') + G::hashFileName(smallUrl), 7999);
    writeFile(cache + QLatin1Char('/') + G::hashFileName(wholeUrl), 8000);
    // A copy filed under family and style instead of an address. At 9000 bytes it would pass as
    // whole, so the local Open Sans case below cannot escape it through its size.
    writeFile(cache + QLatin1Char('/') + G::namedFileName(QStringLiteral("Open Sans"), QStringLiteral("Bold")), 9000);
    // These files have 100 bytes each and are still expected to count as downloaded: the limit of
    // 8000 applies to cached copies of an address, not to local files.
    for (const char* name : {"/Roboto-Regular.ttf", "/OpenSans-Bold.ttf", "/Acme.ttf", "/google_fonts/Zed.ttf"}) {
        ASSERT_TRUE(QDir().mkpath(watched.path() + QStringLiteral("/google_fonts")));
        writeFile(watched.path() + QLatin1String(name), 100);
    }

    // For an address, filePath is where the row should read the font from: the address itself
    // while no whole copy exists, and the cached file afterwards. remoteUrl keeps the address in
    // both cases and is empty for a local file.
    const struct {
        const char* name;
        Kernova::DbFontRecord record;
        bool google;
        bool downloaded;
        QString filePath;
        QString remoteUrl;
    } cases[] = {
        {"a copy under 8000 bytes is unfinished", rec("Acme Web", "Light", smallUrl.toStdString()), true, false,
         smallUrl, smallUrl},
        {"a whole copy stands in for the address", rec("Acme Web", "Bold", wholeUrl.toStdString()), true, true,
         cache + QLatin1Char('/') + G::hashFileName(wholeUrl), wholeUrl},
        // A family name found in the Google catalogue does not make a local
        // file Google's, even when the cache holds a copy of the style.
        {"the catalogue lists the family", rec("Roboto", "Regular", local + "/Roboto-Regular.ttf"), false, true,
         watched.path() + QStringLiteral("/Roboto-Regular.ttf"), QString()},
        {"the cache holds the family's style", rec("Open Sans", "Bold", local + "/OpenSans-Bold.ttf"), false, true,
         watched.path() + QStringLiteral("/OpenSans-Bold.ttf"), QString()},
        {"a Google download folder", rec("Zed Unlisted", "Regular", local + "/google_fonts/Zed.ttf"), true, true,
         watched.path() + QStringLiteral("/google_fonts/Zed.ttf"), QString()},
        {"a local font", rec("Acme Local", "Regular", local + "/Acme.ttf"), false, true,
         watched.path() + QStringLiteral("/Acme.ttf"), QString()},
    };
    for (const auto& c : cases) {
        // With the existence check: an address is not a file that can be gone.
        const QList<FontItem> rows = build({c.record}, {}, -1, existingFontFiles);
        ASSERT_EQ(rows.size(), 1) << c.name;
        const FontItem& row = rows[0];
        EXPECT_EQ(row.isGoogle, c.google) << c.name;
        EXPECT_EQ(row.isDownloaded, c.downloaded) << c.name;
        EXPECT_EQ(row.filePath, c.filePath) << c.name;
        EXPECT_EQ(row.remoteUrl, c.remoteUrl) << c.name;
        // The foundry is filled in for Google rows and must stay empty for the others, as their
        // records name none.
        EXPECT_EQ(row.foundry, c.google ? QStringLiteral("Google Fonts") : QString()) << c.name;
        EXPECT_EQ(row.styles[0].isGoogle, c.google) << c.name;
        // Checked for rows that are not Google's, where the local path and the file path must be
        // the same.
        if (!c.google) {
            EXPECT_EQ(row.localPath, row.filePath) << c.name;
        }
    }

    // One style from the Google cache makes every style of the row Google.
    const QList<FontItem> mixed =
        build({rec("Acme Web", "Regular", local + "/Acme.ttf"), rec("Acme Web", "Bold", wholeUrl.toStdString())});
    ASSERT_EQ(mixed.size(), 1);
    // The Regular file is the same Acme.ttf that counted as a plain local font above. Here it
    // shares a family with a style that has a web address, and that alone must turn the row and
    // all of its styles.
    EXPECT_TRUE(mixed[0].isGoogle);
    for (const FontStyleItem& st : mixed[0].styles)
        EXPECT_TRUE(st.isGoogle) << st.styleName.toStdString();
}

TEST(RowBuilder, HiddenSystemFontsGiveNothing)
{
    // Makes a system record with a version. The version is needed so that the user's 2.0 differs
    // from the installed 1.0 and gets its own row while nothing is hidden.
    auto system = [](const std::string& family, const std::string& path, const std::string& version) {
        auto r = rec(family, "Regular", path);
        r.isSystem = true;
        r.version = version;
        return r;
    };
    auto copy = rec("Acme Sys", "Regular", "/home/Ann/Fonts/AcmeSys.ttf");
    copy.version = "2.0";
    const std::vector<Kernova::DbFontRecord> records = {
        system("Acme Sys", "/usr/share/fonts/AcmeSys.ttf", "1.0"),
        system("Beta Sys", "/usr/share/fonts/Beta/BetaSys.TTF", "1.0"),
        copy,
    };
    // An empty acmePath skips the checks on the first row, for the cases in which two rows are
    // called Acme Sys. The hidden names and paths are deliberately written in another case than
    // the records.
    const struct {
        const char* name;
        QSet<QString> hidden;
        QStringList families;
        QString acmePath;
    } cases[] = {
        {"nothing hidden: the copy with another version has a row of its own", {},
         {QStringLiteral("Acme Sys"), QStringLiteral("Acme Sys"), QStringLiteral("Beta Sys")}, QString()},
        {"hidden by family: the copy is an ordinary row", {QStringLiteral("ACME SYS")},
         {QStringLiteral("Acme Sys"), QStringLiteral("Beta Sys")}, QStringLiteral("/home/Ann/Fonts/AcmeSys.ttf")},
        {"hidden by path, whatever its case", {QStringLiteral("/usr/share/fonts/beta/betasys.ttf")},
         {QStringLiteral("Acme Sys"), QStringLiteral("Acme Sys")}, QString()},
    };
    for (const auto& c : cases) {
        // The hidden set is shared state and not an argument of build(), so it has to be set
        // before each call.
        setSharedHiddenSystemFonts(c.hidden);
        const QList<FontItem> rows = build(records);
        QStringList families;
        for (const FontItem& row : rows)
            families << row.family;
        EXPECT_EQ(families, c.families) << c.name;
        if (!c.acmePath.isEmpty()) {
            ASSERT_FALSE(rows.isEmpty());
            // A single style shows that the hidden system file has not slipped into the copy's
            // row, as a style or as its representative.
            EXPECT_EQ(rows[0].styleCount, 1) << c.name;
            EXPECT_EQ(rows[0].filePath, c.acmePath) << c.name;
            EXPECT_FALSE(rows[0].isSystem) << c.name;
        }
    }
    // The set would outlast this test, so it is emptied for whatever runs next in the same
    // process.
    setSharedHiddenSystemFonts({});
}

TEST(RowBuilder, NativeSamplesAndPreviewTexts)
{
    // Takes the expected samples from the same function the texts come from, so a changed sample
    // text does not break the test.
    const auto sample = [](const char* script) {
        return QString::fromStdString(Kernova::sampleTextForScript(script));
    };
    auto scripted = [](const std::string& family, const std::string& script) {
        auto r = rec(family, "Regular", "/f/" + family + ".ttf");
        r.primaryScript = script;
        return r;
    };
    CatalogFilterSnapshot native;
    native.nativeScriptPreview = true;
    CatalogFilterSnapshot arabicView;
    // Blanks and a capital are added on purpose: the view's script must be trimmed and folded
    // before it is matched with "arabic".
    arabicView.script = QStringLiteral(" Arabic ");
    // preview is the text the card should show: either the sample of a script or the literal
    // "preview" passed in by the caller. A custom text beats native previews, and a script chosen
    // for the view calls up its sample even with native previews off.
    const struct {
        const char* name;
        Kernova::DbFontRecord record;
        CatalogFilterSnapshot filter;
        bool customPreview;
        QString primaryScript;
        QString preview;
    } cases[] = {
        {"an Arabic font, native previews on", scripted("Acme Naskh", "arabic"), native, false,
         QStringLiteral("arabic"), sample("arabic")},
        {"native previews off", scripted("Acme Naskh", "arabic"), {}, false, QStringLiteral("arabic"),
         QStringLiteral("preview")},
        {"a Cyrillic font is shown in the preview text", scripted("Acme Cyr", "cyrillic"), native, false,
         QStringLiteral("cyrillic"), QStringLiteral("preview")},
        {"a custom preview text wins", scripted("Acme Naskh", "arabic"), native, true, QStringLiteral("arabic"),
         QStringLiteral("preview")},
        {"the view's script names the sample", scripted("Acme Latin", "latin"), arabicView, false,
         QStringLiteral("latin"), sample("arabic")},
        {"a symbol font whose sample is arrows", scripted("Acme Pi", "symbol"), {}, false, QStringLiteral("symbol"),
         QStringLiteral("preview")},
        {"a core Windows family is Latin", scripted("Arial", "cyrillic"), native, false, QStringLiteral("latin"),
         QStringLiteral("preview")},
    };
    for (const auto& c : cases) {
        // Calls the builder directly, because build() fixes the custom preview flag to false and
        // two outcomes here depend on it.
        const QList<FontItem> rows =
            groupRecordsIntoRows({c.record}, {}, {}, QStringLiteral("preview"), 1, nullptr, -1, c.customPreview, c.filter);
        ASSERT_EQ(rows.size(), 1) << c.name;
        EXPECT_EQ(rows[0].primaryScript, c.primaryScript) << c.name;
        // The native sample follows the row's own script whatever the settings. For the Latin font
        // in the Arabic view it stays the Latin one, while sampleText below is Arabic.
        EXPECT_EQ(rows[0].nativeSampleText, sample(c.primaryScript.toUtf8().constData())) << c.name;
        EXPECT_EQ(rows[0].sampleText, c.preview) << c.name;
    }
}

}  // namespace

TEST(RowBuilder, AFamilyMixingSystemAndUserFilesIsTheUsers)
{
    // The lock and the system flag belong to a row whose every style is a
    // protected system file; a family the user also has files of stays
    // activatable.
    auto system = [](const char* style) {
        // Sets both flags, as the expected values for the row are derived from them separately. No
        // version is set, so a user's file joins this family's row instead of getting one of its
        // own.
        auto r = rec("Lato", style, std::string("/usr/share/fonts/truetype/lato/Lato-") + style + ".ttf");
        r.isSystem = r.isProtected = true;
        return r;
    };
    // A style the system records do not have, so in the mixed case both files remain as styles and
    // the row has to weigh one against the other.
    const auto user = rec("Lato", "Bold", "/home/ann/fonts/Lato-Bold.ttf");
    struct Case {
        const char* name;
        std::vector<Kernova::DbFontRecord> records;
        bool isSystem;
        bool isProtected;
    };
    // In the mixed case one of two styles is a protected system file, and both flags must come out
    // false: they hold for the row only if they hold for every style.
    const Case cases[] = {
        {"system only", {system("Black"), system("Italic")}, true, true},
        {"system and the user's", {system("Black"), user}, false, false},
        {"the user's only", {user}, false, false},
    };
    for (const Case& c : cases) {
        const QList<FontItem> rows = build(c.records);
        ASSERT_EQ(rows.size(), 1) << c.name;
        EXPECT_EQ(rows[0].isSystem, c.isSystem) << c.name;
        EXPECT_EQ(rows[0].isProtected, c.isProtected) << c.name;
    }
}
