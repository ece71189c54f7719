#include "DataSetFixture.h"

#include "fakes/FakeDataSetContainer.h"
#include "fakes/FakeDataStreamProvider.h"
#include "fakes/FakeReplayControl.h"
#include "fakes/FakeZuzer.h"

#include <string>

using namespace datasettest;

namespace {

// Flattened (time, value) records for times from/10 ... (to-1)/10.
std::vector<double> Records(int from, int to)
{
    std::vector<double> out;
    for (int i = from; i < to; ++i) {
        out.push_back(i / 10.0);
        out.push_back(100.0 + i);
    }
    return out;
}

class DataSetLiveTest : public StagingFolderTest
{
protected:
    void SetUp() override
    {
        StagingFolderTest::SetUp();
        m_dataSet = MakeTimeColumn({0}, false, &m_owner);
        m_log = std::make_unique<ChangeLog>(*m_dataSet);
        m_dataSet->AttachStream(&m_stream);
    }
    void TearDown() override
    {
        m_log.reset();
        m_dataSet.reset();
        StagingFolderTest::TearDown();
    }

    FakeDataSetContainer m_owner;
    FakeDataStreamProvider m_stream;
    std::unique_ptr<ZDataSet> m_dataSet;
    std::unique_ptr<ChangeLog> m_log;
};

TEST_F(DataSetLiveTest, StreamBlocksAppendInOrderAndRepeatsAreSkipped)
{
    m_stream.Send(Records(0, 3));
    m_stream.Send(Records(3, 5));
    m_stream.Send(Records(1, 4));                                   // an old block again
    m_stream.Send({0.2, 1.0, 0.4, 2.0, 0.5, 105.0, 0.6, 106.0});    // leading repeats
    m_stream.Send({0.7, 107.0, 0.8, 108.0, 0.75, 9.0, 0.9, 109.0}); // out of order inside
    EXPECT_EQ(DependentValues(*m_dataSet), Values(0, 10));
    EXPECT_EQ(IndependentValues(*m_dataSet), Times(0, 10));
    EXPECT_EQ(
        m_log->changes,
        (std::vector<Change>{
            {0, 2, Kind::Appended}, {3, 4, Kind::Appended}, {5, 6, Kind::Appended}, {7, 9, Kind::Appended}}));
    for (const Change& change : m_log->changes) {
        EXPECT_TRUE(change.sampled);
        EXPECT_FALSE(change.reset);
    }
    EXPECT_EQ(m_log->raisedUnderLock, 0);
}

// A block that starts after the newest sample and ends before the stop value
// but holds a bad record (a time out of order or not a number) loses that
// record only; a record past the stop value ends the block. The provisional
// marks and the next block are as if the lost records had never come.
TEST_F(DataSetLiveTest, BadRecordsInsideABlockDropOnlyThemselves)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct
    {
        const char* name;
        std::vector<double> block;
        std::vector<double> times; // after the block and the next one
    } cases[] = {
        {"time going back",
         {0.3, 103, 0.4, 104, 0.35, 9, 0.5, 105},
         {0.0, 0.1, 0.2, 0.3, 0.4, 0.5, 1.0, 1.1}},
        {"repeated time", {0.3, 103, 0.3, 9, 0.4, 104}, {0.0, 0.1, 0.2, 0.3, 0.4, 1.0, 1.1}},
        {"time not a number", {0.3, 103, nan, 9, 0.5, 105}, {0.0, 0.1, 0.2, 0.3, 0.5, 1.0, 1.1}},
        {"two bad records",
         {0.3, 103, nan, 9, 0.2, 9, 0.5, 105, 0.5, 9},
         {0.0, 0.1, 0.2, 0.3, 0.5, 1.0, 1.1}},
        {"time past the stop value", {0.3, 103, 5.5, 9, 0.4, 104}, {0.0, 0.1, 0.2, 0.3, 1.0, 1.1}},
        {"first time past the stop value", {5.5, 9, 0.4, 104}, {0.0, 0.1, 0.2, 1.0, 1.1}},
    };
    for (const auto& c : cases) {
        FakeDataSetContainer owner;
        FakeDataStreamProvider stream;
        auto dataSet = MakeTimeColumn({0}, false, &owner);
        dataSet->AttachStream(&stream);
        dataSet->SetStopValue(5.0);
        stream.Send(Records(0, 3));
        ChangeLog log(*dataSet);
        dataSet->SetProvisionalStream(true);
        stream.Send(c.block);
        const uint32_t kept = uint32_t(c.times.size()) - 5;
        EXPECT_EQ(dataSet->GetFullDataCount(), 3 + kept) << c.name;
        EXPECT_EQ(dataSet->GetAcceptedDataCount(), 3u) << c.name;
        dataSet->SetProvisionalStream(false);
        stream.Send(Records(10, 12));
        EXPECT_EQ(IndependentValues(*dataSet), c.times) << c.name;
        EXPECT_EQ(DependentValues(*dataSet).back(), 111.0) << c.name;
        EXPECT_EQ(dataSet->GetAcceptedDataCount(), 5u) << c.name;
        EXPECT_EQ(owner.stopNotices, 0) << c.name;
        std::vector<Change> expected;
        if (kept > 0)
            expected.push_back({3, 3 + kept - 1, Kind::Appended});
        expected.push_back({3 + kept, 4 + kept, Kind::Appended});
        EXPECT_EQ(log.changes, expected) << c.name;
    }
}

