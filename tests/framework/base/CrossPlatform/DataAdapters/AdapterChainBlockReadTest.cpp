// A block read through a chain of transforming links (unit converter,
#include "LengthUnits.h"
// selection, offset) passes the block through every link a tile at a time;
// whatever the range, each value must come out as the single-value read of
// its index gives it, through the same links.
#include "DataAdapters/ZAdapterOffset.h"
#include "DataAdapters/ZSelectionAdapter.h"
#include "DataAdapters/ZUnitConverterAdapter.h"
#include "DataStore/Selections/ZSelectionManager.h"
#include "DataStore/Selections/ZSelectionSet.h"
#include "DataStore/Values/ZUnitRegistry.h"
#include "Datasheets/DatasheetManager.h"
#include "fakes/FakeDataBundle.h"

#include <gtest/gtest.h>

using ZData::DataError;

namespace {

// Long enough for the ranges below to run across indexes 1024 and 2048 and end in a part-filled
// stretch.
constexpr uint32_t kSamples = 2500;

class AdapterChainBlockReadTest : public ::testing::Test
{
protected:
    // The datasheets must be read before the unit registry can load from them, and the scope must
    // be known to the selection manager before a selection is made in it. An ASSERT here leaves
    // SetUp at once.
    void SetUp() override
    {
        ZUnitRegistry::Reset();
        datasheets.SetDatasheetFolder(QStringLiteral(KINETRA_FIXTURES_DIR));
        ASSERT_GT(datasheets.SummarizeSensors(), 0);
        ZUnitRegistry::Load(datasheets.GetDocument());
        ZSelectionManager::CreateInstance();
        ZSelectionManager::Instance().AddScope(scope);
        source.Bind(column);
        input.SetUpstreamAdapter(&source);
        converter.SetBaseUnit(kMetres);
        converter.SetConverterUnit(kFeet);
        // The links are added in the order the values pass through them: metres to feet, then the
        // selection, then the offset of 2.5.
        input.AddUpstreamAdapter(&converter);
        input.AddUpstreamAdapter(&selection);
        input.AddUpstreamAdapter(&offset);
        std::vector<FakeSampleColumn::Sample> block;
        for (uint32_t i = 0; i < kSamples; ++i) {
            ZDataValue value(0.25 * i - 100.0);
            // The order of the branches decides mixed cases: sample 5 is a multiple of five but
            // comes out empty, not selected.
            if (i % 97 == 5)
                value = ZDataValue();
            else if (i % 89 == 7)
                value = ZDataValue::MakeImaginary(double(i));
            else if (i % 5 == 0)
                value.AddAttributes(ZSelectionAdapter::SelectedAttribute);
            block.push_back({double(i), value});
        }
        column->Append(block);
    }
    void TearDown() override
    {
        // The links leave the chain from the top down, while the selection manager and the units
        // still exist.
        offset.RemoveFromChain();
        selection.RemoveFromChain();
        converter.RemoveFromChain();
        ZSelectionManager::DeleteInstance();
        ZUnitRegistry::Reset();
    }
    // Both ends belong to the selection: with 1000 and 1100, row 1100 is selected and row 1101 is
    // not. The new range takes effect through UpdateSelection on the set found for the token.
    void SelectRows(uint32_t first, uint32_t last)
    {
        const QUuid id = ZSelectionManager::Instance().CreateSelection(token, scope);
        ASSERT_FALSE(id.isNull());
        ZSelection range = ZSelectionManager::Instance().FindSelection(id);
        range.SetIndexRange(first, last);
        ZSelectionSet* set = ZSelectionManager::Instance().FindSelectionSet(scope, ZSelectionSetKey(token));
        ASSERT_NE(nullptr, set);
        set->UpdateSelection(range, true, false, ZSelectionResult());
    }
    void ExpectBlocksMatchSingleReads()
    {
        struct Range
        {
            uint32_t first;
            uint32_t count;
        };
        // The ranges cover the whole column, a few values around index 1024, a start off by one,
        // and an end past the data: from 2000 only 500 of the 1000 wanted values exist.
        const Range ranges[] = {{0, kSamples}, {1020, 8}, {1023, 1}, {1, 2047}, {2000, 1000}, {0, 1}};
        for (const Range& range : ranges) {
            QVector<ZDataValue> values;
            // count goes in as the number wanted and comes back as the number delivered, so it
            // needs a fresh copy for each range.
            uint32_t count = range.count;
            ASSERT_EQ(DataError::NoError, input.GetDataAtIndices(range.first, count, values))
                << "from " << range.first;
            const uint32_t expected = std::min(range.count, kSamples - range.first);
            ASSERT_EQ(count, expected);
            ASSERT_EQ(uint32_t(values.size()), expected);
            for (uint32_t k = 0; k < expected; ++k) {
                ZDataValue single;
                ASSERT_EQ(DataError::NoError, input.GetDataAtIndex(range.first + k, single));
                // Flags and numbers are compared exactly, with no tolerance, because both paths
                // should do the same arithmetic.
                ASSERT_EQ(values[int(k)].GetFlags(), single.GetFlags()) << "at " << range.first + k;
                ASSERT_EQ(values[int(k)].GetRawValue(), single.GetRawValue()) << "at " << range.first + k;
            }
        }
    }

