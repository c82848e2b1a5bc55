// The activation decisions on their own: which files a toggle or a batch
// hands to the engine, which rows are refused, which families each bulk
// command picks, and what the user is told afterwards.
#include "catalog/activation/ActivationDecisions.h"

#include "catalog/model/RowKeys.h"
#include "db/FontDatabaseRecords.h"
#include "platform/SystemFontDirectories.h"

#include <gtest/gtest.h>

using namespace ActivationDecisions;

namespace {

// Builds a style that is inactive and has no local copy unless told otherwise.
FontStyleItem style(const QString& path, bool active = false, const QString& local = {})
{
    FontStyleItem s;
    s.styleName = QStringLiteral("Regular");
    s.filePath = path;
    s.localPath = local;
    s.isActivated = active;
    return s;
}

// Builds a row whose file is that of its first style, or one made from the name when it has no
// styles.
FontItem family(int id, const QString& name, QList<FontStyleItem> styles = {})
{
    FontItem row;
    row.familyId = id;
    row.family = name;
    row.subfamily = QStringLiteral("Regular");
    // The first style is read from the parameter here, before the next statement moves the list
    // into the row; the other way round the list would already be emptied.
    row.filePath = styles.isEmpty() ? QStringLiteral("/fonts/%1.ttf").arg(name) : styles.first().filePath;
    row.styles = std::move(styles);
    // A family counts as active as soon as one of its styles is.
    for (const FontStyleItem& s : row.styles)
        row.isActivated = row.isActivated || s.isActivated;
    return row;
}

// A path the system manages, or empty when this machine names no such folder.
QString systemPath(const QString& file)
{
    const auto& dirs = Kernova::Platform::systemFontDirectories();
    // Joins the first of the machine's own system folders with the file name. Nothing is created
    // there, so the path may name a file that does not exist.
    return dirs.empty() ? QString() : QString::fromStdString(dirs.front()) + QLatin1Char('/') + file;
}

// Reduces the targets to their paths in order, so that a failed comparison prints readable lists.
QStringList targetPaths(const QList<ActivationTarget>& targets)
{
    QStringList out;
    for (const ActivationTarget& t : targets)
        out << t.filePath;
    return out;
}

// Checks which files a toggle hands over and in which direction it goes, for a whole family, for
// one style and for rows without styles.
TEST(ActivationDecisions, ToggleTakesTheFilesOfTheRowOrOfOneStyle)
{
    // Whether a file is the system's depends on its folder, so the test needs a real one and is
    // skipped where the machine names none.
    const QString osFile = systemPath(QStringLiteral("Mixed-Bold.ttf"));
    if (osFile.isEmpty())
        GTEST_SKIP() << "no system font folder on this machine";
    FontStyleItem osStyle = style(osFile, true);
    // Three styles: an inactive one with a local copy, an active one managed by the system and an
    // active one of the user's.
    const FontItem mixed = family(1, QStringLiteral("Mixed"),
                                  {style(QStringLiteral("/home/u/fonts/Mixed-Regular.ttf"), false,
                                         QStringLiteral("/home/u/.cache/Mixed-Regular.ttf")),
                                   osStyle, style(QStringLiteral("/home/u/fonts/Mixed-Italic.ttf"), true)});
    FontItem single = family(2, QStringLiteral("Single"));
    single.localPath = QStringLiteral("/cache/Single.ttf");
    FontItem inactiveSingle = family(3, QStringLiteral("Plain"));

    struct Case {
        const char* name;
        FontItem row;
        int styleIndex;
        bool activate;
        QStringList paths;
    };
    // Mixed is active through two of its styles, so toggling the family deactivates. Both user
    // files are handed over, the inactive Regular included, and the system's Bold is left out.
    // With style index 0 the state of that style decides instead, so the same row gives an
    // activation. An index past the end, such as 7, is treated like -1. A local copy is preferred
    // to the row's own file.
    const Case cases[] = {
        {"the family leaves the system's style alone", mixed, -1, false,
         {QStringLiteral("/home/u/.cache/Mixed-Regular.ttf"), QStringLiteral("/home/u/fonts/Mixed-Italic.ttf")}},
        {"one inactive style is activated", mixed, 0, true, {QStringLiteral("/home/u/.cache/Mixed-Regular.ttf")}},
        {"one active style is deactivated", mixed, 2, false, {QStringLiteral("/home/u/fonts/Mixed-Italic.ttf")}},
        {"a style out of range means the family", mixed, 7, false,
         {QStringLiteral("/home/u/.cache/Mixed-Regular.ttf"), QStringLiteral("/home/u/fonts/Mixed-Italic.ttf")}},
        {"a row without styles takes its local copy", single, -1, true, {QStringLiteral("/cache/Single.ttf")}},
        {"a row without styles takes its own file", inactiveSingle, -1, true, {QStringLiteral("/fonts/Plain.ttf")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ToggleDecision d = decideToggle(c.row, c.styleIndex);
        EXPECT_EQ(d.activate, c.activate);
        EXPECT_EQ(targetPaths(d.targets), c.paths);
        // Every target carries the name of its family, also when it comes from a single style.
        for (const ActivationTarget& t : d.targets)
            EXPECT_EQ(t.familyName, c.row.family);
    }
    // The first argument is the direction of the toggle and the second the number of files that
    // succeeded. With none, the state from before the toggle is kept: inactive after a failed
    // activation, active after a failed deactivation.
    EXPECT_TRUE(stateAfterToggle(true, 1));
    EXPECT_FALSE(stateAfterToggle(true, 0)) << "nothing succeeded: the family stays inactive";
    EXPECT_TRUE(stateAfterToggle(false, 0));
}

// A toggle and a batch use different rules, and each row here is put to both.
TEST(ActivationDecisions, SystemAndProtectedRowsAreRefused)
{
    const QString osFile = systemPath(QStringLiteral("Sys.ttf"));
    if (osFile.isEmpty())
        GTEST_SKIP() << "no system font folder on this machine";
    FontItem plain = family(1, QStringLiteral("Plain"));
    FontItem isProtected = family(2, QStringLiteral("Locked"));
    isProtected.isProtected = true;
    FontItem systemManaged = family(3, QStringLiteral("Sys"));
    systemManaged.isSystem = true;
    systemManaged.filePath = osFile;
    // Marked as a system family, but its file is "/fonts/Elsewhere.ttf", made by the helper, which
    // is meant to lie outside the system's folders.
    FontItem systemElsewhere = family(4, QStringLiteral("Elsewhere"));
    systemElsewhere.isSystem = true;
    FontItem userFileInSystemFolder = family(5, QStringLiteral("Dropped"));
    // The reverse: not marked as a system family, though its file lies in a system folder.
    userFileInSystemFolder.filePath = osFile;

    struct Case {
        const char* name;
        FontItem row;
        bool refusedToggle;
        bool inBatch;
    };
    // The batch is the stricter of the two. In the last two cases the user may still toggle the
    // family directly, while a batch passes it over: one for its mark alone, the other for its
    // folder alone.
    const Case cases[] = {
        {"the user's family", plain, false, true},
        {"a protected family", isProtected, true, false},
        {"a system family the system manages", systemManaged, true, false},
        {"a system family outside the system's folders", systemElsewhere, false, false},
        {"a family whose file the system manages", userFileInSystemFolder, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isProtectedRow(c.row), c.refusedToggle);
        EXPECT_EQ(isBatchEligible(c.row), c.inBatch);
    }
    const ActivationToast refused = protectedRowToast(QStringLiteral("Sys"));
    EXPECT_TRUE(refused.text.startsWith(QStringLiteral("'Sys' is a system font")));
    EXPECT_EQ(refused.kind, QStringLiteral("warning")) << "a refusal is a warning, not a failure";
}

// engineFilesOf pairs the file a row names with the local file the engine can load. Results can
// then be matched to the row even when the engine was given a cached copy.
TEST(ActivationDecisions, EngineFilesAreLocalDistinctAndInStyleOrder)
{
    // Five styles lead to two files: the second "/f/B.ttf" is a duplicate, C has a web address
    // without a local copy, and the last style has no path at all. The order is that of the
    // styles, not the alphabet.
    FontItem row = family(1, QStringLiteral("Fam"),
                          {style(QStringLiteral("/f/B.ttf")),
                           style(QStringLiteral("https://fonts.example/A.ttf"), false, QStringLiteral("/cache/A.ttf")),
                           style(QStringLiteral("/f/B.ttf")), style(QStringLiteral("https://fonts.example/C.ttf")),
                           style(QString())});
    QStringList rowFiles;
    QStringList locals;
    for (const EngineFile& f : engineFilesOf(row)) {
        rowFiles << f.rowFile;
        locals << f.local;
    }
    EXPECT_EQ(rowFiles, QStringList({QStringLiteral("/f/B.ttf"), QStringLiteral("https://fonts.example/A.ttf")}));
    EXPECT_EQ(locals, QStringList({QStringLiteral("/f/B.ttf"), QStringLiteral("/cache/A.ttf")}));

    // Without styles, the row's own file is the one entry.
    FontItem bare = family(2, QStringLiteral("Bare"));
    ASSERT_EQ(engineFilesOf(bare).size(), 1);
    EXPECT_EQ(engineFilesOf(bare).first().local, QStringLiteral("/fonts/Bare.ttf"));
}

// Checks the family ids that each bulk command picks from one small set of rows, chosen so that a
// mistaken rule changes at least one result.
TEST(ActivationDecisions, BulkCommandsPickTheirFamilies)
{
    FontItem activeFav = family(1, QStringLiteral("One"), {style(QStringLiteral("/fonts/a/One.ttf"), true)});
    activeFav.isFavorite = true;
    // "/fonts2" begins with the same letters as "/fonts", which tells a comparison of whole folder
    // names from one of text.
    FontItem inactive = family(2, QStringLiteral("Two"), {style(QStringLiteral("/fonts2/Two.ttf"))});
    // Active, favourite and protected together: being protected must keep it out of the library,
    // active and favourite commands although it meets their other conditions.
    FontItem lockedActive = family(3, QStringLiteral("Three"), {style(QStringLiteral("/fonts/Three.ttf"), true)});
    lockedActive.isProtected = true;
    lockedActive.isFavorite = true;
    // Its second style alone lies in "/fonts", so the folder and collection commands have to look
    // beyond the first file.
    FontItem inFolderStyle = family(4, QStringLiteral("Four"),
                                    {style(QStringLiteral("/other/Four.ttf")), style(QStringLiteral("/fonts/b/Four-B.ttf"))});
    const QList<FontItem> held = {activeFav, inactive, lockedActive, inFolderStyle};
    // Holds a family that is not a favourite, so that a result of 2 can have come from the shown
    // rows alone.
    const ShownRows shownFavourites(QList<FontItem>{inactive});

    struct Case {
        const char* name;
        QList<int> picked;
        QList<int> expected;
    };
    // Activating the library takes families 1, 2 and 4, the already active 1 included;
    // deactivating takes 1, the one unprotected active family. The folder command returns 3 as
    // well, so its result may contain protected rows. "/font" matches nothing because no folder
    // has that full name, and a blank folder gives an empty list instead of the whole library.
    const Case cases[] = {
        {"library, activating", libraryFamilies(held, true), {1, 2, 4}},
        {"library, deactivating takes the active ones", libraryFamilies(held, false), {1}},
        {"active families", activeFamilies(held), {1}},
        {"favourites from the held rows", favouriteFamilies(shownFavourites, held, false), {1}},
        {"favourites as the favourites view shows them", favouriteFamilies(shownFavourites, held, true), {2}},
        {"a folder takes whole path components", familiesInFolder(held, QStringLiteral("/fonts/")), {1, 3, 4}},
        {"a folder no file is in", familiesInFolder(held, QStringLiteral("/font")), {}},
        {"a blank folder", familiesInFolder(held, QStringLiteral("  ")), {}},
        {"a collection by any file of a family",
         familiesWithFiles(held, {QStringLiteral("/fonts/b/Four-B.ttf"), QStringLiteral("/fonts2/Two.ttf")}), {2, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.picked, c.expected);
    }
}

// Usage records name families by text and not by id, so the command has to match names before it
// can pick rows.
TEST(ActivationDecisions, UsageCommandsPickTheRecordedFamilies)
{
    FontItem used = family(1, QStringLiteral("Used Sans"), {style(QStringLiteral("/f/U.ttf"), true)});
    FontItem unusedActive = family(2, QStringLiteral("Other"), {style(QStringLiteral("/f/O.ttf"), true)});
    FontItem usedInactive = family(3, QStringLiteral("Idle"), {style(QStringLiteral("/f/I.ttf"))});
    const QList<FontItem> held = {used, unusedActive, usedInactive};
    std::vector<Kernova::FontUsageRecord> records(2);
    // The spaces and the different letter case are deliberate: " used sans " must find "Used Sans"
    // and "IDLE" must find "Idle".
    records[0].fontKey = " used sans ";
    records[1].fontKey = "IDLE";
    // Family 2 has no usage record, which shows below whether the shown rows or the records
    // decided.
    const ShownRows shown(QList<FontItem>{unusedActive, usedInactive});

    // The fourth argument chooses the shown rows as the source, the fifth says whether the command
    // activates. From the held rows the records pick 1 and 3 when activating; when deactivating, 3
    // drops out because it is inactive already.
    EXPECT_EQ(familiesOfUsage(records, shown, held, false, true), QList<int>({1, 3}));
    EXPECT_EQ(familiesOfUsage(records, shown, held, false, false), QList<int>({1}))
        << "deactivating takes only the active families";
    // Taken from the view, the rows count as they are, so family 2 is picked without a record of
    // its own.
    EXPECT_EQ(familiesOfUsage(records, shown, held, true, true), QList<int>({2, 3})) << "the view's rows as shown";
}

// Checks how a mode's text becomes a number of seconds.
TEST(ActivationDecisions, TimedModesGiveTheirSeconds)
{
    struct Case {
        const char* mode;
        int custom;
        uint32_t seconds;
    };
    // "2h" gives 2 × 3600 = 7200 seconds. A custom time is used when it is positive; 0 and -5 give
    // one hour, as an empty mode does. In this table "session" alone gives 0, so a caller must not
    // take 0 for a missing value.
    const Case cases[] = {
        {"15m", 0, 900},       {"2h", 0, 7200},         {"today", 0, 86400}, {"session", 0, 0},
        {"custom", 120, 120}, {"custom", 0, 3600},     {"custom", -5, 3600}, {"1H", 0, 3600},
        {"", 0, 3600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(secondsForTimedMode(QString::fromLatin1(c.mode), c.custom), c.seconds);
    }
}

// Checks when a notice is shown at all, how its text is formed and which kind it has.
TEST(ActivationDecisions, NoticesAfterACommand)
{
    EXPECT_FALSE(engineFailureToast({}).has_value());
    // The repeated message is dropped at its second place, and the rest are joined by a space in
    // the order they first came.
    const auto engine = engineFailureToast(
        {QStringLiteral("Disk full."), QStringLiteral("Bad file."), QStringLiteral("Disk full.")});
    ASSERT_TRUE(engine.has_value());
    EXPECT_EQ(engine->text, QStringLiteral("Disk full. Bad file.")) << "each message once";
    EXPECT_EQ(engine->kind, QStringLiteral("failure"));

    struct Case {
        int failed;
        bool activating;
        const char* text;  // empty: no notice
    };
    // No failures means no notice. The wording follows both the count, "1 font file" against "3
    // font files", and the direction of the command.
    const Case cases[] = {
        {0, true, ""},
        {3, true, "3 font files could not be activated."},
        {1, false, "1 font file could not be deactivated."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failed);
        const auto toast = batchEndToast(c.failed, c.activating);
        // The first character tells whether the case expects a notice: an empty text starts with
        // its closing zero.
        EXPECT_EQ(toast.has_value(), c.text[0] != '\0');
        if (toast) {
            EXPECT_EQ(toast->text, QString::fromLatin1(c.text));
            EXPECT_EQ(toast->kind, QStringLiteral("failure"));
        }
    }
    EXPECT_EQ(noLocalFileToast(QStringLiteral("Remote")).kind, QStringLiteral("failure"));
}

// Covers the two ways a finished toggle reaches the held rows: by changed file or family name,
// and, for rows not yet filled with their styles, by family state.
TEST(ActivationDecisions, FinishedToggleFindsItsRowsAndStubStates)
{
    // Keyed by file path, with the new state of that file as the value.
    const QHash<QString, bool> states = {{QStringLiteral("/f/A-Bold.ttf"), true}};
    struct Case {
        const char* name;
        FontItem row;
        bool ours;
    };
    // The first row matches through its second style although its family name differs. The second
    // has none of the changed files and matches by name, with spaces and letter case disregarded.
    const Case cases[] = {
        {"a row showing a changed file",
         family(7, QStringLiteral("Other"), {style(QStringLiteral("/f/X.ttf")), style(QStringLiteral("/f/A-Bold.ttf"))}),
         true},
        {"the toggled family by name", family(8, QStringLiteral(" alpha ")), true},
        {"an unrelated row", family(9, QStringLiteral("Beta")), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isRowOfToggle(c.row, states, QStringLiteral("Alpha")), c.ours);
    }

    // A row that is not hydrated has no styles to derive its state from, so it depends on the
    // state of its family.
    FontItem stub = family(1, QStringLiteral("Stub"));
    stub.hydrated = false;
    FontItem filled = family(2, QStringLiteral("Filled"));
    FontItem otherStub = family(3, QStringLiteral("Elsewhere"));
    otherStub.hydrated = false;
    HeldRows lists;
    // The stub stands in three lists, each holding its own copy, and all of them must be updated
    // or they would disagree.
    lists.allRows = {stub, filled, otherStub};
    lists.cachedLibraryRows = {stub};
    // The order differs from allRows: here the stub is at index 1 and the filled row at index 0.
    lists.rows = ShownRows(QList<FontItem>{filled, stub});
    // The keys are made with rowFamilyKey, the form in which the lookup expects them. "Filled" is
    // included to show that a hydrated row is left alone even when a state is given for it;
    // "Elsewhere" has no entry and stays inactive.
    const QHash<QString, bool> familyStates = {{rowFamilyKey(QStringLiteral("Stub")), true},
                                               {rowFamilyKey(QStringLiteral("Filled")), true}};
    // Returns the ids of the shown rows that changed, although the other two lists are updated as
    // well.
    EXPECT_EQ(applyStubFamilyStates(lists, familyStates), QList<int>({1}))
        << "only the shown stub changed; a filled row follows its files";
    EXPECT_TRUE(lists.rows.at(1).isActivated);
    EXPECT_FALSE(lists.rows.at(0).isActivated);
    EXPECT_TRUE(lists.allRows.at(0).isActivated);
    EXPECT_FALSE(lists.allRows.at(1).isActivated);
    EXPECT_FALSE(lists.allRows.at(2).isActivated);
    EXPECT_TRUE(lists.cachedLibraryRows.at(0).isActivated);
    // The states already agree, so no row is reported again.
    EXPECT_TRUE(applyStubFamilyStates(lists, familyStates).isEmpty()) << "a second pass changes nothing";
}

// A command may name a file by the path in the row or by its local copy, and both must lead to the
// same style.
TEST(ActivationDecisions, ACommandByPathFindsTheRowAndStyleOfTheFile)
{
    FontItem row = family(1, QStringLiteral("Fam"),
                          {style(QStringLiteral("/f/R.ttf")),
                           style(QStringLiteral("https://fonts.example/B.ttf"), false, QStringLiteral("/cache/B.ttf"))});
    FontItem single = family(2, QStringLiteral("Single"));
    single.localPath = QStringLiteral("/cache/Single.ttf");
    struct Case {
        const char* name;
        FontItem row;
        QString key;
        int style;
        bool shown;
    };
    // The style index is -1 both for a file the row does not have and for a row without styles.
    // That is why rowShowsFile is checked beside it: for "/cache/Single.ttf" the index is -1 and
    // yet the row does show the file.
    const Case cases[] = {
        {"a style's own file", row, QStringLiteral("/f/R.ttf"), 0, true},
        {"a style's local copy", row, QStringLiteral("/cache/B.ttf"), 1, true},
        {"another file", row, QStringLiteral("/f/Other.ttf"), -1, false},
        {"the local copy of a row without styles", single, QStringLiteral("/cache/Single.ttf"), -1, true},
        {"the own file of a row without styles", single, QStringLiteral("/fonts/Single.ttf"), -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(styleWithFile(c.row, c.key), c.style);
        EXPECT_EQ(rowShowsFile(c.row, c.key), c.shown);
    }
}

}  // namespace
