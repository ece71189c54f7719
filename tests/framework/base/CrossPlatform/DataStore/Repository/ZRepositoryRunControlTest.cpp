/*
 * Drives a repository through live runs, manual sampling, logged data and replays, and checks what
 * its columns, run parameters and listeners see. The fixture swaps in fakes for the columns, the
 * hardware manager and the replay clock; calls on the fake columns leave lines in one shared text
 * log, kinds.log. Tests therefore prove order by comparing positions in that log, and clear it
 * just before the step they want to watch. Run parameters are read back from the singleton
 * parameter manager, which has to exist from SetUp until after the repository has shut down.
 * Events raised by the repository are copied into a listener so they can be inspected after the
 * call returns.
 */
#include "DataStore/Contracts/IDataTimeSyncAndControl.h"
#include "DataStore/Repository/ManualSamplingTargetsChangedEventArgs.h"
#include "DataStore/RunParameters/ZDataParameterManager.h"
#include "DataStore/RunParameters/ZRunParameterIds.h"
#include "RepositoryFixture.h"
#include "fakes/FakeReplayControl.h"
#include "fakes/FakeZuzer.h"

#include <QDateTime>
#include <QRegularExpression>
#include <cfloat>
#include <functional>

namespace Ids = ZData::RunParameterIds;

namespace {

// Records the repository's collection and target events.
struct CollectionListener : ZEventHandlerHost
{
    // The arguments are stored by value, so a test can still read them once the event is over and
    // the repository has moved on to another state.
    void OnStarted(ZData::IRepository&, ZData::DataCollectionEventArgs& args) { started.push_back(args); }
    void OnStopped(ZData::IRepository&, ZData::DataCollectionEventArgs& args) { stopped.push_back(args); }
    void OnTargets(ZData::IRepository&, const ZData::ManualSamplingTargetsChangedEventArgs& args)
    {
        targets.push_back(args);
    }
    std::vector<ZData::DataCollectionEventArgs> started, stopped;
    std::vector<ZData::ManualSamplingTargetsChangedEventArgs> targets;
};

// Records the times a time sync passes on.
struct TimeListener : ZEventHandlerHost
{
    // Keeps the sender next to the time, so a test can prove that the event came from the very
    // time sync the repository registered.
    void OnTime(ZData::IDataTimeSyncAndControl& sender, ZData::ZDataReplayTimeUpdatedEventArgs& args)
    {
        senders.push_back(&sender);
        times.push_back(args.GetTime().ToDouble());
    }
    // These pointers are compared, not followed: the time sync behind them goes away when the
    // manual sampling ends.
    std::vector<ZData::IDataTimeSyncAndControl*> senders;
    std::vector<double> times;
};

// Gives null for a source that is not a FakeDataSource. SetUp uses the result straight away, so
// the fake kinds have to be in place when the repository makes its built-in columns.
FakeDataSource* AsFake(ZData::IDataSource* source)
{
    return dynamic_cast<FakeDataSource*>(source);
}

} // namespace

// A started repository with named built-in columns, two sensor columns, a
// column that does not take part, run parameters and a fake hardware manager.
class RunControlTest : public RepositoryTest
{
protected:
    // The parameter manager comes first because runs store their parameters there. The names
    // matter because log lines are matched by column name, as in "begin Time" or "flush Force".
    // Handlers are attached before a test body runs, so the listener counts start at zero events.
    void SetUp() override
    {
        ZDataParameterManager::CreateInstance();
        params = ZDataParameterManager::Instance();
        AsFake(repository.GetMasterTimeMeasurement())->m_name = QStringLiteral("Time");
        AsFake(repository.GetMasterDateTimeMeasurement())->m_name = QStringLiteral("DateTime");
        AsFake(repository.GetIndexMeasurement())->m_name = QStringLiteral("Index");
        AsFake(repository.GetWavelengthMeasurement())->m_name = QStringLiteral("Wavelength");
        timer = AsFake(repository.GetDataTimerSource());
        timer->m_name = QStringLiteral("Timer");
        timer->m_tracksRuns = false;
        // The repository finds the replay clock through its data timer, so moving this fake clock
        // is how the replay test sends times to the columns.
        timer->m_replayControl = &replay;
        // The sensor columns are added before the built-in wavelength column
        // would be reached again: list order decides the release order.
        first = Add(1000, QStringLiteral("Position"));
        second = Add(1000, QStringLiteral("Force"));
        idle = Add(1001, QStringLiteral("Notes"));
        // With this flag off, a live run must leave the column alone; tests look for the absence
        // of "begin Notes", and the manual sampling test turns the flag on again.
        idle->m_takesPartInCollection = false;
        repository.SetHardwareManager(&hardware);
        repository.DataCollectionStarted.AddHandler(MakeDelegate(&listener, &CollectionListener::OnStarted));
        repository.DataCollectionStopped.AddHandler(MakeDelegate(&listener, &CollectionListener::OnStopped));
        repository.ManualSamplingTargetsChanged.AddHandler(
            MakeDelegate(&listener, &CollectionListener::OnTargets));
        // Setting up writes log lines too; dropping them here lets tests expect an empty log or
        // exact counts.
        kinds.log.clear();
    }
    // Handlers go first, so whatever Shutdown raises no longer reaches the listener. The parameter
    // manager goes last, since a run left open by a test is still the repository's when Shutdown
    // begins. Some tests have already called Shutdown themselves, so a second call must do no
    // harm.
    void TearDown() override
    {
        repository.DataCollectionStarted.RemoveHandler(
            MakeDelegate(&listener, &CollectionListener::OnStarted));
        repository.DataCollectionStopped.RemoveHandler(
            MakeDelegate(&listener, &CollectionListener::OnStopped));
        repository.ManualSamplingTargetsChanged.RemoveHandler(
            MakeDelegate(&listener, &CollectionListener::OnTargets));
        repository.Shutdown();
        ZDataParameterManager::DestroyInstance();
    }

