/*
 * Checks how samples of a data set are packed into transport blocks and written into the data set
 * of another column. A test puts a data set into a column of the repository, has AddMeasurement
 * pack it, then gives the block to Deliver, which wraps its bytes in a record and writes them.
 * Receiver, or the test itself, must set the receiving column before Deliver is called. With an
 * extra limit of 0 a block holds at most 512 samples unless the transport is unlimited; the other
 * limits used here lift that cap and bound the provisional samples instead.
 */
#include "DataSources/Access/ZMultiMeasurementDataTransport.h"
#include "DataSources/Access/ZMeasurementDataTransport.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/Repository/ZDataTransportFactory.h"
#include "DataStore/Repository/ZMeasurementTransportRecord.h"
#include "DataStore/Storage/ZIntervalCache.h"
#include "fakes/FakeDataSource.h"
#include "framework/base/CrossPlatform/DataStore/DataSetFixture.h"

using namespace datasettest;
using ZData::IMeasurementDataTransport;

namespace {

// Readings 100 + i at times i / 10 for i in [0, accepted + provisional); the
// last `provisional` readings carry the provisional mark.
std::unique_ptr<ZDataSet> MakeRun(const QUuid& id, int runNumber, int accepted, int provisional = 0,
                                  bool readOnly = false)
{
    auto values = std::make_unique<ZDataCache>(true);
    for (int i = 0; i < accepted + provisional; ++i) {
        const uint32_t flags = i < accepted ? 0u : ZDataValue::ProvisionalBit;
        EXPECT_EQ(values->AppendValue(ZDataValue(flags, 100.0 + i)), DataError::NoError);
    }
    return std::make_unique<ZDataSet>(id, uint32_t(runNumber), 1, readOnly, ZDataSet::TimeVariable,
                                      Numbers(Times(0, accepted + provisional)), std::move(values), nullptr);
}

// Readings 100 + i on an evenly spaced time grid from start, 0.1 s apart.
std::unique_ptr<ZDataSet> MakeGridRun(const QUuid& id, int count, double start)
{
    auto grid = std::make_unique<ZIntervalCache>(0.1);
    grid->SetCount(uint32_t(count));
    // Only the first time is written, the interval gives the rest: 20 readings from 5.0 end at 5.0
    // + 19 x 0.1 = 6.9. An empty grid has no index 0 to write, so `start` is unused then.
    if (count > 0) {
        EXPECT_EQ(grid->SetValue(0, ZDataValue(start)), DataError::NoError);
    }
    return std::make_unique<ZDataSet>(id, 1, 1, false, ZDataSet::TimeVariable, std::move(grid),
                                      Numbers(Values(0, count)), nullptr);
}

} // namespace

// A started repository whose sensor columns hold real data sets in a staging folder.
class TransportTest : public StagingFolderTest
{
protected:
    void SetUp() override
    {
        StagingFolderTest::SetUp();
        repository = std::make_unique<ZDataRepository>();
        repository->Start();
    }
    void TearDown() override
    {
        // The registered creator is state outside the fixture. Without this call it would last
        // into later tests, and the one that expects null before registering could fail. The
        // repository goes before the base fixture's TearDown, as its columns hold data sets kept
        // in the staging folder.
        ZDataTransportFactory::Unregister();
        repository.reset();
        StagingFolderTest::TearDown();
    }

