/*
 * Checks how a bundle lines up the rows of several inputs, by index, by interleaved times or by
 * time with interpolation, and what it tells its listeners. The tests bind runs with known sample
 * times, let changes queue up, and take up the queue with a flush or by letting the change timer
 * run; then they compare the aligned count, the values read per row and the notices raised. Sample
 * values are straight lines over time, so an interpolated value can be worked out by hand. Other
 * tests cover bursts, suspended updates, read modes, the choice of the input that paces the rows,
 * and realignment after a preview is removed.
 */
#include "BundleFixture.h"
#include "DataAdapters/ZDataAdapterDescriptor.h"
#include "DataBundles/ZAlignmentResetEventArgs.h"
#include "DataBundles/ZInputAlignmentBuffer.h"
#include "DataSources/Access/ZDataSetAdapter.h"
#include "DataSources/Access/ZDataSetReadAccess.h"
#include "DataStore/DataSet/ZDataChangedEventArgs.h"
#include "DataStore/RunParameters/ZDataParameterManager.h"
#include "DataStore/RunParameters/ZRunParameterIds.h"
#include "DataStore/Storage/ZIntervalCache.h"
#include "support/WaitUntil.h"

#include <QDomDocument>

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

// One change report as plain numbers. Both row numbers are inclusive, so ten rows from the start
// are 0 and 9. Types seen here are 1 for rows added or changed and 4 for rows removed.
struct Notice
{
    uint32_t first;
    uint32_t last;
    int type;
    int reason;
    int subKind;
};

// Every BundleDataChanged the bundle raises, in order.
class Notices : public ZEventHandlerHost
{
public:
    explicit Notices(ZData::IDataBundle& bundle)
    {
        bundle.BundleDataChanged.AddHandler(MakeDelegate(this, &Notices::On));
    }
    void On(ZData::IDataBundle&, ZData::ZBundleDataChangedEventArgs& args)
    {
        seen.push_back(Notice{args.GetFirstRow(), args.GetLastRow(), args.GetChangeKind(), args.GetReason(),
                              args.GetInputChangeKind()});
        // Grows in step with seen, so an index means the same event in both lists. Clearing one of
        // them alone ends that match.
        replaced.push_back(args.GetReplace());
    }
    std::vector<Notice> seen;
    std::vector<bool> replaced;
};

class AlignmentTest : public BundleTest
{
protected:
    // Reaches the data set under an input so a test can append or delete as a data source would.
    // The cast gives null for an input without a data set or one that cannot be edited.
    static ZData::IDataEdit* EditOf(ZDataBundle& bundle, int input)
    {
        return dynamic_cast<ZData::IDataEdit*>(bundle.GetDataInput(input)->GetDataSet());
    }
    static std::vector<double> Steps(int n, double step)
    {
        std::vector<double> out;
        // Multiplies instead of adding up, so no rounding error builds up. The steps 0.125 and
        // 0.1875 are exact in binary, which lets times of two series be truly equal: 3 * 0.125 and
        // 2 * 0.1875 are both 0.375.
        for (int i = 0; i < n; ++i)
            out.push_back(i * step);
        return out;
    }
    // A run of the sensor sampled every period from 0, with the values.
    QUuid AddRegularSeries(TestMeasurementKind* sensor, int run, double period,
                           const std::vector<double>& values)
    {
        // The times come from a period and not from a list of numbers, so the run has an even
        // period for the choice of the pacing input.
        auto times = std::make_unique<ZIntervalCache>(period);
        // The time store has no values of its own to count, so it must be told the length; it has
        // to match the number of values.
        times->SetCount(uint32_t(values.size()));
        const QUuid id = QUuid::createUuid();
        EXPECT_TRUE(sensor->AddDataSet(std::make_unique<ZDataSet>(id, uint32_t(run), 1, false,
                                                                  ZDataSet::TimeVariable, std::move(times),
                                                                  datasettest::Numbers(values), sensor)));
        return id;
    }
    // Values on a line through zero. Linear interpolation gives back slope times t at whatever
    // time is asked, so the expected value needs no knowledge of which samples were used.
    static std::vector<double> Line(const std::vector<double>& times, double slope)
    {
        std::vector<double> out;
        for (double t : times)
            out.push_back(slope * t);
        return out;
    }
    // Two sensors aligned by time with interpolation: input 0 reads the
    // first times at slope 100, input 1 the second at slope 10.
    void BindTwoSensorsByTime(TestBundle& bundle, const std::vector<double>& times0,
                              const std::vector<double>& times1)
    {
        TestMeasurementKind* a = AddMeasurement();
        TestMeasurementKind* b = AddMeasurement();
        // The mode is set before the sources are bound. Note the crossing: the measurement made
        // second goes to input 0 with the first list of times.
        bundle.SetAlignmentMode(3);
        bundle.SetInputSource(0, b, AddSeries(b, 1, times0, Line(times0, 100.0)), true, false, false, false);
        bundle.SetInputSource(1, a, AddSeries(a, 1, times1, Line(times1, 10.0)), true, false, false, false);
    }
    // Two sensors' empty runs, aligned by index.
    void BindTwoEmptyRuns(TestBundle& bundle)
    {
        // Two separate measurements, each with a run of length zero. The bindings queue a
        // realignment that is still waiting when the caller gets the bundle back.
        TestMeasurementKind* a = AddMeasurement();
        TestMeasurementKind* b = AddMeasurement();
        bundle.SetInputSource(0, a, AddRun(a, 1, 0), true, false, false, false);
        bundle.SetInputSource(1, b, AddRun(b, 1, 0), true, false, false, false);
    }
    // Samples first..last - 1 (time i ms, value i) appended to both inputs.
    static bool AppendToBoth(TestBundle& bundle, int first, int last)
    {
        // The range leaves out last, so blocks can follow one another as 0 to 50 and 50 to 100. If
        // the first input refuses the block, the second is not tried and the result is false.
        QVector<ZDataValue> t;
        QVector<ZDataValue> v;
        for (int i = first; i < last; ++i) {
            t.append(ZDataValue(i / 1000.0));
            v.append(ZDataValue(double(i)));
        }
        return EditOf(bundle, 0)->AppendDataBlock(t, v) == ZData::DataError::NoError &&
               EditOf(bundle, 1)->AppendDataBlock(t, v) == ZData::DataError::NoError;
    }
};