    // Picks log lines by prefix and keeps their order, so first(), last() and indexOf() on the
    // result still tell which column came earlier. The blank that ends many prefixes keeps longer
    // words from matching.
    QStringList Lines(const QString& prefix) const
    {
        QStringList lines;
        for (const QString& line : kinds.log) {
            if (line.startsWith(prefix))
                lines.append(line);
        }
        return lines;
    }
    // Starts from an invalid QVariant and lets the manager fill it in; the caller converts the
    // result to the type it expects.
    QVariant Param(const QUuid& runId, const QUuid& id) const
    {
        QVariant value;
        params->GetParameterValue(value, runId, id);
        return value;
    }

    // Borrowed from the singleton and dead once TearDown destroys the instance.
    ZDataParameterManager* params = nullptr;
    // The fixture does not own the columns. Closing the repository can destroy the data timer, so
    // a test that goes on afterwards has to look this pointer up again.
    FakeDataSource* timer = nullptr;
    FakeDataSource* first = nullptr;
    FakeDataSource* second = nullptr;
    FakeDataSource* idle = nullptr;
    // SetUp hands the clock and the hardware manager over by address; TearDown shuts the
    // repository down while both still exist.
    FakeReplayControl replay;
    FakeZuzer hardware;
    CollectionListener listener;
};

