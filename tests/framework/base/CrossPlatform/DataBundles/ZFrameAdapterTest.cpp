/*
 * Checks an adapter that cuts a window around a trigger time out of a column of time values. Data
 * appended to the column travel from the source adapter through the frame to the input, which logs
 * the changes that get through, while a counter hears the frame end. A frame needs its extents set
 * before it is started at the trigger. After that, indices count from the window's first row and
 * values are read relative to the trigger. Rows may arrive before or after the start.
 */
#include "DataBundles/ZFrameAdapter.h"
#include "fakes/FakeDataBundle.h"

#include <gtest/gtest.h>

namespace {

// source (time values 0.0, 0.1, ... 1.0) -> frame adapter -> input.
class FrameAdapterTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        source.Bind(column);
        input.SetUpstreamAdapter(&source);
        input.AddUpstreamAdapter(&frame);
        frame.DataCollectionEnded.AddHandler(MakeDelegate(&ends, &EndCounter::On));
    }
    void TearDown() override { frame.RemoveFromChain(); }
    void AppendTimes(int from, int to)
    {
        std::vector<FakeSampleColumn::Sample> block;
        for (int i = from; i <= to; ++i)
            block.push_back({i / 10.0, ZDataValue(i / 10.0)});
        column->Append(block);
    }

    // Declared ahead of the frame, so it is destroyed after the frame whose event points at it.
    struct EndCounter : ZEventHandlerHost
    {
        void On(ZData::IDataRead&) { ++count; }
        int count = 0;
    } ends;
    std::shared_ptr<FakeSampleColumn> column = std::make_shared<FakeSampleColumn>();
    FakeColumnAdapter source;
    ZFrameAdapter frame{true, false};
    FakeBundleInput input;
};

TEST_F(FrameAdapterTest, AFrameShowsItsWindowRelativeToTheTrigger)
{
    AppendTimes(0, 10);
    ZDataValue value;
    EXPECT_EQ(0u, frame.GetDataCount()) << "nothing before a frame starts";
    EXPECT_EQ(ZData::DataError::InvalidIndex, frame.GetDataAtIndex(0, value));
    // 0.2 before and 0.3 after the trigger at 0.5 span 0.3 to 0.8, which is rows 3 to 8 with both
    // ends included, six in all. Row 0 of the frame then reads 0.3 - 0.5 = -0.2.
    frame.SetExtents(0.2, 0.3);
    frame.StartFrame(0.5);
    int first = 0;
    int last = 0;
    frame.GetFrameRange(first, last);
    EXPECT_EQ(3, first);
    EXPECT_EQ(8, last);
    EXPECT_EQ(6u, frame.GetDataCount());
    ASSERT_EQ(ZData::DataError::NoError, frame.GetDataAtIndex(0, value));
    EXPECT_NEAR(-0.2, value.ToDouble(), 1e-12);
    ASSERT_EQ(ZData::DataError::NoError, frame.GetIndependentAtIndex(0, value));
    EXPECT_NEAR(0.3, value.ToDouble(), 1e-12) << "time stamps are never made relative";
    EXPECT_EQ(ZData::DataError::InvalidIndex, frame.GetDataAtIndex(6, value));
    uint32_t index = 0;
    // No row reads 0.29, and the close neighbour 0.3 is not taken in its place.
    EXPECT_EQ(ZData::DataError::InvalidValue, frame.GetDataAtValue(ZDataValue(0.29), index, value));
    ZStringValue text;
    EXPECT_EQ(ZData::DataError::InvalidOperation, frame.GetStringAtIndex(0, text));
}

TEST_F(FrameAdapterTest, TheFrameEndsOnceWhenItsDataArrive)
{
    AppendTimes(0, 5);
    // The window runs from 0.3 to 0.6, but the column stops at 0.5, so rows 3 to 5 are there and
    // row 6 is still awaited.
    frame.SetExtents(0.0, 0.3);
    frame.StartFrame(0.3);
    int first = 0;
    int last = 0;
    frame.GetFrameRange(first, last);
    ASSERT_EQ(3, first);
    EXPECT_EQ(3u, frame.GetDataCount()) << "the frame so far";
    input.changesSeen.clear();
    // The column's last sample (0.5) was the frame's end as far as it knew:
    // the next change reaches past it and ends the frame, and passes on
    // nothing of itself, for it lies wholly beyond the frame.
    AppendTimes(6, 6);
    EXPECT_EQ(1, ends.count);
    EXPECT_TRUE(input.changesSeen.isEmpty());
    AppendTimes(7, 9);
    EXPECT_EQ(1, ends.count) << "an ended frame passes nothing";
    EXPECT_TRUE(frame.IsFrameComplete());
}

} // namespace