// A bad record (a repeated time or a time that is not a number) at every
// position of blocks of every short length, appended at once and checked after
// (no stream offset) or checked record by record (a stream offset): only the
// bad record is lost, wherever the check meets it.
TEST_F(DataSetLiveTest, ABadRecordAnywhereInABlockDropsOnlyItself)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const double offset : {0.0, 10.0}) {
        for (int length = 2; length <= 9; ++length) {
            for (int bad = 1; bad < length; ++bad) {
                for (const bool repeat : {true, false}) {
                    const std::string trace =
                        std::to_string(length) + " records, bad at " + std::to_string(bad) +
                        (repeat ? ", repeated" : ", not a number") + ", offset " + std::to_string(offset);
                    FakeDataStreamProvider stream;
                    auto dataSet = MakeTimeColumn({0});
                    dataSet->AttachStream(&stream);
                    dataSet->SetStreamOffset(offset);
                    std::vector<double> block = Records(0, length);
                    for (size_t i = 0; i < block.size(); i += 2)
                        block[i] += offset;
                    block[2 * bad] = repeat ? block[2 * (bad - 1)] : nan;
                    stream.Send(block);
                    std::vector<double> expected = Times(0, length);
                    expected.erase(expected.begin() + bad);
                    const std::vector<double> times = IndependentValues(*dataSet);
                    ASSERT_EQ(times.size(), expected.size()) << trace;
                    for (size_t i = 0; i < times.size(); ++i)
                        EXPECT_NEAR(times[i], expected[i], 1e-9) << trace;
                    std::vector<double> values = Values(0, length);
                    values.erase(values.begin() + bad);
                    EXPECT_EQ(DependentValues(*dataSet), values) << trace;
                }
            }
        }
    }
}

TEST_F(DataSetLiveTest, MalformedBlocksChangeNothing)
{
    const double records[] = {0.0, 1.0};
    m_stream.SendRecords(records, -3);
    m_stream.SendRecords(nullptr, 5);
    m_stream.SendRecords(records, 0);
    const double notANumber[] = {std::numeric_limits<double>::quiet_NaN(), 1.0};
    m_stream.SendRecords(notANumber, 1);
    EXPECT_EQ(m_dataSet->GetFullDataCount(), 0u);
    EXPECT_TRUE(m_log->changes.empty());
}

TEST_F(DataSetLiveTest, StopValueKeepsTheRecordThatReachesItAndTellsTheOwnerOnce)
{
    m_dataSet->SetStopValue(0.5);
    m_stream.Send(Records(3, 8));
    m_stream.Send(Records(8, 10));
    EXPECT_EQ(IndependentValues(*m_dataSet), (std::vector<double>{0.3, 0.4, 0.5}));
    EXPECT_EQ(m_owner.stopNotices, 1);
}

TEST_F(DataSetLiveTest, StopValueTrimsSamplesAlreadyBeyondIt)
{
    m_stream.Send(Records(0, 10));
    EXPECT_EQ(m_dataSet->SetStopValue(0.45), DataError::NoError);
    EXPECT_EQ(IndependentValues(*m_dataSet), Times(0, 5));
}

