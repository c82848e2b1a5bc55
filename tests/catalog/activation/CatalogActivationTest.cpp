// The catalogue's activation commands over an engine on in-memory fakes:
// toggles and their signals, engine failures, timed activations and their
// expiry, row state sync and the paced batch.
#include "tests/catalog/FakeEngineModelTest.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Kernova::Test;

namespace {

// Drives the model's activation commands and checks that the rows shown, the rows the model still
// holds and the fake engine's set of active files agree afterwards. Tests put rows in with
// setRows, which comes before the command because commands address rows by index or family id. A
// toggle or timed activation then only queues its engine work, and tasks.runAll carries it out, so
// a test can look at the pending state in between. Batches advance in steps of their own, so those
// tests wait with settle until isBatchOperating is false. Signals are recorded by spies created
// after the setup whose signals should not count.
class CatalogActivationTest : public FakeEngineModelTest {};

// The order in which a toggle reports itself.
TEST_F(CatalogActivationTest, ToggleReportsPendingThenRowsThenCountThenActivation)
{
    // Two styles, so that the counts checked at the end can tell files from families.
    setRows({family(7, "Alpha", 2)});
    QStringList events;
    QObject::connect(model.get(), &FontCatalogModel::activationPendingChanged,
                     [&](int id, bool pending) { events << QStringLiteral("pending %1 %2").arg(id).arg(pending); });
    // One shared list receives the four signals, because separate spies would give counts but not
    // the order between different signals.
    QObject::connect(model.get(), &QAbstractItemModel::dataChanged, [&] { events << "data"; });
    QObject::connect(model.get(), &FontCatalogModel::activeCountChanged, [&] { events << "count"; });
    QObject::connect(model.get(), &FontCatalogModel::fontActivationChanged,
                     [&](const QString& path, bool on, int id) {
                         events << QStringLiteral("activation %1 %2 %3").arg(QFileInfo(path).fileName()).arg(on).arg(id);
                     });

    model->toggleActivation(0);
    // The row is pending as soon as the command returns, before any queued work has run; a card
    // can show the wait from that moment.
    EXPECT_TRUE(model->isRowPending(0));
    EXPECT_TRUE(read(*model, 0, FontCatalogModel::IsActivationPendingRole).toBool());
    tasks.runAll();

    // (The sidebar counts it asks for report later, on their own.)
    const QStringList expected = {"pending 7 1", "data", "pending 7 0", "data", "count", "activation Alpha-0.ttf 1 7"};
    // Only the leading six events are compared. If fewer arrived, mid returns the shorter list and
    // the comparison still fails; joining both sides makes the failure print the whole sequence.
    EXPECT_EQ(events.mid(0, expected.size()).join(" | ").toStdString(), expected.join(" | ").toStdString());
    EXPECT_FALSE(model->isFamilyPending(7));
    for (const FontStyleItem& s : rows().at(0).styles)
        EXPECT_TRUE(active(s.filePath)) << s.filePath.toStdString();
    EXPECT_TRUE(rows().at(0).isActivated);
    // The shown row and the held row are separate copies of the state, so both have to be updated.
    EXPECT_TRUE(held().at(0).isActivated);
    // One toggle is one use, although it activated two files; the active count on the next line
    // counts the files and is therefore 2.
    EXPECT_EQ(rows().at(0).useCount, 1);
    EXPECT_EQ(model->activeCount(), 2);
}

TEST_F(CatalogActivationTest, SecondToggleWhilePendingIsIgnored)
{
    setRows({family(1, "Alpha", 1)});
    model->toggleActivation(0);
    model->toggleActivation(0);
    // The second call queued nothing. Had it been queued as well, it would have run after the
    // first and could have switched the family off again.
    EXPECT_EQ(tasks.size(), 1u);
    tasks.runAll();
    EXPECT_TRUE(rows().at(0).isActivated);

    // Once the first has finished, a toggle runs again (and deactivates).
    model->toggleActivation(0);
    tasks.runAll();
    EXPECT_FALSE(rows().at(0).isActivated);
    EXPECT_FALSE(active(rows().at(0).filePath));
}

TEST_F(CatalogActivationTest, StyleToggleActsOnThatStyleOnly)
{
    FontItem row = family(1, "Quintet", 5);
    std::string error;
    // The style is activated in the engine and also marked in the row, so that both sides agree
    // before the toggle, which takes its direction from the current state.
    ASSERT_TRUE(fake.engine->activateFont(row.styles[2].filePath.toStdString(), error));
    row.styles[2].isActivated = true;
    row.isActivated = true;
    setRows({row});

    // Style 2 is the only active one, so toggling it turns it off, and with no active style left
    // the row itself counts as inactive.
    model->toggleActivation(0, 2);
    tasks.runAll();
    const FontItem after = rows().at(0);
    for (int s = 0; s < 5; ++s)
        EXPECT_FALSE(after.styles.at(s).isActivated) << s;
    EXPECT_FALSE(after.isActivated);
    EXPECT_FALSE(active(row.styles[2].filePath));

    // An index out of range acts on every style, in the row's direction.
    model->toggleActivation(0, 9);
    tasks.runAll();
    for (const FontStyleItem& s : rows().at(0).styles) {
        EXPECT_TRUE(s.isActivated);
        EXPECT_TRUE(active(s.filePath));
    }
}

TEST_F(CatalogActivationTest, DeactivatingInTheActiveViewRemovesTheRow)
{
    FontItem a = family(1, "Alpha", 1);
    FontItem b = family(2, "Beta", 1);
    std::string error;
    for (FontItem* r : {&a, &b}) {
        ASSERT_TRUE(fake.engine->activateFont(r->filePath.toStdString(), error));
        // The flag is set on the row and on its single style, matching what the engine was just
        // told.
        r->isActivated = r->styles[0].isActivated = true;
    }
    model->setFilterMode(1);
    tasks.runAll();  // the Active view's own build of its rows comes first
    setRows({a, b});
    // Created after setRows, so that replacing the rows is not counted as a removal.
    QSignalSpy removed(model.get(), &QAbstractItemModel::rowsRemoved);

    model->toggleActivation(0);
    tasks.runAll();
    ASSERT_EQ(removed.count(), 1);
    // Argument 1 of rowsRemoved is the first removed index, here Alpha's row 0. Removing just that
    // row, instead of resetting the model, is what leaves Beta in place as the new row 0.
    EXPECT_EQ(removed.at(0).at(1).toInt(), 0);
    ASSERT_EQ(model->rowCount(), 1);
    EXPECT_EQ(rows().at(0).family, QStringLiteral("Beta"));
    // Alpha has left the view but is still held, now marked inactive, so index 0 means Beta in
    // rows() and Alpha in held().
    EXPECT_FALSE(held().at(0).isActivated);
}

// A refusal by the engine leaves the row as it was and tells the user why.
TEST_F(CatalogActivationTest, EngineFailureIsShownAsFailure)
{
    struct Case {
        const char* name;
        // Changes the row, or the world around it, so that activation must fail; it is called
        // before setRows because the model gets a copy of the row.
        std::function<void(FontItem&)> spoil;
        QString message;
    };
    const std::vector<Case> cases = {
        {"protected file", [this](FontItem& r) { fake.protectedFiles.push_back(r.filePath.toStdString()); },
         "System fonts are already managed by the system and cannot be activated."},
        {"file gone", [](FontItem& r) { QFile::remove(r.filePath); },
         "No local font file for Gamma: the family has no file on this computer to activate."},
        {"google family that cannot be downloaded",
         [](FontItem& r) {
             r.isGoogle = true;
             // The URL points at the local machine, where the test counts on nothing answering, so
             // the download fails without depending on an outside network.
             r.filePath = QStringLiteral("http://127.0.0.1:9/raw/google/fonts/main/ofl/gamma/Gamma-Regular.ttf");
             for (FontStyleItem& s : r.styles)
                 s.filePath = r.filePath;
         },
         "Could not download Gamma to activate it."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case name becomes the folder of the font file, so the file that one case deletes or
        // protects is not the file of another.
        FontItem row = family(3, "Gamma", 1, c.name);
        c.spoil(row);
        setRows({row});
        QSignalSpy toasts(model.get(), &FontCatalogModel::folderSyncToast);
        QSignalSpy changes(model.get(), &FontCatalogModel::fontActivationChanged);
        model->toggleActivation(0);
        tasks.runAll();
        EXPECT_FALSE(rows().at(0).isActivated);
        EXPECT_FALSE(rows().at(0).styles.at(0).isActivated);
        EXPECT_FALSE(model->isFamilyPending(3));
        ASSERT_EQ(toasts.count(), 1);
        EXPECT_EQ(toasts.at(0).at(0).toString(), c.message);
        // A failed activation still reports once, with the state off, so a listener that expected
        // the font to come on learns the real outcome.
        ASSERT_EQ(changes.count(), 1);
        EXPECT_FALSE(changes.at(0).at(1).toBool());
        // The fake engine lives through the whole loop, so a file left in this list would still be
        // protected in the later cases.
        fake.protectedFiles.clear();
    }
}

// A row of the system's protected fonts never reaches the engine, and the
// user is told why nothing changed.
TEST_F(CatalogActivationTest, ProtectedRowIsRefusedAloud)
{
    FontItem row = family(5, "Noto Mono", 1, "noto");
    row.isProtected = true;
    setRows({row});
    QSignalSpy toasts(model.get(), &FontCatalogModel::folderSyncToast);
    QSignalSpy pending(model.get(), &FontCatalogModel::activationPendingChanged);
    model->toggleActivation(0);
    // Run even though nothing is expected to be queued: work queued by mistake would show up in
    // the checks below.
    tasks.runAll();
    EXPECT_FALSE(rows().at(0).isActivated);
    // The refusal comes before the pending state, so the card never starts to wait.
    EXPECT_EQ(pending.count(), 0);
    ASSERT_EQ(toasts.count(), 1);
    EXPECT_EQ(toasts.at(0).at(0).toString(),
              "'Noto Mono' is a system font: it is always available and cannot be activated or deactivated here.");
    EXPECT_EQ(toasts.at(0).at(2).toString(), "warning");
}

// A stub row has no files: every command fills it in before the engine is
// called, and no empty path reaches the engine.
TEST_F(CatalogActivationTest, StubRowsAreFilledInBeforeTheirFilesAreSent)
{
    std::vector<Kernova::CachedFontEntry> entries;
    for (int i = 0; i < 3; ++i) {
        // The names stored in the database have to be those the stub rows carry, since the files
        // are looked up there when a stub is filled in.
        const std::string name = familyName(i);
        for (int s = 0; s < 2; ++s)
            entries.push_back(styleEntry(name, s ? "Bold" : "Regular",
                                         fake.font("db/" + name + std::to_string(s) + ".ttf")));
    }
    ASSERT_TRUE(db->putBatch(entries));

    // One toggle and one batch, each over stub rows.
    setRows(stubRows(3));
    model->toggleActivation(0);
    tasks.runAll();
    // Two files for one toggle: the stub was filled in with both its Regular and its Bold style.
    EXPECT_EQ(fake.engine->getActiveFonts().size(), 2u);

    // The two families the toggle left out. Their four files join the two already active, which
    // gives the six expected below.
    model->startBatchActivation(true, {2, 3});
    ASSERT_TRUE(settle([&] { return !model->isBatchOperating(); }));
    const auto activeFonts = fake.engine->getActiveFonts();
    EXPECT_EQ(activeFonts.size(), 6u);
    for (const auto& p : activeFonts)
        EXPECT_FALSE(p.empty());
    for (const FontItem& r : held())
        EXPECT_TRUE(r.isActivated) << r.family.toStdString();
}

TEST_F(CatalogActivationTest, TimedActivationSecondsByMode)
{
    struct Case {
        QString mode;
        // Zero means that no length was given; a custom activation then falls back to one hour, as
        // an unknown mode does.
        int customSeconds;
        int64_t seconds;  // expiry - activation; 0 for none
    };
    const std::vector<Case> cases = {
        {"custom", 0, 3600}, {"custom", 90, 90}, {"unknown", 0, 3600}, {"15m", 0, 900}, {"session", 0, 0},
    };
    int id = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode.toStdString() + " " + std::to_string(c.customSeconds));
        const int64_t now = 1'800'000'000;
        // The clock is fixed, so expiry times can be compared exactly: 15m must end at
        // 1,800,000,000 + 900 = 1,800,000,900. The lambda copies the value because the engine
        // keeps it after this pass of the loop has ended.
        fake.engine->clockForTest = [now] { return now; };
        // A new id and name for each case, so that no case meets a family already activated by an
        // earlier one.
        ++id;
        setRows({family(id, QStringLiteral("Timed%1").arg(id), 2)});
        QSignalSpy toasts(model.get(), &FontCatalogModel::folderSyncToast);
        model->activateTimed(0, c.mode, c.customSeconds);
        tasks.runAll();
        const FontItem row = rows().at(0);
        EXPECT_TRUE(row.isActivated);
        EXPECT_EQ(row.timedExpiresAt, c.seconds ? now + c.seconds : 0);
        EXPECT_EQ(read(*model, 0, FontCatalogModel::IsTimedRole).toBool(), c.seconds != 0);
        for (const FontStyleItem& s : row.styles) {
            TimedActivation entry;
            // A session activation has an entry in the engine too, with expiry 0; the missing time
            // limit, not a missing entry, is what makes IsTimedRole false.
            ASSERT_TRUE(fake.engine->getTimedActivation(s.filePath.toStdString(), entry));
            EXPECT_EQ(entry.expiresAt, c.seconds ? now + c.seconds : 0);
        }
        ASSERT_EQ(toasts.count(), 1);
        EXPECT_EQ(toasts.at(0).at(0).toString(), QStringLiteral("Activated font with timer: Timed%1").arg(id));
    }
}

