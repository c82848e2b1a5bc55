// The activation parts that run beside the model: where a command by path
// or by family goes, the engine calls of the timed commands, the rows a
// finished toggle touches, how changed rows are announced, and the rows
// following a change reported from elsewhere.
#include "catalog/activation/ActivationDispatch.h"
#include "catalog/activation/ActivationRowStates.h"
#include "catalog/activation/RowChangePlan.h"
#include "catalog/activation/TimedRun.h"
#include "catalog/activation/ToggleRun.h"

#include "activation/FontActivator.h"
#include "tests/activation/ActivationTestSupport.h"

#include <gtest/gtest.h>

#include <optional>

using namespace Kernova::Test;
using Step = ActivationDispatch::Step;

namespace {

// Tests activation logic on rows built in memory, without a catalogue model. A command by path or
// family is first turned into a step: toggle a shown row, call the engine, or do nothing. Timed
// runs then go to a fake engine with a clock set by the test, and their results are compared with
// the engine's own entries. The remaining tests cover what follows a change: marking rows after a
// toggle or an outside report, planning the announcements, and clearing all active states. Shown
// rows are addressed by index and families by id, and the two differ throughout, since the ids
// here start at 1.
FontItem row(int id, const QString& family, const QStringList& files, const QList<bool>& active = {})
{
    FontItem r;
    r.familyId = id;
    r.family = family;
    r.hydrated = true;
    for (int i = 0; i < files.size(); ++i) {
        FontStyleItem s;
        s.styleName = QStringLiteral("Style%1").arg(i);
        s.filePath = files.at(i);
        // The list of states may be shorter than the list of files; files without an entry are
        // inactive.
        s.isActivated = i < active.size() && active.at(i);
        // One active style makes the whole row active: states {false, true} give an active row
        // although its first style is off.
        r.isActivated = r.isActivated || s.isActivated;
        r.styles.append(s);
    }
    r.filePath = files.isEmpty() ? QString() : files.first();
    return r;
}

// A row that knows only its id and family. It has no styles or files and reads as inactive, so its
// state means nothing until the row is filled in.
FontItem stub(int id, const QString& family)
{
    FontItem r;
    r.familyId = id;
    r.family = family;
    r.hydrated = false;
    return r;
}

// The rows of the dispatch cases: three shown (one a stub whose files the
// fill hook reads), one held and not shown, one protected.
struct DispatchRows {
    CatalogRowStore store;
    // Counts calls of the fill hook, so a case can show that a row was read only when its state
    // was needed.
    int fills = 0;
    ActivationDispatch::Lookups lookups;

