// Row records, shared row strings, path keys, version normalisation and the
// family row builder.
#include "catalog/FontCatalogModel.h"
#include "catalog/filter/FamilyAccumulator.h"
#include "catalog/filter/RowBuilder.h"
#include "catalog/model/RowKeys.h"
#include "platform/PathKey.h"
#include "tests/support/TestEnvironment.h"

#include <QDateTime>
#include <QFile>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Covers the pieces catalogue rows are made of, from pooled strings, default values and path keys
// up to the two builders that produce whole rows. flattenFamilyRows turns the styles of a family
// into rows of their own, while groupRecordsIntoRows folds the database records of one family,
// letter case aside, into a single row. Many of the tests run a table of inputs through one
// function and print the input or its name on failure. The string pool behind internString
// outlives a single test, so its tests compare the addresses handed out and assume nothing about
// what the pool already holds.
TEST(InternString, EqualTextsShareOneObject)
{
    struct Case {
        const char* name;
        QString a;
        QString b;
        bool same;
    };
    // The second text of the first two cases is joined at run time and so has its own buffer;
    // equal addresses can then only come from the pool, not from a shared literal.
    const std::vector<Case> cases = {
        {"fixed table entry", QStringLiteral("Sans Serif"), QString::fromLatin1("Sans ") + "Serif", true},
        {"pooled value", QStringLiteral("Some Foundry 7"), QString::fromUtf8("Some Foundry ") + "7", true},
        {"empty and null", QString(""), QString(), true},
        {"case differs", QStringLiteral("regular"), QStringLiteral("Regular"), false},
    };
    for (const auto& c : cases) {
        // The reference itself is kept by address. Copying the result into a QString would lose
        // the identity this test is about.
        const QString* pa = &internString(c.a);
        const QString* pb = &internString(c.b);
        EXPECT_EQ(pa == pb, c.same) << c.name;
        // QString treats null and empty as equal, so this also holds for the third case, whichever
        // of the two the pool keeps.
        EXPECT_EQ(*pa, c.a) << c.name;
    }
    // Later insertions never move what was handed out.
    const QString* first = &internString(QStringLiteral("pool-anchor"));
    // Enough new entries to make a growing container move or rehash its storage; callers keep
    // these references, so a moved entry would leave them dangling.
    for (int i = 0; i < 5000; ++i)
        internString(QStringLiteral("pool-%1").arg(i));
    EXPECT_EQ(first, &internString(QStringLiteral("pool-anchor")));
    // Reads through the old pointer on purpose, not through a fresh lookup.
    EXPECT_EQ(*first, QStringLiteral("pool-anchor"));
}

// A window's parts build their rows on several threads at once: a text
// first met by two of them at the same moment still ends up as one object.
TEST(InternString, ThreadsMeetingNewTextsShareOneObject)
{
    constexpr int kThreads = 4;
    constexpr int kTexts = 3000;
    std::vector<QString> texts;
    for (int i = 0; i < kTexts; ++i)
        texts.push_back(QStringLiteral("race-%1").arg(i));
    // Given its full size before any thread starts, so each thread writes only to its own inner
    // vector and nothing is reallocated under another one.
    std::vector<std::vector<const QString*>> seen(kThreads, std::vector<const QString*>(kTexts));
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value because the loop changes t while the thread is
        // starting. The rest can be captured by reference, as it outlives the joins below.
        threads.emplace_back([&, t] {
            // Each thread counts itself in and spins until all four have arrived. Without this
            // gate the first could finish its texts before the last began, and no two would meet a
            // new text together.
            ++ready;
            while (ready.load() < kThreads) {
            }
            for (int i = 0; i < kTexts; ++i)
                seen[t][i] = &internString(texts[i]);
        });
    }
    // The results are read without a lock, which is allowed only once every writer has been
    // joined.
    for (std::thread& thread : threads)
        thread.join();
    for (int i = 0; i < kTexts; ++i) {
        for (int t = 1; t < kThreads; ++t)
            ASSERT_EQ(seen[t][i], seen[0][i]) << texts[i].toStdString();
        ASSERT_EQ(*seen[0][i], texts[i]);
    }
}

