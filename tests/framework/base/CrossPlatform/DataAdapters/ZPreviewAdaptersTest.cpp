/*
 * Tests adapters that show a column as it would look under a setting not yet applied: a sliding
 * window, a shortened and shifted column, or repeated copies of a number or text. Each test links
 * one preview between a fake source and a chain end that records the changes it receives. Values
 * and counts are read at the end, while changes are fired from the source or caused by new
 * settings of the preview. The last tests run over all the preview kinds, comparing their
 * descriptors and copies, and checking that a reset passes through.
 */
#include "DataAdapters/ZPreviewDataFixedStringValueAdapter.h"
#include "DataAdapters/ZPreviewDataFixedValueAdapter.h"
#include "DataAdapters/ZPreviewDataSlidingWindowAdapter.h"
#include "DataAdapters/ZPreviewFixedLengthAdapter.h"
#include "DataAdapters/ZSmoothAdapter.h"
#include "fakes/FakeVectorColumnAdapter.h"

#include <gtest/gtest.h>

#include <functional>

using ZData::DataError;

namespace {

// A chain source -> preview -> end, the preview linked below the source.
class PreviewTest : public ::testing::Test
{
protected:
    // Makes the preview and links it; the fixture owns it.
    template <class Preview, class... Args> Preview& Link(Args&&... args)
    {
        // The reference stays valid after the move, since only ownership of the heap object
        // changes hands. The source is linked before the preview, which is then inserted between
        // it and the end.
        auto owned = std::make_unique<Preview>(std::forward<Args>(args)...);
        Preview& preview = *owned;
        linked = std::move(owned);
        end.SetUpstreamAdapter(&source);
        end.AddUpstreamAdapter(&preview);
        return preview;
    }
    // Returns the raw number without its flags, so an empty value can read as 0.0; tests that care
    // about flags read the value itself.
    double Read(uint32_t index)
    {
        ZDataValue value;
        EXPECT_EQ(DataError::NoError, end.GetDataAtIndex(index, value)) << index;
        return value.GetRawValue();
    }

