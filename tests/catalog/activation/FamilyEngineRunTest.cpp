// The engine calls of a run of families on their own, over an engine on
// in-memory fakes: which files reach the engine, what a refused file and a
// stub family mean for the answer; the same for one toggle.
#include "catalog/activation/FamilyEngineRun.h"
#include "catalog/activation/ToggleRun.h"

#include "activation/FontActivator.h"
#include "catalog/model/RowKeys.h"
#include "tests/activation/ActivationTestSupport.h"

#include <gtest/gtest.h>

using namespace Kernova::Test;

namespace {

// Builds a hydrated row: each path becomes one style, in order, and the first path doubles as the
// row's own filePath, which stays empty for an empty list.
FontItem familyOf(const QString& name, const QStringList& files)
{
    FontItem row;
    row.family = name;
    row.hydrated = true;
    for (const QString& f : files) {
        FontStyleItem s;
        s.filePath = f;
        row.styles.append(s);
    }
    row.filePath = files.isEmpty() ? QString() : files.first();
    return row;
}

// A stub carries a name but no styles and no path, so the run can only get its files from the map
// of filled rows handed in beside it.
FontItem stubOf(const QString& name)
{
    FontItem row;
    row.family = name;
    row.hydrated = false;
    return row;
}

TEST(FamilyEngineRun, AnswersFollowWhatTheEngineDid)
{
    FakeEngine fake;
    const QString good = QString::fromStdString(fake.font("Good.ttf"));
    const QString alsoGood = QString::fromStdString(fake.font("Also.ttf"));
    const QString filledFile = QString::fromStdString(fake.font("Filled.ttf"));
    // Only the path is composed here; no font is created at it, which is what makes the engine
    // refuse it.
    const QString missing = QString::fromStdString((fake.home / "fonts/Missing.ttf").string());
    // Keyed through rowFamilyKey rather than by the display name; the expected family keys below
    // are lower-case in the same way, "Stubby" giving "stubby". Only this one stub has an entry,
    // so "Unknown" finds nothing.
    const QHash<QString, FontItem> filled = {{rowFamilyKey(QStringLiteral("Stubby")),
                                              familyOf(QStringLiteral("Stubby"), {filledFile})}};

    struct Case {
        const char* name;
        QList<FontItem> families;
        QStringList changedFiles;
        QStringList changedFamilies;
        int errors;
        // The first file handed to the engine, whether or not it was accepted: "Half" expects the
        // missing file here although only the good one changed.
        QString first;
    };
    // The cases share one engine and run in order. Good.ttf is already active from the first case
    // when "Half" asks for it again, and it must still be reported as changed.
    const Case cases[] = {
        {"every file of a family", {familyOf(QStringLiteral("Two"), {good, alsoGood})}, {good, alsoGood},
         {QStringLiteral("two")}, 0, good},
        {"a refused file keeps its state; the family still counts",
         {familyOf(QStringLiteral("Half"), {missing, good})}, {good}, {QStringLiteral("half")}, 1, missing},
        {"a family whose files are all refused", {familyOf(QStringLiteral("Gone"), {missing})}, {}, {}, 1, missing},
        {"a stub takes the files read for it", {stubOf(QStringLiteral("Stubby"))}, {filledFile},
         {QStringLiteral("stubby")}, 0, filledFile},
        {"a stub nothing was read for is skipped", {stubOf(QStringLiteral("Unknown"))}, {}, {}, 0, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FamilyEngineRun run = runFamilyFiles(*fake.engine, true, c.families, filled);
        QStringList files = run.fileStates.keys();
        // Both sides are sorted, so the check does not depend on the order in which the map
        // returns its keys. Comparing whole lists also means a refused file must be absent from
        // fileStates, not present with false.
        files.sort();
        QStringList expected = c.changedFiles;
        expected.sort();
        EXPECT_EQ(files, expected);
        for (const QString& f : c.changedFiles) {
            EXPECT_TRUE(run.fileStates.value(f));
            EXPECT_TRUE(fake.engine->isFontActive(f.toStdString()));
        }
        EXPECT_EQ(run.familyStates.keys(), c.changedFamilies);
        // One accepted file is enough for a family to count, so anyOk must be false exactly when
        // no family state was recorded.
        EXPECT_EQ(run.anyOk, !c.changedFamilies.isEmpty());
        EXPECT_EQ(run.errors.size(), c.errors);
        EXPECT_EQ(run.firstFile, c.first);
    }

    // Deactivating hands the same files back.
    const FamilyEngineRun off = runFamilyFiles(
        *fake.engine, false, {familyOf(QStringLiteral("Two"), {good, alsoGood}), stubOf(QStringLiteral("Stubby"))},
        filled);
    EXPECT_TRUE(off.errors.isEmpty());
    // Two files come from "Two" and one from the filled row of the stub. All three were left
    // active by the cases above.
    EXPECT_EQ(off.fileStates.size(), 3);
    for (const QString& f : {good, alsoGood, filledFile}) {
        // The default of true makes a missing entry fail; with the usual default of false it would
        // pass unnoticed.
        EXPECT_FALSE(off.fileStates.value(f, true)) << f.toStdString();
        EXPECT_FALSE(fake.engine->isFontActive(f.toStdString()));
    }
    EXPECT_EQ(off.familyStates.value(QStringLiteral("stubby"), true), false);
}

// Covers the step before the engine call: a target without a local file adds an error and clears
// allResolved, but the remaining targets are still handed over.
TEST(ToggleRun, EachTargetIsResolvedThenHandedToTheEngine)
{
    FakeEngine fake;
    const QString here = QString::fromStdString(fake.font("Here.ttf"));
    const QString missing = QString::fromStdString((fake.home / "fonts/Away.ttf").string());
    struct Case {
        const char* name;
        bool activate;
        QStringList targets;
        QStringList resolved;
        int succeeded;
        bool allResolved;
        int errors;
    };
    // The order matters: the last case deactivates the file that the earlier ones left active on
    // the shared engine.
    const Case cases[] = {
        {"a local file is activated", true, {here}, {here}, 1, true, 0},
        {"a file not on this computer is not handed over", true, {missing, here}, {here}, 1, false, 1},
        {"only files not here", true, {missing}, {}, 0, false, 1},
        {"a local file is deactivated", false, {here}, {here}, 1, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ToggleActivationJob job;
        job.familyName = QStringLiteral("Fam");
        job.activate = c.activate;
        for (const QString& t : c.targets)
            job.targets.append({t, QString(), job.familyName, QStringLiteral("Regular")});
        runToggleFiles(*fake.engine, job);
        EXPECT_EQ(job.resolvedPaths, c.resolved);
        EXPECT_EQ(job.succeeded, c.succeeded);
        EXPECT_EQ(job.allResolved, c.allResolved);
        // Has to stop the test on a mismatch, because first() below needs a non-empty list.
        ASSERT_EQ(job.errors.size(), c.errors);
        if (c.errors > 0) {
            EXPECT_TRUE(job.errors.first().startsWith(QStringLiteral("No local font file for Fam")));
        }
        for (const QString& f : c.resolved) {
            // The default is the opposite of the wanted state, so an absent entry fails for
            // activation and deactivation alike.
            EXPECT_EQ(job.fileStates.value(f, !c.activate), c.activate);
            EXPECT_EQ(fake.engine->isFontActive(f.toStdString()), c.activate);
        }
        EXPECT_FALSE(job.fileStates.contains(missing));
    }
}

}  // namespace