TEST_F(CatalogActivationTest, ExpiryTickClearsTheRowsAndShowsOneToast)
{
    int64_t now = 1'800'000'000;
    // Captured by reference, so that adding to now below moves the engine's clock as well.
    fake.engine->clockForTest = [&now] { return now; };
    setRows({family(1, "Early", 2), family(2, "Late", 1), family(3, "Kept", 1)});
    model->activateTimed(0, "15m");
    model->activateTimed(1, "15m");
    model->activateTimed(2, "1h");
    tasks.runAll();
    // Created after the activations, whose own toasts would otherwise be counted.
    QSignalSpy toasts(model.get(), &FontCatalogModel::folderSyncToast);

    model->checkTimedActivationExpiry();
    EXPECT_EQ(toasts.count(), 0) << "nothing expired yet";

    // One second past the 900 of 15m: Early and Late are over, while Kept still has most of its
    // hour left.
    now += 901;
    model->checkTimedActivationExpiry();
    // Two families with three files expired in the same check, yet the user gets a single toast.
    // The check applies its changes before it returns, so there are no queued tasks to run here.
    ASSERT_EQ(toasts.count(), 1);
    EXPECT_EQ(toasts.at(0).at(0).toString(), QStringLiteral("Timed font activation expired and was deactivated."));
    const QList<FontItem> after = rows();
    EXPECT_FALSE(after.at(0).isActivated);
    EXPECT_EQ(after.at(0).timedExpiresAt, 0);
    EXPECT_FALSE(after.at(1).isActivated);
    EXPECT_TRUE(after.at(2).isActivated);
    EXPECT_FALSE(active(after.at(0).styles.at(1).filePath));
}

