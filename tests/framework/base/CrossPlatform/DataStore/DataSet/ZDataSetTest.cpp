/*
 * Checks how ZDataSet presents several stored segments as one run of samples: counts, indexed and
 * block reads, searches by value, replay limits, exclusions, spacing, names, symbols and reads
 * during writes on another thread. Samples makes pairs of columns whose numbers encode the
 * sample's own index, so a wrong index shows up as a wrong value. MakeDataSet strings such pairs
 * together, the first through the constructor and later ones through StartNewSegment. The fixture
 * creates the parameter manager before each test and destroys it afterwards.
 */
#include "DataStoreTestValues.h"
#include "StagingFolderFixture.h"

#include "DataStore/DataSet/ZDataSegment.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/DataSet/ZDataSetReadView.h"
#include "DataStore/RunParameters/ZDataParameterManager.h"
#include "DataStore/RunParameters/ZRunParameterIds.h"
#include "DataStore/Storage/ZDataCache.h"
#include "DataStore/Storage/ZIntervalCache.h"
#include "Foundation/Events/ZEvent.h"
#include "Foundation/Events/ZEventHandlerHost.h"
#include "Foundation/Process/ZDataSymbol.h"

#include <QDomDocument>
#include <QThread>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace {

using DataError = ZData::DataError;
using storagetest::kNone;
// MakeDataSet gives this id to each data set it makes, so two made in one test share it. The
// naming test registers its run parameters under the same id.
const QUuid kRecordedRunSet{QStringLiteral("{00000000-0000-0000-0000-0000000000a1}")};

// Builds one column in which each value carries the same attribute bits. Failures are reported
// with EXPECT because ASSERT cannot be used in a function that returns a value.
std::unique_ptr<ZDataCache> Store(const std::vector<double>& values, uint32_t attributes = 0)
{
    auto store = std::make_unique<ZDataCache>();
    // An empty list reserves zero, which must succeed too: MakeDataSet({0}) depends on it.
    EXPECT_TRUE(store->Reserve(uint32_t(values.size())));
    for (double v : values)
        EXPECT_EQ(store->AppendValue(ZDataValue(attributes, v)), DataError::NoError);
    return store;
}

// Dependent values 100 + i and times i / 10 for i in [from, to).
std::pair<std::unique_ptr<ZDataCache>, std::unique_ptr<ZDataCache>> Samples(int from, int to)
{
    std::vector<double> dependent;
    std::vector<double> times;
    for (int i = from; i < to; ++i) {
        dependent.push_back(100.0 + i);
        times.push_back(i / 10.0);
    }
    // Dependent column first, times second, which is the order StartNewSegment takes; the data set
    // constructor takes them the other way round.
    return {Store(dependent), Store(times)};
}

// A data set whose replay view and held preview value tests can set directly.
class TestDataSet : public ZDataSet
{
public:
    using ZDataSet::SetHeldValue;
    using ZDataSet::SetReplayWindow;
    using ZDataSet::ZDataSet;
};

class DataSetTest : public StagingFolderTest
{
protected:
    void SetUp() override
    {
        StagingFolderTest::SetUp();
        ZDataParameterManager::CreateInstance();
    }
    void TearDown() override
    {
        // Reverse order of SetUp, so the manager never outlives what the base fixture set up.
        ZDataParameterManager::DestroyInstance();
        StagingFolderTest::TearDown();
    }

    // A time column whose segments hold the given numbers of samples, one after the other.
    std::unique_ptr<TestDataSet> MakeDataSet(std::initializer_list<int> segmentSizes, int32_t group = 0xFFF,
                                             uint32_t groupNumber = 0)
    {
        // Carries the sample number across segments. Sizes {5, 3} give samples 0 to 4 at times 0.0
        // to 0.4, then 5 to 7 at 0.5 to 0.7, so a dependent value less 100 is the index in the
        // whole set.
        int next = 0;
        std::unique_ptr<TestDataSet> dataSet;
        for (int size : segmentSizes) {
            // The first pair goes through the constructor, which also fixes id, group and
            // variable; later pairs are appended. A size of 0 still makes a segment.
            auto samples = Samples(next, next + size);
            next += size;
            if (!dataSet)
                dataSet = std::make_unique<TestDataSet>(kRecordedRunSet, groupNumber, group, false,
                                                        ZDataSet::TimeVariable, std::move(samples.second),
                                                        std::move(samples.first), nullptr);
            else
                dataSet->StartNewSegment(std::move(samples.first), std::move(samples.second));
        }
        // Null if the size list is empty, so callers pass at least one size, if only 0.
        return dataSet;
    }
};