TEST_F(AlignmentTest, ByIndexRowsEndAtTheShorterInputUnlessTrimIsOff)
{
    TestMeasurementKind* a = AddMeasurement();
    TestMeasurementKind* b = AddMeasurement();
    TestBundle bundle(2);
    bundle.SetInputSource(0, a, AddRun(a, 1, 100), true, false, false, false);
    bundle.SetInputSource(1, b, AddRun(b, 1, 80), true, false, false, false);
    // Listening starts after the binding, yet the first notice still arrives, since the rebinding
    // was queued and is reported at the flush.
    Notices notices(bundle);
    bundle.FlushPendingChanges();
    EXPECT_EQ(1u, bundle.GetEffectiveAlignmentMode());
    // The runs have 100 and 80 samples; a row needs a value from both, so rows 0 to 79 are aligned
    // and both inputs end at 79.
    EXPECT_EQ(80, bundle.GetAlignedCount());
    EXPECT_EQ(79, bundle.GetLastAlignedIndex());
    EXPECT_EQ(79u, bundle.GetDataInput(0)->GetAlignedLastIndex());
    EXPECT_EQ(79u, bundle.GetDataInput(1)->GetAlignedLastIndex());
    ASSERT_EQ(1u, notices.seen.size());
    EXPECT_EQ(0u, notices.seen[0].first);
    EXPECT_EQ(79u, notices.seen[0].last);
    EXPECT_EQ(1, notices.seen[0].type);
    EXPECT_EQ(5, notices.seen[0].reason) << "the rebinding queued it";
    EXPECT_FALSE(bundle.IsChangeTimerActive()) << "an empty queue stops the timer";

    bundle.SetTrimToCommonRange(0);
    // The mode is moved away and back to have the rows aligned afresh from the start, now under
    // the changed trim setting.
    bundle.SetAlignmentMode(0);
    bundle.SetAlignmentMode(1);
    notices.seen.clear();
    bundle.FlushPendingChanges();
    // Without trimming each input keeps its own end, 99 and 79, and the notice reaches to the
    // longer one.
    EXPECT_EQ(99u, bundle.GetDataInput(0)->GetAlignedLastIndex());
    EXPECT_EQ(79u, bundle.GetDataInput(1)->GetAlignedLastIndex());
    ASSERT_FALSE(notices.seen.empty());
    EXPECT_EQ(99u, notices.seen.back().last) << "every row of the longer input is shown";
}

TEST_F(AlignmentTest, AnInputWithoutDataSetLeavesNothingAligned)
{
    TestMeasurementKind* a = AddMeasurement();
    TestBundle bundle(2);
    bundle.SetInputSource(0, a, AddRun(a, 1, 20), true, false, false, false);
    Notices notices(bundle);
    bundle.FlushPendingChanges();
    // Index -1 marks that no row is aligned; 0 would mean that row 0 is. Input 1 was left unbound,
    // and input 0's 20 samples alone make no row.
    EXPECT_EQ(-1, bundle.GetLastAlignedIndex());
    EXPECT_EQ(0, bundle.GetAlignedCount());
    EXPECT_TRUE(notices.seen.empty());

    // A bundle with no inputs has to go through mode changes and a flush without looking for an
    // input 0.
    TestBundle none(0);
    none.SetAlignmentMode(2);
    none.SetAlignmentMode(1);
    none.FlushPendingChanges();
    EXPECT_EQ(-1, none.GetLastAlignedIndex());
}

TEST_F(AlignmentTest, AMissingSampleIsInterpolated)
{
    // The reference (the larger period) is b: rows at 0, 3/16, 6/16, 9/16;
    // a has samples every 2/16 up to 10/16, so none at 3/16 or 9/16.
    TestMeasurementKind* a = AddMeasurement();
    TestMeasurementKind* b = AddMeasurement();
    const std::vector<double> aTimes = Steps(6, 0.125);
    const std::vector<double> bTimes = Steps(4, 0.1875);
    TestBundle bundle(2);
    bundle.SetAlignmentMode(3);
    bundle.SetInputSource(0, b, AddSeries(b, 1, bTimes, Line(bTimes, 100.0)), true, false, false, false);
    bundle.SetInputSource(1, a, AddSeries(a, 1, aTimes, Line(aTimes, 10.0)), true, false, false, false);
    bundle.FlushPendingChanges();
    ASSERT_EQ(3u, bundle.GetEffectiveAlignmentMode());
    // The reference is the input whose sample times become the rows; the values of the other one
    // are looked up at those times.
    ASSERT_EQ(bundle.GetDataInput(0), bundle.GetReferenceInput());
    EXPECT_EQ(4, bundle.GetAlignedCount());
    ZDataValue value;
    ASSERT_EQ(ZData::DataError::NoError, bundle.ReadInputValueAt(1, 2, value));
    // 6/16 is a real sample time of the second sensor, its sample 3, so the value is read
    // directly: 10 * 0.375 = 3.75.
    EXPECT_DOUBLE_EQ(3.75, value.ToDouble()) << "a's own sample at 6/16";
    ASSERT_EQ(ZData::DataError::NoError, bundle.ReadInputValueAt(1, 1, value));
    // 3/16 lies halfway between the samples at 2/16 and 4/16, whose values are 1.25 and 2.5, so
    // the result is 1.875 and is marked as interpolated.
    EXPECT_NEAR(1.875, value.ToDouble(), 1e-9);
    EXPECT_TRUE(value.HasAttributes(ZDataInput::InterpolatedBit));
    ASSERT_EQ(ZData::DataError::NoError, bundle.ReadInputValueAt(0, 3, value));
    EXPECT_NEAR(56.25, value.ToDouble(), 1e-9);
}

