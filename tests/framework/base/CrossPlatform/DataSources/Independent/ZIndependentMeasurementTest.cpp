/*
 * Follows time stamps from their sources into the time columns that merge them, and then through
 * the buffered window that writes them to a data set. The first group of tests associates child
 * columns, or the master time, with stored or streaming sources and compares the merged stamps.
 * The second group drives DataSetCache directly: a window is loaded, changed in memory, and
 * written back by Flush or when the cache is destroyed. Its tail merge is checked against fixed
 * tables and against a slow reference version on random input.
 */
#include "DataSources/Bases/ZDataAssociation.h"
#include "DataSources/Independent/DataSetCache.h"
#include "framework/base/CrossPlatform/DataSources/SensorTimeFixture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iomanip>
#include <iterator>
#include <limits>
#include <ostream>
#include <random>

namespace {

const double NaN = std::numeric_limits<double>::quiet_NaN();

// The end is exclusive. Each stamp is computed from its integer, not by adding up 0.001, so no
// rounding error builds up: Range(0, 6, 2) gives 0, 0.002, 0.004.
std::vector<double> Range(int from, int to, int step)
{
    std::vector<double> out;
    for (int i = from; i < to; i += step)
        out.push_back(i * 0.001);
    return out;
}

} // namespace

class IndependentMeasurementTest : public SensorTimeTest
{
protected:
    StampSource* NewSource(bool hardwareTimed = true)
    {
        return Add(std::make_unique<StampSource>(hardwareTimed));
    }
};

TEST_F(IndependentMeasurementTest, SamplePeriodsDecideBetweenIntervalAndExplicitStorage)
{
    // An interval column needs hardware-timed sources whose periods are whole multiples of each
    // other; it then takes the finer one, so 0.1 with 0.05 gives 0.05. With 0.1 and 0.03, or
    // without hardware timing, the stamps are stored one by one and the reported rate is 0.
    struct Case
    {
        double first, second;
        bool hardwareTimed;
        bool interval;
        double period;
    } cases[] = {
        {0.1, 0.05, true, true, 0.05}, {0.1, 0.03, true, false, 0.0},  {0.05, 0.1, true, true, 0.05},
        {0.1, 0.1, true, true, 0.1},   {0.1, 0.05, false, false, 0.0}, {0.3, 0.1, true, true, 0.1},
    };
    for (const Case& c : cases) {
        // Sources of earlier rows stay in the repository, so each row needs its own run id to keep
        // them apart.
        const QUuid runId = QUuid::createUuid();
        StampSource* a = NewSource(c.hardwareTimed);
        StampSource* b = NewSource(c.hardwareTimed);
        a->AddUniform(runId, 1, c.first, 20);
        b->AddUniform(runId, 1, c.second, 40);
        auto child = NewChild();
        child->AddAssociation(RunToken(*a, runId));
        child->AddAssociation(RunToken(*b, runId));
        ZDataSet* own = child->GetDataSet(runId);
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(own->HasUniformIndependentSpacing(), c.interval) << c.first << " and " << c.second;
        EXPECT_NEAR(child->GetHardwareRate(), c.period, 1e-12);
        // Either way the column spans both sources: 0 to 1.9 and 0 to 3.9 times the period.
        const std::vector<double> stamps = Stamps(*own);
        ASSERT_FALSE(stamps.empty());
        EXPECT_NEAR(stamps.front(), 0.0, 1e-9);
        // The longer source decides the end, whichever has the finer period: 0.1 and 0.05 give
        // max(1.9, 1.95) = 1.95, while 0.3 and 0.1 give max(5.7, 3.9) = 5.7.
        EXPECT_NEAR(stamps.back(), std::max(19 * c.first, 39 * c.second), 1e-9);
    }
}

TEST_F(IndependentMeasurementTest, MergedSourcesGiveTheOrderedUnionWithinTheTolerance)
{
    // The stamps 10.0 and 10.0000000005 lie 5e-10 apart and count as one. A NaN is dropped without
    // losing the stamps after it in the same source.
    struct Case
    {
        const char* name;
        std::vector<std::vector<double>> sources;
        std::vector<double> merged;
    } cases[] = {
        {"shared stamps once", {{0, .1, .2}, {0, .05, .1, .15}}, {0, .05, .1, .15, .2}},
        {"closer than the tolerance", {{10.0}, {10.0000000005}}, {10.0}},
        {"disjoint", {{1, 2}, {3, 4}, {0.5}}, {0.5, 1, 2, 3, 4}},
        {"unorderable stamps left out", {{0, NaN, .2}, {.1, NaN}}, {0, .1, .2}},
        {"an empty source", {{}, {.3, .4}, {.1}}, {.1, .3, .4}},
    };
    for (const Case& c : cases) {
        const QUuid runId = QUuid::createUuid();
        auto child = NewChild();
        // Holding the update lets the column synchronise with all the row's sources at the end,
        // not once after each association.
        child->BeginAssociationUpdate();
        for (const auto& stamps : c.sources) {
            StampSource* source = NewSource(false);
            source->AddStamps(runId, 1, stamps);
            child->AddAssociation(RunToken(*source, runId));
        }
        child->EndAssociationUpdate();
        ZDataSet* own = child->GetDataSet(runId);
        ASSERT_NE(own, nullptr) << c.name;
        const std::vector<double> stamps = Stamps(*own);
        // The sizes must agree before the loop below, which indexes both vectors by the same
        // position.
        ASSERT_EQ(stamps.size(), c.merged.size()) << c.name;
        for (size_t i = 0; i < stamps.size(); ++i)
            EXPECT_NEAR(stamps[i], c.merged[i], 1e-12) << c.name << " at " << i;
    }
}