    FakeDataSource* AddColumn(int32_t type = 1000)
    {
        ZDataSourceFactory::Args args;
        args.euid = QUuid::createUuid();
        auto column = std::make_unique<FakeDataSource>(type, args, &kinds.log);
        FakeDataSource* raw = column.get();
        repository->AddDataSource(std::move(column));
        return raw;
    }
    ZDataSet* Hold(FakeDataSource* column, std::unique_ptr<ZDataSet> dataSet)
    {
        column->m_dataSets.push_back(std::move(dataSet));
        // The column owns the data set. The returned pointer stays valid when more are added,
        // since only the owning pointers move.
        return column->m_dataSets.back().get();
    }
    // A receiving column whose data set already holds `before` zero readings,
    // so that a block starting at that index follows them.
    ZDataSet* Receiver(uint32_t before)
    {
        receiverColumn = AddColumn();
        std::vector<double> zeros(before, 0.0);
        return Hold(receiverColumn,
                    std::make_unique<ZDataSet>(QUuid::createUuid(), 1, 1, false, ZDataSet::TimeVariable,
                                               Numbers(Times(0, int(before))), Numbers(zeros), nullptr));
    }
    // Writes the packed transport into the data set of the receiving column.
    int Deliver(const IMeasurementDataTransport& sent, ZDataSet& target, int32_t flags = 0)
    {
        // The record only points into these bytes, so they must live until WriteToDataSet has
        // returned.
        const QByteArray bytes = sent.GetData();
        ZData::ZMeasurementTransportRecord record;
        record.sourceId = receiverColumn->GetEUID();
        record.dataSetId = target.GetDataSetID();
        record.data = bytes.constData();
        record.length = uint32_t(bytes.size());
        record.kind = sent.GetTransportKind();
        // An evenly spaced block carries readings without times, so its first time travels here.
        record.startValue = sent.GetStartValue();
        record.flags = flags;
        ZMeasurementDataTransport received(*repository, record);
        return received.WriteToDataSet();
    }

    ScopedFakeSourceKinds kinds;
    std::unique_ptr<ZDataRepository> repository;
    FakeDataSource* receiverColumn = nullptr;
};

// One packing run: expectedCount is samples minus start, never below 0 and, unless unlimited is
// set, at most 512.
struct PackingCase
{
    int samples;
    uint32_t start;
    bool unlimited;
    uint32_t expectedCount;
};

class TransportPackingTest : public TransportTest, public ::testing::WithParamInterface<PackingCase>
{
};

TEST_P(TransportPackingTest, PacksAtMostOneBlockSizeFromStartAndTheReceiverGetsThoseSamples)
{
    const PackingCase c = GetParam();
    FakeDataSource* column = AddColumn();
    ZDataSet* run = Hold(column, MakeRun(QUuid::createUuid(), 1, c.samples));
    ZMultiMeasurementDataTransport multi(c.unlimited, *repository);

    EXPECT_EQ(multi.AddMeasurement(*column, *run, c.start, 0), c.expectedCount);
    // A block is listed even when nothing was packed, so a caller has to ask HasData rather than
    // count the transports.
    ASSERT_EQ(multi.GetTransportCount(), 1);
    const IMeasurementDataTransport& sent = *multi.GetTransport(0);
    EXPECT_EQ(sent.GetCount(), c.expectedCount);
    EXPECT_EQ(sent.GetStart(), c.start);
    EXPECT_EQ(sent.GetTransportKind(), IMeasurementDataTransport::WithIndependent);
    EXPECT_EQ(sent.GetMeasurement(), static_cast<ZData::IDataMeasurement*>(column));
    EXPECT_EQ(multi.HasData(), c.expectedCount != 0);
    // An empty block is one zero byte, not an empty array, and there is nothing to deliver.
    if (c.expectedCount == 0) {
        EXPECT_EQ(sent.GetData(), QByteArray(1, '\0'));
        return;
    }
    // The receiver first needs as many readings as the block's start index: with start 700 it
    // holds 700 zeros, gains 1300 and ends at 2000. The comparisons below skip those zeros.
    ZDataSet* target = Receiver(c.start);
    ASSERT_EQ(Deliver(sent, *target), 0);
    const std::vector<double> values = DependentValues(*target);
    const std::vector<double> times = IndependentValues(*target);
    ASSERT_EQ(values.size(), c.start + c.expectedCount);
    EXPECT_EQ(std::vector<double>(values.begin() + c.start, values.end()),
              Values(int(c.start), int(c.start + c.expectedCount)));
    EXPECT_EQ(std::vector<double>(times.begin() + c.start, times.end()),
              Times(int(c.start), int(c.start + c.expectedCount)));
}

// The cases lie on both sides of the cap and of the end: 2000 samples give 512 or, unlimited, all;
// from 1990 only 10 are left; from 2000 none. A start of 5000 must give 0 too, though 2000 - 5000
// in unsigned numbers would wrap to a huge count.
INSTANTIATE_TEST_SUITE_P(Blocks, TransportPackingTest,
                         ::testing::Values(PackingCase{2000, 0, false, 512}, PackingCase{2000, 0, true, 2000},
                                           PackingCase{2000, 1990, false, 10},
                                           PackingCase{2000, 700, true, 1300},
                                           PackingCase{2000, 2000, false, 0},
                                           PackingCase{2000, 5000, true, 0}, PackingCase{0, 0, false, 0}));