    FakeVectorColumnAdapter source;
    RecordingChainEnd end;
    // Declared last and so destroyed first, while the source and the end it is linked to still
    // exist.
    std::unique_ptr<ZDataAdapter> linked;
};

TEST_F(PreviewTest, SlidingWindowShowsTheNewestValues)
{
    source.Fill(250);
    source.accepted = 0;
    // No leading values and a window of 100 over 250 rows: 250 - 100 = 150 rows are skipped, so
    // row 0 shows stored row 150 and row 99 shows 249.
    auto& window = Link<ZPreviewDataSlidingWindowAdapter>(0, 100);
    source.Change(249, 249, ZData::DataChangeType::Appended);
    EXPECT_EQ(100u, end.GetDataCount());
    EXPECT_EQ(100u, window.GetWindowEnd());
    EXPECT_EQ(150u, window.GetSkip());
    EXPECT_DOUBLE_EQ(150.0, Read(0));
    EXPECT_DOUBLE_EQ(249.0, Read(99));
    QVector<ZDataValue> block;
    // The window ends at row 100, so a read from row 90 is cut from 500 values to 10. A read
    // starting at 100 is an error, not an empty block.
    uint32_t count = 500;
    ASSERT_EQ(DataError::NoError, end.GetDataAtIndices(90, count, block));
    ASSERT_EQ(10u, count);
    EXPECT_DOUBLE_EQ(240.0, block[0].GetRawValue());
    EXPECT_EQ(DataError::InvalidIndex, end.GetDataAtIndices(100, count, block));
    // A value before the window is not found.
    uint32_t index = 0;
    // Starts with a real value, so the empty one expected after the failed search proves that the
    // output is cleared.
    ZDataValue value(1.0);
    EXPECT_EQ(DataError::ValueNotFound, window.GetDataAtValue(ZDataValue(120.0), index, value));
    EXPECT_EQ(ZDataAdapter::NoIndex, index);
    EXPECT_TRUE(value.IsEmpty());
    // The index counts rows of the window: stored row 200 less the 150 skipped gives 50.
    ASSERT_EQ(DataError::NoError, window.GetDataAtValue(ZDataValue(200.0), index, value));
    EXPECT_EQ(50u, index);
    EXPECT_EQ(QStringLiteral("PreviewSlidingWindow\nOffset=150,size=100"), window.GetDebugText());

    // Over fewer values than the window: all of them, nothing skipped.
    source.Fill(60);
    source.accepted = 0;
    source.Change(59, 59, ZData::DataChangeType::Appended);
    EXPECT_EQ(60u, end.GetDataCount());
    EXPECT_EQ(0u, window.GetSkip());
    EXPECT_DOUBLE_EQ(0.0, Read(0));
}

TEST_F(PreviewTest, SlidingWindowKeepsTheLeadingStoredValues)
{
    source.Fill(40);
    source.accepted = 10;
    // One leading value is itself a stand-in: a block read shows none there.
    source.values[2].AddAttributes(ZDataValue::ProvisionalBit);
    // Ten leading rows plus a window of five end at 15, and 40 - 15 = 25 rows are skipped. Rows 0
    // to 9 show the stored rows unchanged, and rows 10 to 14 show stored rows 35 to 39.
    auto& window = Link<ZPreviewDataSlidingWindowAdapter>(10, 5);
    EXPECT_EQ(15u, window.GetWindowEnd());
    EXPECT_EQ(25u, window.GetSkip());
    EXPECT_EQ(15u, end.GetDataCount());
    // Row 2 carries the provisional mark, so a single read gives a raw 0.0 there and not 2.0.
    for (uint32_t i = 0; i < 10; ++i)
        EXPECT_DOUBLE_EQ(i == 2 ? 0.0 : double(i), Read(i));
    for (uint32_t i = 10; i < 15; ++i)
        EXPECT_DOUBLE_EQ(double(i + 25), Read(i));
    QVector<ZDataValue> block;
    uint32_t count = 15;
    ASSERT_EQ(DataError::NoError, end.GetDataAtIndices(0, count, block));
    ASSERT_EQ(15u, count);
    EXPECT_TRUE(block[2].IsEmpty());
    EXPECT_DOUBLE_EQ(9.0, block[9].GetRawValue());
    EXPECT_DOUBLE_EQ(35.0, block[10].GetRawValue());
    EXPECT_DOUBLE_EQ(39.0, block[14].GetRawValue());
}

TEST_F(PreviewTest, SlidingWindowAnnouncesANewValueAsAChangeOfTheWindow)
{
    source.Fill(30);
    Link<ZPreviewDataSlidingWindowAdapter>(0, 10);
    source.accepted = 0;
    // The value must be in the column before the change is announced, because the window is read
    // from the column.
    source.values.append(ZDataValue(30.0));
    source.Change(30, 30, ZData::DataChangeType::Appended);
    // One appended value moves every row of a full window, so the end hears of rows 0 to 9 as
    // modified and not of an appended row 30. The skip is now 31 - 10 = 21, and row 9 shows stored
    // row 30.
    ASSERT_EQ(1, end.changes.size());
    EXPECT_EQ(0u, end.changes[0].first);
    EXPECT_EQ(9u, end.changes[0].last);
    EXPECT_EQ(int(ZData::DataChangeType::Modified), end.changes[0].kind);
    EXPECT_DOUBLE_EQ(30.0, Read(9));
}

TEST_F(PreviewTest, FixedLengthShowsTheFirstValuesShifted)
{
    source.Fill(40, 0.1);
    source.values[5] = ZDataValue();
    // Length 26 and shift -2.5 over values in steps of 0.1: row 0 shows -2.5 and row 25 shows 2.5
    // - 2.5 = 0, within rounding.
    auto& fixed = Link<ZPreviewFixedLengthAdapter>(26, -2.5);
    EXPECT_EQ(26u, end.GetDataCount());
    EXPECT_DOUBLE_EQ(-2.5, Read(0));
    EXPECT_NEAR(0.0, Read(25), 1e-12);
    ZDataValue value;
    // Row 30 exists in the source but lies past the length of 26.
    EXPECT_EQ(DataError::InvalidIndex, end.GetDataAtIndex(30, value));
    ZStringValue text;
    ASSERT_EQ(DataError::NoError, fixed.GetStringAtIndex(0, text));
    // The text is made from the shifted number, so text and number reads agree.
    EXPECT_EQ(ZStringValue::FromValue(ZDataValue(-2.5)).Text(), text.Text());
    QVector<ZDataValue> block;
    uint32_t count = 100;
    ASSERT_EQ(DataError::NoError, end.GetDataAtIndices(4, count, block));
    // From row 4 to the length of 26 leaves 22 values. Entry 1 of the block is row 5, whose empty
    // value stays empty.
    EXPECT_EQ(22u, count);
    EXPECT_TRUE(block[1].IsEmpty());
    // The last value is that of row 25, the last one shown, not that of row 39 in the source.
    ASSERT_EQ(DataError::NoError, fixed.GetLastData(value));
    EXPECT_NEAR(0.0, value.GetRawValue(), 1e-12);
    // A value found past the length is refused.
    uint32_t index = 0;
    EXPECT_EQ(DataError::InvalidIndex, fixed.GetDataAtValue(ZDataValue(30.0), index, value));
    // Changes past the length are not relayed; others are cut to it.
    source.Change(30, 31, ZData::DataChangeType::Appended);
    source.Change(20, 35, ZData::DataChangeType::Modified);
    // The change of rows 30 to 31 is dropped, and that of rows 20 to 35 arrives ending at row 25.
    ASSERT_EQ(1, end.changes.size());
    EXPECT_EQ(25u, end.changes[0].last);
    // Its parameters never change.
    fixed.SetParameter1(QVariant(3u));
    fixed.SetParameter2(QVariant(7.0));
    EXPECT_EQ(26u, fixed.GetLength());
    EXPECT_DOUBLE_EQ(-2.5, fixed.GetOffset());
}

TEST_F(PreviewTest, FixedLengthWithTheWholeColumnShiftsEveryValue)
{
    source.Fill(1000);
    // NoIndex as the length sets no limit, so the count follows the source.
    Link<ZPreviewFixedLengthAdapter>(ZDataAdapter::NoIndex, -10.0);
    EXPECT_EQ(1000u, end.GetDataCount());
    EXPECT_DOUBLE_EQ(-10.0, Read(0));
    EXPECT_DOUBLE_EQ(989.0, Read(999));
}

TEST_F(PreviewTest, FixedLengthBlockReadsShiftOnlyRealValuesAsSingleReadsDo)
{
    source.Fill(60, 0.5);
    // Rows 3 to 6 hold an empty value, an imaginary one, a selected real one and an empty one that
    // still carries a raw number. Only the selected one may be shifted, to 2.5 - 2.5 = 0, and it
    // must keep its mark.
    source.values[3] = ZDataValue();
    source.values[4] = ZDataValue::MakeImaginary(7.0);
    source.values[5].AddAttributes(ZDataValue::SelectedBit);
    source.values[6] = ZDataValue::FromRaw(ZDataValue::Empty, 1.25);
    Link<ZPreviewFixedLengthAdapter>(50, -2.5);
    QVector<ZDataValue> block;
    uint32_t count = 60;
    ASSERT_EQ(DataError::NoError, end.GetDataAtIndices(0, count, block));
    ASSERT_EQ(50u, count);
    // Block and single reads must agree exactly, in flags and raw numbers, so no tolerance is
    // allowed here.
    for (uint32_t i = 0; i < count; ++i) {
        ZDataValue single;
        ASSERT_EQ(DataError::NoError, end.GetDataAtIndex(i, single));
        EXPECT_EQ(single.GetFlags(), block[int(i)].GetFlags()) << i;
        EXPECT_EQ(single.GetRawValue(), block[int(i)].GetRawValue()) << i;
    }
    EXPECT_DOUBLE_EQ(7.0, block[4].GetRawValue());
    EXPECT_DOUBLE_EQ(1.25, block[6].GetRawValue());
    EXPECT_DOUBLE_EQ(0.0, block[5].GetRawValue());
    EXPECT_TRUE(block[5].HasAttributes(ZDataValue::SelectedBit));
}

TEST_F(PreviewTest, FixedValueShowsCopiesOfTheValueAboutToBeKept)
{
    source.Fill(5);
    // No leading rows and 50 copies: the count does not depend on the five rows stored in the
    // source.
    auto& fixed = Link<ZPreviewDataFixedValueAdapter>(0, 50, ZDataValue(0.0));
    EXPECT_EQ(50u, end.GetDataCount());
    ZDataValue value;
    ASSERT_EQ(DataError::NoError, end.GetDataAtIndex(49, value));
    EXPECT_DOUBLE_EQ(0.0, value.GetRawValue());
    // The mark lets a reader tell a preview value from a stored one.
    EXPECT_TRUE(value.HasAttributes(ZDataValue::ProvisionalBit));
    EXPECT_EQ(DataError::InvalidIndex, end.GetDataAtIndex(50, value));
    QVector<ZDataValue> block;
    uint32_t count = 80;
    ASSERT_EQ(DataError::NoError, end.GetDataAtIndices(45, count, block));
    // Rows 45 to 49 remain, so 80 is cut to 5.
    EXPECT_EQ(5u, count);
    EXPECT_EQ(DataError::InvalidOperation, fixed.GetIndependentAtIndex(0, value));

    // Three stored values lead; the preview follows them.
    fixed.SetLeadingCount(3, true);
    EXPECT_EQ(53u, fixed.GetShownCount());
    EXPECT_DOUBLE_EQ(2.0, Read(2));
    // The data are untouched by the preview: the column still holds them.
    EXPECT_EQ(5, source.values.size());
    EXPECT_DOUBLE_EQ(4.0, source.values[4].GetRawValue());

    // No value: only the leading ones.
    ZPreviewDataFixedValueAdapter none(0, 50, ZDataValue());
    EXPECT_EQ(0u, none.GetDataCount());
}

TEST_F(PreviewTest, FixedValueAnnouncesOnlyARealChangeOfItsValue)
{
    source.Fill(20);
    auto& fixed = Link<ZPreviewDataFixedValueAdapter>(0, 10, ZDataValue(1.0));
    // Neither the value's own copy nor an equal number counts as a change.
    fixed.SetFixedValue(fixed.GetFixedValue());
    fixed.SetFixedValue(ZDataValue(1.0));
    EXPECT_TRUE(end.changes.isEmpty());
    // The third parameter is the value itself, so setting it announces all ten rows, 0 to 9.
    fixed.SetParameter3(QVariant(2.5));
    ASSERT_EQ(1, end.changes.size());
    EXPECT_EQ(0u, end.changes[0].first);
    EXPECT_EQ(9u, end.changes[0].last);
    EXPECT_DOUBLE_EQ(2.5, Read(3));
    ZDataAdapterDescriptor descriptor;
    fixed.GetDescriptor(descriptor);
    EXPECT_EQ(1013, descriptor.type);
    EXPECT_EQ(1, descriptor.rank);
    EXPECT_DOUBLE_EQ(2.5, descriptor.parameter3.toDouble());
    // A parameter that is no number empties the value and with it the preview.
    fixed.SetParameter3(QVariant(QStringLiteral("n/a")));
    EXPECT_EQ(0u, end.GetDataCount());
}

TEST_F(PreviewTest, AChangedLeadingCountAnnouncesTheRowsThatShowOtherValues)
{
    // A leading count goes from one number to another; the remaining fields are the change the
    // chain end should receive, if one is announced.
    struct Case
    {
        uint32_t fixedCount;
        ZDataValue value;
        uint32_t from, to;
        bool announced;
        uint32_t first, last;
    };
    // The range starts at the smaller leading count and ends at the last row shown either before
    // or after. From 3 to 8 with 50 copies, the old end is row 52 and the new one row 57, so rows
    // 3 to 57 are announced.
    const Case cases[] = {
        {50, ZDataValue(0.0), 3, 8, true, 3, 57},  // more leading values
        {50, ZDataValue(0.0), 8, 3, true, 3, 57},  // fewer: rows 3..7 turn to preview
        {0, ZDataValue(), 5, 0, true, 0, 4},       // the last leading rows go
        {0, ZDataValue(), 0, 4, true, 0, 3},
        {50, ZDataValue(), 0, 0, false, 0, 0},     // unchanged
    };
    for (const Case& c : cases) {
        // Every case gets a chain of its own, so no recorded change carries over. The preview is
        // declared last and is destroyed before its neighbours.
        FakeVectorColumnAdapter column;
        column.Fill(10);
        RecordingChainEnd tail;
        ZPreviewDataFixedValueAdapter fixed(c.from, c.fixedCount, c.value);
        tail.SetUpstreamAdapter(&column);
        tail.AddUpstreamAdapter(&fixed);
        fixed.SetLeadingCount(c.to, false);
        ASSERT_EQ(c.announced ? 1 : 0, tail.changes.size()) << c.from << "->" << c.to;
        if (c.announced) {
            EXPECT_EQ(c.first, tail.changes[0].first) << c.from << "->" << c.to;
            EXPECT_EQ(c.last, tail.changes[0].last) << c.from << "->" << c.to;
        }
    }
}

TEST_F(PreviewTest, AValueGivenToAnEmptyPreviewAnnouncesNothingBeyondIt)
{
    // Neither before nor after does the preview show a row of its own.
    source.Fill(0);
    // With a copy count of 0 a new value has no row to appear in, so there is no range to
    // announce.
    auto& fixed = Link<ZPreviewDataFixedValueAdapter>(0, 0, ZDataValue());
    fixed.SetFixedValue(ZDataValue(2.0));
    EXPECT_TRUE(end.changes.isEmpty());
}

TEST_F(PreviewTest, FixedStringChangesTextReadsOnly)
{
    source.Fill(4);
    source.texts = {ZStringValue(QStringLiteral("a")), ZStringValue(QStringLiteral("b"))};
    // Two stored texts lead and three copies follow, so the count is 5 although the source holds
    // four numbers.
    auto& fixed = Link<ZPreviewDataFixedStringValueAdapter>(2, 3, ZStringValue(QStringLiteral("next")));
    EXPECT_EQ(5u, end.GetDataCount());
    ZStringValue text;
    ASSERT_EQ(DataError::NoError, end.GetStringAtIndex(1, text));
    EXPECT_EQ(QStringLiteral("b"), text.Text());
    ASSERT_EQ(DataError::NoError, end.GetStringAtIndex(4, text));
    EXPECT_EQ(QStringLiteral("next"), text.Text());
    EXPECT_EQ(DataError::InvalidIndex, end.GetStringAtIndex(5, text));
    QVector<ZStringValue> texts;
    uint32_t count = 9;
    ASSERT_EQ(DataError::NoError, end.GetStringsAtIndex(0, count, texts));
    // The count is cut from 9 to 5; row 2 is the first to show the new text.
    ASSERT_EQ(5u, count);
    EXPECT_EQ(QStringLiteral("a"), texts[0].Text());
    EXPECT_EQ(QStringLiteral("next"), texts[2].Text());
    // Numbers read the upstream column as it is.
    EXPECT_DOUBLE_EQ(3.0, Read(3));
    ZDataValue value;
    // Row 4 exists for texts but not for numbers, because the source has just four rows.
    EXPECT_EQ(DataError::InvalidIndex, end.GetDataAtIndex(4, value));
    ZDataAdapterDescriptor descriptor;
    fixed.GetDescriptor(descriptor);
    EXPECT_EQ(QStringLiteral("next"), descriptor.parameter3.toString());
    EXPECT_EQ(4, descriptor.rank);
}

TEST(PreviewKindsTest, TypeRankParametersAndCopies)
{
    struct Case
    {
        std::unique_ptr<ZDataAdapter> adapter;
        int type;
        uint32_t rank;
        int parameters;
    };
    // The 7 is the length, window size or number of copies, depending on the kind; the count check
    // below relies on it.
    Case cases[] = {
        {std::make_unique<ZPreviewDataFixedValueAdapter>(0, 7, ZDataValue(1.0)), 1013, 1, 3},
        {std::make_unique<ZPreviewFixedLengthAdapter>(7, -1.0), 1014, 2, 2},
        {std::make_unique<ZPreviewDataSlidingWindowAdapter>(0, 7), 1015, 3, 2},
        {std::make_unique<ZPreviewDataFixedStringValueAdapter>(0, 7, ZStringValue(QStringLiteral("x"))), 1016,
         4, 3},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(c.type, c.adapter->GetAdapterType());
        EXPECT_EQ(c.rank, c.adapter->GetRank());
        EXPECT_EQ(c.parameters, c.adapter->GetParameterCount());
        EXPECT_TRUE(c.adapter->IsRemovable());
        // The copy is compared through its descriptor, which works for every kind without knowing
        // its class.
        std::unique_ptr<ZDataAdapter> copy(c.adapter->Clone());
        ZDataAdapterDescriptor original;
        ZDataAdapterDescriptor copied;
        c.adapter->GetDescriptor(original);
        copy->GetDescriptor(copied);
        EXPECT_EQ(original.type, copied.type);
        EXPECT_EQ(original.rank, copied.rank);
        EXPECT_EQ(original.parameter2, copied.parameter2);
        EXPECT_EQ(original.parameter1, copied.parameter1);
        // Unlinked: the counting kinds show nothing, the fixed kinds their copies.
        const uint32_t unlinked = c.type == 1013 || c.type == 1016 ? 7u : 0u;
        EXPECT_EQ(unlinked, c.adapter->GetDataCount());
    }
}

// Reset data reach the end of the chain through every kind, with their mark,
// even where a plain change of the same values is held back.
TEST(PreviewResetTest, AResetReachesTheChainEndThroughEveryKindWithItsMark)
{
    // Builds a fresh adapter of one kind and records whether a plain change of rows 35 to 39
    // should get through it.
    struct Kind
    {
        const char* name;
        std::function<std::unique_ptr<ZDataAdapter>()> make;
        bool plainPasses;
    };
    // The window shows the last ten of 40 rows, so the change falls inside it, and smoothing
    // passes it on too. The fixed length ends at row 9, and the fixed kinds show no stored rows.
    const Kind kinds[] = {
        {"SlidingWindow", [] { return std::make_unique<ZPreviewDataSlidingWindowAdapter>(0u, 10u); }, true},
        {"FixedLength", [] { return std::make_unique<ZPreviewFixedLengthAdapter>(10u, -1.0); }, false},
        {"FixedValue",
         [] { return std::make_unique<ZPreviewDataFixedValueAdapter>(0u, 5u, ZDataValue(1.0)); }, false},
        {"FixedString",
         [] {
             return std::make_unique<ZPreviewDataFixedStringValueAdapter>(0u, 5u,
                                                                          ZStringValue(QStringLiteral("x")));
         },
         false},
        {"Smoothing", [] { return std::make_unique<ZSmoothAdapter>(49u); }, true},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        // The plain change runs first, then the same one as a reset, each on a new chain so that
        // the counts stay separate.
        for (bool reset : {false, true}) {
            FakeVectorColumnAdapter source;
            source.Fill(40);
            RecordingChainEnd end;
            std::unique_ptr<ZDataAdapter> link = kind.make();
            end.SetUpstreamAdapter(&source);
            end.AddUpstreamAdapter(link.get());
            // Both runs report the same rows and kind of change; only the last argument, the reset
            // mark, differs.
            source.Change(35, 39, ZData::DataChangeType::Modified, false, reset);
            if (!reset && !kind.plainPasses) {
                EXPECT_TRUE(end.changes.isEmpty());
                continue;
            }
            ASSERT_EQ(1, end.changes.size());
            EXPECT_EQ(reset, end.changes[0].reset);
        }
    }
}

} // namespace
