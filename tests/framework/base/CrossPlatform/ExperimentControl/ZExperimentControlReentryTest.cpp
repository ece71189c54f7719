/*
 * Checks that the experiment control survives a subscriber that pulls everything away from inside
 * an event. Each table entry names an event, a way to subscribe to it and an action that makes the
 * control raise it. The subscriber then stops the control, deletes its runs and settings and
 * activates a new set while the raising call is still under way. After that the control has to
 * record and stop as usual, and the state is put back for the next entry. The entries share one
 * fixture, so that clearing up is part of the test.
 */
#include "ExperimentControlFixture.h"

#include <functional>
#include <memory>

using namespace ExperimentControls;
using Namespaces::ZNumberedObjectID;

namespace {

// Calls back into the control the first time the event is raised.
template <class Args> class CallBack : public ZEventHandlerHost
{
public:
    // Subscribes at once, so the object must exist before the action that raises the event is run.
    CallBack(ZEvent<IExperimentControl&, Args&>& event, std::function<void()> action)
        : m_action(std::move(action))
    {
        event.AddHandler(MakeDelegate(this, &CallBack::On));
    }
    void On(IExperimentControl&, Args&)
    {
        if (fired)
            return;
        // Set before the action runs, because the action can raise the same event again: stopping
        // changes the state and activating a set changes the active settings. Set afterwards, the
        // callback would call itself without end.
        fired = true;
        m_action();
    }
    // Public so that its address can be handed out to the test, which sees the subscriber only
    // through its base class.
    bool fired = false;

private:
    std::function<void()> m_action;
};

using Subscribe =
    std::function<std::unique_ptr<ZEventHandlerHost>(ZExperimentControl&, std::function<void()>, bool*&)>;

// Turns a pointer to an event member into a function that builds the matching subscriber. The
// argument type is hidden inside the lambda, so events with different arguments fit into one
// table.
template <class Args> Subscribe On(ZEvent<IExperimentControl&, Args&> IExperimentControl::*event)
{
    return [event](ZExperimentControl& control, std::function<void()> action, bool*& fired) {
        auto callBack = std::make_unique<CallBack<Args>>(control.*event, std::move(action));
        // Points into the subscriber on the heap. Moving the unique_ptr does not move the object,
        // so the flag can be read for as long as the returned host lives.
        fired = &callBack->fired;
        return std::unique_ptr<ZEventHandlerHost>(std::move(callBack));
    };
}

// Starts a recording whose outcome the subscriber decides.
void Record(ExperimentControlTest& t)
{
    ZNumberedObjectID run;
    t.control->RecordNewRun(run);
}

TEST_F(ExperimentControlTest, EveryEventsSubscriberMayTearTheControlsWorldDown)
{
    using T = ExperimentControlTest;
    struct Case
    {
        // Names the entry in failure messages, since the checks below are shared by the whole
        // table.
        const char* event;
        Subscribe subscribe;
        // Has to bring about the event with the subscriber already attached, and goes on running
        // after the subscriber has torn everything down.
        std::function<void(T&)> trigger;
    } cases[] = {
        {"ErrorOccurred", On(&IExperimentControl::ErrorOccurred),
         [](T& t) {
             Record(t);
             t.hardware->RaiseError(3);
         }},
        {"SubsystemStopping", On(&IExperimentControl::SubsystemStopping),
         [](T& t) {
             Record(t);
             t.control->StopSubsystem();
             t.control->StartSubsystem();
         }},
        {"HardwareStatusChanged", On(&IExperimentControl::HardwareStatusChanged),
         [](T& t) {
             // The notice carries no interface, and the control still has to pass on the status
             // change.
             Zuzer::InterfaceEventArgs args(nullptr);
             t.hardware->InterfaceConnected.Raise(*t.hardware, args);
         }},
        {"StateChanging", On(&IExperimentControl::StateChanging), [](T& t) { Record(t); }},
        {"StateChanged", On(&IExperimentControl::StateChanged), [](T& t) { Record(t); }},
        {"ActiveSettingsChanging", On(&IExperimentControl::ActiveSettingsChanging),
         [](T& t) {
             // The subscriber deletes set 1 while it is being activated and makes set 5 active, so
             // the activation under way must not go on to use the deleted set.
             t.control->CreateSettings(1, false);
             t.control->SetActiveSettingsId(1);
         }},
        {"ActiveSettingsChanged", On(&IExperimentControl::ActiveSettingsChanged),
         [](T& t) {
             t.control->CreateSettings(1, false);
             t.control->SetActiveSettingsId(1);
         }},
        {"VideoSensorAnnounced", On(&IExperimentControl::VideoSensorAnnounced),
         [](T& t) {
             Zuzer::VideoSensorEventArgs args(nullptr);
             t.hardware->VideoSensorAdded.Raise(*t.hardware, args);
         }},
        {"VideoSensorGone", On(&IExperimentControl::VideoSensorGone),
         [](T& t) {
             Zuzer::VideoSensorEventArgs args(nullptr);
             t.hardware->VideoSensorChanged.Raise(*t.hardware, args);
         }},
        {"SamplingPrepared", On(&IExperimentControl::SamplingPrepared), [](T& t) { Record(t); }},
        {"RunCreated", On(&IExperimentControl::RunCreated), [](T& t) { Record(t); }},
        {"RunResumed", On(&IExperimentControl::RunResumed),
         [](T& t) {
             // The run is created first, so that the recording goes into a run that exists and
             // counts as resumed instead of created.
             t.control->RecordIntoRun(ZNumberedObjectID(QStringLiteral("Run"), t.control->CreateRun()));
         }},
        {"RunDeleted", On(&IExperimentControl::RunDeleted),
         [](T& t) {
             t.control->DeleteRun(ZNumberedObjectID(QStringLiteral("Run"), t.control->CreateRun()), false, 0);
         }},
        {"RunDeletedRestorable", On(&IExperimentControl::RunDeletedRestorable),
         [](T& t) {
             t.control->DeleteRun(ZNumberedObjectID(QStringLiteral("Run"), t.control->CreateRun()), true, 0);
         }},
        {"RunRestored", On(&IExperimentControl::RunRestored),
         [](T& t) {
             const ZNumberedObjectID run(QStringLiteral("Run"), t.control->CreateRun());
             // Read before the deletion, because the parameter store no longer finds a run once it
             // is hidden, and restoring needs this id.
             const QUuid id = t.control->GetRunParameterId(run);
             t.control->DeleteRun(run, true, 0);
             t.control->RestoreRun(run.GetNumber(), id);
         }},
        {"RunRenamed", On(&IExperimentControl::RunRenamed), [](T& t) { t.control->CreateRun(); }},
        {"CurrentRunChanged", On(&IExperimentControl::CurrentRunChanged), [](T& t) { Record(t); }},
        {"SamplingRateChanging", On(&IExperimentControl::SamplingRateChanging),
         [](T& t) { t.control->SetAllSamplingRates(SamplingRate(10.0, 7936), true); }},
        {"SamplingRateChanged", On(&IExperimentControl::SamplingRateChanged),
         [](T& t) { t.control->SetAllSamplingRates(SamplingRate(10.0, 7936), true); }},
        {"CommonSamplingRateRangeChanged", On(&IExperimentControl::CommonSamplingRateRangeChanged),
         [](T& t) {
             // A set is made active first; then the sensor is announced and turned on, in the
             // order a real one would be.
             t.control->CreateSettings(1, false);
             t.control->SetActiveSettingsId(1);
             t.hardware->RaiseSensorEvent(t.hardware->SensorAdded, t.sensor);
             t.hardware->RaiseSensorEvent(t.hardware->SensorTurnedOn, t.sensor);
         }},
    };
    for (const Case& c : cases) {
        runControl.runsWithData.insert(1);
        // Whatever the subscriber is told, it stops everything, throws the
        // runs and settings away, makes a new set active and sets rates.
        const auto tearDown = [this] {
            // Stopping comes first, so that the runs and settings are not deleted under a
            // recording in progress. Set 5 differs from the set 1 that the triggers use, so the
            // two cannot be confused.
            control->Stop();
            control->DeleteAllRuns(false, 0);
            control->DeleteAllSettings(false);
            control->CreateSettings(5, false);
            control->SetActiveSettingsId(5);
            control->SetAllSamplingRates(SamplingRate(20.0, 7936), true);
        };
        bool* fired = nullptr;
        std::unique_ptr<ZEventHandlerHost> subscriber = c.subscribe(*control, tearDown, fired);
        c.trigger(*this);
        // The flag lives inside the subscriber and has to be read before the reset below destroys
        // it.
        EXPECT_TRUE(*fired) << c.event;
        subscriber.reset();

        // The control comes out whole: it stops, records and stops again.
        control->Stop();
        EXPECT_TRUE(control->IsStopped()) << c.event;
        EXPECT_EQ(0, LastPowerLevel()) << c.event;
        ZNumberedObjectID run;
        // A recording that starts again shows that no half-finished state was left by the
        // interrupted call.
        EXPECT_TRUE(control->RecordNewRun(run)) << c.event;
        control->Stop();
        EXPECT_TRUE(control->IsStopped()) << c.event;
        // Returns to the state the next entry expects: no runs, no numbered settings, id 0 active
        // and the fake hardware not sampling.
        control->DeleteAllRuns(false, 0);
        control->DeleteAllSettings(false);
        control->SetActiveSettingsId(0);
        hardware->sampling = false;
    }
}

} // namespace
