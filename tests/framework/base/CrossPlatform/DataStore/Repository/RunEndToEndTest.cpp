/*
 * Drives whole runs through a ZDataRepository: samples sent into fake hardware streams become data
 * sets, which are then replayed, deleted, restored and asked about. Starting a collection makes
 * each column open a data set and attach it to the column's own stream; ending it detaches the
 * stream again, so samples count only when sent in between. The fixture adds four such columns and
 * keeps plain pointers to them, while the repository owns them.
 */
#include "DataSetFixture.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/RunParameters/ZDataParameterManager.h"
#include "fakes/FakeDataSource.h"
#include "fakes/FakeDataStreamProvider.h"
#include "fakes/FakeReplayControl.h"

using namespace datasettest;

namespace {

// A sensor column that opens a real data set for each run and feeds it from
// its hardware stream while the run is collected.
class StreamingColumn : public FakeDataSource
{
public:
    StreamingColumn(const ZDataSourceFactory::Args& args, QStringList* log) : FakeDataSource(1000, args, log)
    {
    }

    int32_t BeginRecording(const QUuid& runId, int32_t group, int32_t number, int32_t mode, double start,
                           bool startSet, double stop, bool live) override
    {
        FakeDataSource::BeginRecording(runId, group, number, mode, start, startSet, stop, live);
        // The unique_ptr keeps a data set at a fixed address while the vector grows, so the plain
        // pointer in m_current stays valid when later runs add more sets.
        m_dataSets.push_back(std::make_unique<ZDataSet>(runId, uint32_t(number), group, false,
                                                        ZDataSet::TimeVariable, Numbers({}), Numbers({}),
                                                        nullptr));
        m_current = m_dataSets.back().get();
        m_current->AttachStream(&stream);
        return mode;
    }
    void ClearRecordingState(double stop) override
    {
        FakeDataSource::ClearRecordingState(stop);
        if (m_current)
            m_current->DetachStream();
        m_current = nullptr;
    }
    void BeginPreview(const QUuid& runId, ZData::IDataReplayControl* control) override
    {
        FakeDataSource::BeginPreview(runId, control);
        // The column may have no data set for this run; the null pointer then makes both this
        // method and EndPreview skip the replay.
        m_replayed = GetDataSet(runId);
        if (m_replayed)
            m_replayed->BeginReplay(control);
    }
    void EndPreview() override
    {
        FakeDataSource::EndPreview();
        if (m_replayed)
            m_replayed->EndReplay();
        m_replayed = nullptr;
    }

    FakeDataStreamProvider stream;

private:
    ZDataSet* m_current = nullptr;
    ZDataSet* m_replayed = nullptr;
};

// Returns time and value in turn for each i from "from" up to, but not including, "to": Block(10,
// 20, 200.0) begins 0.010, 210, 0.011, 211 and holds 20 numbers for 10 samples.
std::vector<double> Block(int from, int to, double base)
{
    std::vector<double> out;
    for (int i = from; i < to; ++i) {
        out.push_back(i / 1000.0);
        out.push_back(base + i);
    }
    return out;
}

} // namespace

class RunEndToEndTest : public StagingFolderTest
{
protected:
    void SetUp() override
    {
        StagingFolderTest::SetUp();
        // Created before the repository and destroyed after it, so that it is there for as long as
        // the repository lives.
        ZDataParameterManager::CreateInstance();
        repository = std::make_unique<ZDataRepository>();
        repository->Start();
        auto* timer = dynamic_cast<FakeDataSource*>(repository->GetDataTimerSource());
        timer->m_tracksRuns = false;
        timer->m_replayControl = &replay;
        for (int i = 0; i < 4; ++i) {
            ZDataSourceFactory::Args args;
            args.euid = QUuid::createUuid();
            auto column = std::make_unique<StreamingColumn>(args, &kinds.log);
            column->m_name = QStringLiteral("Sensor %1").arg(i);
            columns.push_back(column.get());
            repository->AddDataSource(std::move(column));
        }
    }
    void TearDown() override
    {
        // This destroys the columns too, so the pointers in columns must not be used from here on.
        // The log they write to belongs to kinds, a fixture member that is still alive.
        repository.reset();
        ZDataParameterManager::DestroyInstance();
        StagingFolderTest::TearDown();
    }

