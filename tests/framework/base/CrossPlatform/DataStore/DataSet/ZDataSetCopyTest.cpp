/*
 * Checks how a ZDataSet takes over whole stores and hands out copies of them: copying another data
 * set, replacing or appending the receiving segment, turning computed columns into stored ones and
 * copying a range out. New samples go to the receiving segment, while the completed buffer is
 * either the last segment or, around data collection, a finished frame kept beside the list.
 * CopyReceivingRange can read from either, so the tests follow both. A ChangeLog has to exist
 * before the step whose events it should hear.
 */
#include "DataSetFixture.h"

#include "DataStore/Storage/ZIntervalCache.h"
#include "Foundation/Process/ZDataSymbol.h"

using namespace datasettest;

namespace {

class DataSetCopyTest : public StagingFolderTest
{
};

TEST_F(DataSetCopyTest, CopyFromReplacesTheSamplesWithIndependentClonesAndAnnouncesThemOnce)
{
    auto source = MakeTimeColumn({2, 3});
    source->SetName("Run 7");
    ZDataSymbol symbol;
    symbol.SetColor(0xFF123456u);
    source->SetSymbol(symbol);
    // Read-only, with another sample count and another name than the source, so each check below
    // can tell what was taken over from what was kept.
    auto copy = MakeTimeColumn({4}, true);
    copy->SetName("Old");
    ChangeLog log(*copy);
    const QUuid id = QUuid::createUuid();

    // Only the first of the three flags is set, so the name stays "Old" below.
    copy->CopyFrom(*source, id, true, false, false);

    EXPECT_EQ(copy->GetDataSetID(), id);
    EXPECT_FALSE(copy->IsReadOnly()); // taken from the source
    EXPECT_EQ(copy->GetName(), "Old");
    ASSERT_NE(copy->GetSymbol(), nullptr);
    EXPECT_EQ(copy->GetSymbol()->GetColor(), 0xFF123456u);
    EXPECT_EQ(copy->GetSegmentCount(), 2);
    EXPECT_EQ(DependentValues(*copy), Values(0, 5));
    EXPECT_EQ(IndependentValues(*copy), Times(0, 5));
    // The four old samples, 0 to 3, go out on the cleared event. The five new ones follow as a
    // single append of 0 to 4, not as one per segment.
    EXPECT_EQ(log.cleared, (std::vector<Change>{{0, 3, Kind::Deleted}}));
    EXPECT_EQ(log.changes, (std::vector<Change>{{0, 4, Kind::Appended}}));
    EXPECT_EQ(log.readEvents, 0); // the copy is announced on the data set's own event only
    EXPECT_EQ(log.raisedUnderLock, 0);

    // The stores are copies: editing the source leaves the copy alone.
    ASSERT_EQ(source->SetDataAtIndex(1, ZDataValue(0.1), ZDataValue(-1.0)), DataError::NoError);
    EXPECT_EQ(DependentValues(*copy), Values(0, 5));
    // The copy's completed buffer is its last segment.
    EXPECT_EQ(copy->CompletedBufferCount(), 5u);
}

TEST_F(DataSetCopyTest, CopyFromTakesNameAndGroupNumberOnlyWhenAsked)
{
    auto source = std::make_unique<ZDataSet>(QUuid::createUuid(), 9, 0xFFF, false, ZDataSet::TimeVariable,
                                             Numbers({0.0}), Numbers({1.0}), nullptr);
    source->SetName("Source");
    auto plain = MakeTimeColumn({1});
    plain->SetName("Mine");
    plain->CopyFrom(*source, QUuid::createUuid(), false, false, false);
    EXPECT_EQ(plain->GetDataGroupNumber(), 0u);
    EXPECT_EQ(plain->GetName(), "Mine");

    auto full = MakeTimeColumn({1});
    full->CopyFrom(*source, QUuid::createUuid(), false, true, true);
    EXPECT_EQ(full->GetDataGroupNumber(), 9u);
    EXPECT_EQ(full->GetName(), "Source");
}

TEST_F(DataSetCopyTest, CopyFromItselfKeepsTheSamples)
{
    auto dataSet = MakeTimeColumn({3});
    const QUuid id = QUuid::createUuid();
    // Source and target are one object. Dropping the old samples before cloning them would leave
    // nothing to copy.
    dataSet->CopyFrom(*dataSet, id, true, true, true);
    EXPECT_EQ(dataSet->GetDataSetID(), id);
    EXPECT_EQ(DependentValues(*dataSet), Values(0, 3));
}

// Segments {2, old} whose receiving segment is replaced by one of `replacement` samples.
struct ReplaceCase
{
    const char* name;
    int old;
    int replacement;
    // Empty when nothing is announced.
    std::vector<Change> expected;
};

class ReplaceReceivingStoresTest : public StagingFolderTest, public ::testing::WithParamInterface<ReplaceCase>
{
};

TEST_P(ReplaceReceivingStoresTest, AnnouncesTheRangeBothSegmentsCovered)
{
    const ReplaceCase& c = GetParam();
    auto dataSet = MakeTimeColumn({2, c.old});
    ChangeLog log(*dataSet);
    // The new values start at 150, so none can be taken for an old sample; the times go on from
    // index 2.
    dataSet->ReplaceReceivingStores(Numbers(Values(50, 50 + c.replacement)),
                                    Numbers(Times(2, 2 + c.replacement)));

    EXPECT_EQ(dataSet->GetSegmentCount(), 2);
    std::vector<double> expected = Values(0, 2);
    const std::vector<double> added = Values(50, 50 + c.replacement);
    expected.insert(expected.end(), added.begin(), added.end());
    EXPECT_EQ(DependentValues(*dataSet), expected);
    // The range starts at 2 and ends with the longer of the two segments: 3 old and 4 new give 2 +
    // 4 - 1 = 5, 3 old and 1 new give 2 + 3 - 1 = 4. It is Appended when the old segment was
    // empty, Deleted when the new one is, and Modified when both hold samples.
    EXPECT_EQ(log.changes, c.expected);
    EXPECT_EQ(log.readEvents, int(c.expected.size()));
}

INSTANTIATE_TEST_SUITE_P(Cases, ReplaceReceivingStoresTest,
                         ::testing::Values(ReplaceCase{"LongerSegment", 3, 4, {{2, 5, Kind::Modified}}},
                                           ReplaceCase{"ShorterSegment", 3, 1, {{2, 4, Kind::Modified}}},
                                           ReplaceCase{"FirstSamples", 0, 3, {{2, 4, Kind::Appended}}},
                                           ReplaceCase{"AllSamplesGone", 3, 0, {{2, 4, Kind::Deleted}}},
                                           ReplaceCase{"NothingBeforeOrAfter", 0, 0, {}}),
                         [](const ::testing::TestParamInfo<ReplaceCase>& info) {
                             // GoogleTest makes this part of the test's name, so the case names
                             // must be unique and free of spaces and punctuation.
                             return std::string(info.param.name);
                         });

TEST_F(DataSetCopyTest, ReplaceReceivingStoresNeedsBothStores)
{
    auto dataSet = MakeTimeColumn({3});
    ChangeLog log(*dataSet);
    // A segment needs both columns, so a call with either one missing leaves the old samples and
    // announces nothing.
    dataSet->ReplaceReceivingStores(Numbers({1.0}), nullptr);
    dataSet->ReplaceReceivingStores(nullptr, Numbers({1.0}));
    EXPECT_EQ(DependentValues(*dataSet), Values(0, 3));
    EXPECT_TRUE(log.changes.empty());
}

TEST_F(DataSetCopyTest, AppendedSegmentReceivesSamplesAndIsTheCompletedBuffer)
{
    auto dataSet = MakeTimeColumn({0});
    dataSet->BeginDataCollection();
    ASSERT_EQ(dataSet->AppendData(ZDataValue(0.0), ZDataValue(7.0)), DataError::NoError);
    dataSet->EndDataCollection(); // the finished frame is kept apart from the list
    ASSERT_EQ(dataSet->CompletedBufferCount(), 1u);
    ChangeLog log(*dataSet);

    dataSet->AppendSegment(Numbers(Values(3, 5)), Numbers(Times(3, 5)));

    // Two samples were added without an event; listeners do not learn of them from AppendSegment.
    EXPECT_TRUE(log.changes.empty());
    EXPECT_EQ(dataSet->GetSegmentCount(), 2);
    // The completed buffer has moved from the frame with the single value 7 to the new segment
    // with 103 and 104.
    EXPECT_EQ(dataSet->CompletedBufferCount(), 2u);
    ZDataValue last;
    ASSERT_EQ(dataSet->CompletedBufferLastValue(last), DataError::NoError);
    EXPECT_EQ(last.ToDouble(), 104.0);
    // The sample goes to the new segment, not to the empty one before it. The completed buffer is
    // that same segment, so its count grows along, from 2 to 3.
    ASSERT_EQ(dataSet->AppendData(ZDataValue(0.5), ZDataValue(105.0)), DataError::NoError);
    EXPECT_EQ(DependentValues(*dataSet), Values(3, 6));
    EXPECT_EQ(dataSet->CompletedBufferCount(), 3u);
}

TEST_F(DataSetCopyTest, ConvertCalculatedStoresKeepsTheValuesInStoredColumns)
{
    auto times = std::make_unique<ZIntervalCache>(0.5);
    times->SetCount(3);
    std::vector<double> expectedTimes;
    for (uint32_t i = 0; i < 3; ++i) {
        ZDataValue v;
        // Read here because the store is moved into the data set below and the pointer is null
        // after that.
        ASSERT_EQ(times->GetValue(i, v), DataError::NoError);
        expectedTimes.push_back(v.ToDouble());
    }
    ZDataSet dataSet(QUuid::createUuid(), 0, 0xFFF, false, ZDataSet::TimeVariable, std::move(times),
                     Numbers(Values(0, 3)), nullptr);
    dataSet.ConvertCalculatedStores();

    const ZDataSegment* segment = dataSet.SegmentsInRange(0, 0).front();
    EXPECT_EQ(segment->GetIndependentStorage()->GetStorageType(), IDataStorage::DataCache);
    EXPECT_EQ(segment->GetDependentStorage()->GetStorageType(), IDataStorage::DataCache);
    EXPECT_EQ(IndependentValues(dataSet), expectedTimes);
    EXPECT_EQ(DependentValues(dataSet), Values(0, 3));
    // A stored column takes any value, not only the next step.
    ASSERT_EQ(dataSet.SetDataAtIndex(1, ZDataValue(0.7), ZDataValue(9.0)), DataError::NoError);
    EXPECT_EQ(IndependentValues(dataSet)[1], 0.7);
}

TEST_F(DataSetCopyTest, CompletedBufferValueAtFindsTheSampleOfAnIndependentValue)
{
    auto dataSet = MakeTimeColumn({3, 4}); // the completed buffer is the last segment, [3, 6]
    struct
    {
        double x;
        DataError error;
        // Counted from the start of the data set, not of the segment: time 0.5 is the third sample
        // of the last segment and has index 3 + 2 = 5.
        uint32_t index;
        double value;
    } cases[] = {
        {0.5, DataError::NoError, 5, 105.0},
        {0.3, DataError::NoError, 3, 103.0},
        {0.1, DataError::ValueNotFound, kNone, 0.0}, // in an earlier segment only
        {9.0, DataError::ValueNotFound, kNone, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        // Neither this nor the value starts as a failed lookup should leave it, so the call has to
        // write kNone and an empty value itself.
        uint32_t index = 77;
        ZDataValue value(1.0);
        EXPECT_EQ(dataSet->CompletedBufferValueAt(ZDataValue(c.x), index, value), c.error);
        EXPECT_EQ(index, c.index);
        if (c.error == DataError::NoError)
            EXPECT_EQ(value.ToDouble(), c.value);
        else
            EXPECT_TRUE(value.IsEmpty());
    }
}

// Reads through the storage interface, so stored and computed columns can be compared in the same
// way.
std::vector<double> StoreValues(IDataStorage& store)
{
    std::vector<double> out;
    for (uint32_t i = 0; i < store.GetCount(); ++i) {
        ZDataValue v;
        EXPECT_EQ(store.GetValue(i, v), DataError::NoError);
        out.push_back(v.ToDouble());
    }
    return out;
}

TEST_F(DataSetCopyTest, CopyReceivingRangeCopiesTheSamplesOfTheReceivingSegment)
{
    auto dataSet = MakeTimeColumn({2, 4}); // the receiving segment is [2, 5]
    struct
    {
        // An index of the data set, not of the segment. The range {1, 2} reaches sample 2, which
        // is in the receiving segment, but starts before it and is refused.
        uint32_t first;
        uint32_t count;
        DataError error;
        std::vector<double> values;
    } cases[] = {
        {3, 2, DataError::NoError, {103.0, 104.0}},
        {4, 10, DataError::NoError, {104.0, 105.0}}, // clipped to the end
        {2, 0, DataError::NoError, {}},
        {1, 2, DataError::InvalidIndex, {}}, // in an earlier segment
        {6, 1, DataError::InvalidIndex, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        std::unique_ptr<IDataStorage> independent;
        std::unique_ptr<IDataStorage> dependent;
        // The last argument picks the source: false reads the receiving segment, true the
        // completed buffer.
        ASSERT_EQ(dataSet->CopyReceivingRange(c.first, c.count, independent, dependent, false), c.error);
        if (c.error != DataError::NoError) {
            // A refusal must leave both pointers empty. A count of zero is no refusal: it gives
            // two stores without samples.
            EXPECT_FALSE(independent || dependent);
            continue;
        }
        ASSERT_TRUE(independent && dependent);
        EXPECT_EQ(StoreValues(*dependent), c.values);
        std::vector<double> times;
        // Undoes the fixture's pattern to get the time that belongs to a value: 103.0 gives (103 -
        // 100) / 10 = 0.3.
        for (double v : c.values)
            times.push_back((v - 100.0) / 10.0);
        EXPECT_EQ(StoreValues(*independent), times);
    }
    // The copies are the caller's: the data set still holds its samples.
    EXPECT_EQ(DependentValues(*dataSet), Values(0, 6));
}

TEST_F(DataSetCopyTest, CopyReceivingRangeKeepsAnIntervalColumnComputed)
{
    auto times = std::make_unique<ZIntervalCache>(0.5);
    // The first value fixes where the column starts; SetCount then extends it by the step to 0.0,
    // 0.5, 1.0 and 1.5.
    ASSERT_EQ(times->AppendValue(ZDataValue(0.0)), DataError::NoError);
    times->SetCount(4);
    ZDataSet dataSet(QUuid::createUuid(), 0, 0xFFF, false, ZDataSet::TimeVariable, std::move(times),
                     Numbers(Values(0, 4)), nullptr);
    std::unique_ptr<IDataStorage> independent;
    std::unique_ptr<IDataStorage> dependent;
    ASSERT_EQ(dataSet.CopyReceivingRange(1, 2, independent, dependent, false), DataError::NoError);
    // The copy is still computed from a step, but has to start at 0.5, the time of sample 1,
    // instead of at the original's 0.0.
    EXPECT_EQ(independent->GetStorageType(), IDataStorage::IntervalCache);
    EXPECT_EQ(StoreValues(*independent), (std::vector<double>{0.5, 1.0}));
    EXPECT_EQ(StoreValues(*dependent), (std::vector<double>{101.0, 102.0}));
}

TEST_F(DataSetCopyTest, CopyReceivingRangeReadsTheCompletedBufferWhileANewFrameFills)
{
    auto dataSet = MakeTimeColumn({0});
    dataSet->BeginDataCollection();
    ASSERT_EQ(dataSet->AppendData(ZDataValue(0.0), ZDataValue(7.0)), DataError::NoError);
    ASSERT_EQ(dataSet->AppendData(ZDataValue(0.1), ZDataValue(8.0)), DataError::NoError);
    dataSet->EndDataCollection();
    // The second collection starts with an empty frame, so the receiving segment has no index 0 to
    // copy, while the completed buffer still holds the samples 7 and 8.
    dataSet->BeginDataCollection();

    std::unique_ptr<IDataStorage> independent;
    std::unique_ptr<IDataStorage> dependent;
    EXPECT_EQ(dataSet->CopyReceivingRange(0, 1, independent, dependent, false), DataError::InvalidIndex);
    ASSERT_EQ(dataSet->CopyReceivingRange(1, 1, independent, dependent, true), DataError::NoError);
    EXPECT_EQ(StoreValues(*dependent), (std::vector<double>{8.0}));
    EXPECT_EQ(StoreValues(*independent), (std::vector<double>{0.1}));
}

} // namespace