TEST_F(DataSetTest, EmptyDataSetAnswersEveryReadWithItsError)
{
    auto dataSet = MakeDataSet({0});
    // Starts with a number in it, so that IsEmpty below proves the failed read cleared it.
    ZDataValue value(1.0);
    EXPECT_EQ(dataSet->GetDataCount(), 0u);
    EXPECT_FALSE(dataSet->HasData());
    EXPECT_EQ(dataSet->GetDataAtIndex(0, value), DataError::InvalidIndex);
    EXPECT_TRUE(value.IsEmpty());
    EXPECT_EQ(dataSet->GetLastData(value), DataError::InvalidIndex);
    EXPECT_EQ(dataSet->GetLastHeldData(value), DataError::ValueNotFound);
    // Starts at 0, which could pass for a real index, so the change to kNone is visible.
    uint32_t index = 0;
    EXPECT_EQ(dataSet->GetDataAtValue(ZDataValue(0.0), index, value), DataError::ValueNotFound);
    EXPECT_EQ(index, kNone);
    EXPECT_EQ(dataSet->FindIndexOfValue(ZDataValue(0.0)), kNone);
}

TEST_F(DataSetTest, ReadsCrossSegmentBoundaries)
{
    auto dataSet = MakeDataSet({5, 3});
    ASSERT_EQ(dataSet->GetSegmentCount(), 2);
    EXPECT_EQ(dataSet->GetDataCount(), 8u);

    ZDataValue value;
    // Index 5 is the first sample of the second segment.
    ASSERT_EQ(dataSet->GetDataAtIndex(5, value), DataError::NoError);
    EXPECT_EQ(value.ToDouble(), 105.0);
    ASSERT_EQ(dataSet->GetIndependentAtIndex(7, value), DataError::NoError);
    EXPECT_DOUBLE_EQ(value.ToDouble(), 0.7);
    EXPECT_EQ(dataSet->GetDataAtIndex(8, value), DataError::InvalidIndex);
    ASSERT_EQ(dataSet->GetLastData(value), DataError::NoError);
    EXPECT_EQ(value.ToDouble(), 107.0);

    // Indexes 3 to 6 touch both segments. A reversed range and one wholly past the end give an
    // empty list rather than an error.
    EXPECT_EQ(dataSet->SegmentsInRange(3, 6).size(), 2);
    EXPECT_EQ(dataSet->SegmentsInRange(6, 3).size(), 0);
    EXPECT_EQ(dataSet->SegmentsInRange(9, 12).size(), 0);

    // The count goes in as a request and comes out as what was delivered: ten asked for from index
    // 3, but only 3 to 7 exist, so five come back.
    uint32_t count = 10;
    QVector<ZDataValue> values;
    ASSERT_EQ(dataSet->GetDataAtIndices(3, count, values), DataError::NoError);
    EXPECT_EQ(count, 5u);
    ASSERT_EQ(values.size(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(values[i].ToDouble(), 103.0 + i);

    // Asking for nothing succeeds and empties the list, which still held five values. Starting at
    // 8, one past the last index, is an error instead of a short read.
    count = 0;
    EXPECT_EQ(dataSet->GetDataAtIndices(3, count, values), DataError::NoError);
    EXPECT_TRUE(values.isEmpty());
    count = 2;
    EXPECT_EQ(dataSet->GetDataAtIndices(8, count, values), DataError::InvalidIndex);
    count = 0xFFFFFFFFu; // first + count must not wrap around
    ASSERT_EQ(dataSet->GetIndependentAtIndices(6, count, values), DataError::NoError);
    EXPECT_EQ(count, 2u);
}

TEST_F(DataSetTest, NewSegmentStartsAfterEveryEarlierSample)
{
    // The set already ends in an empty segment. It is kept, so the appended one is the third, yet
    // its first sample gets index 4 because the empty one takes up no index.
    auto dataSet = MakeDataSet({4, 0});
    auto samples = Samples(4, 7);
    dataSet->StartNewSegment(std::move(samples.first), std::move(samples.second));
    ASSERT_EQ(dataSet->GetSegmentCount(), 3);
    ZDataValue value;
    ASSERT_EQ(dataSet->GetDataAtIndex(0, value), DataError::NoError);
    EXPECT_EQ(value.ToDouble(), 100.0);
    ASSERT_EQ(dataSet->GetDataAtIndex(4, value), DataError::NoError);
    EXPECT_EQ(value.ToDouble(), 104.0);
    EXPECT_EQ(dataSet->GetDataCount(), 7u);

    auto empty = Samples(0, 0);
    dataSet->StartNewSegment(std::move(empty.first), std::move(empty.second));
    // Only the empty segment just added goes, taking four back to three. The empty one in the
    // middle stays because samples follow it.
    dataSet->DropTrailingEmptySegments();
    EXPECT_EQ(dataSet->GetSegmentCount(), 3);
}

// An empty segment takes no indexes: a block read steps over it as the single
// reads do, whether the segment came empty or an edit emptied it.
TEST_F(DataSetTest, BlockReadsStepOverAnEmptySegment)
{
    const struct
    {
        const char* name;
        std::function<DataError(ZDataSet&)> edit;
    } cases[] = {
        {"cleared", [](ZDataSet& d) { return d.ClearDataAtIndex(5); }},
        {"deleted", [](ZDataSet& d) { return d.DeleteDataAtIndex(5, true); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Sample 5 (value 105) is alone in the middle segment, so either edit empties that segment
        // while it stays in the list.
        auto dataSet = MakeDataSet({5, 1, 3});
        ASSERT_EQ(c.edit(*dataSet), DataError::NoError);
        ASSERT_EQ(dataSet->GetSegmentCount(), 3);
        ASSERT_EQ(dataSet->GetDataCount(), 8u);
        const std::vector<double> expected = {100, 101, 102, 103, 104, 106, 107, 108};
        // Starts at the beginning, on the last sample before the gap (104) and on the first one
        // after it (106).
        for (uint32_t first : {0u, 4u, 5u}) {
            uint32_t count = 8 - first;
            QVector<ZDataValue> values;
            ASSERT_EQ(dataSet->GetDataAtIndices(first, count, values), DataError::NoError) << first;
            ASSERT_EQ(count, 8 - first);
            ASSERT_EQ(values.size(), int(count));
            for (uint32_t i = 0; i < count; ++i)
                EXPECT_EQ(values[int(i)].ToDouble(), expected[first + i]) << first << " + " << i;
            // The count is overwritten by each read, so it is set again before the next.
            count = 8 - first;
            ASSERT_EQ(dataSet->GetIndependentAtIndices(first, count, values), DataError::NoError) << first;
            ASSERT_EQ(values.size(), int(8 - first));
            // The last sample keeps its own time of 0.8 although it has moved from index 8 to 7.
            EXPECT_DOUBLE_EQ(values.back().ToDouble(), 0.8);
        }
    }
}

TEST_F(DataSetTest, ReplayLimitsReadsToTheVisibleSamples)
{
    auto dataSet = MakeDataSet({10});
    // Shows only samples 0 to 3, values 100 to 103. The reads with Full in their name still reach
    // all ten.
    dataSet->SetReplayWindow(true, 4);
    EXPECT_TRUE(dataSet->IsReplayActive());
    EXPECT_EQ(dataSet->GetDataCount(), 4u);
    EXPECT_EQ(dataSet->GetAcceptedDataCount(), 4u);
    EXPECT_EQ(dataSet->GetFullDataCount(), 10u);

    ZDataValue value;
    EXPECT_EQ(dataSet->GetDataAtIndex(6, value), DataError::InvalidIndex);
    ASSERT_EQ(dataSet->GetFullDataAtIndex(6, value), DataError::NoError);
    EXPECT_EQ(value.ToDouble(), 106.0);
    ASSERT_EQ(dataSet->GetLastData(value), DataError::NoError);
    EXPECT_EQ(value.ToDouble(), 103.0);

    uint32_t count = 10;
    QVector<ZDataValue> values;
    ASSERT_EQ(dataSet->GetDataAtIndices(0, count, values), DataError::NoError);
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(values.size(), 4);
    count = 10;
    ASSERT_EQ(dataSet->GetFullDataAtIndices(0, count, values), DataError::NoError);
    EXPECT_EQ(count, 10u);

    // 0.75 lies beyond the last visible time, 0.3. The first call settles for the last visible
    // index, 3, and not for a hidden sample nearer to 0.75; with the first flag set there is no
    // answer.
    EXPECT_EQ(dataSet->FindIndependentIndex(ZDataValue(0.75), false, false), 3u);
    EXPECT_EQ(dataSet->FindIndependentIndex(ZDataValue(0.75), true, false), kNone);
    EXPECT_EQ(dataSet->FindIndependentValue(ZDataValue(0.6)), kNone);
    uint32_t index = 0;
    // 0.6 is the time of sample 6, which exists but is hidden, so only the Full search finds it.
    EXPECT_EQ(dataSet->GetDataAtValue(ZDataValue(0.6), index, value), DataError::ValueNotFound);
    ASSERT_EQ(dataSet->GetFullDataAtValue(ZDataValue(0.6), index, value), DataError::NoError);
    EXPECT_EQ(index, 6u);

    // With replay off, the 0 passed as the visible count has no effect and all ten samples are
    // back.
    dataSet->SetReplayWindow(false, 0);
    EXPECT_EQ(dataSet->GetDataCount(), 10u);
}

TEST_F(DataSetTest, SearchesByValueFindTheSampleInAnySegment)
{
    auto dataSet = MakeDataSet({5, 3});
    ZDataValue value;
    uint32_t index = 0;
    ASSERT_EQ(dataSet->GetDataAtValue(ZDataValue(0.6), index, value), DataError::NoError);
    EXPECT_EQ(index, 6u);
    EXPECT_EQ(value.ToDouble(), 106.0);
    EXPECT_EQ(dataSet->FindIndependentValue(ZDataValue(0.7)), 7u);
    // 0.65 falls between two samples. This lookup needs a match, while FindIndexOfValue below
    // accepts values in between.
    EXPECT_EQ(dataSet->GetDataAtValue(ZDataValue(0.65), index, value), DataError::ValueNotFound);

    // Binary search over the time column when it is not evenly spaced.
    struct Case
    {
        double x;
        uint32_t expected;
    };
    // The answer is the last sample not later than x: 0.56 gives 5, where the nearest would be 6.
    // Past the end, 2.0 stays on sample 7; before the start, -0.1 finds none.
    const Case cases[] = {{0.0, 0}, {0.3, 3}, {0.34, 3}, {0.56, 5}, {0.7, 7}, {2.0, 7}, {-0.1, kNone}};
    for (const Case& c : cases)
        EXPECT_EQ(dataSet->FindIndexOfValue(ZDataValue(c.x)), c.expected) << c.x;

    // Variable 0 instead of TimeVariable makes this no time column. 0.1 is stored in it, yet the
    // index search finds none and the raw read is refused.
    auto notTime = std::make_unique<ZDataSet>(QUuid::createUuid(), 0, 0xFFF, false, 0, Store({0.0, 0.1}),
                                              Store({1.0, 2.0}), nullptr);
    EXPECT_EQ(notTime->FindIndexOfValue(ZDataValue(0.1)), kNone);
    EXPECT_EQ(notTime->GetRawIndependentAtIndex(0, value), DataError::InvalidOperation);
}

TEST_F(DataSetTest, LastHeldValuePrefersAProvisionalSampleElseTheHeldValue)
{
    auto dataSet = MakeDataSet({3});
    ZDataValue value;
    EXPECT_EQ(dataSet->GetLastHeldData(value), DataError::ValueNotFound);
    dataSet->SetHeldValue(ZDataValue(42.0));
    ASSERT_EQ(dataSet->GetLastHeldData(value), DataError::NoError);
    EXPECT_EQ(value.ToDouble(), 42.0);
    // 42 was handed over without attributes; the data set itself marks it provisional.
    EXPECT_TRUE(value.HasAttributes(ZDataValue::ProvisionalBit));
    ZStringValue text;
    ASSERT_EQ(dataSet->GetLastHeldString(text), DataError::NoError);
    EXPECT_TRUE(text.Text().startsWith(QStringLiteral("42")));

    auto provisional = std::make_unique<TestDataSet>(QUuid::createUuid(), 0, 0xFFF, false, 1, Store({0.0}),
                                                     Store({7.0}, ZDataValue::ProvisionalBit), nullptr);
    // The stored sample has the provisional bit, so it is returned without any SetHeldValue call,
    // and it does not count as accepted.
    ASSERT_EQ(provisional->GetLastHeldData(value), DataError::NoError);
    EXPECT_EQ(value.ToDouble(), 7.0);
    EXPECT_EQ(provisional->GetAcceptedDataCount(), 0u);
}

TEST_F(DataSetTest, DependentOrderIsCheckedAcrossSegments)
{
    auto increasing = MakeDataSet({3, 2});
    EXPECT_TRUE(increasing->IsDependentStrictlyIncreasing());

    auto falling = std::make_unique<ZDataSet>(QUuid::createUuid(), 0, 0xFFF, false, 1, Store({0, 1}),
                                              Store({5, 6}), nullptr);
    // Each segment rises by itself (5, 6 and 2, 3). Only the step from 6 to 2 across the boundary
    // breaks the order, which a check made segment by segment would miss.
    falling->StartNewSegment(Store({6, 7}), Store({2, 3}));
    EXPECT_FALSE(falling->IsDependentStrictlyIncreasing());
}

TEST_F(DataSetTest, ExclusionQueriesSeeEverySegment)
{
    auto dataSet = MakeDataSet({0});
    auto first = Store({1, 2, 3});
    QVector<AttributeRangeChange> runs;
    // Excluded while the column is still on its own; the mark must survive the move into the data
    // set. Index 1 is then the one excluded sample among 0 to 4, which decides the range answers
    // below.
    ASSERT_EQ(first->ExcludeRange(1, 1, runs), DataError::NoError);
    auto excluded = std::make_unique<ZDataSet>(QUuid::createUuid(), 0, 0xFFF, false, 1, Store({0, 1, 2}),
                                               std::move(first), nullptr);
    excluded->StartNewSegment(Store({4, 5}), Store({3, 4}));
    EXPECT_TRUE(excluded->HasExcludedData());
    EXPECT_TRUE(excluded->HasExcludedDataIn(0, 4));
    EXPECT_FALSE(excluded->HasExcludedDataIn(2, 4));
    EXPECT_TRUE(excluded->HasIncludedDataIn(1, 3));
    EXPECT_FALSE(excluded->HasIncludedDataIn(1, 1));
    EXPECT_FALSE(dataSet->HasExcludedData());
}

// A time column of n samples every `interval` seconds from 0.
std::unique_ptr<ZIntervalCache> IntervalTimes(double interval, int n)
{
    auto times = std::make_unique<ZIntervalCache>(interval);
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(times->AppendValue(ZDataValue(i * interval)), DataError::NoError);
    return times;
}

TEST_F(DataSetTest, EvenlySpacedTimeColumnComputesIndexesFromItsSpacing)
{
    ZDataSet dataSet(QUuid::createUuid(), 0, 0xFFF, false, ZDataSet::TimeVariable, IntervalTimes(0.1, 10),
                     Store({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}), nullptr);
    struct Case
    {
        double x;
        uint32_t expected;
    };
    // With an even step the index is computed and rounded: 0.26 is 2.6 steps and gives 3, where
    // the binary search for uneven columns would stay on 2. Half a step before the start finds
    // none.
    const Case cases[] = {{0.26, 3}, {0.04, 0}, {0.0, 0}, {-0.05, kNone}};
    for (const Case& c : cases)
        EXPECT_EQ(dataSet.FindIndexOfValue(ZDataValue(c.x)), c.expected) << c.x;

    EXPECT_TRUE(dataSet.HasUniformIndependentSpacing());
    EXPECT_DOUBLE_EQ(dataSet.GetIndependentSpacing(), 0.1);
    // The dependent values do rise by exactly 1, but they sit in a plain ZDataCache, so no uniform
    // spacing is reported for them.
    EXPECT_FALSE(dataSet.HasUniformDependentSpacing());
    ZDataValue value;
    uint32_t index = 0;
    ASSERT_EQ(dataSet.GetDataAtValue(ZDataValue(0.5), index, value), DataError::NoError);
    EXPECT_EQ(index, 5u);
    EXPECT_EQ(value.ToDouble(), 5.0);
    // 1.5 is past the last time, 0.9: an exact lookup must not extrapolate from the spacing.
    EXPECT_EQ(dataSet.GetDataAtValue(ZDataValue(1.5), index, value), DataError::ValueNotFound);
}

TEST_F(DataSetTest, SpacingIsUniformOnlyWhenEverySegmentHasExactlyTheSameStep)
{
    ZDataSet same(QUuid::createUuid(), 0, 0xFFF, false, 1, IntervalTimes(0.1, 3), Store({0, 1, 2}), nullptr);
    same.StartNewSegment(Store({3, 4}), IntervalTimes(0.1, 2));
    EXPECT_TRUE(same.HasUniformIndependentSpacing());

    // Steps that differ by only 1e-10 count as different, and a set without one common step
    // reports a spacing of 0.
    ZDataSet close(QUuid::createUuid(), 0, 0xFFF, false, 1, IntervalTimes(0.1, 3), Store({0, 1, 2}), nullptr);
    close.StartNewSegment(Store({3, 4}), IntervalTimes(0.1000000001, 2));
    EXPECT_FALSE(close.HasUniformIndependentSpacing());
    EXPECT_EQ(close.GetIndependentSpacing(), 0.0);
}

// Collects what each event carried, in order of arrival. Comparing whole lists catches a missing,
// a repeated and an unexpected event alike.
struct NameListener : ZEventHandlerHost
{
    void OnSymbolChanged(ZData::IDataInfo&, ZData::ZDataSymbolChangedEventArgs& args)
    {
        shapes.append(args.GetSymbol().GetShape());
    }
    QList<int> shapes;
    void OnDeleted(ZDataSet&, ZData::ZDataSetDeletedEventArgs& args) { deleted.append(args.GetDataSetID()); }
    QList<QUuid> deleted;
    void OnNameChanged(ZData::IDataInfo&, ZData::ZDataSetNameChangedEventArgs& args)
    {
        names.append(args.GetName());
    }
    QStringList names;
};

TEST_F(DataSetTest, RunDataSetTakesItsNameFromTheRunParameters)
{
    ZDataParameterManager* manager = ZDataParameterManager::Instance();
    manager->AddParameterSet(kRecordedRunSet);
    // Run number 3 matches the group number given to the run data set below, which is how the two
    // are tied together.
    manager->SetParameterValue(kRecordedRunSet, ZData::RunParameterIds::RunNumber, 3u, true);
    manager->SetParameterValue(kRecordedRunSet, ZData::RunParameterIds::SamplingMode, 2, true);
    // Both sets have the same id, so group 1 with number 3 is what makes the first a run data set;
    // the other keeps the default group.
    auto run = MakeDataSet({2}, 1, 3);
    auto other = MakeDataSet({2});
    NameListener listener;
    run->NameChanged.AddHandler(MakeDelegate(&listener, &NameListener::OnNameChanged));
    other->NameChanged.AddHandler(MakeDelegate(&listener, &NameListener::OnNameChanged));

    run->SetName(QStringLiteral("Ramp"));
    EXPECT_EQ(run->GetName(), QStringLiteral("Ramp"));
    QVariant stored;
    // Read back by run number: the new name must have reached the run parameters and not just the
    // data set.
    manager->GetRunParameterValue(stored, 3, ZData::RunParameterIds::RunName);
    EXPECT_EQ(stored.toString(), QStringLiteral("Ramp"));
    EXPECT_EQ(run->GetSamplingMode(), 2);
    EXPECT_FALSE(run->IsEditable());

    // Set twice, announced once: the listener hears "Plain" a single time.
    other->SetName(QStringLiteral("Plain"));
    other->SetName(QStringLiteral("Plain"));
    EXPECT_EQ(other->GetName(), QStringLiteral("Plain"));
    EXPECT_EQ(listener.names, (QStringList{QStringLiteral("Ramp"), QStringLiteral("Plain")}));
    EXPECT_TRUE(other->IsEditable());

    // A destroyed data set says so, and stops following the run parameters.
    run->Deleted.AddHandler(MakeDelegate(&listener, &NameListener::OnDeleted));
    EXPECT_EQ(manager->ParameterValueChanged.GetHandlerCount(), 1); // only the run data set follows them
    // Destruction raises Deleted with the id and takes the handler off the manager, which would
    // otherwise go on calling a destroyed object.
    run.reset();
    EXPECT_EQ(listener.deleted, (QList<QUuid>{kRecordedRunSet}));
    EXPECT_EQ(manager->ParameterValueChanged.GetHandlerCount(), 0);
}

// Readers on worker threads while the GUI thread keeps adding segments: every
// read sees a consistent data set (values match their indexes, counts never shrink).
TEST_F(DataSetTest, ConcurrentReadersSeeConsistentSamplesWhileAWriterGrowsTheSet)
{
    auto dataSet = MakeDataSet({50});
    std::atomic<bool> done{false};
    // Readers only count faults; the check is made on the main thread after they have joined.
    std::atomic<int> faults{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r) {
        readers.emplace_back([&] {
            uint32_t lastCount = 0;
            while (!done.load()) {
                const uint32_t count = dataSet->GetDataCount();
                if (count < lastCount)
                    ++faults;
                lastCount = count;
                uint32_t wanted = 40;
                QVector<ZDataValue> values;
                // The newest 40 samples of the count just read. The set only grows, so they must
                // all still be there even if a segment was added in between.
                const uint32_t first = count > 40 ? count - 40 : 0;
                if (dataSet->GetDataAtIndices(first, wanted, values) != DataError::NoError ||
                    values.size() != int(wanted))
                    ++faults;
                for (int i = 0; i < values.size(); ++i)
                    if (values[i].ToDouble() != 100.0 + first + i)
                        ++faults;
                // Time 2.5 belongs to sample 25 of the first segment, so growth at the end must
                // never change this answer.
                if (dataSet->FindIndexOfValue(ZDataValue(2.5)) != 25)
                    ++faults;
            }
        });
    }
    // Segment s starts at sample 50 * s, exactly the size of the set at that moment, so values
    // keep matching indexes. Forty segments of 50 on top of the first 50 make 2050.
    for (int s = 1; s <= 40; ++s) {
        auto samples = Samples(50 * s, 50 * s + 50);
        dataSet->StartNewSegment(std::move(samples.first), std::move(samples.second));
        QThread::usleep(200);
    }
    // Must come before the joins, since the readers loop until they see it.
    done = true;
    for (auto& reader : readers)
        reader.join();
    EXPECT_EQ(faults.load(), 0);
    EXPECT_EQ(dataSet->GetDataCount(), 2050u);
}

// The thread that makes a data set reads it without taking the lock until
// another thread first writes it, and that first write waits for the read in
// progress: no read, before or after it, sees a block half written. Many
// fresh data sets, so that many first writes fall into a read.
TEST_F(DataSetTest, ReadsOnTheMakingThreadNeverSeeAnotherThreadsBlockHalfWritten)
{
    constexpr int kSamples = 64;
    constexpr int kRounds = 100;
    constexpr int kWrites = 8;
    std::atomic<int> failedWrites{0};
    // A plain int will do because only this thread counts torn reads; failed writes are counted on
    // the writer thread and need an atomic.
    int torn = 0;
    for (int round = 0; round < kRounds && torn == 0; ++round) {
        const std::vector<double> zeros(kSamples, 0.0);
        auto dataSet = std::make_unique<ZDataSet>(QUuid::createUuid(), 0, 0xFFF, false, 0, Store(zeros),
                                                  Store(zeros), nullptr);
        std::atomic<bool> done{false};
        std::thread writer([&] {
            for (int k = 1; k <= kWrites; ++k) {
                // Write k puts k into all 64 places of both columns. Any complete state therefore
                // holds one single number, and two different numbers in one pass mean a
                // half-written block.
                const QVector<ZDataValue> block(kSamples, ZDataValue(double(k)));
                if (dataSet->SetDataBlockAtIndex(0, block, block) != DataError::NoError)
                    ++failedWrites;
            }
            done = true;
        });
        while (!done.load()) {
            // One view spans all reads of a pass, so they must agree with each other. It ends with
            // the pass, which gives a waiting writer its turn.
            ZDataSetReadView view(*dataSet);
            ZDataValue first;
            view.GetValue(0, first);
            for (uint32_t i = 0; i < kSamples; ++i) {
                ZDataValue dependent;
                ZDataValue independent;
                view.GetValue(i, dependent);
                view.GetIndependentValue(i, independent);
                if (dependent.ToDouble() != first.ToDouble() || independent.ToDouble() != first.ToDouble())
                    ++torn;
            }
        }
        // The writer uses the data set and the flag by reference, so it must finish before they go
        // out of scope. The read that follows must then see the last write, 8.
        writer.join();
        ZDataValue last;
        EXPECT_EQ(dataSet->GetDataAtIndex(kSamples - 1, last), DataError::NoError);
        EXPECT_EQ(last.ToDouble(), double(kWrites));
    }
    EXPECT_EQ(failedWrites.load(), 0);
    EXPECT_EQ(torn, 0);
}

} // namespace

namespace {

TEST_F(DataSetTest, SymbolsComeFromTheDefaultSequenceAndAnnounceChanges)
{
    // The shapes 0 and 1 expected below count from the start of the default sequence, so the
    // palette is built before any symbol is asked for.
    BuildDefaultDataColorPalette();
    auto first = MakeDataSet({1});
    auto second = MakeDataSet({1});
    // The first call takes the next symbol of the sequence and later calls return the same object,
    // so the order of first calls decides who gets which shape.
    ZDataSymbol* symbol = first->GetSymbol();
    EXPECT_EQ(first->GetSymbol(), symbol);
    EXPECT_EQ(symbol->GetShape(), 0);
    EXPECT_EQ(second->GetSymbol()->GetShape(), 1);
    EXPECT_NE(first->GetSymbolColor(), second->GetSymbolColor());

    NameListener listener;
    first->SymbolChanged.AddHandler(MakeDelegate(&listener, &NameListener::OnSymbolChanged));
    // Setting a symbol equal to the present one announces nothing; only the change to shape 4 is
    // heard.
    first->SetSymbol(*symbol);
    ZDataSymbol square(4);
    first->SetSymbol(square);
    EXPECT_EQ(listener.shapes, (QList<int>{4}));
    EXPECT_EQ(first->GetSymbol()->GetShape(), 4);
}

} // namespace

namespace {

// A data set that never showed a symbol saves an empty symbol element; read
// back it must still take its symbol from the default sequence when first
// shown, and save the same text again (else each save and load of a
// document changes it).
TEST_F(DataSetTest, AnUnassignedSymbolStaysUnassignedThroughSaveAndLoad)
{
    BuildDefaultDataColorPalette();
    auto saved = MakeDataSet({1});
    QDomDocument document;
    QDomElement first = document.createElement(QStringLiteral("DataSetAttributes"));
    // Saving must not ask for the symbol through GetSymbol, which would assign one. The element is
    // written all the same, but without attributes.
    saved->SaveAttributes(first);
    ASSERT_FALSE(first.firstChildElement(QStringLiteral("DataSymbol")).isNull());

    auto loaded = MakeDataSet({1});
    loaded->LoadAttributes(first);
    QDomElement second = document.createElement(QStringLiteral("DataSetAttributes"));
    loaded->SaveAttributes(second);
    EXPECT_FALSE(second.firstChildElement(QStringLiteral("DataSymbol")).hasAttributes());

    // Kept in a local so that the loaded set surely asks first: the order in which a macro's two
    // arguments are evaluated is not fixed, and each first call uses up a shape.
    const int loadedShape = loaded->GetSymbol()->GetShape();
    auto fresh = MakeDataSet({1});
    EXPECT_EQ(loadedShape + 1, fresh->GetSymbol()->GetShape())
        << "the loaded data set takes the next shape of the sequence, as a new one would";
}

} // namespace