// Follows one run from begin to end: state, order of opening, release of events, stored
// parameters, the refusal of a second begin, and the stop.
TEST_F(RunControlTest, LiveRunOpensEveryColumnAndReleasesEventsMastersFirst)
{
    hardware.Connect(1, 0.05);
    // The third argument marks the sensor as left out, so of the two connected sensors just the
    // first may show up in the stored sample rates.
    FakeSensor* excluded = hardware.Connect(2, 0.5, true);
    // In order: data group 1, run number 4, name, sampling mode 1, start time 2.0, start time set,
    // stop time 10.0. The expected log line "group 1 run 4 mode 1 start 2 1" repeats them.
    repository.BeginDataCollection(1, 4, QStringLiteral("Run 4"), 1, 2.0, true, 10.0);

    const ZData::ZDataCollectionState& state = repository.GetCollectionState();
    EXPECT_EQ(state.samplingMode, 1);
    // Kind 1 is a live run. Other tests here find 2 for manual sampling, 3 for logged data, 4 for
    // a replay and 0 when nothing is open.
    EXPECT_EQ(state.collectionKind, 1);
    ASSERT_FALSE(state.runId.isNull());
    EXPECT_EQ(params->GetParameterSetId(4), state.runId);
    EXPECT_EQ(first->m_lastRunId, state.runId);
    EXPECT_EQ(first->m_lastStop, 10.0);

    // Masters first, then the other columns that take part, the data timer last.
    QStringList begins = Lines(QStringLiteral("begin "));
    // Asserted rather than expected, because the fixed positions 0, 1 and 5 below would run past a
    // shorter list.
    ASSERT_EQ(begins.size(), 6);
    EXPECT_TRUE(begins[0].startsWith(QStringLiteral("begin Time group 1 run 4 mode 1 start 2 1 live 1")));
    EXPECT_TRUE(begins[1].startsWith(QStringLiteral("begin DateTime")));
    EXPECT_TRUE(begins[5].startsWith(QStringLiteral("begin Timer")));
    EXPECT_FALSE(kinds.log.join('|').contains(QStringLiteral("begin Notes")));
    // The offset is the negated start time: a start of 2.0 gives -2. Manual sampling, which starts
    // at 0, gives "time offset 0".
    EXPECT_TRUE(kinds.log.contains(QStringLiteral("time offset -2")));
    EXPECT_TRUE(kinds.log.contains(QStringLiteral("period override 0")));

    const QStringList releases = Lines(QStringLiteral("flush "));
    ASSERT_GE(releases.size(), 4);
    EXPECT_EQ(releases[0], QStringLiteral("flush Time"));
    EXPECT_EQ(releases[1], QStringLiteral("flush DateTime"));
    // Position was added before Force in SetUp, and held events are let go in list order.
    EXPECT_LT(releases.indexOf(QStringLiteral("flush Position")),
              releases.indexOf(QStringLiteral("flush Force")));
    // The last "begin" stands before the first "flush", so no listener hears from a column while
    // others are still waiting to be opened.
    EXPECT_LT(kinds.log.lastIndexOf(QRegularExpression(QStringLiteral("^begin "))),
              kinds.log.indexOf(QStringLiteral("flush Time")));

    EXPECT_EQ(Param(state.runId, Ids::RunName).toString(), QStringLiteral("Run 4"));
    EXPECT_EQ(Param(state.runId, Ids::SamplingMode).toInt(), 1);
    // The map is keyed by the sensor's EUID as text; its single entry belongs to the sensor that
    // was not left out.
    const QVariantMap rates = Param(state.runId, Ids::SampleRates).toMap();
    EXPECT_EQ(rates.size(), 1);
    EXPECT_FALSE(rates.contains(excluded->GetEUID().toString()));
    EXPECT_TRUE(Param(state.runId, Ids::RecordingStartTime).toDateTime().isValid());

    ASSERT_EQ(listener.started.size(), 1u);
    EXPECT_EQ(listener.started[0].GetRunId(), state.runId);
    EXPECT_EQ(listener.started[0].GetStartTime(), 2.0);
    EXPECT_FALSE(listener.started[0].IsResumed());

    // A second begin while collecting is refused.
    kinds.log.clear();
    // DBL_MAX stands for no stop time. The refusal must come before anything is touched: no log
    // line and no further started event.
    repository.BeginDataCollection(1, 5, QStringLiteral("Run 5"), 1, 0.0, false, DBL_MAX);
    EXPECT_TRUE(kinds.log.isEmpty());
    EXPECT_EQ(listener.started.size(), 1u);

    repository.EndDataCollection();
    EXPECT_EQ(first->m_lastStop, 10.0);
    EXPECT_FALSE(repository.IsCollecting());
    EXPECT_TRUE(repository.GetCollectionState().runId.isNull());
    ASSERT_EQ(listener.stopped.size(), 1u);
    // The state has already been reset when this is read, so the event itself has to carry the
    // mode that was left.
    EXPECT_EQ(listener.stopped[0].GetPreviousSamplingMode(), 1);
    // The run ID in the state is null by now, so the run is looked up by its number.
    EXPECT_TRUE(Param(params->GetParameterSetId(4), Ids::RunStopTime).toDateTime().isValid());
}

// A run that already has a parameter set is taken over, not made anew: ID and name stay, while the
// sampling mode follows the new collection, here from 0 to 2. The collection is left open for
// TearDown to close.
TEST_F(RunControlTest, ExistingRunKeepsItsIdAndName)
{
    // Defined under data group 0 but begun below under group 1, and still the same run, so both
    // numbers lead to the user's runs.
    repository.DefineRun(0, 3, QStringLiteral("Defined"));
    const QUuid defined = params->GetParameterSetId(3);
    ASSERT_FALSE(defined.isNull());
    EXPECT_EQ(Param(defined, Ids::SamplingMode).toInt(), 0);

    repository.BeginDataCollection(1, 3, QStringLiteral("Other name"), 2, 0.0, false, DBL_MAX);
    EXPECT_EQ(repository.GetCollectionState().runId, defined);
    EXPECT_EQ(Param(defined, Ids::RunName).toString(), QStringLiteral("Defined"));
    EXPECT_EQ(Param(defined, Ids::SamplingMode).toInt(), 2);
}

