/*
 * Exercises a set of experiment settings through the control that owns it, with fake hardware and
 * a fake run control underneath. The fixture creates set 1, makes it active, announces one sensor
 * and only then attaches an event log, so a test sees just the events of its own operation. Tests
 * change the set directly or raise hardware events, then compare the logged lines, the per-sensor
 * entries and the calls recorded by the fakes. Tests that need a control without an active set or
 * announced sensor run on the base fixture instead. The log hangs on both the set and the control,
 * so it has to be dropped before either is torn down.
 */
#include "ExperimentControl/SamplingRateSelection.h"
#include "ExperimentControlFixture.h"
#include "ExperimentControlTestValues.h"

#include <cmath>
#include <functional>
#include <limits>

using namespace ExperimentControls;
using Namespaces::ZNumberedObjectID;

namespace {

// Writes every event of one settings set into a list, with the control's
// range and active-settings events: "CommonSamplingRateChanged 1",
// "PlaybackRunChanged 3 2", "SensorSamplingRateChanged 0.02",
// "CommonRange 10 0.001", "ActiveSettingsChanged". A test may hang an action
// on any of them.
class SettingsEventLog : public ZEventHandlerHost
{
public:
    using Args = ZExperimentSettingsEventArgs;

    // Events that share the plain settings signature go through the table and one Tap each. The
    // other four carry their own argument types and get a handler of their own. Two of those
    // belong to the control, so a log made for an inactive set also records what the control
    // reports about the active one.
    SettingsEventLog(ZExperimentSettings& settings, ZExperimentControl& control)
    {
        // A handler is not told which event called it, so the text is paired with the event here.
        // An event added to this table is logged as its name followed by the settings number, for
        // example "ToolModeChanged 1".
        const std::pair<ZEvent<IExperimentSettings&, Args&>*, const char*> events[] = {
            {&settings.TriggersChanged, "TriggersChanged"},
            {&settings.CommonSamplingRateChanged, "CommonSamplingRateChanged"},
            {&settings.SettingsEvent3, "SettingsEvent3"},
            {&settings.RecordingModeChanged, "RecordingModeChanged"},
            {&settings.NoHardwareFlagChanged, "NoHardwareFlagChanged"},
            {&settings.SettingsChanged, "SettingsChanged"},
            {&settings.ActiveSensorSettingsChanged, "ActiveSensorSettingsChanged"},
            {&settings.ToolModeChanged, "ToolModeChanged"},
            {&settings.PlaybackSpeedChanged, "PlaybackSpeedChanged"},
            {&settings.PlaybackRepeatChanged, "PlaybackRepeatChanged"},
        };
        for (const auto& event : events) {
            // The delegate keeps the Tap's address. Holding each Tap by unique_ptr keeps that
            // address fixed when the vector grows; Taps stored by value would move and leave
            // earlier delegates pointing at old storage.
            m_taps.push_back(std::make_unique<Tap>(*this, QString::fromLatin1(event.second)));
            event.first->AddHandler(MakeDelegate(m_taps.back().get(), &Tap::On));
        }
        settings.PlaybackRunChanged.AddHandler(MakeDelegate(this, &SettingsEventLog::OnPlaybackRun));
        settings.SensorSamplingRateChanged.AddHandler(MakeDelegate(this, &SettingsEventLog::OnSensorRate));
        control.CommonSamplingRateRangeChanged.AddHandler(MakeDelegate(this, &SettingsEventLog::OnRange));
        control.ActiveSettingsChanged.AddHandler(MakeDelegate(this, &SettingsEventLog::OnActiveSettings));
    }

    // The prefix is put into a regular expression unescaped and anchored at the start of the line.
    // The anchor is what keeps "SettingsChanged" from also matching "ActiveSettingsChanged". A
    // prefix such as "PlaybackRun" takes in every event whose name begins with it.
    QStringList Matching(const QString& prefix) const
    {
        return lines.filter(QRegularExpression(QLatin1Char('^') + prefix));
    }

    // Lines stand in the order the events were raised. Tests compare the whole list, so order and
    // surplus events count, and they clear it to leave out the events of their own preparation.
    QStringList lines;
    // Runs synchronously, while the event is still being raised and the operation behind it has
    // not returned. That lets a test change or delete the set in the middle of its own work. Left
    // empty, it does nothing.
    std::function<void(const QString&)> onEvent;

private:
    // One event's subscriber, naming it.
    class Tap : public ZEventHandlerHost
    {
    public:
        // Keeps a reference to the log, which owns the Tap, so the reference cannot outlive its
        // target. Being a nested class, it may call the log's private Add.
        Tap(SettingsEventLog& log, const QString& name) : m_log(log), m_name(name) {}
        void On(IExperimentSettings&, Args& args)
        {
            m_log.Add(m_name + QStringLiteral(" %1").arg(args.GetSettingsId()));
        }

    private:
        SettingsEventLog& m_log;
        QString m_name;
    };

    // The line is stored before the action runs, so the event is on record even when the action
    // deletes the set that raised it. If the action causes further events, their lines follow this
    // one.
    void Add(const QString& line)
    {
        lines.append(line);
        if (onEvent)
            onEvent(line);
    }
    void OnPlaybackRun(IExperimentSettings&, ZRunEventArgs& args)
    {
        Add(QStringLiteral("PlaybackRunChanged %1 %2").arg(args.GetRunNumber()).arg(args.GetSecondNumber()));
    }
    void OnSensorRate(IExperimentControl&, Conditions::ZSensorSamplingRateEventArgs& args)
    {
        // The rate is written as a period in seconds whatever its unit: 50 Hz appears as 0.02.
        // QString's default number format keeps six significant digits, so 86400 is written out in
        // full and not in exponent form.
        Add(QStringLiteral("SensorSamplingRateChanged %1").arg(UsablePeriod(args.GetNewRate())));
    }
    void OnRange(IExperimentControl&, ZCommonSamplingRateRangeEventArgs& args)
    {
        Add(QStringLiteral("CommonRange %1 %2")
                .arg(UsablePeriod(args.GetSlowestRate()))
                .arg(UsablePeriod(args.GetFastestRate())));
    }
    void OnActiveSettings(IExperimentControl&, ZExperimentControlEventArgs&)
    {
        Add(QStringLiteral("ActiveSettingsChanged"));
    }