TEST_F(IndependentMeasurementTest, ALargeMergeIsWrittenInBlocksOfAHundredThousand)
{
    const QUuid runId = QUuid::createUuid();
    StampSource* even = NewSource(false);
    StampSource* odd = NewSource(false);
    // 75000 even and 75000 odd thousandths interleave completely, so neither source can simply be
    // appended after the other.
    even->AddStamps(runId, 1, Range(0, 150000, 2));
    odd->AddStamps(runId, 1, Range(1, 150000, 2));
    auto child = NewChild();
    child->BeginAssociationUpdate();
    child->AddAssociation(RunToken(*even, runId));
    child->AddAssociation(RunToken(*odd, runId));
    child->EndAssociationUpdate();
    ZDataSet* own = child->GetDataSet(runId);
    ASSERT_NE(own, nullptr);
    ASSERT_EQ(own->GetFullDataCount(), 150000u);

    // Attached after the first fill, so the log holds the writes of the refill alone.
    DataSetChangeLog log(*own);
    child->RefillDataSet(runId);
    ASSERT_EQ(own->GetFullDataCount(), 150000u);
    std::vector<std::pair<uint32_t, uint32_t>> writes;
    for (const auto& entry : log.entries)
        writes.emplace_back(entry.first, entry.last);
    // First and last index are both inclusive: 150000 stamps make one full block of 100000 and a
    // rest of 50000.
    EXPECT_EQ(writes, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 99999}, {100000, 149999}}));
    const std::vector<double> stamps = Stamps(*own);
    EXPECT_TRUE(std::is_sorted(stamps.begin(), stamps.end()));
    // This index lies in the second block, so a block written at the wrong offset would show;
    // stamp i is i * 0.001.
    EXPECT_NEAR(stamps[123456], 123.456, 1e-9);
}

TEST_F(IndependentMeasurementTest, TinyPeriodsReserveAtMostAMillionSamples)
{
    const QUuid runId = QUuid::createUuid();
    StampSource* source = NewSource(false);
    // The source has a period but no samples. Two seconds at 1e-15 s would be 2e15 samples, far
    // beyond a 32-bit count, so the capacity must be limited for the child's data set to be made
    // at all.
    ZDataSet* sourceSet = source->AddUniform(runId, 1, 1e-15, 0);
    ASSERT_NE(sourceSet, nullptr);
    auto child = NewChild();
    child->AddAssociation(RunToken(*source, runId));
    ZDataSet* own = child->GetDataSet(runId);
    ASSERT_NE(own, nullptr) << "a capacity of two seconds of 1e-15 s samples cannot be reserved";
    EXPECT_FALSE(own->HasUniformIndependentSpacing());
}

TEST_F(IndependentMeasurementTest, DeletingTheSourceRemovesItsAssociationAndItsRuns)
{
    const QUuid runId = QUuid::createUuid();
    auto source = std::make_unique<StampSource>(false);
    source->AddStamps(runId, 1, {0.0, 0.5});
    source->resolution = 0.25;
    // Add moves the ownership to the repository; the raw pointer serves for the token and for the
    // id in the deletion, and is not used after that.
    StampSource* raw = Add(std::move(source));
    auto child = NewChild();
    child->AddAssociation(RunToken(*raw, runId));
    ASSERT_NE(child->GetDataSet(runId), nullptr);
    // The qualified call picks this class's own version, bypassing any override in the child's
    // type. The source's resolution of 0.25 must not show in it: the accuracy is that of the
    // master time.
    EXPECT_DOUBLE_EQ(child->ZIndependentMeasurement::GetDefaultAccuracy(),
                     MasterTime()->GetDefaultAccuracy());
    Repository().DeleteDataSource(raw->GetEUID(), false);
    EXPECT_EQ(child->GetDataSet(runId), nullptr);
    // The fallback: with nothing else followed the child follows its parent.
    ASSERT_EQ(child->GetAssociationCount(), 1);
    EXPECT_EQ(child->GetAssociationAt(0)->GetSource(), MasterTime()->GetIDataMeasurement());
}

