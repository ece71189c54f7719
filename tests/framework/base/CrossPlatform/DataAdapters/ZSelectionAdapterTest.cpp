/*
 * Checks that the selection marks on values read through the adapter come from the column's
 * selection set and not from the marks stored with the values. The tests share the selection
 * manager, a single instance made and deleted around each test, and find the set in it by scope
 * and by a key built from the token. The first tests compare marks in block, single and last-value
 * reads. The others cover reads that compete for a lock and sets that are deleted while another
 * thread is reading.
 */
#include "DataAdapters/ZSelectionAdapter.h"
#include "DataStore/Selections/ZSelectionManager.h"
#include "DataStore/Selections/ZSelectionReadGate.h"
#include "DataStore/Selections/ZSelectionSet.h"
#include "fakes/FakeDataBundle.h"

#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using ZData::DataError;

namespace {

constexpr uint32_t kSelected = ZSelectionAdapter::SelectedAttribute;

class SelectionAdapterTest : public ::testing::Test
{
protected:
    // The members are built before this runs, so the adapter is constructed from its scope and key
    // before this manager instance exists.
    void SetUp() override
    {
        ZSelectionManager::CreateInstance();
        ZSelectionManager::Instance().AddScope(scope);
        source.Bind(column);
        input.SetUpstreamAdapter(&source);
        input.AddUpstreamAdapter(&adapter);
        std::vector<FakeSampleColumn::Sample> block;
        // Every sample is stored as selected, so an unmarked value in a test can only be the
        // adapter's doing.
        for (int i = 0; i < 6; ++i)
            block.push_back({double(i), ZDataValue(kSelected, double(i))});
        column->Append(block);
    }
    void TearDown() override
    {
        // The adapter leaves the chain while the manager still exists.
        adapter.RemoveFromChain();
        ZSelectionManager::DeleteInstance();
    }