    // The fill hook captures this object, so an instance must stay where it was built; a copy
    // would keep filling the first one's store.
    DispatchRows()
    {
        const FontItem shownA = row(1, QStringLiteral("Alpha"), {QStringLiteral("/f/Alpha-R.ttf"),
                                                                 QStringLiteral("/f/Alpha-B.ttf")},
                                    {false, true});
        const FontItem shownStub = stub(2, QStringLiteral("Beta"));
        FontItem shownProtected = row(3, QStringLiteral("Gamma"), {QStringLiteral("/f/Gamma.ttf")});
        shownProtected.isProtected = true;
        const FontItem heldOnly = row(4, QStringLiteral("Delta"), {QStringLiteral("/f/Delta.ttf")});
        FontItem heldProtected = row(5, QStringLiteral("Epsilon"), {QStringLiteral("/f/Eps.ttf")});
        heldProtected.isProtected = true;
        // The first list is everything held, the second what is shown. Shown rows 0 to 2 have ids
        // 1 to 3, while Delta and Epsilon can be found only among the held rows.
        store.replaceAll({shownA, shownStub, shownProtected, heldOnly, heldProtected},
                         {shownA, shownStub, shownProtected});
        // Only shown row 1 is replaced, and it comes back active. Activating Beta after the fill
        // therefore has nothing left to do, while deactivating it becomes a toggle.
        lookups.fillRow = [this](int r) {
            ++fills;
            auto lists = store.write();
            if (r == 1)
                lists->rows[1] = row(2, QStringLiteral("Beta"), {QStringLiteral("/f/Beta.ttf")}, {true});
        };
        // Matches the exact name and answers with a shown row, or -1. The name " Alpha " in a case
        // below is found only if the dispatch trims it first.
        lookups.findFamily = [](const QString& family) {
            return family == QLatin1String("Alpha") ? 0 : family == QLatin1String("Beta") ? 1 : -1;
        };
        // Stands for the catalogue's record of a file that no row lists; an empty answer means the
        // file is unknown.
        lookups.familyOfFile = [](const QString& path) {
            return path == QLatin1String("/f/Alpha-Other.ttf") ? QStringLiteral("Alpha") : QString();
        };
    }
};

TEST(ActivationDispatch, ACommandByPathGoesToTheRowShowingTheFileOrItsFamily)
{
    struct Case {
        const char* name;
        QString path;
        bool active;
        QString family;
        Step::Kind kind;
        int row;
        // The index of the style to toggle, or -1 when the step is for the row as a whole or for
        // no row.
        int style;
        int fills;
    };
    // A style that shows the file is compared by its own state: Alpha-R is off, so activating it
    // toggles style 0 although the row already counts as active. Without such a style the row is
    // found by the family named, then by the family recorded for the file, and the row's state
    // decides. Alpha is active through its second style, so deactivating "/g/Alpha-Copy.ttf"
    // toggles row 0 with style -1. An empty path ends the command even when a family is named.
    const Case cases[] = {
        {"the shown style of the file differs", QStringLiteral("/f/Alpha-R.ttf"), true, {}, Step::Kind::ToggleRow, 0,
         0, 0},
        {"the shown style is in that state already", QStringLiteral("/f/Alpha-B.ttf"), true, {}, Step::Kind::Nothing,
         -1, -1, 0},
        {"deactivating the active style", QStringLiteral("/f/Alpha-B.ttf"), false, {}, Step::Kind::ToggleRow, 0, 1, 0},
        {"a file of another copy: the row of the family named", QStringLiteral("/g/Alpha-Copy.ttf"), false,
         QStringLiteral(" Alpha "), Step::Kind::ToggleRow, 0, -1, 0},
        {"the family the catalogue records for the file", QStringLiteral("/f/Alpha-Other.ttf"), false, {},
         Step::Kind::ToggleRow, 0, -1, 0},
        {"a stub is filled in before its state is read", QStringLiteral("/f/Beta.ttf"), true,
         QStringLiteral("Beta"), Step::Kind::Nothing, -1, -1, 1},
        {"a file no row shows goes to the engine", QStringLiteral("/f/Unknown.ttf"), true, {}, Step::Kind::EngineFile,
         -1, -1, 0},
        {"an empty path does nothing", QString(), true, QStringLiteral("Alpha"), Step::Kind::Nothing, -1, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, because a fill changes both the store and the counter.
        DispatchRows rows;
        const Step step = ActivationDispatch::forPath(rows.store, rows.lookups, c.path, c.active, c.family);
        EXPECT_EQ(step.kind, c.kind);
        EXPECT_EQ(step.row, c.row);
        EXPECT_EQ(step.style, c.style);
        EXPECT_EQ(rows.fills, c.fills);
    }
}

TEST(ActivationDispatch, ACommandByFamilyGoesToItsShownRowOrTheEngine)
{
    struct Case {
        const char* name;
        int familyId;
        bool active;
        Step::Kind kind;
        int row;
        // The family handed on with an engine step; for the other kinds the step's family has to
        // stay empty.
        QString heldFamily;
    };
    // Family 1 is active because one of its two styles is, so activating it does nothing. Family 2
    // looks inactive as a stub; both of its cases would come out the other way round if the state
    // were read before the fill. Families 4 and 5 are not shown, so only the protection separates
    // an engine call from no action.
    const Case cases[] = {
        {"a shown family in another state is toggled", 1, false, Step::Kind::ToggleRow, 0, {}},
        {"a shown family in that state already", 1, true, Step::Kind::Nothing, -1, {}},
        {"a shown stub is read first: already active", 2, true, Step::Kind::Nothing, -1, {}},
        {"a shown stub is read first: deactivated", 2, false, Step::Kind::ToggleRow, 1, {}},
        {"a protected shown family is left alone", 3, true, Step::Kind::Nothing, -1, {}},
        {"a family held, not shown, goes to the engine", 4, true, Step::Kind::EngineFamily, -1,
         QStringLiteral("Delta")},
        {"a protected held family is left alone", 5, true, Step::Kind::Nothing, -1, {}},
        {"an unknown family", 99, true, Step::Kind::Nothing, -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DispatchRows rows;
        const Step step = ActivationDispatch::forFamily(rows.store, rows.lookups, c.familyId, c.active);
        EXPECT_EQ(step.kind, c.kind);
        EXPECT_EQ(step.row, c.row);
        EXPECT_EQ(step.family.family, c.heldFamily);
    }

    DispatchRows rows;
    const QList<FontItem> held = rows.store.allRowsSnapshot();
    // Names are trimmed and compared without regard to case, and the answer is a family id, not a
    // row. A blank name matches nothing.
    EXPECT_EQ(ActivationDispatch::familyIdByName(held, QStringLiteral("  delta ")), 4);
    EXPECT_EQ(ActivationDispatch::familyIdByName(held, QStringLiteral(" ")), -1);
    // The file belongs to Alpha's second style, so the search has to look past the row's own path,
    // which is that of the first style.
    EXPECT_EQ(ActivationDispatch::familyIdWithFile(held, QStringLiteral("/f/Alpha-B.ttf")), 1);
    EXPECT_EQ(ActivationDispatch::familyIdWithFile(held, QStringLiteral("/f/None.ttf")), -1);
}

// On a busy machine the clock moves while a family's files are activated:
// they still share one end, so they expire together with one notice.
TEST(TimedRun, TheFilesOfOneRunShareTheirEnd)
{
    FakeEngine fake;
    int64_t clock = 2'000'000;
    // Each reading moves the clock on by one second. A run that read the time again for each file
    // would give the three files different ends.
    fake.engine->clockForTest = [&clock] { return clock++; };
    QStringList files;
    for (const char* name : {"ShareA.ttf", "ShareB.ttf", "ShareC.ttf"})
        files << QString::fromStdString(fake.font(name));
    // Asks for the mode "15m" with zero seconds given, so the length has to come from the mode.
    const TimedRun run = runActivateTimed(*fake.engine, QStringLiteral("Share"), files, QStringLiteral("15m"), 0, 0);
    ASSERT_EQ(run.fileStates.size(), 3);
    for (const QString& f : files) {
        TimedActivation entry;
        ASSERT_TRUE(fake.engine->getTimedActivation(f.toStdString(), entry)) << f.toStdString();
        EXPECT_EQ(entry.expiresAt, run.expiresAt) << f.toStdString();
        // The first reading, 2'000'000, is the start for all three files, which shows that later
        // readings did not leak into their entries.
        EXPECT_EQ(entry.activatedAt, 2'000'000) << f.toStdString();
    }
}

TEST(TimedRun, TheEngineKeepsTheEndOfEachTimedActivation)
{
    FakeEngine fake;
    const int64_t clock = 1'000'000;
    // A clock that stands still lets the ends below be written as exact sums.
    fake.engine->clockForTest = [clock] { return clock; };
    const QString a = QString::fromStdString(fake.font("TimedA.ttf"));
    const QString b = QString::fromStdString(fake.font("TimedB.ttf"));
    const QString c = QString::fromStdString(fake.font("TimedC.ttf"));
    // Only a path under the fake home; no font is made for it, so the engine refuses it.
    const QString missing = QString::fromStdString((fake.home / "fonts/Missing.ttf").string());

    struct Case {
        const char* name;
        QStringList files;
        QString mode;
        uint32_t seconds;
        QStringList activated;
        int errors;
        int64_t expiresAt;
    };
    // The first end is 1'000'000 + 3600 = 1'003'600 by the engine's clock. A session reports 0,
    // meaning no end. When no file was activated the engine has no end to report, so the run
    // counts from the time the caller passed: 500 + 60 = 560.
    const Case cases[] = {
        {"both files for an hour", {a, b}, QStringLiteral("1h"), 3600, {a, b}, 0, clock + 3600},
        {"a session has no end", {c}, QStringLiteral("session"), 0, {c}, 0, 0},
        {"a refused file: the end the command asked for", {missing}, QStringLiteral("custom"), 60, {}, 1, 500 + 60},
    };
    // Inside the loop this name hides the third font's path, which the table has already copied.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TimedRun run = runActivateTimed(*fake.engine, QStringLiteral("Timed %1").arg(c.mode), c.files, c.mode,
                                              c.seconds, 500);
        QStringList keys = run.fileStates.keys();
        // Sorted so the comparison does not depend on the order of the map's keys; the expected
        // lists must be in sorted order as well.
        keys.sort();
        EXPECT_EQ(keys, c.activated);
        EXPECT_EQ(run.errors.size(), c.errors);
        EXPECT_EQ(run.expiresAt, c.expiresAt);
    }

    // Extending moves the end the engine keeps; a file without a timed
    // activation has nothing to extend.
    const TimedRun extended = runExtendTimed(*fake.engine, {a}, 600);
    // This step builds on the first case, which left the file ending at 1'003'600. Extending adds
    // to that end and not to the present time, giving 1'004'200.
    EXPECT_TRUE(extended.known);
    EXPECT_EQ(extended.expiresAt, clock + 3600 + 600);
    EXPECT_TRUE(extended.fileStates.value(a));
    // Neither a file without a timed entry nor an empty list gives a known end.
    EXPECT_FALSE(runExtendTimed(*fake.engine, {missing}, 600).known);
    EXPECT_FALSE(runExtendTimed(*fake.engine, {}, 600).known);

    const TimedRun permanent = runMakeTimedPermanent(*fake.engine, {a});
    EXPECT_TRUE(permanent.fileStates.value(a));
    TimedActivation entry;
    // Making it permanent removes the timed entry but leaves the font active, so both have to be
    // checked.
    EXPECT_FALSE(fake.engine->getTimedActivation(a.toStdString(), entry));
    EXPECT_TRUE(fake.engine->isFontActive(a.toStdString()));
}

TEST(ToggleRun, AFinishedToggleTouchesItsFamilysRowsAndCountsAUse)
{
    struct Case {
        const char* name;
        bool activate;
        int succeeded;
        QList<int> before;
        QList<int> expected;
        int uses;
    };
    // The result starts with the rows passed in, in their order, and new ones are appended. From
    // {2, 5} only row 0 is added, since row 2 is there already; 5 is kept although just three rows
    // exist. A use needs both an activation and at least one file that succeeded.
    const Case cases[] = {
        {"an activation that went through counts a use", true, 1, {}, {0, 2}, 1},
        {"an activation the engine refused counts none", true, 0, {}, {0, 2}, 0},
        {"a deactivation counts none", false, 1, {}, {0, 2}, 0},
        {"rows already listed are listed once", true, 1, {2, 5}, {2, 5, 0}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeldRows lists;
        // Row 0 is the family; row 1 another; row 2 shows a file the
        // engine answered for under another family name.
        lists.rows = QList<FontItem>{row(1, QStringLiteral("Fam"), {QStringLiteral("/f/Fam.ttf")}),
                                     row(2, QStringLiteral("Other"), {QStringLiteral("/f/Other.ttf")}),
                                     row(3, QStringLiteral("Copy"), {QStringLiteral("/f/Shared.ttf")})};
        ToggleActivationJob job;
        // Differs from the row's "Fam" in case, so row 0 is found only by a comparison that
        // ignores case.
        job.familyName = QStringLiteral("fam");
        job.activate = c.activate;
        job.succeeded = c.succeeded;
        // Row 2 is found through this path, as its family name does not match the job's.
        job.fileStates.insert(QStringLiteral("/f/Shared.ttf"), c.activate);
        // The 777 is the time written to rows that count a use.
        const QList<int> changed = markRowsOfToggle(lists, job, 777, c.before);
        EXPECT_EQ(changed, c.expected);
        // Row 2 counts its use even when it was in the list beforehand: being listed already
        // prevents a second entry, not the update.
        for (int i : {0, 2}) {
            EXPECT_EQ(lists.rows.at(i).useCount, c.uses);
            // Without a use the time stays at its initial 0, so a refused activation leaves no
            // trace in the usage data.
            EXPECT_EQ(lists.rows.at(i).lastUsedTime, c.uses ? 777 : 0);
        }
        EXPECT_EQ(lists.rows.at(1).useCount, 0);
    }
}

TEST(RowChangePlan, ChangedRowsAreAnnouncedLastFirstAndOnce)
{
    // Rows 0 and 2 are active, 1 and 3 are not.
    const ShownRows rows(QList<FontItem>{row(1, QStringLiteral("A"), {QStringLiteral("/a")}, {true}),
                                         row(2, QStringLiteral("B"), {QStringLiteral("/b")}),
                                         row(3, QStringLiteral("C"), {QStringLiteral("/c")}, {true}),
                                         row(4, QStringLiteral("D"), {QStringLiteral("/d")})});
    struct Case {
        const char* name;
        QList<int> changed;
        bool activeView;
        std::vector<std::pair<int, bool>> expected;  // row, removed
    };
    // Going from the last row to the first keeps the remaining indexes valid while rows are
    // removed: taking out row 1 first would move row 3 to place 2. From {1, 3, 3, 0, 9, -1} the
    // repeated 3 is dropped and 9 and -1 lie outside the four rows, leaving 3, 1, 0. In the Active
    // view rows 3 and 1 are inactive and are removed, while 2 and 0 are only announced as changed.
    const Case cases[] = {
        {"every view: last first, each once, rows out of range left out", {1, 3, 3, 0, 9, -1}, false,
         {{3, false}, {1, false}, {0, false}}},
        {"the Active view drops the rows no longer active", {0, 1, 3, 2}, true,
         {{3, true}, {2, false}, {1, true}, {0, false}}},
        {"nothing changed", {}, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Copied into pairs, which can be compared with the expected list as a whole, order
        // included.
        std::vector<std::pair<int, bool>> got;
        for (const RowChange& change : planRowChanges(rows, c.changed, c.activeView))
            got.emplace_back(change.row, change.remove);
        EXPECT_EQ(got, c.expected);
    }
}

TEST(ActivationRowStates, AFileReportedFromElsewhereMarksOnlyItsRows)
{
    struct Case {
        const char* name;
        QString file;
        bool activated;
        QString family;
        QString style;
        bool changed;
        // Indexes of shown rows, unlike the id that follows: Bare is row 2 but family 3.
        QList<int> shownRows;
        int familyId;
        // Styles of shown row 0 (Alpha) and styles of row 2 (Bare) after.
        QList<bool> alpha;
        int bareStyles;
    };
    // The file is looked for first. If no style has it, the family and style name together pick
    // the style, the family without regard to case; "Style1" is the name the helper gives a row's
    // second file. A family name alone is too vague to mark one of several styles, so nothing
    // changes. Bare has no styles to confuse, so there the file is added as its first one.
    const Case cases[] = {
        {"a style's own file", "/f/Alpha-B.ttf", true, {}, {}, true, {0}, 1, {false, true}, 0},
        {"a copy we do not know: the style of that name", "/tmp/copy.ttf", true, "alpha", "Style1", true, {0}, 1,
         {false, true}, 0},
        {"the family name alone marks no style", "/tmp/copy.ttf", true, "Alpha", {}, false, {}, -1, {false, false},
         0},
        {"a row of the family without styles gains the file", "/tmp/bare.ttf", true, "Bare", {}, true, {2}, 3,
         {false, false}, 1},
        {"a file no row shows", "/f/None.ttf", true, {}, {}, false, {}, -1, {false, false}, 0},
        {"nothing named", {}, true, {}, {}, false, {}, -1, {false, false}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FontItem bare;
        bare.familyId = 3;
        bare.family = QStringLiteral("Bare");
        const QList<FontItem> shown = {row(1, QStringLiteral("Alpha"), {"/f/Alpha-R.ttf", "/f/Alpha-B.ttf"}),
                                       row(2, QStringLiteral("Other"), {"/f/Other.ttf"}), bare};
        CatalogRowStore store;
        // The same rows are both held and shown, so one report can be checked in both lists.
        store.replaceAll(shown, shown);
        const auto marked = ActivationRowStates::markFile(store, c.file, c.activated, c.family, c.style);
        EXPECT_EQ(marked.changed, c.changed);
        EXPECT_EQ(marked.shownRows, c.shownRows);
        EXPECT_EQ(marked.familyId, c.familyId);
        auto lists = store.read();
        for (int k = 0; k < 2; ++k)
            EXPECT_EQ(lists->rows.at(0).styles.at(k).isActivated, c.alpha.at(k));
        // Checked in each case, so a report about another family that added a style to Bare would
        // fail.
        EXPECT_EQ(lists->rows.at(2).styles.size(), c.bareStyles);
        EXPECT_EQ(lists->allRows.at(0).styles.at(1).isActivated, c.alpha.at(1)) << "the held rows follow";
    }
}

TEST(ActivationRowStates, DeactivatingEverythingEmptiesTheActiveViewOnly)
{
    for (const bool activeView : {false, true}) {
        SCOPED_TRACE(activeView ? "the Active view" : "another view");
        HeldRows lists;
        const QList<FontItem> held = {row(1, QStringLiteral("A"), {"/a"}, {true}),
                                      row(2, QStringLiteral("B"), {"/b1", "/b2"}, {false, true})};
        // The three lists share their data until one is written to. Clearing one detaches it and
        // leaves the others as they were, so each list needs clearing in its own right.
        lists.allRows = held;
        lists.cachedLibraryRows = held;
        lists.rows = held;
        // With the same two rows shown, the call answers 0 for the Active view and 2 for another
        // view, where inactive rows still belong.
        EXPECT_EQ(ActivationRowStates::clearAll(lists, activeView), activeView ? 0 : 2);
        for (const QList<FontItem>* list : {&lists.allRows, &lists.cachedLibraryRows})
            for (const FontItem& r : *list) {
                // The row's flag and its styles' flags are stored separately, so both must be
                // cleared; B is active only through its second style.
                EXPECT_FALSE(r.isActivated);
                for (const FontStyleItem& st : r.styles)
                    EXPECT_FALSE(st.isActivated);
            }
        for (const FontItem& r : lists.rows)
            EXPECT_FALSE(r.isActivated);
    }
}

}  // namespace