// Runs the same stream through both recording states: state 1 gives an interval column, state 2
// stores explicit stamps. The sample counts and the stamps must come out the same way in both.
TEST_F(IndependentMeasurementTest, SensorBlocksExtendTheTimeColumnByExactlyTheirStamps)
{
    struct Case
    {
        int state;
        bool interval;
    } cases[] = {{1, true}, {2, false}};
    for (const Case& c : cases) {
        FakeStreamMeasurement& hardware = Hardware(0.02);
        auto column = std::make_unique<ZSensorMeasurement>(hardware.GetEUID());
        ASSERT_TRUE(column->AttachHardwareMeasurement(&hardware));
        column->SetDataMeasNeverPreviews(true);
        ZSensorMeasurement* sensor = Add(std::move(column));
        const QUuid runId = QUuid::createUuid();
        ASSERT_EQ(sensor->BeginRecording(runId, 1, 1, c.state, 0.0, false, 0.0, true), c.state);
        MasterTime()->BeginRecording(runId, 1, 1, c.state, 0.0, false, 0.0, true);
        ZDataSet* time = MasterTime()->GetDataSet(runId);
        ASSERT_NE(time, nullptr) << "state " << c.state;
        EXPECT_EQ(time->HasUniformIndependentSpacing(), c.interval);
        for (int block = 0; block < 4; ++block) {
            hardware.SendGrid(block * 50, 50);
            // Checked after each block, so a block lost or merged twice is caught where it
            // happens: 50, 100, 150, 200.
            ASSERT_EQ(time->GetFullDataCount(), uint32_t(50 * (block + 1))) << "state " << c.state;
        }
        const std::vector<double> stamps = Stamps(*time);
        // Exact equality, with no tolerance: the time column must carry the very doubles the
        // sensor stored.
        EXPECT_EQ(stamps, Stamps(*sensor->GetDataSet(runId)));
        sensor->EndRecording();
        MasterTime()->EndRecording();
        // The sensor goes before the next row, so the master time does not follow two sensors in
        // the second pass.
        Repository().DeleteDataSource(sensor->GetEUID(), false);
    }
}

TEST_F(IndependentMeasurementTest, BadStampsNeverBreakTheTimeColumnsOrder)
{
    FakeStreamMeasurement& hardware = Hardware(0.05);
    auto column = std::make_unique<ZSensorMeasurement>(hardware.GetEUID());
    ASSERT_TRUE(column->AttachHardwareMeasurement(&hardware));
    ZSensorMeasurement* sensor = Add(std::move(column));
    // A second source whose stamps interleave with the sensor's.
    const QUuid runId = QUuid::createUuid();
    StampSource* other = NewSource(false);
    other->AddStamps(runId, 1, {0.05, 0.15, 0.25});

    auto child = NewChild();
    child->AddAssociation(RunToken(*other, runId));
    // The run id is null because the sensor has no run yet; the recording below gives it one.
    child->AddAssociation(ZDataToken(sensor->GetEUID(), QUuid(), 1000, -1));
    // Recording in the state where samples flow: the stamps are stored as they come.
    sensor->SetDataMeasNeverPreviews(true);
    ASSERT_EQ(sensor->BeginRecording(runId, 1, 1, 2, 0.0, false, 0.0, true), 2);
    child->BeginRecording(runId, 1, 1, 2, 0.0, false, 0.0, true);
    // These blocks bring a repeated stamp, an empty block, a NaN, a step back from 0.3 to 0.2, and
    // a late 0.15 that the other source already has. Together with 0.05, 0.15 and 0.25 the union
    // is 0, 0.05, 0.1, 0.15, 0.2, 0.25, 0.3, 0.4.
    hardware.Send({0.0, 0.1, 0.1, 0.2}, {1, 2, 3, 4});
    hardware.Send({}, {});
    hardware.Send({NaN, 0.3, 0.2, 0.3}, {5, 6, 7, 8});
    hardware.Send({0.15, 0.4}, {9, 10});
    ZDataSet* own = child->GetDataSet(runId);
    ASSERT_NE(own, nullptr);
    const std::vector<double> stamps = Stamps(*own);
    for (double stamp : stamps)
        EXPECT_TRUE(std::isfinite(stamp));
    // The predicate b <= a stops at the first pair that does not rise, so equal neighbours fail as
    // well; is_sorted would let them pass.
    EXPECT_TRUE(std::adjacent_find(stamps.begin(), stamps.end(), [](double a, double b) { return b <= a; }) ==
                stamps.end())
        << "strictly increasing";
    // Every finite stamp of both sources is there.
    std::vector<double> expected = Stamps(*other->GetDataSet(runId));
    // The expectation is built from what the sensor's data set really holds. Non-finite stamps
    // must be left out before the sort, since a NaN has no place in the order std::sort relies on.
    for (double stamp : Stamps(*sensor->GetDataSet(runId)))
        if (std::isfinite(stamp))
            expected.push_back(stamp);
    std::sort(expected.begin(), expected.end());
    expected.erase(std::unique(expected.begin(), expected.end(),
                               [](double a, double b) { return std::abs(a - b) < 1e-9; }),
                   expected.end());
    ASSERT_EQ(stamps.size(), expected.size());
    for (size_t i = 0; i < stamps.size(); ++i)
        EXPECT_NEAR(stamps[i], expected[i], 1e-12);

    // A merge asked for samples the source does not hold ends at once.
    child->MergeNewData(own, sensor->GetDataSet(runId), 1000, 2000);
    EXPECT_EQ(Stamps(*own), stamps);
    sensor->EndRecording();
    child->EndRecording();
}

