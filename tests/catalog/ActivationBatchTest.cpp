// The paced activation batch on its own: which families each step hands to
// the engine when the rows are loaded again meanwhile, the confirmation of
// a large batch, and the failures it reports at its end.
#include "catalog/activation/ActivationBatch.h"
#include "catalog/model/CatalogRowStore.h"

#include <gtest/gtest.h>

namespace {

// The path is made from the name alone, so a family built again under another id keeps its file,
// as it would after the rows are loaded anew.
FontItem family(int id, const QString& name)
{
    FontItem row;
    row.familyId = id;
    row.family = name;
    row.filePath = QStringLiteral("/fonts/%1.ttf").arg(name);
    return row;
}

QStringList names(const QList<FontItem>& rows)
{
    QStringList out;
    for (const FontItem& row : rows)
        out << row.family;
    return out;
}

// Puts the same rows in the complete list and in the shown list; the cached library rows stay
// empty.
HeldRows heldOf(const QList<FontItem>& rows)
{
    HeldRows lists;
    lists.allRows = rows;
    lists.rows = rows;
    return lists;
}

const auto anyRow = [](const FontItem&) { return true; };

// The batch is begun with ids, but ids may change between two loads. Each case swaps the held rows
// before the step and checks that the families chosen at the start are the ones handed out.
TEST(ActivationBatch, StepsFollowTheFamiliesThroughANewLoad)
{
    struct Case {
        const char* name;
        QList<FontItem> later;  // the rows held when the step runs
        QStringList expected;
    };
    // Ids 1 and 3 mean Alpha and Charlie at the start. In the third case id 1 now belongs to Bravo
    // and Alpha is gone, so the step yields just Charlie, found under id 5.
    const Case cases[] = {
        {"same load", {family(1, "Alpha"), family(2, "Bravo"), family(3, "Charlie")}, {"Alpha", "Charlie"}},
        {"new ids, same families", {family(7, "Charlie"), family(8, "Alpha"), family(9, "Bravo")}, {"Alpha", "Charlie"}},
        {"an id handed to another family", {family(1, "Bravo"), family(5, "Charlie")}, {"Charlie"}},
        {"the families are gone", {family(1, "Delta")}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ActivationBatch batch;
        batch.begin(true, {1, 3}, heldOf({family(1, "Alpha"), family(2, "Bravo"), family(3, "Charlie")}));
        EXPECT_TRUE(batch.isRunning());
        EXPECT_EQ(batch.total(), 2);
        // The rows passed here are the ones held now, not those given to begin.
        const QList<FontItem> step = batch.takeStep(heldOf(c.later), anyRow);
        EXPECT_EQ(names(step), c.expected);
        EXPECT_EQ(batch.current(), 2) << "skipped families count as done";
        EXPECT_TRUE(batch.stepInFlight());
        // The argument is the number of failures in the step, and the result tells whether another
        // step is needed.
        EXPECT_FALSE(batch.stepDone(0)) << "nothing left";
    }
}

// Checks the step size, the filter given to takeStep and the sum of failures over two steps.
TEST(ActivationBatch, StepsAreSmallAndSkipWhatTheEngineMustNotTouch)
{
    QList<FontItem> rows;
    QList<int> ids;
    // Two families more than a step holds, so exactly two steps are needed: the first loses family
    // 2 to the filter, the second takes the remaining two.
    for (int i = 1; i <= ActivationBatch::kStepSize + 2; ++i) {
        FontItem row = family(i, QStringLiteral("F%1").arg(i));
        row.isSystem = i == 2;
        rows << row;
        ids << i;
    }
    ActivationBatch batch;
    batch.begin(false, ids, heldOf(rows));
    const auto notSystem = [](const FontItem& row) { return !row.isSystem; };
    const QList<FontItem> first = batch.takeStep(heldOf(rows), notSystem);
    EXPECT_EQ(first.size(), ActivationBatch::kStepSize - 1) << "the system family is skipped";
    EXPECT_TRUE(batch.stepDone(3));
    const QList<FontItem> second = batch.takeStep(heldOf(rows), notSystem);
    EXPECT_EQ(second.size(), 2);
    EXPECT_FALSE(batch.stepDone(1));
    EXPECT_FALSE(batch.isActivating());
    // 3 failures from the first step and 1 from the second. Reading the sum ends the batch and
    // clears it, so a second call gives 0.
    EXPECT_EQ(batch.finish(), 4) << "the failures of every step";
    EXPECT_EQ(batch.finish(), 0);
    EXPECT_FALSE(batch.isRunning());
}

// Checks the limit above which a batch is set aside until the user confirms, and that a cancelled
// batch has no work left.
TEST(ActivationBatch, ALargeBatchWaitsForTheUsersWordAndACancelStopsIt)
{
    ActivationBatch batch;
    QList<int> few = {1, 2};
    EXPECT_FALSE(batch.parkIfLarge(true, few));
    QList<int> many;
    // Counting from 0 up to and including the limit gives one id more than the limit.
    for (int i = 0; i <= ActivationBatch::kConfirmLimit; ++i)
        many << i;
    EXPECT_TRUE(batch.parkIfLarge(false, many));
    // Starts as true so that the false read back is known to come from the parked batch.
    bool active = true;
    QList<int> parked;
    ASSERT_TRUE(batch.takeParked(active, parked));
    EXPECT_FALSE(active);
    EXPECT_EQ(parked.size(), many.size());
    EXPECT_FALSE(batch.takeParked(active, parked)) << "taken once";

    batch.begin(true, many, heldOf({family(1, "Alpha")}));
    EXPECT_TRUE(batch.hasWork());
    // The work is dropped at once, while the cancelled state stays readable afterwards.
    batch.cancel();
    EXPECT_FALSE(batch.hasWork());
    EXPECT_FALSE(batch.isRunning());
    EXPECT_TRUE(batch.isCancelled());
}

}  // namespace
