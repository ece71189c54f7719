/*
 * Runs selection scans over real data sets through ZDataSetSelectionColumn and checks the runs
 * they find, what happens when a data set is deleted under its column, and that the two ways of
 * reading a column agree. The fixture creates one selection on column X and one on column Y, both
 * owned by the same bundle. A test queues an update with two columns, waits for the outcome, and
 * reads the found runs from the internal selections in Y's set.
 */
#include "StagingFolderFixture.h"

#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/RunParameters/ZDataParameterManager.h"
#include "DataStore/Selections/ZDataSetSelectionColumn.h"
#include "DataStore/Selections/ZSelectionManager.h"
#include "DataStore/Selections/ZSelectionSet.h"
#include "DataStore/Selections/ZSelectionThread.h"
#include "DataStore/Storage/ZDataCache.h"
#include "Foundation/Threads/_ThreadWithMessageQueueQT.h"

#include "fakes/FakeSelectionBundle.h"
#include "fakes/FakeSelectionColumn.h"
#include "support/WaitUntil.h"

#include <QThread>

#include <functional>
#include <memory>

namespace {

const QUuid kSelectedRunSet("{00000000-0000-0000-0000-0000000000b7}");
// The two tokens differ in their first id alone and share the run set that the data sets are made
// with.
const ZDataToken kX(QUuid("{11111111-2222-3333-4444-555555555555}"), kSelectedRunSet, 1001, 3);
const ZDataToken kY(QUuid("{22222222-2222-3333-4444-555555555555}"), kSelectedRunSet, 1001, 3);

// Fills a cache with count values computed from their index. Reserving and each append are
// checked, so a bad fixture shows up here and not as a strange scan result.
std::unique_ptr<ZDataCache> Store(uint32_t count, const std::function<double(uint32_t)>& value)
{
    auto store = std::make_unique<ZDataCache>();
    EXPECT_TRUE(store->Reserve(count));
    for (uint32_t i = 0; i < count; ++i)
        EXPECT_EQ(store->AppendValue(ZDataValue(value(i))), ZData::DataError::NoError);
    return store;
}

std::unique_ptr<ZDataSet> MakeDataSet(uint32_t count, const std::function<double(uint32_t)>& value)
{
    // The first store holds the times, one sample every 0.01, and the second the values from the
    // caller's function.
    return std::make_unique<ZDataSet>(kSelectedRunSet, 1, 1, false, ZDataSet::TimeVariable,
                                      Store(count, [](uint32_t i) { return i * 0.01; }), Store(count, value),
                                      nullptr);
}

// Two data sets scanned through their selection columns by a rectangle
// selection of a bundle.
class DataSetSelectionColumnTest : public StagingFolderTest
{
protected:
    void SetUp() override
    {
        StagingFolderTest::SetUp();
        ZDataParameterManager::CreateInstance();
        queue.reset(_ThreadWithMessageQueueQT::Create());
        // The queue is attached to the test's own thread before the selection manager is created,
        // and TearDown removes the two in the opposite order.
        queue->AttachToThread(QThread::currentThread());
        manager = std::make_unique<ZSelectionManager>();
        manager->AddScope(scopeId);
        bundle = std::make_unique<FakeSelectionBundle>(scopeId);
        bundle->AddInput(kX);
        bundle->AddInput(kY);
        first = MakeSelection(kX);
        second = MakeSelection(kY);
    }

    void TearDown() override
    {
        // The manager goes while the queue, the parameter manager and the bundle its selections
        // refer to still exist. Columns and data sets are locals of the test body and are already
        // gone by now.
        manager.reset();
        queue.reset();
        ZDataParameterManager::DestroyInstance();
        StagingFolderTest::TearDown();
    }

    // The range 0.5 to 1.5 makes a sample of 1.0 selected and one of 0.0 not, which the data in
    // the tests relies on. The selection is changed as a copy, so it has to be handed back to the
    // manager before it takes effect.
    ZSelection MakeSelection(const ZDataToken& token)
    {
        ZSelection selection = manager->FindSelection(manager->CreateSelection(token, scopeId));
        selection.SetValueRange(ZDataValue(0.5), ZDataValue(1.5));
        selection.SetOwningBundle(bundle.get());
        manager->UpdateOrAddSelection(selection, false, true, ZSelectionResult());
        return selection;
    }

    // A scan stores its runs as internal selections next to the user's own one, so filtering on
    // IsInternal leaves just the results. The set is used without a null check because SetUp has
    // created a selection on Y.
    std::vector<ZSelection> RunsOfY() const
    {
        std::vector<ZSelection> selections;
        manager->FindSelectionSet(scopeId, ZSelectionSetKey(kY))->CopySelections(selections);
        std::vector<ZSelection> runs;
        for (const ZSelection& selection : selections) {
            if (selection.IsInternal())
                runs.push_back(selection);
        }
        return runs;
    }

    std::unique_ptr<_ThreadWithMessageQueueQT> queue;
    std::unique_ptr<ZSelectionManager> manager;
    QUuid scopeId = QUuid::createUuid();
    std::unique_ptr<FakeSelectionBundle> bundle;
    ZSelection first;
    ZSelection second;
};

} // namespace