// Interleaved rows are the sample times of the bundle's own time column
// (ZDataBundleReferenceInputTest). This repository makes no time columns:
// the bundle has no row times, aligns nothing and leaves nothing queued.
TEST_F(AlignmentTest, InterleavedRowsWithoutATimeColumnAreNone)
{
    TestMeasurementKind* a = AddMeasurement();
    TestMeasurementKind* b = AddMeasurement();
    const std::vector<double> aTimes = Steps(6, 0.125);
    const std::vector<double> bTimes = Steps(4, 0.1875);
    TestBundle bundle(2);
    Notices notices(bundle);
    // The mode is set while the inputs are still empty; both bindings then take place under
    // interleaved alignment.
    bundle.SetAlignmentMode(2);
    bundle.SetInputSource(0, b, AddSeries(b, 1, bTimes, Line(bTimes, 100.0)), true, false, false, false);
    bundle.SetInputSource(1, a, AddSeries(a, 1, aTimes, Line(aTimes, 10.0)), true, false, false, false);
    bundle.FlushPendingChanges();
    ASSERT_EQ(2u, bundle.GetEffectiveAlignmentMode());
    ASSERT_EQ(nullptr, bundle.GetTimeInput());
    EXPECT_EQ(nullptr, bundle.GetReferenceInput());
    EXPECT_EQ(0, bundle.GetAlignedCount());
    EXPECT_EQ(-1, bundle.GetLastAlignedIndex());
    // A change that can bring no rows must still leave the queue. If it stayed, the timer would
    // keep running with work it can never finish.
    EXPECT_EQ(0, bundle.GetQueuedChangeCount());
    EXPECT_TRUE(notices.seen.empty());

    // Repeats the check for data that arrive later: an append, too, must be taken up and dropped
    // without a row or a notice.
    ASSERT_EQ(ZData::DataError::NoError, EditOf(bundle, 1)->AppendData(ZDataValue(0.75), ZDataValue(7.5)));
    bundle.FlushPendingChanges();
    EXPECT_EQ(0, bundle.GetAlignedCount());
    EXPECT_EQ(0, bundle.GetQueuedChangeCount());
    EXPECT_FALSE(bundle.IsChangeTimerActive());
    EXPECT_TRUE(notices.seen.empty());
}

TEST_F(AlignmentTest, ARowAfterAnInputsLastTimeWaitsForItsData)
{
    const std::vector<double> aTimes = Steps(5, 0.125);  // up to 8/16
    const std::vector<double> bTimes = Steps(5, 0.1875); // 0 ... 12/16
    TestBundle bundle(2);
    // The longer period goes to input 0, which therefore paces the rows at 0, 3/16, 6/16, 9/16 and
    // 12/16.
    BindTwoSensorsByTime(bundle, bTimes, aTimes);
    Notices notices(bundle);
    bundle.FlushPendingChanges();
    ASSERT_EQ(bundle.GetDataInput(0), bundle.GetReferenceInput());
    EXPECT_EQ(2, bundle.GetLastAlignedIndex()) << "row 3 (9/16) lies after a's last time";
    ASSERT_EQ(1u, notices.seen.size());
    EXPECT_EQ(2u, notices.seen[0].last);

    // The other input now reaches to 10/16. Row 3 at 9/16 lies between its samples at 8/16 and
    // 10/16, worth 5 and 6.25, and interpolates to 5.625.
    ASSERT_EQ(ZData::DataError::NoError, EditOf(bundle, 1)->AppendData(ZDataValue(0.625), ZDataValue(6.25)));
    bundle.FlushPendingChanges();
    EXPECT_EQ(3, bundle.GetLastAlignedIndex()) << "9/16 now lies between a's samples; 12/16 does not";
    ZDataValue value;
    ASSERT_EQ(ZData::DataError::NoError, bundle.ReadInputValueAt(1, 3, value));
    EXPECT_NEAR(5.625, value.ToDouble(), 1e-9);
    ASSERT_EQ(2u, notices.seen.size());
    // Only the new row is reported. Rows 0 to 2 were announced before and have not changed, so a
    // listener can simply append.
    EXPECT_EQ(3u, notices.seen[1].first);
    EXPECT_EQ(3u, notices.seen[1].last);
}

TEST_F(AlignmentTest, ADeletionIsReportedBeforeAnythingElseQueued)
{
    TestMeasurementKind* a = AddMeasurement();
    TestMeasurementKind* b = AddMeasurement();
    TestBundle bundle(2);
    bundle.SetInputSource(0, a, AddRun(a, 1, 100), true, false, false, false);
    bundle.SetInputSource(1, b, AddRun(b, 1, 100), true, false, false, false);
    bundle.FlushPendingChanges();
    ASSERT_EQ(100, bundle.GetAlignedCount());
    Notices notices(bundle);

    // The append to input 1 is queued first and the deletion on input 0 second, so the order of
    // the notices below cannot just be the order of arrival.
    ASSERT_EQ(ZData::DataError::NoError, EditOf(bundle, 1)->AppendData(ZDataValue(10.0), ZDataValue(1.0)));
    QUuid none;
    ASSERT_EQ(ZData::DataError::NoError, EditOf(bundle, 0)->DeleteDataRangeAtIndex(none, 50, 99, false));
    // At least two entries are waiting, one from each input; the exact number is left open because
    // one edit may queue more than one.
    EXPECT_GE(bundle.GetQueuedChangeCount(), 2);
    bundle.FlushPendingChanges();
    ASSERT_FALSE(notices.seen.empty());
    EXPECT_EQ(4, notices.seen[0].type) << "rows removed come first";
    EXPECT_EQ(50u, notices.seen[0].first);
    // Input 0 keeps samples 0 to 49 and input 1 has 101, so 50 rows remain.
    EXPECT_EQ(50, bundle.GetAlignedCount());
    EXPECT_EQ(49, bundle.GetLastAlignedIndex());
}

