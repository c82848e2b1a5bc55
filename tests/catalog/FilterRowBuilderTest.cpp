// The family row builder: grouping, per-style inference, classification
// votes and names, the representative style and files that are gone.
#include "catalog/filter/RowBuilder.h"
#include "catalog/filter/RowInference.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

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

QList<FontItem> build(const std::vector<Kernova::DbFontRecord>& records, const CatalogFilterSnapshot& filter = {},
                      int classificationFilter = -1, const FileExistenceCheck& exists = {})
{
    return groupRecordsIntoRows(records, {}, {}, QStringLiteral("preview"), 1, nullptr, classificationFilter, false,
                                filter, exists);
}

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
    // No family name: the file name stands in, case kept.
    QList<FontItem> rows = build({rec("", "", "/home/Ann/Fonts/Acme-Bold.otf"), rec(" ", "", "/home/Ann/.hidden")});
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].family, QStringLiteral(".hidden"));
    EXPECT_EQ(rows[1].family, QStringLiteral("Acme-Bold"));
    EXPECT_EQ(rows[1].subfamily, QStringLiteral("Regular"));

    // One style in two files: the newer file represents it.
    rows = build({rec("Acme", "Bold", "/home/Ann/Fonts/Acme-Bold.ttf", 100),
                  rec("ACME", "bold", "/home/Ann/Fonts/Old/ACME-BOLD.TTF", 200)});
    ASSERT_EQ(rows.size(), 1);
    ASSERT_EQ(rows[0].styles.size(), 1);
    EXPECT_EQ(rows[0].styles[0].filePath, QStringLiteral("/home/Ann/Fonts/Old/ACME-BOLD.TTF"));
    EXPECT_EQ(rows[0].styles[0].duplicatePaths, QStringList{QStringLiteral("/home/Ann/Fonts/Acme-Bold.ttf")});

    // A library copy of a system family with another version is a row of its own.
    auto system = rec("Acme", "Regular", "/usr/share/fonts/Acme.ttf");
    system.isSystem = true;
    system.version = "Version 1.000";
    auto copy = rec("Acme", "Regular", "/home/Ann/Fonts/Acme.ttf");
    copy.version = "2.0";
    EXPECT_EQ(build({system, copy}).size(), 2);
    copy.version = "v1.000";
    EXPECT_EQ(build({system, copy}).size(), 1);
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
    upper.casing = "uppercase";
    auto bothWeights = rec("Acme", "Bold Light", "/f/Acme-BL.ttf");
    bothWeights.propWeight = 1;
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
    auto otf = rec("Nabla", "Regular", "/f/Nabla.otf");
    otf.format = "OTF";
    auto plain = rec("Plain", "Regular", "/f/Plain.otf");
    plain.format = "otf";
    const QList<FontItem> rows = build({otf, plain});
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].format, QStringLiteral("COLOR"));
    EXPECT_TRUE(rows[0].isColor);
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
    auto classified = [](const char* family, const char* style, int cls, float conf) {
        auto r = rec(family, style, std::string("/f/") + family + "-" + style + ".ttf");
        r.classification = cls;
        r.categoryConf = conf;
        return r;
    };
    const std::vector<Case> cases = {
        {"fixedsys", {rec("Fixedsys Excelsior", "Regular", "/f/FSEX300.ttf")}, 5, "Monospace"},
        {"symbol sans", {rec("Symbol Sans", "Regular", "/f/SymSans.ttf")}, 8, "Dingbats & Ornaments"},
        {"wingdings over the classifier", {classified("Wingdings", "Regular", 0, 0.9f)}, 8, "Dingbats & Ornaments"},
        {"acme", {rec("Acme", "Regular", "/f/Acme.ttf")}, 7, "Decorative"},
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
    const QList<FontItem> fixedsys = build({rec("Fixedsys Excelsior", "Regular", "/f/FSEX300.ttf")});
    EXPECT_FALSE(fixedsys[0].isMonospace) << "the row's spacing is its style's";
}