// The limit counts provisional samples only. expectedFirst is the index at which the block begins,
// which can differ from start once start lies at or past the end of the accepted samples.
struct ExtraCase
{
    int accepted;
    int provisional;
    uint32_t start;
    uint32_t limit;
    uint32_t expectedCount;
    uint32_t expectedFirst;
};

class TransportExtraLimitTest : public TransportTest, public ::testing::WithParamInterface<ExtraCase>
{
};

TEST_P(TransportExtraLimitTest, PacksAcceptedSamplesFromStartThenAtMostTheLimitOfNewerOnes)
{
    const ExtraCase c = GetParam();
    FakeDataSource* column = AddColumn();
    ZDataSet* run = Hold(column, MakeRun(QUuid::createUuid(), 1, c.accepted, c.provisional));
    ZMultiMeasurementDataTransport multi(false, *repository);

    EXPECT_EQ(multi.AddMeasurement(*column, *run, c.start, c.limit), c.expectedCount);
    const IMeasurementDataTransport& sent = *multi.GetTransport(0);
    EXPECT_EQ(multi.HasData(), c.expectedCount != 0);
    if (c.expectedCount == 0) {
        EXPECT_EQ(sent.GetData(), QByteArray(1, '\0'));
        return;
    }
    EXPECT_EQ(sent.GetStart(), c.expectedFirst);
    ZDataSet* target = Receiver(c.expectedFirst);
    ASSERT_EQ(Deliver(sent, *target), 0);
    const std::vector<double> values = DependentValues(*target);
    ASSERT_EQ(values.size(), c.expectedFirst + c.expectedCount);
    EXPECT_EQ(std::vector<double>(values.begin() + c.expectedFirst, values.end()),
              Values(int(c.expectedFirst), int(c.expectedFirst + c.expectedCount)));
    // Provisional readings arrive provisional; the receiver's own readings are accepted.
    const uint32_t acceptedSent =
        std::max(0, std::min(c.accepted, int(c.expectedFirst + c.expectedCount)) - int(c.expectedFirst));
    // Traced for 100 accepted, 30 provisional and start 90: the block covers 90 to 129, min(100,
    // 130) - 90 = 10 of it are accepted, so the receiver has 90 + 10 = 100. For a block from 110
    // the difference is 100 - 110 = -10, which the max turns into 0; that is why it is computed in
    // int.
    EXPECT_EQ(target->GetAcceptedDataCount(), c.expectedFirst + acceptedSent);
}

// From the end of the accepted samples on, the block is counted back from the last sample: 130
// samples and limit 20 give first index 110. Start 150 lies behind the end, yet limit 5 still
// sends from 130 - 5 = 125.
INSTANTIATE_TEST_SUITE_P(
    Runs, TransportExtraLimitTest,
    ::testing::Values(ExtraCase{100, 30, 0, 10, 110, 0},    // every accepted sample, then 10 newer ones
                      ExtraCase{100, 30, 90, 50, 40, 90},   // 10 accepted, then all 30 newer ones
                      ExtraCase{100, 0, 40, 10, 60, 40},    // nothing newer: the accepted ones only
                      ExtraCase{100, 30, 100, 20, 20, 110}, // start past the accepted: the newest 20
                      ExtraCase{100, 30, 150, 5, 5, 125}, ExtraCase{100, 0, 100, 10, 0, 0}, // nothing to send
                      ExtraCase{1000, 0, 0, 1, 1000, 0})); // no block-size cap with an extra limit