TEST_F(AlignmentTest, ABurstShowsNothingUntilItIsCompleteThenAllAtOnce)
{
    TestMeasurementKind* a = AddMeasurement();
    TestMeasurementKind* b = AddMeasurement();
    TestBundle bundle(2);
    bundle.SetInputSource(0, a, AddRun(a, 1, 10), true, false, false, false);
    bundle.SetInputSource(1, b, AddRun(b, 1, 10), true, false, false, false);
    bundle.FlushPendingChanges();
    // Set after the first ten rows are aligned, so those are settled and the notices below belong
    // to the burst.
    bundle.SetBurstMode(1);
    Notices notices(bundle);
    ZDataInput& first = *bundle.GetDataInput(0);
    ZDataInput& second = *bundle.GetDataInput(1);
    // The start is raised on both inputs, because the bundle's burst lasts until the last input
    // that started has ended.
    first.RaiseDataCollectionStarted(first);
    second.RaiseDataCollectionStarted(second);
    // Five samples per input, appended singly. Outside a burst these would be ten separate changes
    // that the flush reports.
    for (int k = 0; k < 2; ++k) {
        for (int i = 10; i < 15; ++i)
            ASSERT_EQ(ZData::DataError::NoError,
                      EditOf(bundle, k)->AppendData(ZDataValue(i / 10.0), ZDataValue(100.0 + i)));
    }
    bundle.FlushPendingChanges();
    EXPECT_TRUE(notices.seen.empty()) << "a running burst shows nothing";

    first.RaiseDataCollectionEnded(first);
    EXPECT_TRUE(notices.seen.empty()) << "one input's burst is not the bundle's";
    second.RaiseDataCollectionEnded(second);
    // The notice comes from the second end event itself, with no flush in between. It covers rows
    // 0 to 14, the ten old ones and the five of the burst.
    ASSERT_EQ(1u, notices.seen.size());
    EXPECT_EQ(0u, notices.seen[0].first);
    EXPECT_EQ(14u, notices.seen[0].last);
    EXPECT_EQ(8, notices.seen[0].subKind) << "the burst's end";
}

TEST_F(AlignmentTest, ALoadedBundleIsAlignedBeforeTheEventLoopTurns)
{
    TestMeasurementKind* a = AddMeasurement();
    TestMeasurementKind* b = AddMeasurement();
    const QUuid runA = AddRun(a, 1, 30);
    const QUuid runB = AddRun(b, 1, 25);
    QDomDocument document;
    QDomElement element = document.createElement(QStringLiteral("Bundle"));
    {
        // The saving bundle lives in this block alone, so the loaded one has nothing but the
        // element and the repository to work from.
        TestBundle saved(2);
        saved.SetInputSource(0, a, runA, true, false, false, false);
        saved.SetInputSource(1, b, runB, true, false, false, false);
        saved.SaveBundle(element);
    }
    TestBundle loaded(2);
    Notices notices(loaded);
    loaded.LoadBundle(element);
    // Neither a flush nor the event loop comes before this check. LoadBundle has aligned the rows
    // itself: runs of 30 and 25 samples give 25 rows, and nothing is left queued.
    EXPECT_EQ(25, loaded.GetAlignedCount());
    EXPECT_EQ(0, loaded.GetQueuedChangeCount());
    ASSERT_FALSE(notices.seen.empty());
    EXPECT_EQ(24u, notices.seen.back().last);
}

TEST_F(AlignmentTest, TheChangeTimerAlignsAppendedBlocksAsTheyCome)
{
    TestBundle bundle(2);
    BindTwoEmptyRuns(bundle);
    Notices notices(bundle);
    // Ten blocks of 50 samples, each appended to both columns; the timer
    // reports each block once, in order, with no gap or overlap.
    for (int block = 0; block < 10; ++block) {
        ASSERT_TRUE(AppendToBoth(bundle, block * 50, (block + 1) * 50));
        // Nothing is flushed here; waiting lets the event loop run so that the change timer can
        // fire. The next block is appended when this one is fully aligned.
        ASSERT_TRUE(WaitUntil([&] { return bundle.GetAlignedCount() == (block + 1) * 50; }));
    }
    uint32_t next = 0;
    for (const Notice& n : notices.seen) {
        if (n.type != 1)
            continue;
        // Each notice must begin right after the last row of the one before. An overlap would show
        // a lower first row and a gap a higher one.
        EXPECT_EQ(next, n.first);
        next = n.last + 1;
    }
    // Ten blocks of 50 end at row 499, so the next expected row is 500.
    EXPECT_EQ(500u, next);
    // The timer needs a further turn to find the queue empty and stop, so its end is waited for
    // and not checked at once.
    EXPECT_TRUE(WaitUntil([&] { return !bundle.IsChangeTimerActive(); }));
}

TEST_F(AlignmentTest, ARowIsReportedOnceWhenLaterChangesBringNoNewRow)
{
    // The binding's realignment already takes in the appended rows; the
    // appends queued behind it bring nothing new.
    TestBundle bundle(2);
    BindTwoEmptyRuns(bundle);
    Notices notices(bundle);
    // Appended before the first flush, so the realignment from the binding and the appends are all
    // in the queue together.
    ASSERT_TRUE(AppendToBoth(bundle, 0, 50));
    bundle.FlushPendingChanges();
    std::vector<std::pair<uint32_t, uint32_t>> appended;
    for (const Notice& n : notices.seen) {
        if (n.type == 1)
            appended.emplace_back(n.first, n.last);
    }
    // A single notice for rows 0 to 49. A second one for the same rows would make a listener that
    // appends on each notice hold them twice.
    ASSERT_EQ(1u, appended.size());
    EXPECT_EQ(0u, appended[0].first);
    EXPECT_EQ(49u, appended[0].second);
    EXPECT_EQ(49, bundle.GetLastAlignedIndex());
}