    DatasheetManager datasheets;
    QUuid scope = QUuid::createUuid();
    ZDataToken token{QUuid::createUuid(), QUuid::createUuid(), 1000, -1};
    std::shared_ptr<FakeSampleColumn> column = std::make_shared<FakeSampleColumn>();
    FakeColumnAdapter source;
    ZUnitConverterAdapter converter;
    // Built from scope and token, which must stay declared above it, since members are initialised
    // in order of declaration.
    ZSelectionAdapter selection{scope, ZSelectionSetKey(token)};
    ZAdapterOffset offset{ZAdapterOffset::OffsetType, 2.5};
    FakeBundleInput input;
};

TEST_F(AdapterChainBlockReadTest, BlocksMatchSingleReadsWithoutASelectionSet)
{
    // Without a working conversion the comparison would still pass, but with the converter doing
    // nothing.
    ASSERT_TRUE(converter.GetConversion().IsConverting());
    ExpectBlocksMatchSingleReads();
    // Converted, then offset: 1 m reads 3.2808... ft + 2.5.
    ZDataValue value;
    // Sample 404 holds 0.25 * 404 - 100 = 1 metre and meets none of the special cases in SetUp, so
    // about 5.7808 is expected.
    ASSERT_EQ(DataError::NoError, input.GetDataAtIndex(404, value));
    EXPECT_NEAR(value.GetRawValue(), 1.0 * 3.280839895013123 + 2.5, 1e-9);
}

TEST_F(AdapterChainBlockReadTest, BlocksMatchSingleReadsWithAnIndexSelectionAcrossTiles)
{
    // The selection starts before index 1024 and ends after it.
    SelectRows(1000, 1100);
    ExpectBlocksMatchSingleReads();
    QVector<ZDataValue> values;
    uint32_t count = kSamples;
    ASSERT_EQ(DataError::NoError, input.GetDataAtIndices(0, count, values));
    // 999, 1024 and 1101 are not multiples of five, so their answers come from the selection and
    // not from the attribute stored in SetUp.
    EXPECT_FALSE(values[999].HasAttributes(ZSelectionAdapter::SelectedAttribute));
    EXPECT_TRUE(values[1024].HasAttributes(ZSelectionAdapter::SelectedAttribute));
    EXPECT_TRUE(values[1100].HasAttributes(ZSelectionAdapter::SelectedAttribute));
    EXPECT_FALSE(values[1101].HasAttributes(ZSelectionAdapter::SelectedAttribute));
}

TEST_F(AdapterChainBlockReadTest, WithoutASourceTheBlockReadAnswersNoDataConnection)
{
    // Only the source is taken out; the three links stay, and its error has to come up through all
    // of them.
    source.RemoveFromChain();
    QVector<ZDataValue> values;
    uint32_t count = 4;
    EXPECT_EQ(DataError::NoDataConnection, input.GetDataAtIndices(0, count, values));
}

} // namespace