TEST_F(DataSetLiveTest, StreamOffsetMovesStoredTimes)
{
    m_dataSet->SetStreamOffset(2.5);
    m_stream.Send({10.0, 1.0, 10.5, 2.0});
    EXPECT_EQ(IndependentValues(*m_dataSet), (std::vector<double>{7.5, 8.0}));
    ZDataValue raw;
    ASSERT_EQ(m_dataSet->GetRawIndependentAtIndex(1, raw), DataError::NoError);
    EXPECT_EQ(raw.ToDouble(), 10.5);
}

TEST_F(DataSetLiveTest, PendingStartCutsTheSamplesBeforeThePreSpanOnceTheyArrive)
{
    m_dataSet->StartAtValue(5.0, 1.0);
    m_stream.Send(Records(0, 30));
    EXPECT_TRUE(m_dataSet->HasPendingStart());
    EXPECT_EQ(m_dataSet->GetFullDataCount(), 30u);
    m_log->Reset();
    m_stream.Send(Records(30, 101));
    EXPECT_FALSE(m_dataSet->HasPendingStart());
    const std::vector<double> times = IndependentValues(*m_dataSet);
    ASSERT_EQ(times.size(), 61u);
    EXPECT_NEAR(times.front(), -1.0, 1e-12);
    EXPECT_NEAR(times.back(), 5.0, 1e-12);
    ASSERT_FALSE(m_log->changes.empty());
    EXPECT_EQ(m_log->changes.back(), (Change{0, 60, Kind::Modified}));
    // The cut and the shifted clock reset the data: previews over them go.
    EXPECT_TRUE(m_log->changes.back().reset);
    // Later blocks continue on the shifted clock.
    m_stream.Send(Records(101, 103));
    EXPECT_NEAR(IndependentValues(*m_dataSet).back(), 5.2, 1e-12);
    EXPECT_EQ(m_dataSet->GetFullDataCount(), 63u);
}

TEST_F(DataSetLiveTest, PreviewSamplesAreProvisionalUntilAcceptedOrDiscarded)
{
    m_stream.Send(Records(0, 2));
    m_dataSet->SetProvisionalStream(true);
    m_stream.Send(Records(2, 5));
    ZDataValue value;
    ASSERT_EQ(m_dataSet->GetDataAtIndex(3, value), DataError::NoError);
    EXPECT_TRUE(value.HasAttributes(ZDataValue::ProvisionalBit));
    EXPECT_EQ(m_dataSet->GetAcceptedDataCount(), 2u);
    m_log->Reset();
    m_dataSet->AcceptPreviewValues();
    EXPECT_EQ(m_log->changes, (std::vector<Change>{{2, 4, Kind::Attribute_Preview}}));
    ASSERT_EQ(m_dataSet->GetDataAtIndex(3, value), DataError::NoError);
    EXPECT_FALSE(value.HasAttributes(ZDataValue::ProvisionalBit));

    m_stream.Send(Records(5, 8));
    m_log->Reset();
    m_dataSet->DiscardPreviewValues();
    EXPECT_EQ(m_log->changes, (std::vector<Change>{{5, 7, Kind::Deleted}}));
    EXPECT_EQ(m_dataSet->GetFullDataCount(), 5u);
    // The stream goes on after the newest sample that stayed.
    m_dataSet->SetProvisionalStream(false);
    m_stream.Send(Records(5, 6));
    EXPECT_EQ(m_dataSet->GetFullDataCount(), 6u);
}

TEST_F(DataSetLiveTest, DetachedDataSetIgnoresTheStream)
{
    m_dataSet->DetachStream();
    EXPECT_EQ(m_stream.GetListenerCount(), 0);
    m_stream.Send(Records(0, 3));
    EXPECT_EQ(m_dataSet->GetFullDataCount(), 0u);
}

TEST_F(DataSetLiveTest, ReplayShowsTheSamplesUpToTheReplayTime)
{
    m_stream.Send(Records(0, 10));
    FakeReplayControl control;
    m_dataSet->BeginReplay(&control);
    ASSERT_TRUE(m_dataSet->IsReplayActive());
    EXPECT_EQ(m_dataSet->GetDataCount(), 10u);
    m_log->Reset();

    control.MoveTo(-1.0);
    EXPECT_EQ(m_dataSet->GetDataCount(), 0u);
    control.MoveTo(0.45);
    EXPECT_EQ(m_dataSet->GetDataCount(), 5u);
    control.MoveTo(0.25);
    control.MoveTo(5.0);
    control.MoveTo(0.35);
    m_dataSet->EndReplay();
    EXPECT_EQ(m_log->changes, (std::vector<Change>{{0, 9, Kind::Deleted},
                                                   {0, 4, Kind::Appended},
                                                   {3, 4, Kind::Deleted},
                                                   {3, 9, Kind::Appended},
                                                   {4, 9, Kind::Deleted},
                                                   {4, 9, Kind::Appended}}));
    for (const Change& change : m_log->changes)
        EXPECT_TRUE(change.replay);
    EXPECT_FALSE(m_dataSet->IsReplayActive());
    EXPECT_EQ(m_dataSet->GetDataCount(), 10u);
    control.MoveTo(0.0); // no longer followed
    EXPECT_EQ(m_dataSet->GetDataCount(), 10u);
}