TEST_F(AlignmentTest, ARowBeforeAnInputsFirstSampleIsExtrapolatedFromItsFirstTwo)
{
    const std::vector<double> bTimes = Steps(4, 0.1875);
    std::vector<double> aTimes;
    for (int i = 0; i < 6; ++i)
        aTimes.push_back(0.0625 + i * 0.125);
    TestBundle bundle(2);
    BindTwoSensorsByTime(bundle, bTimes, aTimes);
    bundle.FlushPendingChanges();
    ASSERT_EQ(4, bundle.GetAlignedCount());
    ZDataValue value;
    ASSERT_EQ(ZData::DataError::NoError, bundle.ReadInputValueAt(1, 0, value));
    // The first two samples are 0.625 at 1/16 and 1.875 at 3/16. Their line has slope 10, and
    // going back 1/16 from the first gives 0.625 - 0.625 = 0.
    EXPECT_NEAR(0.0, value.ToDouble(), 1e-9) << "10 t continued back to t = 0";
    EXPECT_TRUE(value.HasAttributes(ZDataInput::InterpolatedBit));
}

// The samples are read in blocks: rows far past one block, and rows of a
// second append whose value lies between a sample of each append, come out
// as the rows of one run aligned at once would.
TEST_F(AlignmentTest, RowsAcrossBlocksAndAppendsAreInterpolatedFromTheirNeighbours)
{
    // b paces the rows at i / 16; a samples half a period later, so every
    // row of a is interpolated (the first extrapolated).
    const int total = 3 * int(ZInputAlignmentBuffer::BlockSize) + 37;
    // The cut is five rows past a block's end, so the second append starts in the middle of a
    // block. The total ends 37 rows into its last block, which covers a partly filled one as well.
    constexpr int split = int(ZInputAlignmentBuffer::BlockSize) + 5;
    std::vector<double> bTimes;
    std::vector<double> aTimes;
    for (int i = 0; i < total; ++i) {
        bTimes.push_back(i / 16.0);
        // Row i lies halfway between the samples i - 1 and i of this input. The last row still has
        // a sample after it, so no row has to wait and the aligned count can reach the total.
        aTimes.push_back((i + 0.5) / 16.0);
    }
    const auto head = [](const std::vector<double>& v) {
        return std::vector<double>(v.begin(), v.begin() + split);
    };
    // The same data once in one piece and once in two; both passes go through the same checks
    // below, so the way the data came must not show in the result.
    for (bool inTwoAppends : {false, true}) {
        TestMeasurementKind* a = AddMeasurement();
        TestMeasurementKind* b = AddMeasurement();
        const std::vector<double> bFirst = inTwoAppends ? head(bTimes) : bTimes;
        const std::vector<double> aFirst = inTwoAppends ? head(aTimes) : aTimes;
        TestBundle bundle(2);
        bundle.SetAlignmentMode(3);
        bundle.SetInputSource(0, b, AddSeries(b, 1, bFirst, Line(bFirst, 100.0)), true, false, false, false);
        bundle.SetInputSource(1, a, AddSeries(a, 1, aFirst, Line(aFirst, 10.0)), true, false, false, false);
        bundle.FlushPendingChanges();
        ASSERT_EQ(bundle.GetDataInput(0), bundle.GetReferenceInput());
        if (inTwoAppends) {
            // After the first part the count is exactly the cut: its last row has the sample half
            // a period later within the same part.
            ASSERT_EQ(split, bundle.GetAlignedCount());
            for (int k = 0; k < 2; ++k) {
                const std::vector<double>& times = k == 0 ? bTimes : aTimes;
                QVector<ZDataValue> t;
                QVector<ZDataValue> v;
                for (int i = split; i < total; ++i) {
                    t.append(ZDataValue(times[size_t(i)]));
                    v.append(ZDataValue(times[size_t(i)] * (k == 0 ? 100.0 : 10.0)));
                }
                // The two inputs get their second part one after the other, with no flush between,
                // so alignment sees both at once.
                ASSERT_EQ(ZData::DataError::NoError, EditOf(bundle, k)->AppendDataBlock(t, v));
            }
            bundle.FlushPendingChanges();
        }
        ASSERT_EQ(total, bundle.GetAlignedCount()) << "two appends " << inTwoAppends;
        for (int row = 0; row < total; ++row) {
            ZDataValue value;
            ASSERT_EQ(ZData::DataError::NoError, bundle.ReadInputValueAt(0, uint32_t(row), value));
            // Compared exactly, since the pacing input's own samples are read without
            // interpolation and the expected product is formed the same way as the stored one.
            ASSERT_EQ(100.0 * bTimes[size_t(row)], value.ToDouble()) << "row " << row;
            ASSERT_EQ(ZData::DataError::NoError, bundle.ReadInputValueAt(1, uint32_t(row), value));
            // At the seam, the row with the cut's own number takes its left neighbour from the
            // first append and its right one from the second. A lost neighbour would show as a
            // wrong value there.
            ASSERT_NEAR(10.0 * bTimes[size_t(row)], value.ToDouble(), 1e-9) << "row " << row;
            ASSERT_TRUE(value.HasAttributes(ZDataInput::InterpolatedBit)) << "row " << row;
        }
    }
}

TEST_F(AlignmentTest, AlignedValuesComeThroughTheInputsAdapters)
{
    const std::vector<double> aTimes = Steps(6, 0.125);
    const std::vector<double> bTimes = Steps(4, 0.1875);
    TestBundle bundle(2);
    BindTwoSensorsByTime(bundle, bTimes, aTimes);
    // Applied to input 1 before the first flush, so the offset is in the chain when the samples
    // are read for alignment.
    ASSERT_TRUE(bundle.ApplyAdapterDescriptor(1, ZDataAdapterDescriptor::MakeOffsetAdapterDescriptor(2.0)));
    bundle.FlushPendingChanges();
    ASSERT_EQ(4, bundle.GetAlignedCount());
    ZDataValue value;
    ASSERT_EQ(ZData::DataError::NoError, bundle.ReadInputValueAt(1, 2, value));
    EXPECT_DOUBLE_EQ(5.75, value.ToDouble()) << "a's own sample at 6/16, offset";
    ASSERT_EQ(ZData::DataError::NoError, bundle.ReadInputValueAt(1, 1, value));
    // The offset samples at 2/16 and 4/16 are 3.25 and 4.5, and halfway between them lies 3.875.
    // The unshifted value would be 1.875.
    EXPECT_NEAR(3.875, value.ToDouble(), 1e-9) << "interpolated between offset samples";
}