// A collection in a group such as 7 gets a run ID like any other, yet leaves no trace in the
// parameter manager, neither while it is open nor when it ends.
TEST_F(RunControlTest, OtherDataGroupsWriteNoRunParameters)
{
    repository.BeginDataCollection(7, 2, QStringLiteral("Scope"), 1, 0.0, false, DBL_MAX);
    // Copied, because ending the collection resets the ID in the state and the last check still
    // needs it.
    const QUuid runId = repository.GetCollectionState().runId;
    EXPECT_FALSE(runId.isNull());
    EXPECT_FALSE(params->RunNumberExists(2));
    EXPECT_FALSE(params->HasParameterSet(runId));
    repository.EndDataCollection();
    EXPECT_FALSE(params->HasParameterSet(runId));
}

// The state keeps the requested stop time in every mode, but columns hear of it at the beginning
// in mode 1 alone. For mode 2 a column first gets DBL_MAX, then 5.0 when the collection ends, and
// the state falls back to DBL_MAX.
TEST_F(RunControlTest, ColumnsGetTheStopTimeOnlyInContinuousMode)
{
    struct Case
    {
        int mode;
        double columnStop;
    };
    for (const Case& c : {Case{1, 5.0}, Case{2, DBL_MAX}, Case{3, DBL_MAX}, Case{4, DBL_MAX}}) {
        // The mode doubles as the run number, so each case opens a run of its own.
        repository.BeginDataCollection(1, c.mode, QStringLiteral("Run"), c.mode, 0.0, false, 5.0);
        EXPECT_EQ(first->m_lastStop, c.columnStop) << c.mode;
        EXPECT_EQ(repository.GetCollectionState().stopTime, 5.0) << c.mode;
        repository.EndDataCollection();
        EXPECT_EQ(first->m_lastStop, 5.0) << c.mode;
        EXPECT_EQ(repository.GetCollectionState().stopTime, DBL_MAX) << c.mode;
    }
}

// Mode 4 is the one that waits for a trigger. In mode 1 the trigger must change nothing; in mode 4
// it switches the open run to mode 1 and raises a further started event.
TEST_F(RunControlTest, TriggerActsOnlyInPreStartMode)
{
    repository.BeginDataCollection(1, 1, QStringLiteral("Run"), 1, 0.0, false, DBL_MAX);
    kinds.log.clear();
    repository.StartTriggeredRun(1.0, 0.5);
    EXPECT_TRUE(kinds.log.isEmpty());
    EXPECT_EQ(listener.started.size(), 1u);
    repository.EndDataCollection();

    repository.BeginDataCollection(1, 2, QStringLiteral("Run"), 4, 3.0, true, DBL_MAX);
    kinds.log.clear();
    repository.StartTriggeredRun(1.0, 0.5);
    EXPECT_EQ(repository.GetSamplingMode(), 1);
    // The trigger time 1 and the pre-trigger span 0.5 go to the columns in the same order as a
    // begin: the master time first, the data timer last.
    EXPECT_EQ(Lines(QStringLiteral("recording state ")).first(),
              QStringLiteral("recording state Time at 1 pre 0.5 mode 1"));
    EXPECT_EQ(Lines(QStringLiteral("recording state ")).last(),
              QStringLiteral("recording state Timer at 1 pre 0.5 mode 1"));
    // One event from run 1, one from the begin of run 2 and one from its trigger; the ignored
    // trigger added none.
    ASSERT_EQ(listener.started.size(), 3u);
    EXPECT_EQ(listener.started.back().GetPreviousSamplingMode(), 4);
    // Run 2 was begun with its start time set, but the event raised by the trigger does not carry
    // that over.
    EXPECT_FALSE(listener.started.back().IsStartSet());
}

// Resuming passes nothing but the run number, so the ID and sampling mode 2 must come from what
// the earlier collection left behind.
TEST_F(RunControlTest, ResumeContinuesAnExistingRunOnlyWhenNothingIsOpen)
{
    repository.BeginDataCollection(1, 6, QStringLiteral("Run"), 2, 0.0, false, DBL_MAX);
    const QUuid runId = repository.GetCollectionState().runId;
    kinds.log.clear();
    // Run 6 itself is still open here, and even that is no reason to resume it.
    repository.ResumeDataCollection(6);
    EXPECT_TRUE(Lines(QStringLiteral("recording data set ")).isEmpty());
    repository.EndDataCollection();

    repository.ResumeDataCollection(6);
    EXPECT_EQ(repository.GetSamplingMode(), 2);
    EXPECT_EQ(repository.GetCollectionState().runId, runId);
    EXPECT_TRUE(Lines(QStringLiteral("recording data set "))
                    .contains(QStringLiteral("recording data set Position mode 2")));
    // Two events, from the begin and from the later resume; the refused resume raised none.
    ASSERT_EQ(listener.started.size(), 2u);
    EXPECT_TRUE(listener.started.back().IsResumed());
    repository.EndDataCollection();

    // No run 99 exists, and resuming must not create one.
    repository.ResumeDataCollection(99);
    EXPECT_FALSE(repository.IsCollecting());
}