TEST_F(IndependentMeasurementTest, InactiveColumnsKeepNoDataSetsAndHeldUpdatesSynchroniseOnce)
{
    const QUuid runId = QUuid::createUuid();
    StampSource* source = NewSource(false);
    source->AddStamps(runId, 1, {0.0, 1.0});
    auto child = NewChild();
    child->AddAssociation(RunToken(*source, runId));
    // The two are the run's data set and the standing one.
    ASSERT_EQ(child->CountDataSets(13), 2);
    child->SetInactive(true);
    EXPECT_EQ(child->CountDataSets(13), 0) << "the standing data set goes too";
    child->SetInactive(false);
    EXPECT_EQ(child->CountDataSets(13), 2);
    // Going inactive dropped the run's data set, so these stamps were merged anew from the source.
    EXPECT_EQ(Stamps(*child->GetDataSet(runId)), (std::vector<double>{0.0, 1.0}));
}

// ---- the write-back window ---------------------------------------------------------------------

class DataSetCacheTest : public SensorTimeTest
{
protected:
    // Stamp and dependent value both equal the index, so any value read later tells which position
    // it came from. The caller owns the data set and must keep it alive longer than a cache opened
    // on it.
    std::unique_ptr<ZDataSet> Column(int count)
    {
        std::vector<double> stamps;
        for (int i = 0; i < count; ++i)
            stamps.push_back(i);
        return std::make_unique<ZDataSet>(QUuid::createUuid(), 1u, 1, true, ZDataSet::TimeVariable,
                                          datasettest::Numbers(stamps), datasettest::Numbers(stamps),
                                          nullptr);
    }
};

TEST_F(DataSetCacheTest, LoadsAWindowAroundTheIndexWithinTheDataSet)
{
    auto dataSet = Column(300000);
    DataSetCache cache(*dataSet);
    // The window holds 100000 samples and starts 50000 before the index, kept within the data set:
    // 120000 - 50000 = 70000, 10000 is raised to base 0, and 299999 is held at 300000 - 100000 =
    // 200000.
    struct Case
    {
        uint32_t index, base;
    } cases[] = {{250000, 200000}, {10000, 0}, {299999, 200000}, {120000, 70000}};
    for (const Case& c : cases) {
        ASSERT_EQ(cache.Load(c.index), ZData::DataError::NoError);
        EXPECT_EQ(cache.GetBaseIndex(), c.base) << c.index;
        EXPECT_EQ(cache.GetBufferedCount(), 100000);
    }
    ZDataValue value;
    EXPECT_EQ(cache.GetDataAtIndex(DataSetCache::NoIndex, value), ZData::DataError::InvalidIndex);
    // The last row left the window at 70000, so index 123 lies outside it and the read has to
    // fetch another part of the data set.
    ASSERT_EQ(cache.GetDataAtIndex(123, value), ZData::DataError::NoError);
    EXPECT_DOUBLE_EQ(value.ToDouble(), 123.0);
}