// Columns no alignment expects: the bundle aligns what it can, never more
// rows than its reference holds, and stops rather than loops.
TEST_F(AlignmentTest, BadTimeColumnsAlignWhatTheyCanAndEnd)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char* name;
        std::vector<double> referenceTimes;
        std::vector<double> otherTimes;
    } cases[] = {
        {"a NaN time", {0.0, 0.1875, nan, 0.5625}, {0.0, 0.125, 0.25, 0.375, 0.5, 0.625}},
        {"unsorted times", {0.0, 0.5625, 0.1875, 0.375}, {0.0, 0.125, 0.25, 0.375, 0.5, 0.625}},
        {"one time for every sample", {0.25, 0.25, 0.25, 0.25}, {0.25, 0.25, 0.25}},
        {"very unequal inputs", Steps(2000, 0.001), {0.0, 1.0}},
        {"an empty other input", {0.0, 0.1875}, {}},
    };
    // The two measurements serve both modes of a case, so the number goes up with each bundle to
    // give their runs different numbers.
    int run = 1;
    for (const Case& c : cases) {
        TestMeasurementKind* a = AddMeasurement();
        TestMeasurementKind* b = AddMeasurement();
        for (uint32_t mode : {2u, 3u}) {
            TestBundle bundle(2);
            bundle.SetAlignmentMode(mode);
            bundle.SetInputSource(0, b, AddSeries(b, run, c.referenceTimes, Line(c.referenceTimes, 1.0)),
                                  true, false, false, false);
            bundle.SetInputSource(1, a, AddSeries(a, run, c.otherTimes, Line(c.otherTimes, 1.0)), true, false,
                                  false, false);
            ++run;
            bundle.FlushPendingChanges();
            // An upper limit and not an exact count: how many rows bad times allow is left open,
            // but rows beyond the reference's samples would have no time of their own.
            EXPECT_LE(bundle.GetAlignedCount(), int(c.referenceTimes.size())) << c.name << " mode " << mode;
            EXPECT_EQ(0, bundle.GetQueuedChangeCount()) << c.name << " mode " << mode;
            // Each row the bundle calls aligned must also be readable from the other input. With
            // no aligned rows the loop does nothing.
            for (int row = 0; row < bundle.GetAlignedCount(); ++row) {
                ZDataValue value;
                EXPECT_EQ(ZData::DataError::NoError, bundle.ReadInputValueAt(1, uint32_t(row), value))
                    << c.name << " row " << row;
            }
        }
    }
}

// Rows are paced by an input that counts over time; among those, a regular
// period or a time base its owner offers wins by size, and an input that
// offers neither paces the bundle by itself.
TEST_F(AlignmentTest, TheRowTimesComeFromAnInputThatCountsOverTime)
{
    // The steps between these times differ, so the series offers no period; such an input can pace
    // the rows by its owner's time base or when neither of the two is there.
    const std::vector<double> irregular = {0.0, 0.1, 0.3, 0.35, 0.6};
    struct Case
    {
        const char* name;
        double firstPeriod; // 0: the first input's times are irregular
        int firstKind;      // what the first input's measurement reports
        double firstTiming; // its owner's time base; 0 none
        int expected;
    } cases[] = {
        {"the larger period", 0.25, 1, 0.0, 0},
        {"the smaller period", 0.125, 1, 0.0, 1},
        {"a hand-sampled run is passed over", 0.25, 2, 0.0, 1},
        {"no period and no time base", 0.0, 1, 0.0, 0},
        {"a time base below the other's period", 0.0, 1, 0.1, 1},
        {"a time base at least the other's period", 0.0, 1, 0.1875, 0},
    };
    int run = 1;
    // The second input has a fixed period of 0.1875 in every case. Against it 0.25 wins and 0.125
    // loses; a time base of 0.1 loses, while 0.1875 is equal and leaves the choice with the first
    // input.
    for (const Case& c : cases) {
        TestMeasurementKind* first = AddMeasurement();
        TestMeasurementKind* second = AddMeasurement();
        first->dataSetIndependentKind = c.firstKind;
        first->timingRate = c.firstTiming;
        // A period of 0 in the table picks the listed uneven times, so the first run is built
        // without a regular time store.
        const QUuid firstRun = c.firstPeriod > 0.0
                                   ? AddRegularSeries(first, run, c.firstPeriod, Steps(5, 1.0))
                                   : AddSeries(first, run, irregular, Steps(5, 1.0));
        TestBundle bundle(2);
        bundle.SetAlignmentMode(3);
        bundle.SetInputSource(0, first, firstRun, true, false, false, false);
        bundle.SetInputSource(1, second, AddRegularSeries(second, run, 0.1875, Steps(4, 1.0)), true, false,
                              false, false);
        ++run;
        bundle.FlushPendingChanges();
        ASSERT_EQ(3u, bundle.GetEffectiveAlignmentMode()) << c.name;
        EXPECT_EQ(bundle.GetDataInput(c.expected), bundle.GetReferenceInput()) << c.name;
    }
}