TEST_F(CatalogActivationTest, DeactivateAllReportsEveryFontOff)
{
    // The second pass has neither rows nor active fonts, and the command must still report once.
    for (bool withRows : {true, false}) {
        SCOPED_TRACE(withRows ? "with rows" : "no rows");
        QList<FontItem> list;
        if (withRows) {
            list << family(1, "Alpha", 2);
            setRows(list);
            model->toggleActivation(0);
            tasks.runAll();
        } else {
            setRows({});
        }
        QSignalSpy changes(model.get(), &FontCatalogModel::fontActivationChanged);
        QSignalSpy data(model.get(), &QAbstractItemModel::dataChanged);
        model->deactivateAll();
        tasks.runAll();
        ASSERT_EQ(changes.count(), 1);
        // An empty path with id -1 stands for no font in particular: listeners have to treat it as
        // everything off and not look for a row.
        EXPECT_EQ(changes.at(0).at(0).toString(), QString());
        EXPECT_FALSE(changes.at(0).at(1).toBool());
        EXPECT_EQ(changes.at(0).at(2).toInt(), -1);
        // Without rows there is no range of indexes to report, so dataChanged must stay silent.
        EXPECT_EQ(data.count(), withRows ? 1 : 0);
        EXPECT_TRUE(fake.engine->getActiveFonts().empty());
        for (const FontItem& r : rows())
            EXPECT_FALSE(r.isActivated);
    }
}