// The run has to be looked up before the state changes or the clock is subscribed to; otherwise a
// failed begin would leave a replay half open.
TEST_F(RunControlTest, ReplayOfAMissingRunChangesNothing)
{
    repository.BeginReplay(0, 42);
    EXPECT_EQ(repository.GetCollectionState().collectionKind, 0);
    EXPECT_FALSE(repository.IsReplayChanging());
    EXPECT_EQ(replay.ReplayTimeUpdated.GetHandlerCount(), 0);
    EXPECT_TRUE(Lines(QStringLiteral("begin preview")).isEmpty());
}

// Records an empty run first, since a replay needs an existing one, then checks that columns
// preview it, follow the clock and are let go again.
TEST_F(RunControlTest, ReplayFollowsTheReplayClockUntilEnded)
{
    repository.BeginDataCollection(1, 1, QStringLiteral("Run"), 1, 0.0, false, DBL_MAX);
    const QUuid runId = repository.GetCollectionState().runId;
    repository.EndDataCollection();
    kinds.log.clear();

    repository.BeginReplay(0, 1);
    EXPECT_EQ(repository.GetCollectionState().collectionKind, 4);
    EXPECT_FALSE(repository.IsReplayChanging());
    // Columns are given the ID of the recorded run, not a new one.
    EXPECT_EQ(first->m_lastRunId, runId);
    repository.BeginReplay(0, 1); // already replaying
    EXPECT_EQ(Lines(QStringLiteral("begin preview Position")).size(), 1);
    // Moving the clock raises ReplayTimeUpdated, and the repository passes it on to its columns,
    // Force among them.
    replay.MoveTo(0.5);
    EXPECT_TRUE(kinds.log.contains(QStringLiteral("replay time Force")));

    repository.EndReplay();
    // Ending a replay both stops the clock and drops the subscription, so later clock movements no
    // longer reach the repository.
    EXPECT_EQ(replay.GetStopCount(), 1);
    EXPECT_EQ(replay.ReplayTimeUpdated.GetHandlerCount(), 0);
    EXPECT_EQ(repository.GetCollectionState().collectionKind, 0);
    EXPECT_TRUE(kinds.log.contains(QStringLiteral("end preview Position")));
}

// Deleting with keep set takes the run number out of the parameter manager but lets the run be
// brought back under the same number and ID.
TEST_F(RunControlTest, DeletedRunsComeBackWithTheirParameters)
{
    repository.BeginDataCollection(1, 1, QStringLiteral("Run"), 1, 0.0, false, DBL_MAX);
    // Undeleting asks for the ID, and after the deletion the number no longer leads to it, so it
    // is kept here.
    const QUuid runId = repository.GetCollectionState().runId;
    repository.EndDataCollection();
    kinds.log.clear();

    repository.DeleteRun(0, 1, true, 7);
    EXPECT_FALSE(params->RunNumberExists(1));
    EXPECT_TRUE(kinds.log.contains(QStringLiteral("delete data set Position keep 1 reason 7")));
    EXPECT_TRUE(kinds.log.contains(QStringLiteral("restart Timer")));
    // Columns hold their events until the data sets are gone, so a listener does not look at a
    // half-deleted run.
    EXPECT_LT(kinds.log.indexOf(QStringLiteral("delete data set Position keep 1 reason 7")),
              kinds.log.indexOf(QStringLiteral("flush Position")));

    repository.UndeleteRun(runId);
    EXPECT_EQ(params->GetParameterSetId(1), runId);
    EXPECT_TRUE(kinds.log.contains(QStringLiteral("undelete data set Position")));

    kinds.log.clear();
    // An unknown number ends the call before any column is reached, so not even the data timer is
    // restarted.
    repository.DeleteRun(0, 77, true, 0); // no such run
    EXPECT_TRUE(kinds.log.isEmpty());
}

// Groups 1 and 10 are not snapshot groups for these calls. The log is not cleared between the
// rounds, as it has to stay empty throughout.
TEST_F(RunControlTest, SnapshotOperationsIgnoreOtherDataGroups)
{
    for (int group : {1, 10}) {
        repository.DeleteSnapshot(group, QUuid::createUuid(), true);
        repository.UndeleteSnapshot(group, QUuid::createUuid());
        EXPECT_TRUE(kinds.log.isEmpty()) << group;
    }
}