TEST_F(DataSetSelectionColumnTest, ScansTheValuesOfTwoDataSets)
{
    // X is selected in rows 9990 to 10009 and Y in rows 10000 to 19999. The rectangle needs both,
    // which leaves 10000 to 10009 as the single run.
    auto xSet = MakeDataSet(25000, [](uint32_t i) { return i >= 9990 && i < 10010 ? 1.0 : 0.0; });
    auto ySet = MakeDataSet(25000, [](uint32_t i) { return i >= 10000 && i < 20000 ? 1.0 : 0.0; });
    ZDataSetSelectionColumn x(*xSet, kX, 1001, *manager);
    ZDataSetSelectionColumn y(*ySet, kY, 1001, *manager);
    manager->QueueSelectionUpdate(first, second, &x, &y);
    // The update is queued and not done by the call, so the test has to wait for the run to
    // appear.
    ASSERT_TRUE(WaitUntil([&] { return RunsOfY().size() == 1; }));
    EXPECT_EQ(RunsOfY()[0].GetLowIndex(), 10000u);
    EXPECT_EQ(RunsOfY()[0].GetHighIndex(), 10009u);
}

TEST_F(DataSetSelectionColumnTest, DeletingADataSetDuringAScanStopsTheScanFirst)
{
    auto xSet = MakeDataSet(100000, [](uint32_t) { return 1.0; });
    ZDataSetSelectionColumn x(*xSet, kX, 1001, *manager);
    FakeSelectionColumn y(kY);
    y.SetDoubles(std::vector<double>(100000, 1.0));
    // The delay for each block keeps the scan of 100000 rows busy long enough for the data set to
    // be deleted in the middle of it.
    y.SetBlockDelayMs(5);
    manager->QueueSelectionUpdate(first, second, &x, &y);
    ASSERT_TRUE(WaitUntil([&] { return y.GetBlockReads() >= 2; })) << "the scan is under way";
    // Deletes the data set while its column object lives on. The column has to notice this and
    // report that it has no data set.
    xSet.reset();
    EXPECT_FALSE(x.HasDataSet());
    const int reads = y.GetBlockReads();
    SpinEventLoop(30);
    // One more read is allowed for a block that was begun around the time the first count was
    // taken.
    EXPECT_LE(y.GetBlockReads(), reads + 1) << "the scan went on after its data set was deleted";
    EXPECT_TRUE(RunsOfY().empty());
    QVector<ZDataValue> values;
    uint32_t count = 10;
    EXPECT_EQ(x.GetDataAtIndices(0, count, values), static_cast<int>(ZData::DataError::NoDataConnection));

    // A later request over the deleted column ends without a result.
    y.SetBlockDelayMs(0);
    manager->QueueSelectionUpdate(first, second, &x, &y);
    ZSelectionThread* thread = manager->FindSetOfSelection(second.GetID())->GetThread();
    ASSERT_TRUE(WaitUntil([&] { return thread->IsIdle(); }));
    // An idle thread may still have left a message for this thread, so the event loop runs a
    // little longer before the absence of a result is checked.
    SpinEventLoop(20);
    EXPECT_TRUE(RunsOfY().empty());
}

TEST_F(DataSetSelectionColumnTest, ReadsIntoTheScanAsBlockReadsDo)
{
    auto dataSet = MakeDataSet(5, [](uint32_t i) { return 10.0 + i; });
    // The second segment's times go on at 0.05, where the first segment's five times from 0 to
    // 0.04 leave off. Together the segments have nine rows, 0 to 8.
    dataSet->StartNewSegment(Store(4, [](uint32_t i) { return 20.0 + i; }),
                             Store(4, [](uint32_t i) { return 0.05 + i * 0.01; }));
    ZDataSetSelectionColumn column(*dataSet, kX, 1001, *manager);
    // The raw value 7.25 does not occur in the data, which holds 10 to 14 and 20 to 23, so an
    // untouched element can be told from a written one.
    const ZDataValue sentinel = ZDataValue::FromRaw(0xDEADBEEFu, 7.25);
    // {first, count}: inside a segment, across the two, clipped at the end,
    // at and past the end, nothing.
    const std::pair<uint32_t, uint32_t> ranges[] = {{1, 3}, {3, 4}, {0, 9}, {7, 10}, {9, 1}, {12, 2}, {2, 0}};
    // The block read serves as the reference for error, count and contents. For example, 3 and 4
    // takes rows 3 and 4 from the first segment and 5 and 6 from the second, while 7 and 10 is cut
    // to rows 7 and 8.
    for (const auto& [first, wanted] : ranges) {
        SCOPED_TRACE(testing::Message() << "first " << first << " count " << wanted);
        QVector<ZDataValue> block;
        uint32_t blockCount = wanted;
        const int blockError = column.GetDataAtIndices(first, blockCount, block);
        // Twelve elements are more than the largest request of ten, so a write past the rows read
        // lands in the array and is caught below.
        std::vector<ZDataValue> into(12, sentinel);
        uint32_t count = wanted;
        EXPECT_EQ(column.ReadDataInto(first, count, into.data()), blockError);
        ASSERT_EQ(count, uint32_t(block.size()));
        for (uint32_t i = 0; i < count; ++i) {
            EXPECT_EQ(into[i].GetFlags(), block[int(i)].GetFlags()) << i;
            EXPECT_EQ(into[i].GetRawValue(), block[int(i)].GetRawValue()) << i;
        }
        for (size_t i = count; i < into.size(); ++i)
            EXPECT_EQ(into[i].GetRawValue(), 7.25) << "written past the values read at " << i;
    }
    dataSet.reset();
    std::vector<ZDataValue> into(4, sentinel);
    uint32_t count = 4;
    EXPECT_EQ(column.ReadDataInto(0, count, into.data()),
              static_cast<int>(ZData::DataError::NoDataConnection));
    // The count is both input and output, and it must drop to 0 on failure so that the caller does
    // not use the untouched array.
    EXPECT_EQ(count, 0u);
}