    ScopedFakeSourceKinds kinds;
    FakeReplayControl replay;
    std::unique_ptr<ZDataRepository> repository;
    std::vector<StreamingColumn*> columns;
};

TEST_F(RunEndToEndTest, RunIsCollectedFromStreamsReplayedDeletedAndRestored)
{
    repository->BeginDataCollection(1, 1, QStringLiteral("Run 1"), 1, 0.0, false, DBL_MAX);
    const QUuid runId = repository->GetCollectionState().runId;
    // Three blocks of ten give each column 30 samples; column 2 receives the values 200 to 229 at
    // the times 0.000 to 0.029.
    for (int block = 0; block < 3; ++block) {
        for (size_t c = 0; c < columns.size(); ++c)
            columns[c]->stream.Send(Block(block * 10, block * 10 + 10, 100.0 * double(c)));
    }
    repository->EndDataCollection();
    // After the end the streams no longer reach the run.
    columns[0]->stream.Send(Block(30, 40, 0.0));
    EXPECT_EQ(columns[0]->stream.GetListenerCount(), 0);

    for (size_t c = 0; c < columns.size(); ++c) {
        ZDataSet* dataSet = columns[c]->GetDataSet(runId);
        ASSERT_NE(dataSet, nullptr);
        // Still 30 for column 0 as well, although ten more samples were sent into its stream after
        // the end.
        EXPECT_EQ(dataSet->GetFullDataCount(), 30u) << c;
        std::vector<double> expected;
        for (int i = 0; i < 30; ++i)
            expected.push_back(100.0 * double(c) + i);
        EXPECT_EQ(DependentValues(*dataSet), expected) << c;
    }
    EXPECT_TRUE(repository->RunHasData(1, 1));

    repository->BeginReplay(0, 1);
    EXPECT_TRUE(columns[2]->GetDataSet(runId)->IsReplayActive());
    replay.MoveTo(0.005);
    repository->EndReplay();
    EXPECT_FALSE(columns[2]->GetDataSet(runId)->IsReplayActive());
    EXPECT_EQ(replay.GetStopCount(), 1);

    repository->DeleteRun(0, 1, true, 0);
    EXPECT_FALSE(repository->RunExists(1, 1));
    EXPECT_FALSE(ZDataParameterManager::Instance()->RunNumberExists(1));
    // The run id is all that is needed to bring the run back: its number exists again and the data
    // sets hold their 30 samples as before.
    repository->UndeleteRun(runId);
    EXPECT_TRUE(ZDataParameterManager::Instance()->RunNumberExists(1));
    ASSERT_NE(columns[3]->GetDataSet(runId), nullptr);
    EXPECT_EQ(columns[3]->GetDataSet(runId)->GetFullDataCount(), 30u);
}

TEST_F(RunEndToEndTest, RunExistenceAndDataAreToldApart)
{
    repository->BeginDataCollection(1, 1, QStringLiteral("Run 1"), 1, 0.0, false, DBL_MAX);
    // One column with samples is enough for the run to count as having data; the other three
    // receive none.
    columns[1]->stream.Send(Block(0, 5, 0.0));
    repository->EndDataCollection();
    repository->BeginDataCollection(1, 2, QStringLiteral("Run 2"), 1, 0.0, false, DBL_MAX);
    repository->EndDataCollection();

    struct Case
    {
        int dataGroup, runNumber;
        bool exists, hasData;
    };
    const Case cases[] = {
        {1, 1, true, true},   // collected with samples
        {1, 2, true, false},  // collected, no samples
        {1, 3, false, false}, // never collected
        {2, 1, false, false}, // another data group
    };
    for (const Case& c : cases) {
        // The two numbers are printed without a gap: 13 in a failure means data group 1, run 3.
        EXPECT_EQ(repository->RunExists(c.dataGroup, c.runNumber), c.exists) << c.dataGroup << c.runNumber;
        EXPECT_EQ(repository->RunHasData(c.dataGroup, c.runNumber), c.hasData) << c.dataGroup << c.runNumber;
    }
}