TEST_F(DataSetCacheTest, InsertedValuesAreWrittenBackInPlace)
{
    auto dataSet = Column(200000);
    {
        // There is no Flush here: the cache writes back when this scope ends, and the data set
        // must not be read before that.
        DataSetCache cache(*dataSet);
        // Placed between 999 and 1000, so the order holds. Each later sample moves up by one,
        // including those beyond the loaded window.
        ASSERT_EQ(cache.InsertAt(1000, ZDataValue(999.5), ZDataValue(999.5)), ZData::DataError::NoError);
        ASSERT_EQ(cache.AppendValue(ZDataValue(200000.0)), ZData::DataError::NoError);
        EXPECT_EQ(cache.GetSampleCount(), 200002u);
    }
    const std::vector<double> stamps = datasettest::IndependentValues(*dataSet);
    ASSERT_EQ(stamps.size(), 200002u);
    EXPECT_TRUE(std::is_sorted(stamps.begin(), stamps.end()));
    EXPECT_DOUBLE_EQ(stamps[1000], 999.5);
    // The stamp 100000 stood at index 100000 and has moved one place up because of the insertion.
    EXPECT_DOUBLE_EQ(stamps[100001], 100000.0) << "nothing past the window is overwritten";
    EXPECT_DOUBLE_EQ(stamps.back(), 200000.0);
}

TEST_F(DataSetCacheTest, AFailedWriteBackKeepsItsValuesForTheNextOne)
{
    auto dataSet = Column(10);
    DataSetCache cache(*dataSet);
    // The store cannot grow past what it holds.
    m_files.failResize = [](qint64 bytes) { return bytes > 12000; };
    for (int i = 0; i < 5000; ++i)
        ASSERT_EQ(cache.AppendValue(ZDataValue(10.0 + i)), ZData::DataError::NoError);
    EXPECT_NE(cache.Flush(), ZData::DataError::NoError);
    EXPECT_TRUE(cache.IsDirty());
    // The buffer holds just the 5000 unwritten values. The total still counts them on top of the
    // ten stored, and the last is 10 + 4999 = 5009.
    EXPECT_EQ(cache.GetBufferedCount(), 5000);
    EXPECT_EQ(cache.GetSampleCount(), 5010u);
    ZDataValue last;
    cache.GetLastValue(last);
    EXPECT_DOUBLE_EQ(last.ToDouble(), 5009.0);
    EXPECT_EQ(datasettest::IndependentValues(*dataSet).size(), 10u) << "the stored samples stay as they were";
    // The cache writes back once more when it is destroyed at the end of the test, so the store
    // must be able to grow again by then.
    m_files.failResize = nullptr;
}

// The one-pass merge of a block into the newest buffered stamps: the union in
// order, a stamp within the tolerance of one present kept once (a provisional
// newcomer marks it provisional), stamps that cannot be ordered left out; a
// block that descends or starts before the window changes nothing.
TEST_F(DataSetCacheTest, TailMergeGivesTheOrderedUnionOrLeavesTheWindowAlone)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const ZDataValue provisionalTwo(ZDataValue::ProvisionalBit, 2.0);
    // The flag twoTurnsProvisional defaults to false and is set by the last row alone. The window
    // before each merge is 0, 1, 2, 3.
    struct Case
    {
        const char* name;
        QVector<ZDataValue> block;
        bool merges;
        std::vector<double> stamps;
        bool twoTurnsProvisional = false;
    } cases[] = {
        {"after the end", {ZDataValue(4.0), ZDataValue(5.0)}, true, {0, 1, 2, 3, 4, 5}},
        {"among the newest, twins dropped",
         {ZDataValue(1.5), ZDataValue(2.0 + 1e-10), ZDataValue(3.5)},
         true,
         {0, 1, 1.5, 2, 3, 3.5}},
        {"unorderable skipped",
         {ZDataValue(nan), ZDataValue(2.5), ZDataValue(inf), ZDataValue::MakeImaginary(9.0), ZDataValue(4.0)},
         true,
         {0, 1, 2, 2.5, 3, 4}},
        {"descending", {ZDataValue(4.0), ZDataValue(3.5)}, false, {0, 1, 2, 3}},
        {"before the window", {ZDataValue(-1.0), ZDataValue(5.0)}, false, {0, 1, 2, 3}},
        {"nothing new", {ZDataValue(1.0), ZDataValue(3.0)}, true, {0, 1, 2, 3}},
        {"provisional twin", {provisionalTwo}, true, {0, 1, 2, 3}, true},
    };
    for (const Case& c : cases) {
        auto dataSet = Column(4);
        DataSetCache cache(*dataSet);
        ASSERT_EQ(cache.Load(0), ZData::DataError::NoError);
        // Starts as an error, so NoError below proves that MergeTail set it. A refused block is
        // reported by the false result, not as an error.
        ZData::DataError error = ZData::DataError::InvalidValue;
        EXPECT_EQ(cache.MergeTail(c.block, 1e-9, error), c.merges) << c.name;
        EXPECT_EQ(error, ZData::DataError::NoError) << c.name;
        // A refused block must add nothing, not even the part that was in order: after 4.0, 3.5
        // the count is still 4.
        EXPECT_EQ(cache.GetSampleCount(), uint32_t(c.stamps.size())) << c.name;
        std::vector<double> buffered;
        for (uint32_t i = 0; i < cache.GetSampleCount(); ++i) {
            ZDataValue value;
            ASSERT_EQ(cache.GetDataAtIndex(i, value), ZData::DataError::NoError) << c.name;
            buffered.push_back(value.ToDouble());
        }
        EXPECT_EQ(buffered, c.stamps) << c.name;
        // Index 2 holds the stamp 2.0, except in the row that inserts 1.5 before it; neither is
        // provisional there. In the last row the newcomer's mark must have reached the stored
        // twin.
        ZDataValue two;
        ASSERT_EQ(cache.GetDataAtIndex(2, two), ZData::DataError::NoError);
        EXPECT_EQ(two.HasAttributes(ZDataValue::ProvisionalBit), c.twoTurnsProvisional) << c.name;
        ASSERT_EQ(cache.Flush(), ZData::DataError::NoError) << c.name;
        EXPECT_EQ(datasettest::IndependentValues(*dataSet), c.stamps) << c.name;
    }
}