TEST_F(DataSetLiveTest, DataSetDestroyedDuringAReplayStopsFollowingItsControl)
{
    m_stream.Send(Records(0, 5));
    FakeReplayControl control;
    m_dataSet->BeginReplay(&control);
    m_log.reset();
    m_dataSet.reset();
    EXPECT_EQ(control.ReplayTimeUpdated.GetHandlerCount(), 0);
    EXPECT_EQ(m_stream.GetListenerCount(), 0);
    control.MoveTo(0.2);
}

// The replay control (the data timer) may go first, as the repository removes
// it before the other columns: the data set then never reaches into it again
// (AddressSanitizer watches), keeps its window and ends the replay cleanly.
TEST_F(DataSetLiveTest, ReplayControlDestroyedFirstIsNeverTouchedAgain)
{
    m_stream.Send(Records(0, 10));
    auto control = std::make_unique<FakeReplayControl>();
    m_dataSet->BeginReplay(control.get());
    control->MoveTo(0.45);
    control.reset();
    ASSERT_TRUE(m_dataSet->IsReplayActive());
    // Without a time of its own the window would ask the control.
    m_dataSet->ResetReplayTime();
    m_stream.Send(Records(10, 12));
    m_dataSet->EndReplay();
    EXPECT_FALSE(m_dataSet->IsReplayActive());
    EXPECT_EQ(m_dataSet->GetDataCount(), 12u);
    FakeReplayControl next;
    m_dataSet->BeginReplay(&next);
    next.MoveTo(0.25);
    EXPECT_EQ(m_dataSet->GetDataCount(), 3u);
    m_log.reset();
    m_dataSet.reset();
    EXPECT_EQ(next.ReplayTimeUpdated.GetHandlerCount(), 0);
}

// The hardware may destroy a stream while a data set still follows it, or the
// data set may go first: in either order nothing reaches into the one gone
// (AddressSanitizer watches the calls), and a data set outliving its stream
// follows the next one.
TEST_F(DataSetLiveTest, AStreamAndItsDataSetMayGoInEitherOrder)
{
    auto stream = std::make_unique<FakeDataStreamProvider>();
    auto dataSet = MakeTimeColumn({0});
    dataSet->AttachStream(stream.get());
    stream->Send(Records(0, 3));
    stream.reset();
    dataSet->DetachStream();
    FakeDataStreamProvider next;
    dataSet->AttachStream(&next);
    next.Send(Records(3, 5));
    EXPECT_EQ(IndependentValues(*dataSet), Times(0, 5));
    EXPECT_EQ(next.GetSubscriptionCount(), 4);
    dataSet.reset();
    EXPECT_EQ(next.GetSubscriptionCount(), 0);
    next.Send(Records(5, 6));

    // Destroyed while the data set is still attached, and the data set later
    // destroyed without detaching.
    auto orphan = MakeTimeColumn({0});
    {
        FakeDataStreamProvider shortLived;
        orphan->AttachStream(&shortLived);
    }
    orphan.reset();
}