TEST_F(AlignmentTest, AHandSampledRunAlignsByIndex)
{
    // The sampling mode is stored with the run's parameters, in one manager shared by the process,
    // not in the data set or the bundle.
    ZDataParameterManager* parameters = ZDataParameterManager::Instance();
    ASSERT_NE(nullptr, parameters);
    for (int sampling : {1, 2}) {
        TestMeasurementKind* a = AddMeasurement();
        TestMeasurementKind* b = AddMeasurement();
        const QUuid runA = AddSeries(a, sampling, Steps(6, 0.125), Steps(6, 1.0));
        const QUuid runB = AddSeries(b, sampling, Steps(4, 0.1875), Steps(4, 1.0));
        parameters->AddParameterSet(runB);
        // Set on the second run alone: one hand-sampled input is enough to make the whole bundle
        // fall back from time to index. The parameter set has to exist before a value is stored in
        // it.
        parameters->SetParameterValue(runB, ZData::RunParameterIds::SamplingMode, sampling, true);
        TestBundle bundle(2);
        bundle.SetAlignmentMode(3);
        bundle.SetInputSource(0, a, runA, true, false, false, false);
        bundle.SetInputSource(1, b, runB, true, false, false, false);
        bundle.FlushPendingChanges();
        EXPECT_EQ(sampling == 2 ? 1u : 3u, bundle.GetEffectiveAlignmentMode()) << "sampling " << sampling;
        // By time a paces the rows; its last, at 10/16, lies after b's last.
        EXPECT_EQ(sampling == 2 ? 4 : 5, bundle.GetAlignedCount()) << "sampling " << sampling;
        ZDataValue value;
        ASSERT_EQ(ZData::DataError::NoError, bundle.ReadInputValueAt(1, 1, value));
        // By time the second sensor is read at 0.125, between its samples 0 at time 0 and 1 at
        // 0.1875, which gives 0.125 / 0.1875 = 2/3. By index it is simply sample 1.
        EXPECT_NEAR(sampling == 2 ? 1.0 : 2.0 / 3.0, value.ToDouble(), 1e-9)
            << "by index row 1 is b's sample 1; by time b's value at a's time 2/16";
    }
}

// The access mode the input's data set is read with.
int AccessModeOf(ZDataInput& input)
{
    // Goes to the end of the input's chain, where the data set is read. If that is no data set
    // adapter, or it has no read access yet, the result is -1, which matches none of the expected
    // modes.
    auto* adapter = dynamic_cast<ZDataSetAdapter*>(input.FindChainEnd(true));
    return adapter && adapter->GetReadAccess() ? adapter->GetReadAccess()->GetAccessKind() : -1;
}

// The inputs read their data sets as the bundle's bursts ask: the burst
// state is passed when the mode or acquisition changes and as bursts start
// and end, for a bundle of one column too.
TEST_F(AlignmentTest, TheInputsReadAsTheBurstStateSays)
{
    // Burst mode 0 reads with 0 throughout and mode 1 with 1. Mode 2 reads with 1 at rest and 0
    // while a burst runs. Acquisition gives 2 in both states, whatever the burst mode would ask
    // for.
    struct Case
    {
        int inputs;
        int burstMode;
        bool acquisition;
        int atRest;
        int duringBurst;
    } cases[] = {
        {2, 0, false, 0, 0}, {2, 1, false, 1, 1}, {2, 2, false, 1, 0},
        {1, 2, false, 1, 0}, {2, 2, true, 2, 2},
    };
    for (const Case& c : cases) {
        TestMeasurementKind* a = AddMeasurement();
        TestBundle bundle(c.inputs);
        for (int i = 0; i < c.inputs; ++i)
            bundle.SetInputSource(i, a, AddRun(a, i + 1, 10), true, false, false, false);
        bundle.FlushPendingChanges();
        // Set after the inputs are bound and aligned, so the new state has to reach read accesses
        // that already exist.
        bundle.SetBurstMode(c.burstMode);
        bundle.SetAcquisition(c.acquisition);
        const QString name = QStringLiteral("inputs %1 mode %2 acquisition %3")
                                 .arg(c.inputs)
                                 .arg(c.burstMode)
                                 .arg(c.acquisition);
        ZDataInput& first = *bundle.GetDataInput(0);
        EXPECT_EQ(c.atRest, AccessModeOf(first)) << name.toStdString();
        first.RaiseDataCollectionStarted(first);
        EXPECT_EQ(c.duringBurst, AccessModeOf(first)) << name.toStdString();
        // Taking up the queue in the middle of a burst must not put the inputs back to the mode
        // they have at rest.
        bundle.FlushPendingChanges();
        EXPECT_EQ(c.duringBurst, AccessModeOf(first)) << "after a step " << name.toStdString();
        first.RaiseDataCollectionEnded(first);
        // The end of the burst has to undo what its start changed; otherwise a mode 2 bundle would
        // go on reading with 0.
        EXPECT_EQ(c.atRest, AccessModeOf(first)) << "after the burst " << name.toStdString();
    }
}