TEST_F(TransportTest, EvenlySpacedRunSendsOnlyReadingsWithItsFirstTimeFromIndexZero)
{
    FakeDataSource* column = AddColumn();
    ZDataSet* run = Hold(column, MakeGridRun(QUuid::createUuid(), 20, 5.0));
    ZMultiMeasurementDataTransport multi(false, *repository);
    multi.AddMeasurement(*column, *run, 0, 0);
    // This block starts inside the run to show that the first time is sent with index 0 only: its
    // start value is 0.0, not the 6.0 of its own first sample.
    multi.AddMeasurement(*column, *run, 10, 0);

    const IMeasurementDataTransport& fromStart = *multi.GetTransport(0);
    EXPECT_EQ(fromStart.GetTransportKind(), IMeasurementDataTransport::DependentOnly);
    EXPECT_EQ(fromStart.GetStartValue(), 5.0);
    EXPECT_EQ(multi.GetTransport(1)->GetStartValue(), 0.0);
    EXPECT_EQ(multi.GetTransport(1)->GetCount(), 10u);

    // The receiver's grid starts where the sender's did.
    receiverColumn = AddColumn();
    ZDataSet* target = Hold(receiverColumn, MakeGridRun(QUuid::createUuid(), 0, 0.0));
    ASSERT_EQ(Deliver(fromStart, *target), 0);
    EXPECT_EQ(DependentValues(*target), Values(0, 20));
    const std::vector<double> times = IndependentValues(*target);
    ASSERT_EQ(times.size(), 20u);
    EXPECT_DOUBLE_EQ(times.front(), 5.0);
    EXPECT_DOUBLE_EQ(times.back(), 6.9);
}

TEST_F(TransportTest, RunOfSeveralSegmentsArrivesWhole)
{
    FakeDataSource* column = AddColumn();
    std::unique_ptr<ZDataSet> segmented = MakeTimeColumn({3, 4, 2});
    ZDataSet* run = Hold(column, std::move(segmented));
    ZMultiMeasurementDataTransport multi(true, *repository);
    // The segments hold 3 + 4 + 2 = 9 samples. Starting at 1 leaves 8 and makes the block begin
    // inside the first segment and run across both borders.
    ASSERT_EQ(multi.AddMeasurement(*column, *run, 1, 0), 8u);

    ZDataSet* target = Receiver(1);
    ASSERT_EQ(Deliver(*multi.GetTransport(0), *target), 0);
    const std::vector<double> values = DependentValues(*target);
    EXPECT_EQ(std::vector<double>(values.begin() + 1, values.end()), Values(1, 9));
}

TEST_F(TransportTest, IncomingBlocksAreTakenOnlyForKnownSourcesAndIndexesOutsideTheListGiveNull)
{
    FakeDataSource* column = AddColumn();
    const QByteArray bytes("\x01\x02\x03", 3);
    ZData::ZMeasurementTransportRecord record;
    record.sourceId = QUuid::createUuid();
    record.data = bytes.constData();
    record.length = 3;
    record.kind = IMeasurementDataTransport::WithIndependent;
    ZMultiMeasurementDataTransport multi(false, *repository);

    multi.AddTransport(record);
    EXPECT_EQ(multi.GetTransportCount(), 0);
    record.sourceId = column->GetEUID();
    multi.AddTransport(record);
    ASSERT_EQ(multi.GetTransportCount(), 1);
    // HasData speaks of packed measurements; a block taken in from a record does not count, though
    // it holds 3 bytes.
    EXPECT_FALSE(multi.HasData());
    EXPECT_EQ(multi.GetTransport(0)->GetCount(), 3u);
    EXPECT_EQ(multi.GetTransport(0)->GetData(), bytes);
    EXPECT_EQ(multi.GetTransport(-1), nullptr);
    EXPECT_EQ(multi.GetTransport(1), nullptr);
}

TEST_F(TransportTest, PackingAColumnWithoutThatDataSetSendsNothing)
{
    FakeDataSource* column = AddColumn();
    ZDataSet* run = Hold(column, MakeRun(QUuid::createUuid(), 1, 10));
    // The data set is not the column's own.
    std::unique_ptr<ZDataSet> stranger = MakeRun(QUuid::createUuid(), 1, 10);
    ZMultiMeasurementDataTransport multi(false, *repository);
    // Both runs carry number 1, so the stranger differs by its id and by not being in the column.
    // Matching on the run number alone would pack its 10 samples.
    EXPECT_EQ(multi.AddMeasurement(*column, *stranger, 0, 0), 0u);
    EXPECT_EQ(multi.GetTransport(0)->GetData(), QByteArray(1, '\0'));
    EXPECT_FALSE(multi.HasData());
    EXPECT_EQ(multi.AddMeasurement(*column, *run, 0, 0), 10u);
    EXPECT_TRUE(multi.HasData());
}