// A change reported from elsewhere marks only the styles whose files it names.
TEST_F(CatalogActivationTest, MarkFontActivatedMarksOnlyTheNamedFile)
{
    setRows({family(1, "Alpha", 3), family(2, "Beta", 1)});
    const QString second = rows().at(0).styles.at(1).filePath;
    QSignalSpy changes(model.get(), &FontCatalogModel::fontActivationChanged);

    model->markFontActivated(second, true, QStringLiteral("Alpha"));
    FontItem alpha = rows().at(0);
    EXPECT_FALSE(alpha.styles.at(0).isActivated);
    // Passing the family name as well does not spread the mark to the other styles; the path
    // decides, and one marked style is enough to make the row active.
    EXPECT_TRUE(alpha.styles.at(1).isActivated);
    EXPECT_FALSE(alpha.styles.at(2).isActivated);
    EXPECT_TRUE(alpha.isActivated);
    EXPECT_TRUE(held().at(0).styles.at(1).isActivated);
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.at(0).at(2).toInt(), 1);

    // A file no row knows changes nothing and says nothing.
    model->markFontActivated(QStringLiteral("/elsewhere/Unknown.ttf"), true);
    EXPECT_EQ(changes.count(), 1);
}

TEST_F(CatalogActivationTest, RefreshFollowsTheEngineFileByFile)
{
    setRows({family(1, "Alpha", 2), family(2, "Beta", 1), family(3, "Gamma", 1)});
    const QList<FontItem> before = rows();
    std::string error;
    // One style of Alpha activated elsewhere; Beta for the session only;
    // Gamma with a time limit.
    ASSERT_TRUE(fake.engine->activateFont(before.at(0).styles.at(0).filePath.toStdString(), error));
    ASSERT_TRUE(fake.engine->activateFontTimed(before.at(1).filePath.toStdString(), "Beta", "session", 0, error));
    ASSERT_TRUE(fake.engine->activateFontTimed(before.at(2).filePath.toStdString(), "Gamma", "1h", 3600, error));

    model->refreshActivationStates();
    const QList<FontItem> after = rows();
    EXPECT_TRUE(after.at(0).styles.at(0).isActivated);
    EXPECT_FALSE(after.at(0).styles.at(1).isActivated) << "the family name alone does not mark a style";
    EXPECT_TRUE(after.at(0).isActivated);
    EXPECT_TRUE(after.at(1).isActivated);
    // Active but not timed: a session activation has no expiry, so it must not be shown with a
    // timer.
    EXPECT_FALSE(read(*model, 1, FontCatalogModel::IsTimedRole).toBool());
    EXPECT_TRUE(read(*model, 2, FontCatalogModel::IsTimedRole).toBool());
}