    QUuid scope = QUuid::createUuid();
    ZDataToken token{QUuid::createUuid(), QUuid::createUuid(), 1000, -1};
    std::shared_ptr<FakeSampleColumn> column = std::make_shared<FakeSampleColumn>();
    FakeColumnAdapter source;
    // Uses scope and token, so both must stay declared above it.
    ZSelectionAdapter adapter{scope, ZSelectionSetKey(token)};
    FakeBundleInput input;
};

TEST_F(SelectionAdapterTest, WithoutASelectionSetEveryMarkIsCleared)
{
    QVector<ZDataValue> values;
    uint32_t count = 6;
    ASSERT_EQ(DataError::NoError, input.GetDataAtIndices(0, count, values));
    for (const ZDataValue& value : values)
        EXPECT_FALSE(value.HasAttributes(kSelected));
    ZDataValue value;
    ASSERT_EQ(DataError::NoError, input.GetDataAtIndex(3, value));
    EXPECT_FALSE(value.HasAttributes(kSelected));
}

TEST_F(SelectionAdapterTest, AnIndexSelectionMarksItsRowsInBlocksAndSingleReads)
{
    const QUuid id = ZSelectionManager::Instance().CreateSelection(token, scope);
    ASSERT_FALSE(id.isNull());
    ZSelection selection = ZSelectionManager::Instance().FindSelection(id);
    // Both ends belong to the range: 2 to 5 marks the last four of the six rows.
    selection.SetIndexRange(2, 5);
    ZSelectionSet* set = ZSelectionManager::Instance().FindSelectionSet(scope, ZSelectionSetKey(token));
    ASSERT_NE(nullptr, set);
    set->UpdateSelection(selection, true, false, ZSelectionResult());

    QVector<ZDataValue> values;
    uint32_t count = 6;
    ASSERT_EQ(DataError::NoError, input.GetDataAtIndices(0, count, values));
    QList<bool> marks;
    for (const ZDataValue& value : values)
        marks.append(value.HasAttributes(kSelected));
    EXPECT_EQ((QList<bool>{false, false, true, true, true, true}), marks);
    ZDataValue value;
    ASSERT_EQ(DataError::NoError, input.GetDataAtIndex(1, value));
    EXPECT_FALSE(value.HasAttributes(kSelected));
    // The last value is marked by its own index.
    ASSERT_EQ(DataError::NoError, input.GetLastData(value));
    EXPECT_TRUE(value.HasAttributes(kSelected));
}

TEST_F(SelectionAdapterTest, AReadThatCannotHaveTheLockAnswersUndefinedResult)
{
    // A short wait keeps the two refused reads below from holding up the test.
    adapter.SetLockWait(20);
    // The test's own thread holds the lock, so both reads run out of waiting time.
    adapter.GetReadMutex().lock();
    ZDataValue value;
    QVector<ZDataValue> values;
    uint32_t count = 6;
    EXPECT_EQ(DataError::UndefinedResult, input.GetDataAtIndex(0, value));
    EXPECT_EQ(DataError::UndefinedResult, input.GetDataAtIndices(0, count, values));
    adapter.GetReadMutex().unlock();
    // The refusal does not last: the same read succeeds once the lock is free.
    EXPECT_EQ(DataError::NoError, input.GetDataAtIndex(0, value));
}

// A worker reads through the adapter while the GUI thread adds a selection
// and removes it again, which deletes the column's set each time: the reads
// must never meet a set that is gone (the sanitizers see it when they do).
TEST_F(SelectionAdapterTest, ReadsGoOnWhileTheColumnsSetIsCreatedAndDeleted)
{
    ZSelectionManager& manager = ZSelectionManager::Instance();
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    std::atomic<int> failures{0};
    std::thread worker([&] {
        QVector<ZDataValue> values;
        ZDataValue value;
        while (!stop.load()) {
            uint32_t count = 6;
            // Any answer but NoError counts as a failure, so a read that gives up waiting for the
            // lock would show here too.
            if (input.GetDataAtIndices(0, count, values) != DataError::NoError ||
                input.GetDataAtIndex(4, value) != DataError::NoError)
                failures.fetch_add(1);
            reads.fetch_add(1);
        }
    });
    // Runs at least 2000 rounds and goes on until the worker has made 200 reads, so a worker that
    // starts late still overlaps with the changes.
    for (int round = 0; round < 2000 || reads.load() < 200; ++round) {
        const QUuid id = manager.CreateSelection(token, scope);
        ZSelection selection = manager.FindSelection(id);
        selection.SetIndexRange(1, 4);
        manager.UpdateOrAddSelection(selection, true, false, ZSelectionResult());
        manager.RemoveSelection(id);
        if (manager.FindSelectionSet(scope, ZSelectionSetKey(token)) != nullptr) {
            // Not an ASSERT, which would return at once and destroy a thread that is still
            // joinable, ending the whole program. The break leads to the join below.
            ADD_FAILURE() << "removing the last selection keeps the set";
            break;
        }
    }
    stop = true;
    worker.join();
    EXPECT_EQ(0, failures.load());
}

// A set taken out of its scope is destroyed only when the reads that may
// have found it are over.
TEST_F(SelectionAdapterTest, ARemovedSetOutlivesTheReadsThatHoldTheGate)
{
    ZSelectionManager& manager = ZSelectionManager::Instance();
    const QUuid id = manager.CreateSelection(token, scope);
    std::atomic<bool> removed{false};
    // Declared outside the block so that it can be joined after the hold has ended. A join inside
    // would wait for a removal that is itself waiting for the hold.
    std::thread gui;
    {
        ZSelectionReadGate::Hold hold;
        const ZSelectionSet* set = manager.FindSelectionSet(scope, ZSelectionSetKey(token));
        // Comes before the thread starts, so returning here leaves nothing to join.
        ASSERT_NE(nullptr, set);
        gui = std::thread([&] {
            manager.RemoveSelection(id);
            removed = true;
        });
        // Gives the other thread time to get into RemoveSelection. By then the selection has left
        // the set, but the call has not returned.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_FALSE(removed.load()) << "the set went while a read held it";
        // The pointer may still be used because the hold keeps the set alive.
        EXPECT_FALSE(set->ContainsSelection(id)) << "the selection itself leaves at once";
    }
    gui.join();
    EXPECT_TRUE(removed.load());
    EXPECT_EQ(nullptr, manager.FindSelectionSet(scope, ZSelectionSetKey(token)));
    EXPECT_TRUE(manager.CopySelections(scope, ZSelectionSetKey(token)).empty());
}

} // namespace