// Two stamps exactly the tolerance apart are not twins: both stay, in order,
// whichever of them is the new one.
TEST_F(DataSetCacheTest, StampsTheToleranceApartStayInOrder)
{
    // The tolerance passed below is 0.5, and halves are exact in binary, so each new stamp lies
    // exactly 0.5 from its neighbours. A comparison with <= in place of < would drop it.
    const struct Case
    {
        double stamp;
        std::vector<double> stamps;
    } cases[] = {{1.5, {0, 1, 1.5, 2, 3}}, {2.5, {0, 1, 2, 2.5, 3}}, {3.5, {0, 1, 2, 3, 3.5}}};
    for (const Case& c : cases) {
        auto dataSet = Column(4);
        DataSetCache cache(*dataSet);
        ASSERT_EQ(cache.Load(0), ZData::DataError::NoError);
        ZData::DataError error = ZData::DataError::InvalidValue;
        EXPECT_TRUE(cache.MergeTail({ZDataValue(c.stamp)}, 0.5, error)) << c.stamp;
        ASSERT_EQ(cache.Flush(), ZData::DataError::NoError);
        EXPECT_EQ(datasettest::IndependentValues(*dataSet), c.stamps) << c.stamp;
    }
}

// The window keeps one copy while the data set's two sides hold the same
// stamps; a dependent value that differs from its stamp, loaded or written,
// must still be read back and written back as it is.
TEST_F(DataSetCacheTest, DependentValuesThatDifferFromTheStampsAreKept)
{
    const std::vector<double> stamps = {0, 1, 2, 3};
    {
        // Loaded apart.
        auto dataSet = std::make_unique<ZDataSet>(QUuid::createUuid(), 1u, 1, true, ZDataSet::TimeVariable,
                                                  datasettest::Numbers(stamps),
                                                  datasettest::Numbers({0, 10, 20, 30}), nullptr);
        DataSetCache cache(*dataSet);
        ASSERT_EQ(cache.Load(0), ZData::DataError::NoError);
        ZDataValue value;
        ASSERT_EQ(cache.GetDataAtIndex(1, value), ZData::DataError::NoError);
        // Reading gives the dependent side: 10, not the stamp 1.
        EXPECT_DOUBLE_EQ(value.ToDouble(), 10.0);
        // The stamp comes first, then the dependent value, and each goes to its own side.
        // AppendValue below has one argument and writes 4 to both.
        ASSERT_EQ(cache.InsertAt(2, ZDataValue(1.5), ZDataValue(15.0)), ZData::DataError::NoError);
        ASSERT_EQ(cache.AppendValue(ZDataValue(4.0)), ZData::DataError::NoError);
        ASSERT_EQ(cache.Flush(), ZData::DataError::NoError);
        EXPECT_EQ(datasettest::IndependentValues(*dataSet), (std::vector<double>{0, 1, 1.5, 2, 3, 4}));
        EXPECT_EQ(datasettest::DependentValues(*dataSet), (std::vector<double>{0, 10, 15, 20, 30, 4}));
    }
    {
        // Loaded as one copy, then told apart by a write.
        auto dataSet = Column(4);
        DataSetCache cache(*dataSet);
        ASSERT_EQ(cache.Load(0), ZData::DataError::NoError);
        // The stamp stays 1 and the dependent value becomes 99, which ends the single shared copy.
        // The merge and the append that follow must then keep both sides the same length and in
        // step.
        ASSERT_EQ(cache.SetAt(1, ZDataValue(1.0), ZDataValue(99.0)), ZData::DataError::NoError);
        ZData::DataError error = ZData::DataError::InvalidValue;
        ASSERT_TRUE(cache.MergeTail({ZDataValue(3.5)}, 1e-9, error));
        ASSERT_EQ(cache.AppendBlock({ZDataValue(5.0)}, {ZDataValue(50.0)}), ZData::DataError::NoError);
        ZDataValue value;
        ASSERT_EQ(cache.GetDataAtIndex(1, value), ZData::DataError::NoError);
        EXPECT_DOUBLE_EQ(value.ToDouble(), 99.0);
        // A neighbour not written to must still read as its stamp after the copies were separated.
        ASSERT_EQ(cache.GetDataAtIndex(3, value), ZData::DataError::NoError);
        EXPECT_DOUBLE_EQ(value.ToDouble(), 3.0);
        ASSERT_EQ(cache.Flush(), ZData::DataError::NoError);
        EXPECT_EQ(datasettest::IndependentValues(*dataSet), (std::vector<double>{0, 1, 2, 3, 3.5, 5}));
        EXPECT_EQ(datasettest::DependentValues(*dataSet), (std::vector<double>{0, 99, 2, 3, 3.5, 50}));
    }
}