TEST(FontItem, DefaultsAndMove)
{
    FontItem row;
    EXPECT_EQ(row.styleCount, 1);
    EXPECT_EQ(row.classification, 255);
    EXPECT_EQ(row.propWeight + row.propWidth + row.propXHeight + row.propContrast, 4);
    EXPECT_EQ(row.propCase, 0);
    EXPECT_EQ(row.casing, QStringLiteral("mixed"));
    EXPECT_EQ(row.primaryScript, QStringLiteral("latin"));
    EXPECT_TRUE(row.hydrated);

    row.styles.append(FontStyleItem());
    row.scripts << QStringLiteral("latin");
    // The source lists are expected to be empty afterwards, which tells a real move from a silent
    // copy: were the type to lose its move constructor, this line would still compile but leave
    // both lists filled.
    FontItem moved = std::move(row);
    EXPECT_EQ(moved.styles.size(), 1);
    EXPECT_TRUE(row.styles.isEmpty());   // NOLINT(bugprone-use-after-move)
    EXPECT_TRUE(row.scripts.isEmpty());  // NOLINT(bugprone-use-after-move)
}

TEST(NormalizeVersionString, Forms)
{
    struct Case {
        const char* in;
        const char* out;
    };
    // "Version 2.001; ttfautohint" loses everything from the semicolon on and then the leading
    // word, leaving "2.001". One prefix is removed, not two, so "Version v2.0" gives "v2.0". The
    // word needs a blank after it and the single letter a digit, which is why "version1.0" and
    // "vx1" stay whole. A semicolon in first place cuts nothing.
    const std::vector<Case> cases = {
        {"Version 2.001; ttfautohint", "2.001"},
        {"v2.001", "2.001"},
        {"", ""},
        {"   ", ""},
        {"VERSION 1.0", "1.0"},
        {"version1.0", "version1.0"},
        {"v", "v"},
        {"vx1", "vx1"},
        {";1.0", ";1.0"},
        {"Version v2.0", "v2.0"},
        {"  Version 3.5 ;x", "3.5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(normalizeVersionString(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(LastUsedText, Thresholds)
{
    const int64_t now = 1'700'000'000;
    struct Case {
        int64_t age;
        QString text;
    };
    // The ages sit on a threshold or one second before it. Units are cut down, not rounded: 3599 /
    // 60 is just under 60 and gives "59m ago", 604799 / 86400 is just under 7 and gives "6d ago".
    // "Yesterday" means 24 hours have passed, not that the calendar day changed. A time in the
    // future, age -30, counts as just now.
    const std::vector<Case> cases = {
        {59, "Just now"},       {60, "1m ago"},      {3599, "59m ago"}, {3600, "1h ago"},
        {86400, "Yesterday"},   {172800, "2d ago"},  {604799, "6d ago"}, {-30, "Just now"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FontCatalogModel::lastUsedText(now - c.age, now), c.text) << c.age;
    // A stored time of 0 gives no text at all, rather than a date in 1970.
    EXPECT_EQ(FontCatalogModel::lastUsedText(0, now), QString());
    // 604800 is 7 * 86400, the first age shown as a date. The expected text is formatted the same
    // way because the day depends on the local time zone.
    EXPECT_EQ(FontCatalogModel::lastUsedText(now - 604800, now),
              QDateTime::fromSecsSinceEpoch(now - 604800).toString(QStringLiteral("MMM d")));
}

TEST(PathKeys, Forms)
{
    // Linux keeps case and backslashes (ordinary file-name characters).
    EXPECT_EQ(normalizedPathKey(QStringLiteral("  /Fonts/../Fonts/A.TTF ")), std::string("/Fonts/A.TTF"));
    // Cleaning a URL like a path would turn its double slash into one and change the address.
    EXPECT_EQ(normalizedPathKey(QStringLiteral("https://Example.org//a.ttf")),
              std::string("https://Example.org//a.ttf"));
    EXPECT_EQ(normalizedPathKey(QString()), std::string());
    EXPECT_EQ(FontCatalogModel::normalizePathKey(QStringLiteral("/home/u/Fonts/")), QStringLiteral("/home/u/Fonts"));
    // Dropping the trailing slash leaves nothing of the root, so it gets the same key as an empty
    // path.
    EXPECT_EQ(FontCatalogModel::normalizePathKey(QStringLiteral("/")), QString());
    EXPECT_NE(pathIndexKey(QStringLiteral("/f/A.ttf")), pathIndexKey(QStringLiteral("/f/a.ttf")));
    EXPECT_EQ(fontUrlFromPath(QStringLiteral("HTTPS://fonts.example/a.ttf")).scheme(), QStringLiteral("https"));
    EXPECT_TRUE(fontUrlFromPath(QStringLiteral("/fonts/a.ttf")).isLocalFile());
    // Blanks are trimmed and case is folded for accented letters too, not just for ASCII.
    EXPECT_EQ(rowFamilyKey(QStringLiteral(" Émile ")), rowFamilyKey(QStringLiteral("émile")));
}

// A path stored under the key made from a QString must be found with the key made from UTF-8
// bytes, so the two have to agree on every odd form listed here. No expected key is written out,
// since only the agreement counts.
TEST(PathKeys, TheRowsKeyIsThePlatformsKey)
{
    const QString paths[] = {
        QStringLiteral("/fonts/A.ttf"),  QStringLiteral("/fonts/A.ttf/"), QStringLiteral("/fonts//"),
        QStringLiteral("/"),             QStringLiteral("//"),            QStringLiteral("c:/"),
        QStringLiteral("c:/x//"),        QStringLiteral("a:"),            QStringLiteral("/A\\b\\"),
        QStringLiteral(" /f/Émile.otf "), QStringLiteral("https://x.example/a.ttf/"), QString(),
        QStringLiteral("/f/a.ttc#2"),    QStringLiteral("relative/"),
    };
    for (const QString& path : paths) {
        // The bytes need a name of their own: the string_view below only points into them.
        const QByteArray utf8 = path.trimmed().toUtf8();
        const std::string platform = Kernova::Platform::pathKey(std::string_view(utf8.constData(), utf8.size()));
        EXPECT_EQ(pathIndexKey(path).toStdString(), platform) << path.toStdString();
    }
}

FontStyleItem style(const QString& name, const QString& path, uint8_t cls, bool mono = false)
{
    FontStyleItem s;
    s.styleName = name;
    s.filePath = path;
    s.format = QStringLiteral("TTF");
    s.classification = cls;
    s.isMonospace = mono;
    return s;
}

TEST(FlattenFamilyRows, FiltersAndStubs)
{
    const auto root = Kernova::Test::makeTempDir("flatten");
    QStringList paths;
    for (const char* n : {"a.ttf", "b.ttf", "c.ttf"}) {
        // Real files are needed because flattenFamilyRows leaves out styles whose file is missing.
        // Empty ones will do.
        const QString p = QString::fromStdString((root / n).string());
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        paths << p;
    }
    FontItem family;
    family.family = QStringLiteral("Mixed");
    family.styles = {style("Regular", paths[0], 1), style("Mono", paths[1], 1, true), style("Serif", paths[2], 0)};
    FontItem stub;
    stub.family = QStringLiteral("Stub");
    stub.hydrated = false;

    CatalogFilterSnapshot none;
    // Three styles of the first family plus one row for the stub, which passes through although it
    // has neither styles nor a file.
    EXPECT_EQ(flattenFamilyRows({family, stub}, none).size(), 4);

    CatalogFilterSnapshot monospace;
    // Regular and Mono both have classification 1, so only the isMonospace flag can tell them
    // apart under this filter.
    monospace.classification = 5;
    const auto mono = flattenFamilyRows({family}, monospace);
    ASSERT_EQ(mono.size(), 1);
    EXPECT_EQ(mono[0].subfamily, QStringLiteral("Mono"));
    EXPECT_EQ(mono[0].styleCount, 1);

    CatalogFilterSnapshot bothFormats;
    // Either format lets a style through: all three are TTF and none would pass if both were
    // required.
    bothFormats.isOtf = bothFormats.isTtf = true;
    EXPECT_EQ(flattenFamilyRows({family}, bothFormats).size(), 3);

    // A file that is gone is left out; the ids of two files differ.
    QFile::remove(paths[2]);
    const auto present = flattenFamilyRows({family}, none);
    ASSERT_EQ(present.size(), 2);
    EXPECT_NE(present[0].familyId, present[1].familyId);
    EXPECT_GE(present[0].familyId, 0);
}

Kernova::DbFontRecord record(const std::string& family, const std::string& style, int cls, float conf)
{
    Kernova::DbFontRecord r;
    r.familyName = family;
    r.styleName = style;
    r.filePath = "/lib/" + family + "-" + style + ".ttf";
    // The format disagrees with the .ttf ending of the path, and is in lower case, so an "OTF" on
    // the finished row must come from this field.
    r.format = "otf";
    r.classification = cls;
    r.categoryConf = conf;
    r.categorySource = 2 + 0 * cls;  // a classifier's vote, weighted 1.5
    return r;
}

TEST(GroupRecordsIntoRows, FamiliesVotesAndFilters)
{
    std::vector<Kernova::DbFontRecord> records = {
        record("Beta", "Light", 2, 0.6f), record("Beta", "Thin", 2, 0.6f), record("Beta", "Heavy", 4, 0.9f),
        record("alpha", "Regular", 1, 0.5f), record("Alpha", "Bold", 1, 0.5f),
    };
    // With source 0 the votes count at their plain confidence, which gives the sums named below:
    // 0.6 + 0.6 = 1.2 for class 2 against 0.9 for class 4.
    records[0].categorySource = records[1].categorySource = records[2].categorySource = 0;
    // Only one of the family's two files is active; that is enough to mark the whole row as
    // activated.
    const PathSet active = {"/lib/alpha-Regular.ttf"};
    const QList<FontItem> rows =
        groupRecordsIntoRows(records, active, {}, QStringLiteral("preview"), 7, nullptr, -1, false, {});
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].family, QStringLiteral("alpha")) << "family as first seen, sorted by name";
    EXPECT_EQ(rows[0].styleCount, 2);
    EXPECT_EQ(rows[0].subfamily, QStringLiteral("Regular"));
    EXPECT_EQ(rows[0].format, QStringLiteral("OTF"));
    EXPECT_TRUE(rows[0].isOpenType);
    EXPECT_TRUE(rows[0].isActivated);
    EXPECT_EQ(rows[1].classification, 2) << "class 2 (0.6 + 0.6) outvotes class 4 (0.9)";
    // The row carries the confidence of the winning styles, not the vote total of 1.2.
    EXPECT_FLOAT_EQ(rows[1].classificationConfidence, 0.6f);
    EXPECT_EQ(rows[1].category, QStringLiteral("Slab Serif"));
    // Ids count up from the 7 passed in. They are compared as a set because which row gets which
    // id is not fixed.
    EXPECT_EQ(QSet<int>({rows[0].familyId, rows[1].familyId}), QSet<int>({7, 8}));

    // The class filter reads the row's class, the one its card shows: Beta
    // is a Slab Serif card, so the Blackletter filter leaves it out although
    // one of its styles was voted Blackletter.
    const QList<FontItem> onlyClass4 = groupRecordsIntoRows(records, {}, {}, QString(), 1, nullptr, 4, false, {});
    EXPECT_TRUE(onlyClass4.isEmpty());
    const QList<FontItem> onlyClass2 = groupRecordsIntoRows(records, {}, {}, QString(), 1, nullptr, 2, false, {});
    ASSERT_EQ(onlyClass2.size(), 1);
    EXPECT_EQ(onlyClass2[0].family, QStringLiteral("Beta"));
}

// A style keeps its PostScript name only when the search cannot write it
// from the names: the family and the style without blanks, joined by a
// hyphen, letter case aside.
TEST(GroupRecordsIntoRows, AStyleKeepsOnlyAPostscriptNameTheNamesDoNotGive)
{
    struct Case {
        const char* name;
        std::string family;
        std::string style;
        std::string postscript;
        bool kept;
    };
    // Only blanks are dropped from the names, so "Open-Sans" would need "Open-Sans-Bold". The
    // comparison has to reach the end of both texts, or "OpenSans-Bol" and "OpenSans-BoldMT" would
    // pass as matches. Case is folded one letter at a time, so a sharp s does not equal "SS".
    // U+1D400 and U+1D401 are surrogate pairs in a QString and differ only in their second half,
    // so both halves must be compared.
    const std::vector<Case> cases = {
        {"the usual form", "Open Sans", "Semi Bold", "OpenSans-SemiBold", false},
        {"letter case aside", "Open Sans", "Bold", "opensans-BOLD", false},
        {"accented letters in either case", "Écran", "Gras", "ÉCRAN-gras", false},
        {"a sharp s against a double s", "Straße", "Fett", "STRASSE-FETT", true},
        {"no hyphen", "Open Sans", "Bold", "OpenSansBold", true},
        {"a hyphen inside the family", "Open-Sans", "Bold", "OpenSans-Bold", true},
        {"shorter than the names", "Open Sans", "Bold", "OpenSans-Bol", true},
        {"longer than the names", "Open Sans", "Bold", "OpenSans-BoldMT", true},
        {"blanks kept in the name", "Open Sans", "Bold", "Open Sans-Bold", true},
        {"a letter beyond the first plane", "Noto \U0001D400", "Regular", "Noto\U0001D400-Regular", false},
        {"beyond the first plane, another letter", "Noto \U0001D400", "Regular", "Noto\U0001D401-Regular", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Kernova::DbFontRecord r = record(c.family, c.style, -1, 0.f);
        r.postscriptName = c.postscript;
        const QList<FontItem> rows = groupRecordsIntoRows({r}, {}, {}, QString(), 1, nullptr, -1, false, {});
        ASSERT_EQ(rows.size(), 1);
        ASSERT_EQ(rows[0].styles.size(), 1);
        // An empty name tells the search to build it from the family and the style; a kept one is
        // stored exactly as the record spelled it.
        EXPECT_EQ(rows[0].styles[0].postscriptName,
                  c.kept ? QString::fromStdString(c.postscript) : QString());
    }
}

}  // namespace