// Resuming updates or alignment starts over from row 0 with its own reason,
// and only when some input reads a data set.
TEST_F(AlignmentTest, ResumingRealignsFromTheStartWithItsReason)
{
    struct Case
    {
        const char* name;
        // Pointers to member functions let one body run both pairs. Each pair differs just in the
        // reason its realignment reports.
        void (ZDataBundle::*suspend)();
        void (ZDataBundle::*resume)();
        int reason;
    } cases[] = {
        {"updates", &ZDataBundle::SuspendUpdates, &ZDataBundle::ResumeUpdates, 4},
        {"alignment", &ZDataBundle::SuspendAlignment, &ZDataBundle::ResumeAlignment, 8},
    };
    for (const Case& c : cases) {
        TestMeasurementKind* a = AddMeasurement();
        TestMeasurementKind* b = AddMeasurement();
        TestBundle bundle(2);
        bundle.SetInputSource(0, a, AddRun(a, 1, 20), true, false, false, false);
        bundle.SetInputSource(1, b, AddRun(b, 1, 20), true, false, false, false);
        bundle.FlushPendingChanges();
        Notices notices(bundle);
        (bundle.*c.suspend)();
        // Both inputs get their sample 20 while the bundle is suspended. As nothing is queued, the
        // resume cannot replay these changes and has to look at the data again.
        for (int k = 0; k < 2; ++k)
            ASSERT_EQ(ZData::DataError::NoError,
                      EditOf(bundle, k)->AppendData(ZDataValue(2.0), ZDataValue(1.0)));
        EXPECT_EQ(0, bundle.GetQueuedChangeCount()) << c.name << ": nothing is queued meanwhile";
        (bundle.*c.resume)();
        bundle.FlushPendingChanges();
        // One notice for rows 0 to 20: the 20 rows known before and the one that came meanwhile,
        // 21 in total.
        ASSERT_EQ(1u, notices.seen.size()) << c.name;
        EXPECT_EQ(0u, notices.seen[0].first) << c.name;
        EXPECT_EQ(20u, notices.seen[0].last) << c.name;
        EXPECT_EQ(c.reason, notices.seen[0].reason) << c.name;

        TestBundle unbound(2);
        int resets = 0;
        struct Counter : ZEventHandlerHost
        {
            // A local struct cannot use the function's own variables, so the counter is reached
            // through a pointer.
            int* count;
            void On(IBundleDetail&, ZAlignmentResetEventArgs&) { ++*count; }
        } counter;
        counter.count = &resets;
        unbound.AlignmentReset.AddHandler(MakeDelegate(&counter, &Counter::On));
        (unbound.*c.suspend)();
        (unbound.*c.resume)();
        EXPECT_EQ(0, resets) << c.name << ": no input reads a data set";
        // The counter is declared after the bundle and so destroyed before it; the handler is
        // taken off while both still exist.
        unbound.AlignmentReset.RemoveHandler(MakeDelegate(&counter, &Counter::On));
    }
}

// A change that replaces the column's data carries the replace flag through
// the queue into the rows it reports, removed rows too.
TEST_F(AlignmentTest, AReplacingChangeIsReportedAsOne)
{
    for (bool replace : {false, true}) {
        TestMeasurementKind* a = AddMeasurement();
        TestMeasurementKind* b = AddMeasurement();
        TestBundle bundle(2);
        bundle.SetInputSource(0, a, AddRun(a, 1, 10), true, false, false, false);
        bundle.SetInputSource(1, b, AddRun(b, 1, 10), true, false, false, false);
        bundle.FlushPendingChanges();
        Notices notices(bundle);
        ZDataInput& input = *bundle.GetDataInput(0);
        // The event is made up and handed to the bundle directly; the data set keeps its ten
        // samples. What is under test is the path of the flag, not the deletion.
        ZData::ZDataChangedEventArgs deleted(5, 9, ZData::DataChangeType::Deleted, false, replace);
        static_cast<IInputOwner&>(bundle).OnDataChanged(input, deleted);
        // Flushed between the two events so that the removal and the change are reported on their
        // own and cannot be merged in the queue.
        bundle.FlushPendingChanges();
        ZData::ZDataChangedEventArgs modified(0, 4, ZData::DataChangeType::Modified, false, replace);
        static_cast<IInputOwner&>(bundle).OnDataChanged(input, modified);
        bundle.FlushPendingChanges();
        ASSERT_GE(notices.seen.size(), 2u) << "replace " << replace;
        // The removal is reported first with type 4 and the change last with type 1; whatever
        // comes between must carry the same flag, as the loop below checks.
        EXPECT_EQ(4, notices.seen.front().type);
        EXPECT_EQ(1, notices.seen.back().type);
        for (bool seen : notices.replaced)
            EXPECT_EQ(replace, seen);
    }
}

// A fixed preview keeps its input out of time alignment; once reset data
// take the preview off, the input is aligned by time again.
TEST_F(AlignmentTest, AnInputWhoseFixedPreviewWentIsAlignedAgain)
{
    const std::vector<double> aTimes = Steps(6, 0.125);
    const std::vector<double> bTimes = Steps(4, 0.1875);
    TestBundle bundle(2);
    BindTwoSensorsByTime(bundle, bTimes, aTimes);
    ZDataInput& input = *bundle.GetDataInput(1);
    ZDataAdapterDescriptor fixedValue;
    // Adds a fixed-value preview of five values to input 1, the input that would otherwise be
    // interpolated at the times of input 0.
    fixedValue.action = 1;
    fixedValue.type = 1013;
    fixedValue.parameter1 = 0u;
    fixedValue.parameter2 = 5u;
    fixedValue.parameter3 = 1.0;
    ASSERT_TRUE(bundle.ApplyAdapterDescriptor(1, fixedValue));
    // A descriptor puts the adapter into the chain; the input's note of which preview it has is
    // set here by hand, as the removal after a reset goes by that note.
    input.SetPreviewType(1013);
    // Leaving the mode and returning to it makes the bundle settle again which inputs take part in
    // time alignment, now with the preview in place.
    bundle.SetAlignmentMode(2);
    bundle.SetAlignmentMode(3);
    bundle.FlushPendingChanges();
    ASSERT_FALSE(input.GetNeedsAlignment());

    ZData::ZDataChangedEventArgs reset(0, 5, ZData::DataChangeType::Modified);
    // The mark turns a plain change of samples 0 to 5 into a reset, and that is what takes the
    // preview off at the next flush.
    reset.SetResetMark(true);
    static_cast<IInputOwner&>(bundle).OnDataChanged(input, reset);
    bundle.FlushPendingChanges();
    EXPECT_EQ(0, input.GetPreviewType());
    EXPECT_TRUE(input.GetNeedsAlignment());
    // Four rows again, paced by input 0. The need for alignment has to be settled anew once the
    // preview is gone, or the input would still be read by index and row 1 would give 1.25, its
    // sample at 2/16.
    ASSERT_EQ(4, bundle.GetAlignedCount());
    ZDataValue value;
    ASSERT_EQ(ZData::DataError::NoError, bundle.ReadInputValueAt(1, 1, value));
    EXPECT_NEAR(1.875, value.ToDouble(), 1e-9) << "a's value at b's time 3/16";
    EXPECT_TRUE(value.HasAttributes(ZDataInput::InterpolatedBit));
}

} // namespace
