// A batch over the selection: paced steps of six families with one notice
// to other applications at the end, and a question first above 300.
#include "tests/catalog/viewsTestSupport.h"

#include <gtest/gtest.h>

using namespace Kernova::Test;

namespace {

class BatchStepsTest : public ViewsTest {
protected:
    // Replaces the rows with `count` families and selects them all, so each call starts from a
    // fresh list. Numbers are padded to three digits, 7 giving "Step007". A failed ASSERT here
    // leaves only this helper, not the test that called it.
    void selectFamilies(int count)
    {
        QStringList names;
        for (int i = 0; i < count; ++i)
            names << QStringLiteral("Step%1").arg(i, 3, 10, QChar('0'));
        setRows(families(names));
        model->selectAll();
        ASSERT_EQ(model->selectedCount(), count);
    }
};

TEST_F(BatchStepsTest, ThirteenSelectedFamiliesRunInThreeStepsWithOneNotice)
{
    selectFamilies(13);
    QList<int> progress;
    QObject::connect(model.get(), &FontCatalogModel::batchProgressChanged,
                     [&] { progress << model->batchCurrent(); });
    model->activateSelected();
    EXPECT_TRUE(model->isBatchOperating());
    EXPECT_EQ(model->batchTotal(), 13);
    ASSERT_TRUE(settle([&] { return !model->isBatchOperating(); }));
    // Starts at 0, then follows the steps of 6, 6 and 1 to 6, 12 and 13. The signal comes once
    // more with 13 at the end.
    EXPECT_EQ(progress, (QList<int>{0, 6, 12, 13, 13}));
    EXPECT_EQ(fake.engine->getActiveFonts().size(), 13u);
    ASSERT_TRUE(waitUntil([&] { return fake.notifier->count() >= 1; }));
    // Having seen the first notice, waits another 300 ms to show that the steps did not each send
    // their own.
    EXPECT_FALSE(waitUntil([&] { return fake.notifier->count() > 1; }, 300));
    EXPECT_TRUE(model->hasSelectedActive());
}

TEST_F(BatchStepsTest, MoreThanThreeHundredAskFirst)
{
    struct Case {
        const char* name;
        int selected;
        bool warned;
    };
    // The two sides of the limit: 300 itself still runs without asking.
    const std::vector<Case> cases = {{"300 start at once", 300, false}, {"301 ask first", 301, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        selectFamilies(c.selected);
        QSignalSpy warning(model.get(), &FontCatalogModel::batchOperationWarning);
        model->deactivateSelected();
        EXPECT_EQ(warning.count(), c.warned ? 1 : 0);
        EXPECT_EQ(model->isBatchOperating(), !c.warned);
        if (c.warned) {
            EXPECT_EQ(warning.at(0).at(0).toInt(), c.selected);
            // The second argument is false for this deactivation; the first is the number
            // selected.
            EXPECT_FALSE(warning.at(0).at(1).toBool());
            // Refused: the parked batch is gone, a later yes starts nothing.
            model->confirmBatchOperation(false);
            model->confirmBatchOperation(true);
            EXPECT_FALSE(model->isBatchOperating());
        }
        // Stops the 300-family run, which need not finish for this test. Waiting until the model
        // is idle keeps it from overlapping the next case.
        model->cancelBatchOperation();
        ASSERT_TRUE(settle([&] { return !model->isBatchOperating(); }));
    }
}

}  // namespace