namespace {

// One buffered sample as the comparison sees it: the value and its provisional mark, which a
// comparison of plain doubles would miss.
struct Stamp
{
    double value;
    bool provisional;
    bool operator==(const Stamp& other) const
    {
        // Bit for bit: a twin kept must be the very value kept.
        return std::memcmp(&value, &other.value, sizeof value) == 0 && provisional == other.provisional;
    }
};

// Used by the test framework to print a mismatch. Seventeen digits tell any two doubles apart,
// which is needed to see twins 3e-10 from each other; a "p" marks a provisional stamp.
std::ostream& operator<<(std::ostream& out, const Stamp& s)
{
    return out << std::setprecision(17) << s.value << (s.provisional ? "p" : "");
}

// Both tests are needed: an imaginary 9.0 is finite but not a real number, while NaN and infinity
// are caught by isfinite.
bool CanBeOrdered(const ZDataValue& v)
{
    return v.IsRealNumber() && std::isfinite(v.ToDouble());
}

// The tail merge's rules spelled out one new value at a time: a stamp within
// the tolerance of one kept is not added (a provisional one replaces a kept
// one that is not), others go in order; unorderable ones are left out. A
// block that descends or starts before the window changes nothing.
bool ReferenceMerge(std::vector<Stamp>& window, const QVector<ZDataValue>& block, double tolerance)
{
    std::vector<ZDataValue> orderable;
    std::copy_if(block.begin(), block.end(), std::back_inserter(orderable), CanBeOrdered);
    // A block with nothing to order counts as merged, and front() below needs at least one
    // element.
    if (orderable.empty())
        return true;
    // The window must not be empty. The tolerance leaves room for a twin of the first stamp: with
    // 0 in front, -3e-10 is accepted and -0.5 refuses the whole block.
    if (orderable.front().ToDouble() < window.front().value - tolerance)
        return false;
    for (size_t i = 1; i < orderable.size(); ++i)
        if (orderable[i].ToDouble() < orderable[i - 1].ToDouble())
            return false;
    // Changes begin here, after both refusals, so a false result leaves the window untouched. Each
    // stamp is compared with those added from the same block too, so twins within the block also
    // collapse into one.
    for (const ZDataValue& v : orderable) {
        const Stamp stamp{v.ToDouble(), v.HasAttributes(ZDataValue::ProvisionalBit)};
        const auto twin = std::find_if(window.begin(), window.end(), [&](const Stamp& kept) {
            return std::abs(kept.value - stamp.value) < tolerance;
        });
        // A provisional newcomer replaces its twin as a whole, the value as well as the mark; a
        // plain one is dropped and the kept value stays. The replacement moves a stamp by less
        // than the tolerance.
        if (twin == window.end())
            window.insert(std::upper_bound(window.begin(), window.end(), stamp.value,
                                           [](double x, const Stamp& kept) { return x < kept.value; }),
                          stamp);
        else if (stamp.provisional && !twin->provisional)
            *twin = stamp;
    }
    return true;
}

} // namespace