// Setting one target and setting a list of one are the same thing to the repository, so an equal
// second call raises no event.
TEST_F(RunControlTest, ManualTargetsAnnounceOnlyRealChanges)
{
    const ZData::ZManualSamplingTarget none = repository.GetManualSamplingTarget();
    EXPECT_TRUE(none.token.GetEUID().isNull());
    EXPECT_EQ(none.sampleIndex, -1);

    ZData::ZManualSamplingTarget target{first->GetDataToken(), 3};
    repository.SetManualSamplingTarget(target);
    repository.SetManualSamplingTargets({target});
    ASSERT_EQ(listener.targets.size(), 1u);
    EXPECT_TRUE(listener.targets[0].GetPreviousTargets().empty());
    EXPECT_EQ(listener.targets[0].GetTargets(), ZData::ZManualSamplingTargets{target});
    EXPECT_EQ(repository.GetManualSamplingTarget(), target);

    // Ending the collection empties the list without an event.
    repository.BeginManualSampling(1, 1, QStringLiteral("Run"), 2);
    repository.EndManualSampling();
    EXPECT_TRUE(repository.GetManualSamplingTargets().empty());
    EXPECT_EQ(listener.targets.size(), 1u);
}

// Checks the result code and the column reached for four kinds of target.
TEST_F(RunControlTest, ManualSampleValuesReachTheirColumns)
{
    struct Case
    {
        ZData::ZManualSamplingTarget target;
        int expected;
        QString logged;
    };
    // An arbitrary code from the column, to show that the repository hands a column's own answer
    // back unchanged.
    second->m_manualSampleResult = 10;
    // A negative sample index gives 2 and an unknown column gives 12, both before any column is
    // called. Force gets index 4 and its own 10 comes back. The any-source token is resolved to
    // Position, the first sensor column, which takes index 1 and answers 0.
    const Case cases[] = {
        {{first->GetDataToken(), -1}, 2, QString()},
        {{ZDataToken(QUuid::createUuid(), QUuid(), 1000, -1), 0}, 12, QString()},
        {{second->GetDataToken(), 4}, 10, QStringLiteral("recording value Force 4")},
        {{repository.GetAnySourceToken(), 1}, 0, QStringLiteral("recording value Position 1")},
    };
    for (const Case& c : cases) {
        kinds.log.clear();
        EXPECT_EQ(repository.SetManualSampleValue(c.target, ZDataValue(1.5)), c.expected);
        if (c.logged.isEmpty())
            EXPECT_TRUE(Lines(QStringLiteral("recording value")).isEmpty());
        else
            EXPECT_TRUE(kinds.log.contains(c.logged)) << c.logged.toStdString();
    }
}

// Reading logged data opens a column when its sensor is among those given; Force has no link to
// the sensor and stays closed. The column is told that the data is not live, hence "live 0".
TEST_F(RunControlTest, LoggedDataOpensOnlyTheColumnsOfTheGivenSensors)
{
    FakeSensor* sensor = hardware.Connect(5, 0.1);
    FakeInterface logger(1'600'000'000'000);
    // The run start time comes from the logger, not from the computer's clock: 1'600'000'000'000
    // ms since the epoch comes back exactly below.
    sensor->m_interface = &logger;
    // The sensor's EUID is the link by which the repository finds the column.
    first->m_sensorEuid = sensor->GetEUID();
    repository.BeginLoggedDataCollection({sensor}, 2, QStringLiteral("Logged"));

    EXPECT_EQ(repository.GetCollectionState().collectionKind, 3);
    EXPECT_TRUE(kinds.log.contains(QStringLiteral("begin Position group 1 run 2 mode 1 start 0 0 live 0")));
    EXPECT_FALSE(kinds.log.join('|').contains(QStringLiteral("begin Force")));
    const QUuid runId = repository.GetCollectionState().runId;
    EXPECT_EQ(Param(runId, Ids::RunStartTime).toDateTime().toMSecsSinceEpoch(), 1'600'000'000'000);
    repository.EndLoggedDataCollection();
    EXPECT_FALSE(repository.IsCollecting());
}

// Shutdown has to close a replay as EndReplay does: clock stopped once, subscription gone. The
// fake clock belongs to the fixture and outlives the shutdown, so both can still be checked.
TEST_F(RunControlTest, ShutdownEndsAnOpenReplay)
{
    repository.BeginDataCollection(1, 1, QStringLiteral("Run"), 1, 0.0, false, DBL_MAX);
    repository.EndDataCollection();
    repository.BeginReplay(0, 1);
    repository.Shutdown();
    EXPECT_EQ(replay.GetStopCount(), 1);
    EXPECT_EQ(replay.ReplayTimeUpdated.GetHandlerCount(), 0);
}