TEST_F(DataSetLiveTest, CompletedBufferHoldsTheLastFrameWhileTheNextIsCollected)
{
    EXPECT_EQ(m_dataSet->CompletedBufferCount(), 0u);
    m_dataSet->BeginDataCollection();
    m_stream.Send(Records(0, 5));
    m_dataSet->EndDataCollection();
    EXPECT_EQ(m_dataSet->CompletedBufferCount(), 5u);

    m_dataSet->BeginDataCollection();
    m_stream.Send({0.0, 7.0, 0.1, 8.0, 0.2, 9.0});
    // Readers of the completed buffer still see the whole first frame.
    EXPECT_EQ(m_dataSet->CompletedBufferCount(), 5u);
    ZDataValue value;
    ASSERT_EQ(m_dataSet->CompletedBufferLastValue(value), DataError::NoError);
    EXPECT_EQ(value.ToDouble(), 104.0);
    m_dataSet->EndDataCollection();
    ASSERT_EQ(m_dataSet->CompletedBufferCount(), 3u);
    QVector<ZDataValue> values;
    uint32_t count = 10;
    ASSERT_EQ(m_dataSet->CompletedBufferValues(0, count, values), DataError::NoError);
    ASSERT_EQ(count, 3u);
    EXPECT_EQ(values[2].ToDouble(), 9.0);
    EXPECT_EQ(m_dataSet->CompletedBufferValue(3, value), DataError::InvalidIndex);

    m_dataSet->CommitCompletedBuffer();
    EXPECT_EQ(DependentValues(*m_dataSet), (std::vector<double>{7.0, 8.0, 9.0}));
    EXPECT_EQ(m_dataSet->CompletedBufferCount(), 3u);
    EXPECT_EQ(m_dataSet->GetCollectionCounter(), 2u);
}

TEST_F(DataSetLiveTest, PreviewValueHoldsTheNewestReadingAtEachNewTime)
{
    ZDataValue x(0.0);
    EXPECT_EQ(m_dataSet->SetPreviewValue(0, x), DataError::InvalidIndex);
    ASSERT_EQ(m_dataSet->AppendData(ZDataValue(0.0), ZDataValue(100.0)), DataError::NoError);
    ASSERT_EQ(m_dataSet->AppendData(ZDataValue(0.1), ZDataValue(101.0)), DataError::NoError);
    m_log->Reset();

    ASSERT_EQ(m_dataSet->SetPreviewValue(2, ZDataValue(0.2)), DataError::NoError);
    ASSERT_EQ(m_dataSet->SetPreviewValue(3, ZDataValue(0.3)), DataError::NoError);
    EXPECT_EQ(DependentValues(*m_dataSet), (std::vector<double>{100.0, 101.0, 101.0, 101.0}));
    EXPECT_EQ(IndependentValues(*m_dataSet), (std::vector<double>{0.0, 0.1, 0.2, 0.3}));
    EXPECT_EQ(m_log->changes, (std::vector<Change>{{2, 2, Kind::Modified}, {3, 3, Kind::Modified}}));
    EXPECT_TRUE(m_log->changes[0].sampled);
    EXPECT_EQ(m_log->raisedUnderLock, 0);
    ZDataValue held;
    ASSERT_EQ(m_dataSet->GetLastHeldData(held), DataError::NoError);
    EXPECT_EQ(held.ToDouble(), 101.0);
}

TEST_F(DataSetLiveTest, PreviewValueReplacesTheProvisionalSamplesWithTheHeldReading)
{
    ASSERT_EQ(m_dataSet->AppendData(ZDataValue(0.0), ZDataValue(100.0)), DataError::NoError);
    ZDataValue pending(50.0);
    pending.AddAttributes(ZDataValue::ProvisionalBit);
    ASSERT_EQ(m_dataSet->AppendData(ZDataValue(0.1), pending), DataError::NoError);
    ASSERT_EQ(m_dataSet->AppendData(ZDataValue(0.2), pending), DataError::NoError);
    m_log->Reset();

    ASSERT_EQ(m_dataSet->SetPreviewValue(1, ZDataValue(0.15)), DataError::NoError);
    EXPECT_EQ(DependentValues(*m_dataSet), (std::vector<double>{100.0, 50.0}));
    EXPECT_EQ(IndependentValues(*m_dataSet), (std::vector<double>{0.0, 0.15}));
    EXPECT_EQ(m_dataSet->GetAcceptedDataCount(), 2u); // the written sample is no longer provisional
    EXPECT_EQ(m_log->changes, (std::vector<Change>{{1, 2, Kind::Modified}}));
}

// Records the collection frames a data set announces, in order.
class FrameLog : public ZEventHandlerHost
{
public:
    explicit FrameLog(ZDataSet& dataSet)
    {
        dataSet.CollectionStarted.AddHandler(MakeDelegate(this, &FrameLog::OnStarted));
        dataSet.CollectionEnded.AddHandler(MakeDelegate(this, &FrameLog::OnEnded));
    }
    void OnStarted(ZDataSet& sender)
    {
        frames += "begin(" + std::to_string(sender.GetCollectionCounter()) + ") ";
    }
    void OnEnded(ZDataSet& sender)
    {
        frames += "end(" + std::to_string(sender.CompletedBufferCount()) + ") ";
    }