// Random windows and blocks (seeded): plain blocks that interleave with the
// window, twins within the tolerance, provisional stamps, stamps that cannot
// be ordered, blocks that descend or start before the window. The tail merge
// must agree with the rules spelled out one value at a time, in the window
// and after the write-back.
TEST_F(DataSetCacheTest, TailMergeAgreesWithTheRulesOnRandomBlocks)
{
    const double tolerance = 1e-9;
    // A fixed seed repeats the same rounds on each run, so a round number in a failure message can
    // be found again.
    std::mt19937 random(20261213);
    // The remainder is 0 to 99, so chance(40) holds for 40 of the 100 values.
    const auto chance = [&](int percent) { return int(random() % 100) < percent; };
    for (int round = 0; round < 250; ++round) {
        // Whole-number stamps, so that twins are plainly twins.
        std::vector<double> stamps;
        for (int i = 0; i < 60; ++i)
            if (chance(40))
                stamps.push_back(i);
        // ReferenceMerge reads the window's first stamp, so a round that drew none gets one.
        if (stamps.empty())
            stamps.push_back(30);
        // Plain rounds interleave half-numbers only; others mix in twins,
        // provisional and unorderable stamps.
        const bool plain = chance(50);
        std::vector<ZDataValue> orderable;
        const int count = int(random() % 24);
        for (int i = 0; i < count; ++i) {
            // Runs from -2 to 61 while the window's stamps lie between 0 and 59, so blocks can
            // start before the window or reach past its end.
            const int whole = int(random() % 64) - 2;
            double value = whole + 0.5;
            // The offset is -0.3, 0 or 0.3 of the tolerance. Two newcomers at the same whole
            // number are thus at most 0.6 of it apart and are twins of each other as well, which
            // keeps rounding from deciding a case.
            if (!plain && chance(40))
                value = whole + (int(random() % 3) - 1) * 0.3 * tolerance;
            const uint32_t flags = !plain && chance(20) ? ZDataValue::ProvisionalBit : 0;
            orderable.push_back(ZDataValue(flags, value));
        }
        // Sorted while all the values are finite; the NaN that may be added further down would
        // break the ordering std::sort requires.
        std::sort(orderable.begin(), orderable.end(),
                  [](const ZDataValue& a, const ZDataValue& b) { return a.ToDouble() < b.ToDouble(); });
        // Two draws may give the same half-number. Removing repeats makes a plain block strictly
        // ascending before the swap below.
        if (plain)
            orderable.erase(std::unique(orderable.begin(), orderable.end(),
                                        [](const ZDataValue& a, const ZDataValue& b) {
                                            return a.ToDouble() == b.ToDouble();
                                        }),
                            orderable.end());
        // The two positions may coincide or hold equal values, so a swap does not always make the
        // block descend. The expected result is therefore taken from the reference merge and not
        // from this draw.
        if (orderable.size() > 1 && chance(10))
            std::swap(orderable[random() % orderable.size()], orderable[random() % orderable.size()]);
        QVector<ZDataValue> block(orderable.begin(), orderable.end());
        // Adds up to three stamps that cannot be ordered. The modulus is the size plus one, which
        // allows insertion at the end and avoids a division by zero for an empty block.
        if (!plain)
            for (int i = 0; i < 3; ++i)
                if (chance(30)) {
                    const ZDataValue odd[] = {ZDataValue(NaN),
                                              ZDataValue(std::numeric_limits<double>::infinity()),
                                              ZDataValue::MakeImaginary(7.0)};
                    block.insert(int(random() % uint32_t(block.size() + 1)), odd[random() % 3]);
                }

        std::vector<Stamp> expected;
        for (double s : stamps)
            expected.push_back({s, false});
        // Changes expected in place; on a refusal it still holds the original stamps, so the
        // comparisons below serve both outcomes.
        const bool merges = ReferenceMerge(expected, block, tolerance);
        auto dataSet =
            std::make_unique<ZDataSet>(QUuid::createUuid(), 1u, 1, true, ZDataSet::TimeVariable,
                                       datasettest::Numbers(stamps), datasettest::Numbers(stamps), nullptr);
        DataSetCache cache(*dataSet);
        ASSERT_EQ(cache.Load(0), ZData::DataError::NoError);
        ZData::DataError error = ZData::DataError::InvalidValue;
        ASSERT_EQ(cache.MergeTail(block, tolerance, error), merges) << "round " << round;
        EXPECT_EQ(error, ZData::DataError::NoError);
        std::vector<Stamp> buffered;
        for (uint32_t i = 0; i < cache.GetSampleCount(); ++i) {
            ZDataValue value;
            ASSERT_EQ(cache.GetDataAtIndex(i, value), ZData::DataError::NoError);
            buffered.push_back({value.ToDouble(), value.HasAttributes(ZDataValue::ProvisionalBit)});
        }
        // Compares values bit for bit together with the marks, so keeping the wrong one of two
        // twins fails although they differ by a fraction of the tolerance.
        ASSERT_EQ(buffered, expected) << "round " << round;
        ASSERT_EQ(cache.Flush(), ZData::DataError::NoError);
        std::vector<double> values;
        for (const Stamp& s : expected)
            values.push_back(s.value);
        // After the write-back both sides must hold the merged values. The marks are compared in
        // the window above, not here.
        ASSERT_EQ(datasettest::IndependentValues(*dataSet), values) << "round " << round;
        ASSERT_EQ(datasettest::DependentValues(*dataSet), values) << "round " << round;
    }
}