TEST(RowBuilder, RepresentativeStyle)
{
    auto bold = rec("Acme", "Bold", "/f/Acme-B.ttf");
    bold.propWeight = 2;
    const std::vector<Kernova::DbFontRecord> records = {bold, rec("Acme", "Regular", "/f/Acme-R.ttf"),
                                                        rec("Acme", "Italic", "/f/Acme-I.ttf")};
    EXPECT_EQ(build(records)[0].subfamily, QStringLiteral("Regular"));
    CatalogFilterSnapshot heavy;
    heavy.weight = 2;
    const QList<FontItem> rows = build(records, heavy);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].subfamily, QStringLiteral("Bold"));
    EXPECT_EQ(rows[0].filePath, QStringLiteral("/f/Acme-B.ttf"));
    heavy.weight = 0;
    EXPECT_TRUE(build(records, heavy).isEmpty()) << "no light style";
}

TEST(RowBuilder, FilesThatAreGoneLeaveTheRow)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString base = dir.path() + QStringLiteral("/My Fonts");
    ASSERT_TRUE(QDir().mkpath(base));
    const auto touch = [&](const QString& name) {
        QFile f(base + QLatin1Char('/') + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    };
    touch(QStringLiteral("Acme-Regular.TTF"));
    touch(QStringLiteral("Acme-Italic.ttf"));
    const std::string b = base.toStdString();
    const std::vector<Kernova::DbFontRecord> records = {
        rec("Acme", "Regular", b + "/Acme-Regular.TTF"),
        rec("Acme", "Italic", b + "/Acme-Italic.ttf"),
        rec("Acme", "Bold", b + "/Acme-Bold.ttf"),
        rec("Gone", "Regular", b + "/Gone.ttf"),
    };
    int batches = 0;
    const FileExistenceCheck check = [&](const QStringList& paths) {
        ++batches;
        return existingFontFiles(paths);
    };
    QList<FontItem> rows = build(records, {}, -1, check);
    EXPECT_EQ(batches, 1) << "every file checked in one batch";
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].family, QStringLiteral("Acme"));
    EXPECT_EQ(rows[0].styleCount, 2);
    EXPECT_EQ(rows[0].subfamily, QStringLiteral("Regular")) << "a file name with capitals is found";
    EXPECT_EQ(styleNamed(rows[0], QStringLiteral("Bold")), nullptr);

    ASSERT_TRUE(QFile::remove(base + QStringLiteral("/Acme-Regular.TTF")));
    rows = build(records, {}, -1, check);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].subfamily, QStringLiteral("Italic")) << "the first remaining style stands in";
    EXPECT_EQ(rows[0].familyId, 1);

    // Ids are handed out per family, also to families that are dropped.
    const QList<FontItem> withGone = build({rec("Gone", "Regular", b + "/Gone.ttf"), records[1]}, {}, -1, check);
    ASSERT_EQ(withGone.size(), 1);
    EXPECT_EQ(withGone[0].familyId, 1) << "acme sorts first";
    const QList<FontItem> later = build({records[1], rec("Mid", "Regular", b + "/Mid.ttf"),
                                         rec("Zulu", "Regular", b + "/Acme-Italic.ttf")}, {}, -1, check);
    ASSERT_EQ(later.size(), 2);
    EXPECT_EQ(later[0].familyId, 1);
    EXPECT_EQ(later[1].familyId, 3) << "the dropped middle family keeps its id";

    const std::vector<bool> found = existingFontFiles({base + "/Acme-Italic.ttf", base + "/acme-italic.ttf",
                                                       QStringLiteral("/run/media/nobody/USB/a.ttf"), QString()});
    EXPECT_EQ(found, (std::vector<bool>{true, false, false, false})) << "case counts on this file system";
}

TEST(RowBuilder, AdobeFontPaths)
{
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

}  // namespace
