/*
 * Tests an adapter that presents a single constant as a column with one row, whose independent
 * value is 0. The fixture owns the constant and the adapter made from it, and reads and edits
 * through a bundle input linked below. Edits travel up to the constant, and changes of the
 * constant travel down to the input as modified rows.
 */
#include "DataAdapters/ZConstantDataAdapter.h"
#include "DataSources/SingleValues/ZExperimentalConstant.h"
#include "fakes/FakeDataBundle.h"

#include <gtest/gtest.h>

using ZData::DataError;

namespace {

class ConstantAdapterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The value is set before the chain exists, so the input has recorded no change when a
        // test begins.
        constant.SetValue(ZDataValue(4.5));
        adapter = constant.CreateDataAdapter();
        input.SetUpstreamAdapter(adapter.get());
    }
    void TearDown() override { adapter->RemoveFromChain(); }

    ZExperimentalConstant constant{QUuid::createUuid(), true};
    std::unique_ptr<ZDataAdapter> adapter;
    FakeBundleInput input;
};

TEST_F(ConstantAdapterTest, PresentsTheValueAsAColumnOfOnePoint)
{
    EXPECT_EQ(ZConstantDataAdapter::AdapterType, adapter->GetAdapterType());
    EXPECT_EQ(0u, adapter->GetRank());
    EXPECT_EQ(1u, input.GetDataCount());

    QVector<ZDataValue> values;
    // The count goes in as the number of rows wanted and comes back as the number delivered: 25 is
    // cut to 1.
    uint32_t count = 25;
    ASSERT_EQ(DataError::NoError, input.GetDataAtIndices(0, count, values));
    EXPECT_EQ(1u, count);
    ASSERT_EQ(1, values.size());
    EXPECT_DOUBLE_EQ(4.5, values[0].ToDouble());

    ZDataValue value;
    EXPECT_EQ(DataError::InvalidIndex, input.GetDataAtIndex(1, value));
    EXPECT_EQ(DataError::InvalidIndex, input.GetDataAtIndices(1, count, values));
    ASSERT_EQ(DataError::NoError, input.GetIndependentAtIndex(0, value));
    EXPECT_DOUBLE_EQ(0.0, value.ToDouble());
    // Starts at 7 so that the 0 expected below must have been written by the call.
    uint32_t index = 7;
    ASSERT_EQ(DataError::NoError, input.GetDataAtValue(ZDataValue(0.0), index, value));
    EXPECT_EQ(0u, index);
    EXPECT_DOUBLE_EQ(4.5, value.ToDouble());
    EXPECT_EQ(DataError::InvalidIndex, input.GetDataAtValue(ZDataValue(1.0), index, value));
    // A search for an index finds nothing, even for the 0.0 that the read by value above accepts.
    EXPECT_EQ(0xFFFFFFFFu, input.FindIndependentIndex(ZDataValue(0.0), true, false));
}

TEST_F(ConstantAdapterTest, EditsReachOnlyRowZeroOfAnEditableSource)
{
    // Text that is no number is refused and leaves the old 4.5 in place; "7.25" further down is
    // converted and stored.
    EXPECT_EQ(DataError::InvalidValue,
              input.SetDataAtIndex(0, ZDataValue(), ZStringValue(QStringLiteral("abc"))));
    ZDataValue value;
    ASSERT_EQ(DataError::NoError, input.GetLastData(value));
    EXPECT_DOUBLE_EQ(4.5, value.ToDouble());

    EXPECT_EQ(DataError::DataIsReadOnly, input.SetDataAtIndex(1, ZDataValue(), ZDataValue(3.0)));
    EXPECT_EQ(DataError::InvalidOperation, input.InsertDataAtIndex(0, ZDataValue(), ZDataValue(3.0)));
    EXPECT_EQ(DataError::NoDataConnection, input.ClearDataRangeAtIndex(0, 0));

    ASSERT_EQ(DataError::NoError,
              input.SetDataAtIndex(0, ZDataValue(), ZStringValue(QStringLiteral("7.25"))));
    ASSERT_EQ(DataError::NoError, input.GetLastData(value));
    EXPECT_DOUBLE_EQ(7.25, value.ToDouble());

    // With false as the second argument the constant is not editable, and even row 0 is refused.
    ZExperimentalConstant fixed(QUuid::createUuid(), false);
    ZConstantDataAdapter readOnly(&fixed);
    EXPECT_EQ(DataError::InvalidIndex, readOnly.SetDataAtIndex(0, ZDataValue(), ZDataValue(1.0)));
}

TEST_F(ConstantAdapterTest, AValueChangeIsOneModificationOfRowZero)
{
    constant.SetValue(ZDataValue(9.0));
    // Setting an equal value again announces nothing, hence the single change below.
    constant.SetValue(ZDataValue(9.0));
    ASSERT_EQ(1, input.changesSeen.size());
    EXPECT_EQ(qMakePair(0u, 0u), input.changesSeen[0]);
}

TEST(ConstantAdapterSourceTest, ADeletedSourceIsForgotten)
{
    auto constant = std::make_unique<ZExperimentalConstant>(QUuid::createUuid(), true);
    ZConstantDataAdapter adapter(constant.get());
    // The adapter outlives its source here and must answer with an error instead of reading
    // through the old pointer.
    constant.reset();
    ZDataValue value;
    EXPECT_EQ(DataError::NoDataConnection, adapter.GetLastData(value));
}

} // namespace