// The caller's ID becomes the ID of the parameter set. An empty name is replaced by one built from
// the run number, 8 here, while a given name is kept as it is.
TEST_F(RunControlTest, NewUserRunsAreNamedAndRecordTheConnectedSensors)
{
    hardware.Connect(3, 0.25);
    const QUuid runId = QUuid::createUuid();
    repository.NextRunName(runId, 8, QString());
    EXPECT_EQ(params->GetParameterSetId(8), runId);
    EXPECT_EQ(Param(runId, Ids::RunName).toString(), QStringLiteral("!Run 8!"));
    EXPECT_EQ(Param(runId, Ids::SampleRates).toMap().size(), 1);
    repository.NextRunName(QUuid::createUuid(), 9, QStringLiteral("Mine"));
    EXPECT_EQ(Param(params->GetParameterSetId(9), Ids::RunName).toString(), QStringLiteral("Mine"));
}

// A column that comes back in the middle of a replay has to be opened for preview on the spot, or
// it would show nothing until the next replay.
TEST_F(RunControlTest, ColumnRestoredDuringAReplayJoinsIt)
{
    repository.BeginDataCollection(1, 1, QStringLiteral("Run"), 1, 0.0, false, DBL_MAX);
    repository.EndDataCollection();
    // The second argument keeps the deleted column for a later undelete, which is why idle can
    // still be asked for its ID.
    repository.DeleteDataSource(idle->GetEUID(), true);
    repository.BeginReplay(0, 1);
    // Cleared once the replay is open, so the preview line below can come from the undelete alone.
    kinds.log.clear();
    ASSERT_TRUE(repository.UndeleteDataSource(idle->GetEUID()));
    EXPECT_TRUE(kinds.log.contains(QStringLiteral("begin preview Notes")));
    repository.EndReplay();
}

// Opening reaches every kind of column that takes part, but ending closes the recording of the two
// type 1000 columns, Position and Force, and not that of Notes, a type 1001 column, or of the data
// timer.
TEST_F(RunControlTest, ManualSamplingOpensManualRunsAndEndsOnlySensorColumns)
{
    idle->m_takesPartInCollection = true;
    repository.BeginManualSampling(1, 2, QStringLiteral("Manual"), 2);
    EXPECT_EQ(repository.GetCollectionState().collectionKind, 2);
    EXPECT_TRUE(kinds.log.contains(QStringLiteral("begin Time group 1 run 2 mode 2 start 0 0 live 1")));
    EXPECT_TRUE(kinds.log.contains(QStringLiteral("update recording Position group 1 run 2 mode 2")));
    EXPECT_TRUE(kinds.log.contains(QStringLiteral("update recording Notes group 1 run 2 mode 2")));
    EXPECT_TRUE(kinds.log.contains(QStringLiteral("update recording Timer group 1 run 2 mode 2")));
    EXPECT_TRUE(kinds.log.contains(QStringLiteral("time offset 0")));
    repository.BeginManualSampling(1, 3, QStringLiteral("Again"), 2); // refused while open
    EXPECT_FALSE(params->RunNumberExists(3));

    kinds.log.clear();
    repository.EndManualSampling();
    EXPECT_EQ(Lines(QStringLiteral("end recording ")),
              (QStringList{QStringLiteral("end recording Position"), QStringLiteral("end recording Force")}));
    EXPECT_FALSE(repository.IsCollecting());
    // Manual sampling ends with the same stopped event and stored stop time as a live run.
    ASSERT_EQ(listener.stopped.size(), 1u);
    EXPECT_TRUE(Param(params->GetParameterSetId(2), Ids::RunStopTime).toDateTime().isValid());
}