TEST_F(TransportTest, WritingReportsMissingDataSetsRefusedBytesAndReadOnlyTargets)
{
    FakeDataSource* column = AddColumn();
    ZDataSet* run = Hold(column, MakeRun(QUuid::createUuid(), 1, 6));
    ZMultiMeasurementDataTransport multi(false, *repository);
    multi.AddMeasurement(*column, *run, 0, 0);
    const IMeasurementDataTransport& sent = *multi.GetTransport(0);

    // A data set the receiving column does not have.
    receiverColumn = AddColumn();
    std::unique_ptr<ZDataSet> elsewhere = MakeRun(QUuid::createUuid(), 1, 0);
    EXPECT_EQ(Deliver(sent, *elsewhere), int(DataError::NoDataConnection));

    // Bytes cut short change nothing.
    ZDataSet* target = Hold(receiverColumn, MakeRun(QUuid::createUuid(), 1, 0));
    const QByteArray whole = sent.GetData();
    ZData::ZMeasurementTransportRecord record;
    record.sourceId = receiverColumn->GetEUID();
    record.dataSetId = target->GetDataSetID();
    record.data = whole.constData();
    // One byte less than was packed: the whole block is refused with InvalidValue and the target
    // stays empty, so there is no partial write to undo.
    record.length = uint32_t(whole.size() - 1);
    record.kind = IMeasurementDataTransport::WithIndependent;
    EXPECT_EQ(ZMeasurementDataTransport(*repository, record).WriteToDataSet(), int(DataError::InvalidValue));
    EXPECT_EQ(target->GetDataCount(), 0u);

    // A read-only data set takes the block only when forced.
    ZDataSet* locked = Hold(receiverColumn, MakeRun(QUuid::createUuid(), 1, 0, 0, true));
    // Both data sets sit in the same column, and the data set id in the record picks this one. The
    // refusal leaves it empty; the same bytes then go through with BlockForce.
    EXPECT_EQ(Deliver(sent, *locked), int(DataError::DataIsReadOnly));
    EXPECT_EQ(locked->GetDataCount(), 0u);
    EXPECT_EQ(Deliver(sent, *locked, ZDataSet::BlockForce), 0);
    EXPECT_EQ(DependentValues(*locked), Values(0, 6));
}

TEST_F(TransportTest, RepositoryBuildsRunTransportsOfThisKindOnceRegistered)
{
    FakeDataSource* first = AddColumn();
    FakeDataSource* second = AddColumn();
    Hold(first, MakeRun(QUuid::createUuid(), 3, 600));
    Hold(second, MakeRun(QUuid::createUuid(), 3, 40));
    // Without a registered creator the repository has no kind of transport to build, and the
    // caller gets null.
    EXPECT_EQ(repository->CreateEmptyTransport(), nullptr);

    ZMultiMeasurementDataTransport::RegisterCreator();
    std::unique_ptr<ZData::IMultiMeasurementDataTransport> capped =
        repository->CreateRunTransport(3, false, 0);
    ASSERT_NE(capped, nullptr);
    ASSERT_EQ(capped->GetTransportCount(), 2);
    // The cap of 512 holds per column, not for the transport as a whole: the second column still
    // sends all its 40.
    EXPECT_EQ(capped->GetTransport(0)->GetCount(), 512u);
    EXPECT_EQ(capped->GetTransport(1)->GetCount(), 40u);

    QHash<QUuid, uint32_t> sent;
    // The map gives the start index per column: 600 - 550 = 50 samples remain for the first. The
    // second has no entry and is sent from index 0, all 40.
    sent.insert(first->GetEUID(), 550);
    std::unique_ptr<ZData::IMultiMeasurementDataTransport> since =
        repository->CreateRunTransportWithData(3, true, sent);
    ASSERT_EQ(since->GetTransportCount(), 2);
    EXPECT_EQ(since->GetTransport(0)->GetStart(), 550u);
    EXPECT_EQ(since->GetTransport(0)->GetCount(), 50u);
    EXPECT_EQ(since->GetTransport(1)->GetCount(), 40u);

    std::unique_ptr<ZData::IMultiMeasurementDataTransport> empty = repository->CreateEmptyTransport();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->GetTransportCount(), 0);
    EXPECT_FALSE(empty->HasData());
}