    std::vector<std::unique_ptr<Tap>> m_taps;
};

// A started control with a numbered set 1, active, over the fixture's sensor
// (default 0.05 s, fastest 0.001 s, no slowest limit); the sensor's arrival
// has reached the settings.
class ExperimentSettingsTest : public ExperimentControlTest
{
public:
    // The order matters. The set must exist and be active before the sensor is announced, because
    // its entry for the sensor is made when that event arrives. The log comes last, so that none
    // of these steps appears in it.
    void SetUp() override
    {
        ExperimentControlTest::SetUp();
        settings = control->CreateSettings(1, false);
        control->SetActiveSettingsId(1);
        hardware->RaiseSensorEvent(hardware->SensorAdded, sensor);
        log = std::make_unique<SettingsEventLog>(*settings, *control);
    }
    // The log is subscribed to the set and the control, so it goes first, while both still exist.
    void TearDown() override
    {
        log.reset();
        ExperimentControlTest::TearDown();
    }

    // Looks only at the entries in use and gives null for a sensor without one. An entry parked
    // after its sensor was removed is not found here, which is how the tests tell the two
    // collections apart.
    ZSensorSettings* EntryOf(const FakeSensor* s) const
    {
        return settings->GetSensorSettingsCollection()->Find(s->GetEUID());
    }