// While manual sampling is open, the data timer holds one time sync made by the repository, and
// sample times travel through it to its listeners. The local listener hides the fixture's own of
// the same name.
TEST_F(RunControlTest, ManualSamplingHasOneStandInTimeSyncThatPassesSampleTimesOn)
{
    TimeListener listener;
    repository.UpdateManualSampleTime(ZDataValue(1.0)); // nothing open: nowhere to go
    EXPECT_TRUE(timer->m_timeSyncs.empty());

    repository.BeginManualSampling(1, 2, QStringLiteral("Manual"), 2);
    ASSERT_EQ(timer->m_timeSyncs.size(), 1u);
    ASSERT_EQ(Lines(QStringLiteral("add time sync")).size(), 1);
    // Valid until EndManualSampling, which takes the time sync away; it is not used after that.
    ZData::IDataTimeSyncAndControl* sync = timer->m_timeSyncs.front();
    sync->ReplayTimeUpdated.AddHandler(MakeDelegate(&listener, &TimeListener::OnTime));
    repository.UpdateManualSampleTime(ZDataValue(2.5));
    repository.UpdateManualSampleTime(ZDataValue(4.0));
    EXPECT_EQ(listener.times, (std::vector<double>{2.5, 4.0}));
    EXPECT_EQ(listener.senders, (std::vector<ZData::IDataTimeSyncAndControl*>{sync, sync}));

    repository.EndManualSampling();
    EXPECT_TRUE(timer->m_timeSyncs.empty());
    // Builds the expected line from the "add" line, so the address in it must be that of the same
    // object. The address is written in decimal digits, so the replacement can hit nothing but the
    // word itself.
    EXPECT_EQ(Lines(QStringLiteral("remove time sync")),
              QStringList{Lines(QStringLiteral("add time sync"))
                              .front()
                              .replace(QStringLiteral("add"), QStringLiteral("remove"))});
    EXPECT_EQ(listener.GetRegisteredEventCount(), 0); // its events went with it
    repository.UpdateManualSampleTime(ZDataValue(5.0));
    // The time 5.0 was sent after the end and went nowhere, so the count stays at two.
    EXPECT_EQ(listener.times.size(), 2u);
}

TEST_F(RunControlTest, NewManualSamplingReplacesAStandInLeftOpen)
{
    // A manual sampling begun in mode 0 never counts as collecting, so a
    // second one may begin over it.
    repository.BeginManualSampling(1, 2, QStringLiteral("Idle"), 0);
    ASSERT_EQ(timer->m_timeSyncs.size(), 1u);
    // The address is kept as text because the second begin removes the object it belongs to.
    const QString firstSync = QString::number(quintptr(timer->m_timeSyncs.front()));
    repository.BeginManualSampling(1, 3, QStringLiteral("Manual"), 2);
    ASSERT_EQ(timer->m_timeSyncs.size(), 1u);
    EXPECT_EQ(Lines(QStringLiteral("remove time sync")),
              QStringList{QStringLiteral("remove time sync ") + firstSync});
    repository.EndManualSampling();
    EXPECT_TRUE(timer->m_timeSyncs.empty());
}

// The time sync is registered with the data timer, so it has to be taken off while the timer still
// exists. Four ways of closing are tried, and the positions of two log lines show the order.
TEST_F(RunControlTest, StandInTimeSyncLeavesTheDataTimerBeforeTheTimerGoes)
{
    struct Case
    {
        const char* name;
        std::function<void(ZDataRepository&)> close;
    };
    const Case cases[] = {
        {"live end", [](ZDataRepository& r) { r.EndDataCollection(); }},
        {"reset", [](ZDataRepository& r) { r.ResetForNewExperiment(); }},
        {"replay begun over it, then reset",
         [](ZDataRepository& r) {
             r.BeginReplay(0, 2);
             r.ResetForNewExperiment();
         }},
        {"shutdown", [](ZDataRepository& r) { r.Shutdown(); }},
    };
    for (const Case& c : cases) {
        // Closing may leave the repository stopped, so the next case starts it again if need be.
        if (!repository.IsStarted())
            repository.Start();
        // The timer of the previous case may be gone. A new one has no test name yet, and without
        // it the "destroyed Timer" line could not be found.
        timer = AsFake(repository.GetDataTimerSource());
        timer->m_name = QStringLiteral("Timer");
        repository.BeginManualSampling(1, 2, QStringLiteral("Manual"), 2);
        ASSERT_EQ(timer->m_timeSyncs.size(), 1u) << c.name;
        // Put together before closing, while the time sync can still be reached through the timer.
        const QString removal =
            QStringLiteral("remove time sync ") + QString::number(quintptr(timer->m_timeSyncs.front()));
        kinds.log.clear();
        c.close(repository);
        const int removed = kinds.log.indexOf(removal);
        ASSERT_GE(removed, 0) << c.name;
        const int timerGone = kinds.log.indexOf(QStringLiteral("destroyed Timer"));
        // If the log shows the timer destroyed, the pointer may not be followed and the order of
        // the lines has to do as proof; otherwise the timer itself is asked.
        if (timerGone >= 0)
            EXPECT_LT(removed, timerGone) << c.name;
        else
            EXPECT_TRUE(timer->m_timeSyncs.empty()) << c.name;
    }
}