TEST_F(CatalogActivationTest, BulkCommandsChooseTheirFamilies)
{
    FontItem inFonts = family(1, "InFonts", 1, "x/fonts");
    FontItem inFonts2 = family(2, "InFonts2", 1, "x/fonts2");
    FontItem favourite = family(3, "Favourite", 1, "y");
    favourite.isFavorite = true;
    FontItem system = family(4, "System", 1, "y");
    system.isSystem = true;
    // Marked active on purpose: the cases below show that a system family is left out even of
    // commands that pick the active ones.
    system.isActivated = true;
    FontItem on = family(5, "On", 1, "y");
    on.isActivated = true;
    setRows({inFonts, inFonts2, favourite, system, on});
    // InFonts2 lies in a sibling folder whose path starts with this same text, so a plain prefix
    // comparison would wrongly find two families.
    const QString folder = QString::fromStdString((fake.home / "fonts/x/fonts").string());

    struct Case {
        const char* name;
        std::function<void()> command;
        int total;
    };
    // Activating the library gives 4: the five rows without System, with On counted although it is
    // already active. Deactivating gives 1, because only On is both active and not a system
    // family.
    const std::vector<Case> cases = {
        {"folder takes whole components", [&] { model->activateFolder(folder, true); }, 1},
        {"folder with a trailing slash", [&] { model->activateFolder(folder + "/", true); }, 1},
        {"library, activating", [&] { model->activateTroves(true); }, 4},
        {"library, deactivating", [&] { model->activateTroves(false); }, 1},
        {"active fonts", [&] { model->activateActiveFonts(true); }, 1},
        {"favourites", [&] { model->activateFavorites(true); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Ends the batch that the previous case started, since the commands are only counted here
        // and not run to their end.
        model->cancelBatchOperation();
        c.command();
        EXPECT_EQ(model->batchTotal(), c.total);
    }
    model->cancelBatchOperation();
}

TEST_F(CatalogActivationTest, BatchRunsInStepsAndAsksAboveItsLimit)
{
    QList<FontItem> list;
    QList<int> ids;
    for (int i = 1; i <= 13; ++i) {
        list << family(i, QStringLiteral("Batch%1").arg(i), 1);
        ids << i;
    }
    setRows(list);
    QList<int> progress;
    QObject::connect(model.get(), &FontCatalogModel::batchProgressChanged,
                     [&] { progress << model->batchCurrent(); });

    model->startBatchActivation(true, ids);
    ASSERT_TRUE(settle([&] { return !model->isBatchOperating(); }));
    // Six families go in each full step: 0 at the start, then 6, 12 and finally 13 with the one
    // left over. The second 13 is a further signal at the end, without new progress.
    EXPECT_EQ(progress, (QList<int>{0, 6, 12, 13, 13}));
    EXPECT_EQ(fake.engine->getActiveFonts().size(), 13u);
    // Other applications are told once, at the end.
    ASSERT_TRUE(waitUntil([&] { return fake.notifier->count() >= 1; }));
    // This wait is meant to time out: a second notice within that time would end it early and fail
    // the test.
    EXPECT_FALSE(waitUntil([&] { return fake.notifier->count() > 1; }, 500));
    for (const FontItem& r : rows())
        EXPECT_TRUE(r.isActivated);

    QList<int> many;
    for (int i = 0; i < 301; ++i)
        many << (i % 13) + 1;
    QSignalSpy warning(model.get(), &FontCatalogModel::batchOperationWarning);
    model->startBatchActivation(false, many);
    ASSERT_EQ(warning.count(), 1);
    EXPECT_EQ(warning.at(0).at(0).toInt(), 301);
    // Asking has started nothing yet; the batch waits for confirmBatchOperation.
    EXPECT_FALSE(model->isBatchOperating());
    model->confirmBatchOperation(true);
    EXPECT_TRUE(model->isBatchOperating());
    EXPECT_EQ(model->batchTotal(), 301);
    // Far more entries than the 13 above, taken in paced steps, so this wait gets a longer limit.
    ASSERT_TRUE(settle([&] { return !model->isBatchOperating(); }, 30000));
    EXPECT_TRUE(fake.engine->getActiveFonts().empty());
}

}  // namespace