    std::string frames;
};

TEST_F(DataSetLiveTest, StreamCollectionFramesBeginAndEndTheDataSetsFrames)
{
    FakeZuzer manager;
    FrameLog log(*m_dataSet);
    m_stream.BeginCollection(manager);
    m_stream.Send(Records(0, 5));
    m_stream.EndCollection(manager);
    m_stream.BeginCollection(manager);
    m_stream.Send(Records(0, 2)); // a new frame starts its clock again
    EXPECT_EQ(m_dataSet->CompletedBufferCount(), 5u);
    EXPECT_TRUE(m_dataSet->IsCollecting());
    m_stream.EndCollection(manager);
    EXPECT_FALSE(m_dataSet->IsCollecting());
    EXPECT_EQ(log.frames, "begin(1) end(5) begin(2) end(2) ");
    ZDataValue last;
    ASSERT_EQ(m_dataSet->CompletedBufferLastValue(last), DataError::NoError);
    EXPECT_EQ(last.ToDouble(), 101.0);

    m_dataSet->DetachStream();
    EXPECT_EQ(m_stream.GetSubscriptionCount(), 0);
    m_stream.BeginCollection(manager);
    EXPECT_EQ(log.frames, "begin(1) end(5) begin(2) end(2) ");
    EXPECT_EQ(m_dataSet->GetCollectionCounter(), 2u);

    // A second stream replaces the first for all four events.
    FakeDataStreamProvider other;
    m_dataSet->AttachStream(&other);
    m_dataSet->AttachStream(&m_stream);
    EXPECT_EQ(other.GetSubscriptionCount(), 0);
    EXPECT_EQ(m_stream.GetSubscriptionCount(), 4);
}

// 5 accepted samples, then 3 provisional ones at the end.
TEST_F(DataSetLiveTest, RawTextCarriesProvisionalSamplesOnlyAsFarAsAsked)
{
    m_stream.Send(Records(0, 5));
    m_dataSet->SetProvisionalStream(true);
    m_stream.Send(Records(5, 8));
    ASSERT_EQ(m_dataSet->GetAcceptedDataCount(), 5u);
    const auto encodedLength = [](uint32_t records) { return int(2 * ((records * 12 * 4 + 2) / 3)); };
    const struct
    {
        uint32_t first;
        uint32_t count;
        uint32_t provisional;
        DataError result;
        uint32_t travelled; // records of the text
    } cases[] = {
        {0, 8, 0, DataError::NoError, 5},      // the accepted ones only
        {0, 8, 2, DataError::NoError, 7},      // two of the tail
        {0, 20, 9, DataError::NoError, 8},     // asked for more than there are
        {1, 3, 0, DataError::NoError, 3},      // wholly accepted
        {3, 10, 1, DataError::NoError, 3},     // accepted part plus one
        {6, 5, 3, DataError::NoError, 2},      // starts inside the tail
        {5, 3, 0, DataError::InvalidIndex, 0}, // nothing of the tail asked for
        {6, 1, 1, DataError::InvalidIndex, 0}, // the tail's first sample only
        {8, 1, 3, DataError::InvalidIndex, 0}, // past the end
    };
    for (const auto& c : cases) {
        const std::string name = std::to_string(c.first) + "+" + std::to_string(c.count) + " provisional " +
                                 std::to_string(c.provisional);
        QByteArray text;
        EXPECT_EQ(m_dataSet->GetRawDataText(c.first, c.count, c.provisional, true, text), c.result) << name;
        EXPECT_EQ(text.size(), encodedLength(c.travelled)) << name;
    }

    // The records travel with their provisional marks.
    QByteArray text;
    ASSERT_EQ(m_dataSet->GetRawDataText(3, 5, 2, true, text), DataError::NoError);
    auto target = MakeTimeColumn({0});
    ASSERT_EQ(target->SetRawDataText(0, 4, true, text), DataError::NoError);
    EXPECT_EQ(DependentValues(*target), Values(3, 7));
    EXPECT_EQ(IndependentValues(*target), Times(3, 7));
    EXPECT_EQ(target->GetAcceptedDataCount(), 2u);
    ZDataValue value;
    ASSERT_EQ(target->GetDataAtIndex(3, value), DataError::NoError);
    EXPECT_TRUE(value.HasAttributes(ZDataValue::ProvisionalBit));
}

} // namespace
