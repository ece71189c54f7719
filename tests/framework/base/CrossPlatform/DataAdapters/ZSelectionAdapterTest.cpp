#include "DataAdapters/ZSelectionAdapter.h"
#include "DataStore/Selections/ZSelectionManager.h"
#include "DataStore/Selections/ZSelectionSet.h"
#include "fakes/FakeDataBundle.h"

#include <QThread>
#include <gtest/gtest.h>

using ZData::DataError;

namespace {

constexpr uint32_t kSelected = ZSelectionAdapter::SelectedAttribute;

class SelectionAdapterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZSelectionManager::CreateInstance();
        ZSelectionManager::Instance().AddScope(scope);
        source.Bind(column);
        input.SetUpstreamAdapter(&source);
        input.AddUpstreamAdapter(&adapter);
        std::vector<FakeSampleColumn::Sample> block;
        for (int i = 0; i < 6; ++i)
            block.push_back({double(i), ZDataValue(kSelected, double(i))});
        column->Append(block);
    }
    void TearDown() override
    {
        adapter.RemoveFromChain();
        ZSelectionManager::DeleteInstance();
    }

    QUuid scope = QUuid::createUuid();
    ZDataToken token{QUuid::createUuid(), QUuid::createUuid(), 1000, -1};
    std::shared_ptr<FakeSampleColumn> column = std::make_shared<FakeSampleColumn>();
    FakeColumnAdapter source;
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
    adapter.SetLockWait(20);
    adapter.GetReadMutex().lock();
    ZDataValue value;
    QVector<ZDataValue> values;
    uint32_t count = 6;
    EXPECT_EQ(DataError::UndefinedResult, input.GetDataAtIndex(0, value));
    EXPECT_EQ(DataError::UndefinedResult, input.GetDataAtIndices(0, count, values));
    adapter.GetReadMutex().unlock();
    EXPECT_EQ(DataError::NoError, input.GetDataAtIndex(0, value));
}

} // namespace