    // The control owns the set; this is only a pointer to it. A test that deletes set 1 and
    // creates it again must assign the new pointer here, since EntryOf and the operations in the
    // case tables read it at the time of the call.
    ZExperimentSettings* settings = nullptr;
    std::unique_ptr<SettingsEventLog> log;
};

// Uses the base fixture because an announced sensor would already have filled the collection and
// become the active one. An infinite playback position means that the position for that run is
// unknown.
TEST_F(ExperimentControlTest, NewSettingsStartContinuousRecordAt20HzWithoutSensors)
{
    ZExperimentSettings* settings = control->CreateSettings(1, false);
    EXPECT_EQ(1, settings->GetSettingsId());
    EXPECT_EQ(RecordingMode::Continuous, settings->GetRecordingMode());
    EXPECT_EQ(ToolMode::Record, settings->GetToolMode());
    EXPECT_TRUE(settings->GetCommonSamplingRate().IsSamePeriod(SamplingRate(20.0, Hz)));
    EXPECT_FALSE(settings->GetUseCommonSamplingRate());
    EXPECT_TRUE(settings->GetSensorSettingsCollection()->IsEmpty());
    EXPECT_EQ(ZNumberedObjectID::Null(), settings->GetPlaybackRun());
    EXPECT_FALSE(settings->GetNoHardwareFlag());
    EXPECT_TRUE(std::isinf(settings->GetPlaybackPosition(1)));
    EXPECT_TRUE(settings->IsValid());
    EXPECT_FALSE(settings->GetReservedFlag());

    // A set made on its own (no control's registry) has the same defaults.
    ZExperimentSettings standalone(5);
    // IsSamePeriod would accept 0.05 s as well as 20 Hz. Checking the number and the unit
    // separately pins down how the default is stored, not only how long its period is.
    EXPECT_EQ(20.0, standalone.GetCommonSamplingRate().ToDouble());
    EXPECT_EQ(Hz, standalone.GetCommonSamplingRate().GetUnit());
}

// Each property of the source is moved off its default first: Manual instead of Continuous, 50 Hz
// instead of 20 Hz, tag 7 instead of 0. A property that CopyFrom passes over then shows up in the
// copy as a default, and one it takes cannot be mistaken for a default.
TEST_F(ExperimentSettingsTest, CopyFromTakesWhatDecidesTheNextRunAndLeavesTheRest)
{
    FakeSensor* partner = hardware->ConnectWorkingSensor(1001, 0.1);
    sensor->ShareClockWith(*partner);
    hardware->RaiseSensorEvent(hardware->SensorAdded, partner);
    settings->SetRecordingMode(RecordingMode::Manual);
    settings->SetCommonSamplingRate(SamplingRate(50.0, Hz));
    settings->SetPlaybackRun(RunNo(3));
    settings->SetPlaybackPosition(1, 2.5);
    settings->SetPlaybackPosition(2, 4.0);
    settings->SetTag(7);
    settings->SetToolMode(ToolMode::Calibrate);
    settings->SetNoHardwareFlag(true);
    settings->SetPlaybackSpeed(2);
    settings->SetPlaybackRepeat(true);
    const QUuid activeSensor = settings->GetActiveSensorId();
    ASSERT_FALSE(activeSensor.isNull());

    ZExperimentSettings copy(9);
    // Run 5 has a position in the copy but none in the source. CopyFrom makes unknown only the
    // runs the source has positions for, here 1 and 2, so the 1.0 has to survive.
    copy.SetPlaybackPosition(5, 1.0);
    copy.CopyFrom(*settings);
    EXPECT_EQ(RecordingMode::Manual, copy.GetRecordingMode());
    EXPECT_TRUE(copy.GetCommonSamplingRate().IsSamePeriod(SamplingRate(50.0, Hz)));
    EXPECT_EQ(settings->GetUseCommonSamplingRate(), copy.GetUseCommonSamplingRate());
    EXPECT_EQ(RunNo(3), copy.GetPlaybackRun());
    EXPECT_EQ(activeSensor, copy.GetActiveSensorId());
    EXPECT_TRUE(std::isinf(copy.GetPlaybackPosition(1))) << "positions are not copied, only made unknown";
    EXPECT_TRUE(std::isinf(copy.GetPlaybackPosition(2)));
    EXPECT_EQ(1.0, copy.GetPlaybackPosition(5));
    // Not copied.
    EXPECT_EQ(9, copy.GetSettingsId());
    EXPECT_EQ(0, copy.GetTag());
    EXPECT_EQ(ToolMode::Record, copy.GetToolMode());
    EXPECT_FALSE(copy.GetNoHardwareFlag());
    EXPECT_EQ(0, copy.GetPlaybackSpeed());
    EXPECT_FALSE(copy.GetPlaybackRepeat());
    EXPECT_TRUE(copy.GetTargetSensor().isNull());

    // Every sensor settings object is cloned for the copy, and the clones of
    // sensors on one clock are linked with each other only.
    ZSensorSettings* mine = copy.GetSensorSettingsCollection()->Find(sensor->GetEUID());
    ZSensorSettings* partners = copy.GetSensorSettingsCollection()->Find(partner->GetEUID());
    ASSERT_NE(nullptr, mine);
    ASSERT_NE(nullptr, partners);
    EXPECT_EQ(2, copy.GetSensorSettingsCollection()->GetCount());
    // The clone must be a separate object that carries the copy's number, 9. If the entry were
    // shared, or linked to the source's entries, a rate change in the copy would reach back into
    // the set it was taken from.
    EXPECT_NE(EntryOf(sensor), mine);
    EXPECT_EQ(9, mine->GetSettingsId());
    EXPECT_TRUE(mine->GetSamplingRate().IsSamePeriod(EntryOf(sensor)->GetSamplingRate()));
    EXPECT_TRUE(mine->IsLinkedWith(*partners));
    EXPECT_FALSE(mine->IsLinkedWith(*EntryOf(partner)));

    // Copying again replaces the clones.
    copy.CopyFrom(*settings);
    // Still two entries and not four: the second copy drops the earlier clones before it adds new
    // ones.
    EXPECT_EQ(2, copy.GetSensorSettingsCollection()->GetCount());
    copy.ClearSensorSettings();
    EXPECT_TRUE(copy.GetSensorSettingsCollection()->IsEmpty());
}

// The expected lists are complete and in order, so a missing, extra or swapped event fails the
// case. For a common rate or recording mode change the control's relay, "ActiveSettingsChanged",
// comes before the set's own event. Setting the same recording or tool mode is silent, while
// setting the no-hardware flag raises its event even when the value stays the same.
TEST_F(ExperimentSettingsTest, EachOperationRaisesItsEvents)
{
    struct Case
    {
        const char* name;
        std::function<void(ExperimentSettingsTest&)> operation;
        QStringList events;
    } cases[] = {
        {"common rate",
         [](ExperimentSettingsTest& t) { t.settings->SetCommonSamplingRate(SamplingRate(25.0, Hz)); },
         {"ActiveSettingsChanged", "CommonSamplingRateChanged 1"}},
        {"recording mode",
         [](ExperimentSettingsTest& t) { t.settings->SetRecordingMode(RecordingMode::FastMonitor); },
         {"ActiveSettingsChanged", "RecordingModeChanged 1"}},
        {"same recording mode",
         [](ExperimentSettingsTest& t) { t.settings->SetRecordingMode(RecordingMode::Continuous); },
         {}},
        {"no-hardware flag, unchanged",
         [](ExperimentSettingsTest& t) { t.settings->SetNoHardwareFlag(false); },
         {"NoHardwareFlagChanged 1"}},
        {"tool mode",
         [](ExperimentSettingsTest& t) { t.settings->SetToolMode(ToolMode::Calibrate); },
         {"ToolModeChanged 1"}},
        {"same tool mode", [](ExperimentSettingsTest& t) { t.settings->SetToolMode(ToolMode::Record); }, {}},
        {"playback speed",
         [](ExperimentSettingsTest& t) { t.settings->SetPlaybackSpeed(1); },
         {"PlaybackSpeedChanged 1"}},
        {"playback repeat",
         [](ExperimentSettingsTest& t) { t.settings->SetPlaybackRepeat(true); },
         {"PlaybackRepeatChanged 1"}},
        {"playback run while stopped",
         [](ExperimentSettingsTest& t) { t.settings->SetPlaybackRun(RunNo(2)); },
         {}},
        {"hardware notice",
         [](ExperimentSettingsTest& t) { t.settings->OnHardwareNotice(); },
         {"SettingsChanged 1"}},
        {"sensor rate",
         [](ExperimentSettingsTest& t) {
             // 50 Hz is logged as its period, 0.02. The event about the single sensor comes first,
             // the general SettingsChanged after it.
             t.settings->SetSensorSamplingRate(t.sensor, SamplingRate(50.0, Hz));
         },
         {"SensorSamplingRateChanged 0.02", "SettingsChanged 1"}},
        {"common rate made active",
         [](ExperimentSettingsTest& t) { t.settings->SetActiveSensorSettingsById(QUuid(), false); },
         {"ActiveSettingsChanged", "CommonSamplingRateChanged 1", "CommonRange 86400 0.001",
          "ActiveSensorSettingsChanged 1"}},
        {"unknown sensor made active",
         [](ExperimentSettingsTest& t) {
             // A random id belongs to no sensor, so the request is dropped whole: the active
             // sensor stays and nothing is raised. A null id is different; it makes the common
             // rate the active one, as the case before shows.
             t.settings->SetActiveSensorSettingsById(QUuid::createUuid(), true);
         },
         {}},
        {"common rate refused with one sensor",
         [](ExperimentSettingsTest& t) { t.settings->SetUseCommonSamplingRate(true); },
         {}},
        {"interfaces gone",
         [](ExperimentSettingsTest& t) {
             // Losing the interfaces ends in the same four events as making the common rate active
             // by hand. The range shows 0.001 s, the sensor's fastest, while its slow end of 86400
             // s does not come from the sensor, which has no slowest limit.
             Zuzer::InterfaceRemovedEventArgs args(nullptr, true);
             t.hardware->InterfaceRemoved.Raise(*t.hardware, args);
         },
         {"ActiveSettingsChanged", "CommonSamplingRateChanged 1", "CommonRange 86400 0.001",
          "ActiveSensorSettingsChanged 1"}},
    };
    for (const Case& c : cases) {
        // A fresh set for each operation.
        log.reset();
        // The steps repeat SetUp for a new set with the same number, so the "1" in the expected
        // lines holds for every case. The log is released before its set is deleted, and the new
        // one is attached after the sensor's arrival, whose events would otherwise lead each list.
        control->DeleteSettings(1, false);
        settings = control->CreateSettings(1, false);
        control->SetActiveSettingsId(1);
        hardware->RaiseSensorEvent(hardware->SensorAdded, sensor);
        log = std::make_unique<SettingsEventLog>(*settings, *control);

        c.operation(*this);
        EXPECT_EQ(c.events, log->lines) << c.name;
        // The switch to burst sampling goes to the hardware and leaves no line in the log, so this
        // case needs a check of its own. The names are compared as text, not as pointers.
        if (QLatin1String(c.name) == QLatin1String("recording mode")) {
            EXPECT_TRUE(hardware->frameMode.burst) << "fast monitoring is the hardware's burst sampling";
        }
    }
}

// The second set raises its own event when its rate changes, but no "ActiveSettingsChanged"
// follows, because the control relays only for the active set.
TEST_F(ExperimentSettingsTest, OnlyTheActiveSetIsRelayedAndSwitchingSetsActivatesThem)
{
    ZExperimentSettings* other = control->CreateSettings(2, false);
    SettingsEventLog otherLog(*other, *control);
    other->SetCommonSamplingRate(SamplingRate(5.0, Hz));
    EXPECT_EQ(QStringList{"CommonSamplingRateChanged 2"}, otherLog.lines);

    other->SetRecordingMode(RecordingMode::FastMonitor);
    // Cleared after the inactive set has got its recording mode, so the single true expected below
    // can come only from activating that set.
    hardware->frameMode.burstCalls.clear();
    control->SetActiveSettingsId(2);
    EXPECT_TRUE(other->IsActive());
    EXPECT_FALSE(settings->IsActive());
    EXPECT_EQ(QList<bool>{true}, hardware->frameMode.burstCalls) << "activating tells the hardware";
    // Number 0 selects no set, and the default settings take over. The list of burst calls stays
    // at one entry: falling back to the defaults does not send the hardware a false.
    control->SetActiveSettingsId(0);
    EXPECT_EQ(ZExperimentSettings::GetDefaultSettings(), control->GetActiveSettings());
    EXPECT_TRUE(ZExperimentSettings::GetDefaultSettings()->IsActive());
    EXPECT_EQ(QList<bool>{true}, hardware->frameMode.burstCalls) << "the default settings are not activated";
}

// The playback run is chosen before the tool mode, and switching the mode to Playback is what
// starts the replay. Both records are then cleared, so the next lines show only the change from
// run 1 to run 2: the running replay is ended before the new one begins.
TEST_F(ExperimentSettingsTest, PlaybackRunFollowsTheRuns)
{
    control->CreateRun();
    control->CreateRun();
    settings->SetPlaybackRun(RunNo(1));
    settings->SetToolMode(ToolMode::Playback);
    ASSERT_TRUE(control->IsPlayingBack());
    runControl.calls.clear();
    log->lines.clear();

    settings->SetPlaybackRun(RunNo(2));
    EXPECT_EQ(QStringList{"PlaybackRunChanged 2 1"}, log->Matching(QStringLiteral("PlaybackRun")));
    EXPECT_EQ((QStringList{"EndReplay", "BeginReplay 1 2"}), runControl.calls);

    // The run played before comes back as the playback run when it is restored.
    const QUuid first = control->GetRunParameterId(RunNo(1));
    // The parameter id had to be read beforehand, since it belongs to the run being deleted and
    // RestoreRun needs it to bring the run back.
    control->DeleteRun(RunNo(1), true, 0);
    log->lines.clear();
    control->RestoreRun(1, first);
    EXPECT_EQ(QStringList{"PlaybackRunChanged 1 1"}, log->Matching(QStringLiteral("PlaybackRun")));
    EXPECT_EQ(RunNo(1), settings->GetPlaybackRun());

    // Back to Record stops the playback.
    settings->SetToolMode(ToolMode::Record);
    EXPECT_TRUE(control->IsStopped());

    // A set without a playback run takes the current run.
    ZExperimentSettings* other = control->CreateSettings(3, false);
    ASSERT_EQ(ZNumberedObjectID::Null(), other->GetPlaybackRun());
    control->CreateRun();
    // Runs 1 and 2 exist by now, so the new run is number 3. The set picks it up although it is
    // not the active one.
    EXPECT_EQ(RunNo(3), other->GetPlaybackRun());
}

// SetUp's arrival event is all that happens here; no call selects a sensor. A single sensor
// becomes both active sensor and target by itself, and the common rate is then left unused.
TEST_F(ExperimentSettingsTest, OnlySensorBecomesActiveAndTarget)
{
    ZSensorSettings* entry = EntryOf(sensor);
    ASSERT_NE(nullptr, entry);
    EXPECT_EQ(sensor->GetEUID(), settings->GetActiveSensorId());
    EXPECT_EQ(sensor->GetEUID(), settings->GetTargetSensor());
    EXPECT_EQ(sensor, settings->GetActiveSensor());
    EXPECT_FALSE(settings->GetUseCommonSamplingRate());
    EXPECT_FALSE(settings->IsUsingCommonSamplingRate());
    EXPECT_TRUE(settings->GetCommonSamplingRate().IsSamePeriod(SamplingRate(0.05, S)));
    EXPECT_EQ(nullptr, ZExperimentSettings::GetDefaultSettings()->GetSensorSettingsCollection()->Find(
                           sensor->GetEUID()))
        << "the default settings hear of no sensor";
}

// The last column separates two kinds of refusal. The manager's own sensors are passed over
// without a word, while a digital adapter sensor or a photogate timer gets no entry but still
// raises SettingsChanged.
TEST_F(ExperimentSettingsTest, SensorsThatTakeNoRateGetNoSettings)
{
    struct Case
    {
        const char* name;
        int sensorId;
        bool digital;
        bool photogate;
        bool announced; // SettingsChanged raised
    } cases[] = {
        {"the manager's own sensor 33002", 33002, false, false, false},
        {"the manager's own sensor 21000", 21000, false, false, false},
        {"digital adapter sensor", 266, true, false, true},
        {"photogate timer", 1500, false, true, true},
    };
    for (const Case& c : cases) {
        FakeSensor* extra = hardware->ConnectWorkingSensor(c.sensorId, 0.1);
        // The traits are set before the event is raised because the set decides on an entry when
        // the sensor is announced.
        extra->m_digitalAdapter = c.digital;
        extra->m_photogate = c.photogate;
        log->lines.clear();
        hardware->RaiseSensorEvent(hardware->SensorAdded, extra);
        EXPECT_EQ(nullptr, EntryOf(extra)) << c.name;
        EXPECT_EQ(c.announced, log->lines.contains(QStringLiteral("SettingsChanged 1"))) << c.name;
        hardware->Disconnect(extra);
    }
}

TEST_F(ExperimentSettingsTest, AddedSensorStartsAtTheActiveRateWithinItsLimits)
{
    // Both rates are put at 0.001 s, the first sensor's fastest. The new sensor manages only 0.01
    // s, so its own entry and the common rate each have to give way, and the two are checked
    // separately.
    settings->SetSensorSamplingRate(sensor, SamplingRate(1.0, KHz));
    settings->SetCommonSamplingRate(SamplingRate(1.0, KHz));
    FakeSensor* slow = hardware->ConnectWorkingSensor(1001, 0.1);
    slow->m_burstPeriod = 0.01;
    hardware->RaiseSensorEvent(hardware->SensorAdded, slow);

    ASSERT_NE(nullptr, EntryOf(slow));
    EXPECT_TRUE(EntryOf(slow)->GetSamplingRate().IsSamePeriod(SamplingRate(0.01, S)))
        << "the active rate, slowed to what the sensor can do";
    EXPECT_TRUE(settings->GetCommonSamplingRate().IsSamePeriod(SamplingRate(0.01, S)))
        << "the common rate is slowed to the new sensor's fastest";
    EXPECT_EQ(sensor->GetEUID(), settings->GetActiveSensorId()) << "the active sensor stays";

    // A slower active rate is taken as it is.
    FakeSensor* third = hardware->ConnectWorkingSensor(1002, 0.1);
    // 2 Hz is a period of 0.5 s, well within the sensor's limits, so nothing is clamped. The rate
    // is set after connecting but before announcing the sensor, since it is the active rate at the
    // announcement that counts.
    settings->SetSensorSamplingRate(sensor, SamplingRate(2.0, Hz));
    hardware->RaiseSensorEvent(hardware->SensorAdded, third);
    EXPECT_TRUE(EntryOf(third)->GetSamplingRate().IsSamePeriod(SamplingRate(2.0, Hz)));
}

// The entry is compared by address: the same object moves to the parked collection and back, and
// so keeps its 50 Hz. The loop runs once for each event that can bring a sensor back, the second
// pass starting from what the first restored.
TEST_F(ExperimentSettingsTest, RemovedSensorsSettingsWaitForItsReturn)
{
    settings->SetSensorSamplingRate(sensor, SamplingRate(50.0, Hz));
    ZSensorSettings* entry = EntryOf(sensor);

    for (auto* returns : {&hardware->SensorPlaced, &hardware->SensorAdded}) {
        hardware->Disconnect(sensor);
        hardware->RaiseSensorEvent(hardware->SensorRemoved, sensor);
        EXPECT_EQ(nullptr, EntryOf(sensor));
        EXPECT_EQ(entry, settings->GetParkedSensorSettings().Find(sensor->GetEUID()));
        EXPECT_TRUE(settings->GetUseCommonSamplingRate()) << "without sensors the common rate is used";
        EXPECT_TRUE(settings->IsUsingCommonSamplingRate());
        EXPECT_EQ(nullptr, settings->GetActiveSensor());

        hardware->Reconnect(sensor);
        hardware->RaiseSensorEvent(*returns, sensor);
        EXPECT_EQ(entry, EntryOf(sensor)) << "the same settings come back";
        EXPECT_TRUE(entry->GetSamplingRate().IsSamePeriod(SamplingRate(50.0, Hz))) << "with their rate";
        EXPECT_EQ(sensor->GetEUID(), settings->GetActiveSensorId());
        EXPECT_FALSE(settings->GetUseCommonSamplingRate());
    }
}

// Hardware events may arrive without a sensor, so each handler has to cope with null. The existing
// entry must survive even the removal event, and SettingsChanged must still be raised at least
// once.
TEST_F(ExperimentSettingsTest, HooksSurviveMissingSensors)
{
    log->lines.clear();
    for (auto* event :
         {&hardware->SensorAdded, &hardware->SensorRemoved, &hardware->SensorPlaced,
          &hardware->SensorConnected, &hardware->SensorDisconnected, &hardware->SensorTurnedOn,
          &hardware->SensorTurnedOff, &hardware->SensorPeriodAssigned, &hardware->SensorPeriodChanged})
        hardware->RaiseSensorEvent(*event, nullptr);
    Zuzer::VideoSensorEventArgs video(nullptr);
    hardware->VideoSensorEvent1.Raise(*hardware, video);
    hardware->VideoSensorEvent2.Raise(*hardware, video);
    Zuzer::ChannelEventArgs channel(nullptr);
    hardware->ChannelConnected.Raise(*hardware, channel);
    EXPECT_NE(nullptr, EntryOf(sensor));
    EXPECT_FALSE(log->Matching(QStringLiteral("SettingsChanged")).isEmpty());

    // A sensor the settings never heard of changes nothing when it goes or returns.
    FakeSensor* stranger = hardware->ConnectWorkingSensor(1001, 0.1);
    // The stranger was connected but never announced by SensorAdded. SensorPlaced brings back
    // parked settings and does not create new ones, so it finds nothing to restore.
    hardware->RaiseSensorEvent(hardware->SensorPlaced, stranger);
    hardware->RaiseSensorEvent(hardware->SensorPeriodChanged, stranger);
    EXPECT_EQ(nullptr, EntryOf(stranger));
    settings->SetTargetSensor(QUuid::createUuid());
    EXPECT_EQ(sensor->GetEUID(), settings->GetTargetSensor()) << "an unknown target is ignored";
}

// The second sensor is connected but never announced, so it has no entry in the set. It can still
// become the target: what counts is that the hardware knows it and that it is active at that
// moment.
TEST_F(ExperimentSettingsTest, TargetSensorMustBeKnownAndSelectable)
{
    FakeSensor* other = hardware->ConnectWorkingSensor(1001, 0.1);
    other->m_active = false;
    settings->SetTargetSensor(other->GetEUID());
    EXPECT_EQ(sensor->GetEUID(), settings->GetTargetSensor());
    other->m_active = true;
    settings->SetTargetSensor(other->GetEUID());
    EXPECT_EQ(other->GetEUID(), settings->GetTargetSensor());
    EXPECT_TRUE(
        messages.GetLines().contains(QStringLiteral("ZExperimentSettings::SetTargetSensor : Sensor 1001")));
    // A null id clears the target. It is not treated like an unknown id, which leaves the present
    // target in place.
    settings->SetTargetSensor(QUuid());
    EXPECT_TRUE(settings->GetTargetSensor().isNull());

    // A sensor that becomes ready replaces a target that can no longer be chosen.
    settings->SetTargetSensor(other->GetEUID());
    other->m_active = false;
    // The event names the fixture's sensor, not the one that became inactive. Its arrival in the
    // ready state is the moment at which the stale target is noticed and replaced.
    hardware->RaiseSensorEvent(hardware->SensorTurnedOn, sensor);
    EXPECT_EQ(sensor->GetEUID(), settings->GetTargetSensor());
}

TEST_F(ExperimentSettingsTest, CommonRatesAreTheStandardRatesEveryReadySensorSupports)
{
    // Changing the fake's limit raises no event, so the list has to be rebuilt by hand. It runs
    // from slowest to fastest: 10 s at the front, 1 kHz or 0.001 s at the back.
    sensor->m_slowestPeriod = 10.0;
    settings->RebuildCommonSamplingRates();
    const std::vector<SamplingRate>& rates = settings->GetCommonSamplingRates();
    ASSERT_FALSE(rates.empty());
    EXPECT_TRUE(rates.front().IsSamePeriod(SamplingRate(10.0, S)));
    EXPECT_TRUE(rates.back().IsSamePeriod(SamplingRate(1.0, KHz)));
    // Rates are matched by period. Asking for 1 s finds the table's entry for the same period,
    // which is held in Hz.
    EXPECT_EQ(Hz, FindRate(rates, SamplingRate(1.0, S))->GetUnit());

    // Without a ready sensor the whole table is offered, and the common rate stays.
    sensor->m_ready = false;
    settings->RebuildCommonSamplingRates();
    EXPECT_EQ(60u, settings->GetCommonSamplingRates().size());
    EXPECT_TRUE(settings->GetFastestCommonSamplingRate().IsSamePeriod(SamplingRate(1.0, 7939)));
    EXPECT_TRUE(settings->GetSlowestCommonSamplingRate().IsSamePeriod(SamplingRate(24.0, 260)));
    log->lines.clear();
    const SamplingRate before = settings->GetCommonSamplingRate();
    settings->UpdateCommonSamplingRate(3, sensor);
    EXPECT_TRUE(log->lines.isEmpty());
    EXPECT_TRUE(settings->GetCommonSamplingRate().IsSamePeriod(before));

    // A common rate outside the one ready sensor's range becomes its default.
    sensor->m_ready = true;
    settings->SetCommonSamplingRate(SamplingRate(1.0, 7938));
    // The rate goes to the sensor's default, 0.05 s, and not to the nearer of its limits, 10 s or
    // 0.001 s. This differs from the arrival of a sensor, where a rate that is too fast is only
    // slowed to the limit.
    settings->UpdateCommonSamplingRate(3, nullptr);
    EXPECT_TRUE(settings->GetCommonSamplingRate().IsSamePeriod(SamplingRate(0.05, S)));
}

// Steps go to the neighbour in the list and not by a fixed amount: 20 Hz goes up to 25 Hz, then
// two steps down pass 20 Hz and end at 10 Hz.
TEST_F(ExperimentSettingsTest, CommonRateStepsThroughTheCommonRates)
{
    settings->SetCommonSamplingRate(SamplingRate(20.0, Hz));
    ASSERT_TRUE(settings->CanIncreaseCommonSamplingRate());
    settings->IncreaseCommonSamplingRate();
    EXPECT_TRUE(settings->GetCommonSamplingRate().IsSamePeriod(SamplingRate(25.0, Hz)));
    settings->DecreaseCommonSamplingRate();
    settings->DecreaseCommonSamplingRate();
    EXPECT_TRUE(settings->GetCommonSamplingRate().IsSamePeriod(SamplingRate(10.0, Hz)));

    settings->SetCommonSamplingRate(SamplingRate(1.0, KHz));
    EXPECT_FALSE(settings->CanIncreaseCommonSamplingRate()) << "the sensor's fastest";
    EXPECT_TRUE(settings->CanDecreaseCommonSamplingRate());

    // The control steps a given rate through the active set's common rates.
    SamplingRate rate(20.0, Hz);
    // The rate is changed in place and the set's own common rate is not the one stepped. The
    // result is 0 when a step was made and 5 when the rate is already the fastest.
    EXPECT_EQ(0, control->StepToFasterCommonRate(rate));
    EXPECT_TRUE(rate.IsSamePeriod(SamplingRate(25.0, Hz)));
    EXPECT_EQ(0, control->StepToSlowerCommonRate(rate));
    EXPECT_TRUE(rate.IsSamePeriod(SamplingRate(20.0, Hz)));
    rate = SamplingRate(1.0, KHz);
    EXPECT_EQ(5, control->StepToFasterCommonRate(rate));

    // A recording with these settings holds the rate.
    settings->SetCommonSamplingRate(SamplingRate(20.0, Hz));
    RecordRun();
    EXPECT_FALSE(settings->CanIncreaseCommonSamplingRate());
    settings->IncreaseCommonSamplingRate();
    EXPECT_TRUE(settings->GetCommonSamplingRate().IsSamePeriod(SamplingRate(20.0, Hz)));
    control->Stop();
}

// The case order matters. Once the second sensor has been announced its entry stays in the set, so
// the cases with a single entry come first. Playing back rules out the common rate even with two
// ready sensors.
TEST_F(ExperimentSettingsTest, CommonRateUseDependsOnStateSensorsAndTheSettingsFlag)
{
    FakeSensor* second = hardware->ConnectWorkingSensor(1001, 0.1);
    struct Case
    {
        const char* name;
        bool settingsFlag;
        bool secondSensor; // has settings and is ready
        ExperimentControls::RunState state;
        bool expected;
    } cases[] = {
        {"one ready sensor with the flag", true, false, Stopped, false},
        {"one sensor settings without the flag", false, false, Stopped, false},
        {"two sensors, stopped", true, true, Stopped, true},
        {"two sensors, monitoring", true, true, Monitoring, true},
        {"two sensors, playing back", true, true, PlayingBack, false},
    };
    for (const Case& c : cases) {
        control->SetSettingsFlag(c.settingsFlag);
        second->m_ready = c.secondSensor;
        if (c.secondSensor)
            hardware->RaiseSensorEvent(hardware->SensorAdded, second);
        settings->RebuildCommonSamplingRates();
        if (c.state == Monitoring) {
            ASSERT_TRUE(control->StartMonitoring());
        }
        if (c.state == PlayingBack) {
            // Playback needs a run to play, so one is created first. The Stop at the end of the
            // loop lets the next case begin from the stopped state.
            control->CreateRun();
            ASSERT_TRUE(control->StartPlayback());
        }
        EXPECT_EQ(c.expected, settings->CanUseCommonSamplingRate()) << c.name;
        control->Stop();
    }
}

TEST_F(ExperimentSettingsTest, SensorRatesWhileMonitoringPauseSamplingOnceAndTakeWhatTheHardwareTook)
{
    FakeSensor* second = hardware->ConnectWorkingSensor(1001, 0.1);
    hardware->RaiseSensorEvent(hardware->SensorAdded, second);
    // The first sensor turns any requested period into 0.021 s. 50 Hz asks for 0.02 s, so a result
    // of 0.021 proves that the value was read back from the hardware.
    sensor->m_roundPeriod = [](double) { return 0.021; };
    ASSERT_TRUE(control->StartMonitoring());
    hardware->calls.clear();
    runControl.calls.clear();

    // A named variable, because the call writes back the rate the hardware accepted. The second
    // sensor has no rounding set here and still ends at 0.021 s, so it was given what the first
    // one took. Sampling is stopped and started once for the pair, not once per sensor.
    SamplingRate rate(50.0, Hz);
    settings->SetSensorsSamplingRate({sensor, second}, rate);
    EXPECT_EQ((QStringList{"StopSampling 0 1", "StartSampling 1"}), hardware->calls);
    EXPECT_DOUBLE_EQ(0.021, UsablePeriod(rate));
    EXPECT_DOUBLE_EQ(0.021, sensor->GetSamplePeriod(true));
    EXPECT_DOUBLE_EQ(0.021, second->GetSamplePeriod(true));
    EXPECT_TRUE(EntryOf(second)->GetSamplingRate().IsSamePeriod(SamplingRate(0.021, S)));
    EXPECT_EQ(2, runControl.CountCalls(QStringLiteral("NotifySamplingRateChanged")));
    control->Stop();

    // While recording the rates stay.
    RecordRun();
    SamplingRate held(10.0, Hz);
    settings->SetSensorsSamplingRate({sensor}, held);
    EXPECT_DOUBLE_EQ(0.021, sensor->GetSamplePeriod(true));
    control->Stop();

    // Rates without a usable period reach neither the hardware nor the settings.
    const int sets = sensor->m_periodSets;
    // Copied for each pass because the call takes a rate it may modify and the elements of the
    // list are const. The null sensor in the call has to be tolerated as well.
    for (SamplingRate bad : {SamplingRate(std::numeric_limits<double>::quiet_NaN(), Hz),
                             SamplingRate(ZDataValue::MakeImaginary(2.0), Hz), SamplingRate(0.0, Hz),
                             SamplingRate::Undefined()}) {
        settings->SetSensorsSamplingRate({sensor, nullptr}, bad);
        EXPECT_EQ(sets, sensor->m_periodSets) << bad.DebugText().toStdString();
        EXPECT_TRUE(EntryOf(sensor)->GetSamplingRate().IsSamePeriod(SamplingRate(0.021, S)));
    }
}

TEST_F(ExperimentSettingsTest, SensorEventsKeepTheEntriesInStep)
{
    // A sensor whose limits tighten pulls a rate that is now too fast.
    settings->SetSensorSamplingRate(sensor, SamplingRate(1.0, KHz));
    sensor->m_burstPeriod = 0.01;
    hardware->RaiseSensorEvent(hardware->SensorPeriodAssigned, sensor);
    EXPECT_TRUE(EntryOf(sensor)->GetSamplingRate().IsSamePeriod(SamplingRate(0.01, S)));
    // 10 Hz is 0.1 s, slower than the new limit of 0.01 s, so the same event must leave this rate
    // alone.
    settings->SetSensorSamplingRate(sensor, SamplingRate(10.0, Hz));
    hardware->RaiseSensorEvent(hardware->SensorPeriodAssigned, sensor);
    EXPECT_TRUE(EntryOf(sensor)->GetSamplingRate().IsSamePeriod(SamplingRate(10.0, Hz)));

    // A period the hardware set reaches the active settings in the entry's unit.
    EntryOf(sensor)->SetSamplingRate(SamplingRate(10.0, Hz), false);
    // The hardware reports 0.04 s while the entry holds its rate in Hz, so the entry has to become
    // 1 / 0.04 = 25 Hz and not 0.04 in seconds.
    sensor->SetSamplePeriod(0.04);
    hardware->RaiseSensorEvent(hardware->SensorPeriodChanged, sensor);
    EXPECT_EQ(25.0, EntryOf(sensor)->GetSamplingRate().ToDouble());
    EXPECT_EQ(Hz, EntryOf(sensor)->GetSamplingRate().GetUnit());

    // Not the active settings: nothing.
    control->SetActiveSettingsId(0);
    sensor->SetSamplePeriod(0.05);
    hardware->RaiseSensorEvent(hardware->SensorPeriodChanged, sensor);
    EXPECT_EQ(25.0, EntryOf(sensor)->GetSamplingRate().ToDouble());
}

// The handler is called directly with the same empty rates both times, so the different outcome
// follows from the control's state alone. The arguments carry the veto back to the caller, hence a
// fresh object for the recording case.
TEST_F(ExperimentSettingsTest, RateChangeOfARecordingIsVetoed)
{
    Conditions::ZSensorSamplingRateEventArgs stopped(sensor->GetEUID(), SamplingRate(), SamplingRate(),
                                                     settings);
    log->lines.clear();
    settings->OnSensorSamplingRateChanging(*control, stopped);
    EXPECT_FALSE(stopped.IsVetoed());
    EXPECT_TRUE(stopped.GetSecondFlag());
    EXPECT_EQ(QStringList{"SettingsChanged 1"}, log->Matching(QStringLiteral("SettingsChanged")));

    RecordRun();
    Conditions::ZSensorSamplingRateEventArgs recording(sensor->GetEUID(), SamplingRate(), SamplingRate(),
                                                       settings);
    settings->OnSensorSamplingRateChanging(*control, recording);
    EXPECT_TRUE(recording.IsVetoed());
    control->Stop();
}

TEST_F(ExperimentSettingsTest, SetDeletedByItsOwnFollowerGoesOnlyAfterItsOperation)
{
    // The follower deletes the set from inside the set's own event, and again
    // from inside the control's relay of its rate change.
    struct Case
    {
        const char* trigger;
        std::function<void(ExperimentSettingsTest&)> operation;
    } cases[] = {
        {"SettingsChanged 1",
         [](ExperimentSettingsTest& t) {
             t.hardware->RaiseSensorEvent(t.hardware->SensorTurnedOn, t.sensor);
         }},
        {"ActiveSettingsChanged",
         [](ExperimentSettingsTest& t) { t.settings->SetActiveSensorSettingsById(QUuid(), true); }},
        {"ActiveSensorSettingsChanged 1",
         [](ExperimentSettingsTest& t) { t.settings->SetActiveSensorSettingsById(QUuid(), true); }},
    };
    for (const Case& c : cases) {
        log.reset();
        control->DeleteSettings(1, false);
        settings = control->CreateSettings(1, false);
        control->SetActiveSettingsId(1);
        hardware->RaiseSensorEvent(hardware->SensorAdded, sensor);
        log = std::make_unique<SettingsEventLog>(*settings, *control);
        // The lookup guards against a second deletion when the same line is raised again. It works
        // because the control stops finding the set as soon as it is deleted, although the object
        // itself is still in use.
        log->onEvent = [this, &c](const QString& line) {
            if (line == QLatin1String(c.trigger) && control->FindSettings(1))
                control->DeleteSettings(1, false);
        };
        // The deletion happens while the set's own code is still on the call stack. The control
        // therefore unregisters the set and falls back to the default settings at once, but must
        // keep the object until the operation has returned.
        c.operation(*this);
        EXPECT_EQ(nullptr, control->FindSettings(1)) << c.trigger;
        EXPECT_EQ(ZExperimentSettings::GetDefaultSettings(), control->GetActiveSettings()) << c.trigger;
        // The next registry call frees it.
        control->CreateSettings(1, false);
    }
}

TEST_F(ExperimentSettingsTest, TextsDescribeTheSets)
{
    // One header line for the set, then one line per sensor entry. Rates are written with six
    // decimals, so the layout changes when a rate's unit or the active sensor does.
    const QString expected =
        QStringLiteral("EC::Settings ID = 1, Common SR = 0.050000 Seconds, UseCommon = 0, "
                       "Recording mode = Continuous, Active Sensor = Sensor 1000\n"
                       "[Sensor 1000], SR = 0.050000 Seconds\n");
    EXPECT_EQ(expected, settings->ToString());
    control->CreateSettings(2, false);
    // Each text already ends in a newline, so the extra one leaves an empty line between two sets.
    EXPECT_TRUE(control->DescribeSettings().startsWith(expected + QLatin1Char('\n') +
                                                       QStringLiteral("EC::Settings ID = 2, ")));
    EXPECT_EQ(QStringLiteral("***Bad value***"), RecordingMode::GetName(9));
    // -1 has a name of its own, while other values outside the names give the bad-value text. The
    // smallest int is tried because arithmetic on it, such as negation, would overflow.
    EXPECT_EQ(QStringLiteral("Undefined"), ToolMode::GetName(-1));
    EXPECT_EQ(QStringLiteral("***Bad value***"), ToolMode::GetName(std::numeric_limits<int>::min()));
}

TEST_F(ExperimentControlTest, RunsWithoutAnActiveSetUseTheDefaultSettingsAndCreateNoSet)
{
    // The mode is moved away from Continuous so that the run's copy can be recognised as taken
    // from the default settings and not from a newly made set.
    ZExperimentSettings::GetDefaultSettings()->SetRecordingMode(RecordingMode::Manual);
    RecordRun();
    EXPECT_EQ(RecordingMode::Manual, control->GetRunSettingsCopy()->GetRecordingMode());
    control->Stop();
    ASSERT_TRUE(control->StartMonitoring());
    control->Stop();
    // Number 0 selects the default settings but is not a registered set, so looking it up gives
    // null and the description lists nothing, even after a recording and a monitoring run.
    EXPECT_EQ(nullptr, control->FindSettings(0));
    EXPECT_TRUE(control->DescribeSettings().isEmpty());
    EXPECT_EQ(ZExperimentSettings::GetDefaultSettings(), control->GetRunSettings());
}

} // namespace
