// One full Stopped -> Recording -> Stopped cycle of the experiment control
// over the scripted hardware manager (one working sensor), beside the same
// number of bare event raises to the same subscribers. The cycle raises its
// state, run and sampling events to three followers (the game controller, the
// count-down clock and the graph in the program); its cost above the raises
// is the state machine, the copy of the active settings with their sensor
// settings, the sampling calls and the run bookkeeping. It must stay far
// below the hardware manager's 50 ms poll.
#include "DataStore/Repository/IRepositoryRunControl.h"
#include "DataStore/RunParameters/ZDataParameterManager.h"
#include "DataStore/RunParameters/ZNumberedObjectID.h"
#include "ExperimentControl/ZExperimentControl.h"
#include "Foundation/Process/PowerRequest.h"
#include "Platform/IPowerRequests.h"
#include "fakes/ScriptedZuzer.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using Control = ExperimentControls::IExperimentControl;

// A repository's run control that keeps nothing; runs never receive data, so
// each cycle's empty run is deleted again as in the program.
class QuietRunControl : public ZData::IRepositoryRunControl
{
public:
    void DeleteRun(int, int, bool, int) override {}
    void UndeleteRun(const QUuid&) override {}
    void DeleteRunById(const QUuid&, int) override {}
    bool RunExists(int, int) const override { return false; }
    bool RunHasData(int, int) const override { return false; }
    void DeleteRunByIdKeep(const QUuid&, bool, int) override {}
    void RestoreRun(const QUuid&) override {}
    void DeleteSnapshot(int, const QUuid&, bool) override {}
    void UndeleteSnapshot(int, const QUuid&) override {}
    void DiscardSnapshot(int, const QUuid&) override {}
    void BeginDataCollection(int, int, const QString&, int, double, bool, double) override {}
    void ResumeDataCollection(int) override {}
    void StartTriggeredRun(double, double) override {}
    int SetManualSampleValue(const ZData::ZManualSamplingTarget&, const ZDataValue&) override { return 0; }
    void EndDataCollection() override {}
    void BeginLoggedDataCollection(const std::vector<Zuzer::ISensor*>&, int, const QString&) override {}
    void EndLoggedDataCollection() override {}
    void BeginManualSampling(int, int, const QString&, int) override {}
    void EndManualSampling() override {}
    void BeginLoggedManualDataCollection(const std::vector<Zuzer::ISensor*>&, int, const QString&) override {}
    void EndLoggedManualDataCollection() override {}
    void DefineRun(int, int, const QString&) override {}
    void SetManualSamplingTarget(const ZData::ZManualSamplingTarget&) override {}
    void SetManualSamplingTargets(const ZData::ZManualSamplingTargets&) override {}
    ZData::ZManualSamplingTarget GetManualSamplingTarget() const override { return {}; }
    ZData::ZManualSamplingTargets GetManualSamplingTargets() const override { return {}; }
    void NotifySamplingRateChanged() override {}
    void SetStopTime(double) override {}
    ZData::IDataReplayControl* GetReplayControl() const override { return nullptr; }
    void BeginReplay(int, int) override {}
    void EndReplay() override {}
    ZData::IDataTimer* GetDataTimer() const override { return nullptr; }
};

class QuietPower : public IPowerRequests
{
public:
    bool SetRequest(bool, bool) override { return true; }
    void SignalActivity(bool) override {}
};

// A follower of the control: it reads the state on every event, as the
// game's controller and clock do.
class Follower : public ZEventHandlerHost
{
public:
    explicit Follower(Control& control)
    {
        control.StateChanging.AddHandler(MakeDelegate(this, &Follower::OnState));
        control.StateChanged.AddHandler(MakeDelegate(this, &Follower::OnState));
        control.RunCreated.AddHandler(MakeDelegate(this, &Follower::OnRun));
        control.RunDeleted.AddHandler(MakeDelegate(this, &Follower::OnRun));
        control.CurrentRunChanged.AddHandler(MakeDelegate(this, &Follower::OnRun));
        control.SamplingPrepared.AddHandler(MakeDelegate(this, &Follower::OnPrepared));
    }
    void OnState(Control& control, ExperimentControls::ZExperimentControlEventArgs& args)
    {
        sum += args.GetNewState() + control.GetState();
        ++raises;
    }
    void OnRun(Control&, ExperimentControls::ZRunEventArgs& args)
    {
        sum += args.GetRunNumber();
        ++raises;
    }
    void OnPrepared(Control&, ZEventArgs&) { ++raises; }

    long sum = 0;
    long raises = 0;
};

// The control with its collaborators, started, and three followers.
struct CycleSetup
{
    CycleSetup()
    {
        Namespaces::ClearNamespaces();
        ZDataParameterManager::CreateInstance();
        hardware.keepLog = false;
        FakeSensor* sensor = hardware.ConnectWorkingSensor();
        previousPower = SetPowerRequestService(&power);
        ZExperimentControl::SetRunControl(&runControl);
        control = ZExperimentControl::Instance();
        control->StartSubsystem();
        // As a document sets it up: an active settings set that knows the
        // sensor, so each start copies the set and its sensor settings.
        control->CreateSettings(1, false);
        control->SetActiveSettingsId(1);
        hardware.RaiseSensorEvent(hardware.SensorAdded, sensor);
        for (auto& follower : followers)
            follower = std::make_unique<Follower>(*control);
    }
    ~CycleSetup()
    {
        for (auto& follower : followers)
            follower.reset();
        control->ShutdownSubsystem();
        ZExperimentControl::SetRunControl(nullptr);
        SetPowerRequestService(previousPower);
        ZDataParameterManager::DestroyInstance();
        Namespaces::ClearNamespaces();
    }
    void Cycle()
    {
        Namespaces::ZNumberedObjectID run;
        control->RecordNewRun(run);
        control->Stop();
    }
    // How many deliveries one cycle makes to one follower.
    long RaisesPerCycle()
    {
        const long before = followers[0]->raises;
        Cycle();
        return followers[0]->raises - before;
    }

    ScriptedZuzer hardware;
    QuietRunControl runControl;
    QuietPower power;
    IPowerRequests* previousPower = nullptr;
    ZExperimentControl* control = nullptr;
    std::unique_ptr<Follower> followers[3];
};

void BM_RecordStopCycle(benchmark::State& state)
{
    CycleSetup setup;
    const long raises = setup.RaisesPerCycle();
    for (auto _ : state) {
        setup.Cycle();
        benchmark::DoNotOptimize(setup.followers[0]->sum);
    }
    if (setup.control->GetState() != ExperimentControls::Stopped || !setup.control->GetRunNumbers().isEmpty())
        state.SkipWithError("the cycle did not end stopped with its empty run deleted");
    state.counters["raises"] = static_cast<double>(raises);
}
BENCHMARK(BM_RecordStopCycle);

void BM_BareRaises(benchmark::State& state)
{
    CycleSetup setup;
    const long raises = setup.RaisesPerCycle();
    ExperimentControls::ZExperimentControlEventArgs args(Namespaces::ZNumberedObjectID(), 0, 2, 1, false);
    for (auto _ : state) {
        for (long i = 0; i < raises; ++i)
            setup.control->StateChanged.Raise(*setup.control, args);
        benchmark::DoNotOptimize(setup.followers[0]->sum);
    }
    state.counters["raises"] = static_cast<double>(raises);
}
BENCHMARK(BM_BareRaises);

} // namespace
