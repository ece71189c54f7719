/*
 * Plays a stored run back through the replay control of the experiment control's repository and
 * passes the replay's events on to the control's listeners. StartPlayback subscribes to the replay
 * and requests the state change, BeginPlayback does the work of entering PlayingBack, and
 * StopPlayback changes the state before it unsubscribes. Between these, the operations look the
 * replay up afresh on each call, while m_followed only records whose events are subscribed to.
 * Events travel the other way: the handlers turn them into a PlaybackEvent, and a time update also
 * stores the position in the run settings.
 */
#include "ExperimentControl/ZPlaybackController.h"

#include "DataStore/Contracts/IDataReplayControl.h"
#include "DataStore/Repository/IRepositoryRunControl.h"
#include "ExperimentControl/ZExperimentControl.h"
#include "ExperimentControl/ZExperimentControl_p.h"
#include "ExperimentControl/ZRunManager.h"
#include "Foundation/Process/PowerRequest.h"

#include <cfloat>
#include <cmath>
#include <limits>

using namespace ExperimentControls;

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// An empty or imaginary bound reads as NaN.
double BoundOf(const ZDataValue& value)
{
    return value.IsEmpty() ? NaN : value.ToDouble();
}

bool SameTime(double a, double b)
{
    // The equality test comes first because two equal infinities differ by NaN, which the
    // tolerance test would reject. A NaN on either side makes both tests false, so a missing bound
    // never counts as reached.
    return a == b || std::fabs(b - a) < DBL_EPSILON;
}

} // namespace

ZPlaybackController::ZPlaybackController(ZExperimentControl& control) : m_control(control), m_position(NaN) {}

ZPlaybackController::~ZPlaybackController()
{
    // While a replay is still followed this asks m_control for its run control, so the control
    // must still be able to answer when this object is destroyed.
    EndFollowing();
}

// The replay is fetched on each call and not kept, so a change of repository takes effect at once.
// Callers must expect null.
ZData::IDataReplayControl* ZPlaybackController::Replay() const
{
    ZData::IRepositoryRunControl* runControl = m_control.RunControl();
    return runControl ? runControl->GetReplayControl() : nullptr;
}

ZExperimentSettings* ZPlaybackController::PlaybackSettings() const
{
    // Without a settings set of the active id the default settings stand in.
    return m_control.GetActiveSettings();
}

// ---- following the replay ----

void ZPlaybackController::Follow(ZData::IDataReplayControl* replay)
{
    // Following the same replay again must not add the handlers a second time, or each replay
    // event would be raised twice.
    if (replay == m_followed)
        return;
    EndFollowing();
    if (!replay)
        return;
    replay->PlaybackStarted.AddHandler(MakeDelegate(this, &ZPlaybackController::OnStarted));
    replay->PlaybackPaused.AddHandler(MakeDelegate(this, &ZPlaybackController::OnPaused));
    replay->SpeedChanged.AddHandler(MakeDelegate(this, &ZPlaybackController::OnSpeedChanged));
    replay->ReplayTimeUpdated.AddHandler(MakeDelegate(this, &ZPlaybackController::OnTimeUpdated));
    replay->ReplayVolumeChanged.AddHandler(MakeDelegate(this, &ZPlaybackController::OnVolumeChanged));
    m_followed = replay;
}

void ZPlaybackController::EndFollowing()
{
    ZData::IDataReplayControl* replay = m_followed;
    // The pointer is forgotten before the early return below. The old one is only compared by
    // address and is not dereferenced unless it is still the current replay.
    m_followed = nullptr;
    // A replay control that went with its repository took the subscriptions along.
    if (!replay || replay != Replay())
        return;
    replay->PlaybackStarted.RemoveHandler(MakeDelegate(this, &ZPlaybackController::OnStarted));
    replay->PlaybackPaused.RemoveHandler(MakeDelegate(this, &ZPlaybackController::OnPaused));
    replay->SpeedChanged.RemoveHandler(MakeDelegate(this, &ZPlaybackController::OnSpeedChanged));
    replay->ReplayTimeUpdated.RemoveHandler(MakeDelegate(this, &ZPlaybackController::OnTimeUpdated));
    replay->ReplayVolumeChanged.RemoveHandler(MakeDelegate(this, &ZPlaybackController::OnVolumeChanged));
}

bool ZPlaybackController::StartPlayback()
{
    // Subscribing comes before the state change so that events the replay raises during the
    // transition already reach the handlers.
    Follow(Replay());
    const bool started = m_control.ChangeState(PlayingBack);
    // A refused change does not always mean that nothing plays: when playback was already running,
    // its subscriptions must stay.
    if (!started && !m_control.IsPlayingBack())
        EndFollowing();
    return started;
}

void ZPlaybackController::StopPlayback()
{
    // The handlers stay in place during the state change, so events raised while stopping are
    // still passed on. They are removed whether or not the change succeeds.
    m_control.ChangeState(Stopped);
    EndFollowing();
}

Error::Enum ZPlaybackController::BeginPlayback(RunState& state)
{
    // An early error return leaves the caller with Stopped; PlayingBack is set only once the run
    // has been prepared.
    state = Stopped;
    const int currentRun = m_control.GetCurrentRunId().GetNumber();
    // Run number 0 means no run. A current run is required even when the settings name another run
    // for playback.
    if (currentRun == 0) {
        EC_FIRE_ERROR(Error::NoCurrentRun);
        return Error::NoCurrentRun;
    }
    ZExperimentSettings* settings = PlaybackSettings();
    // Settings without a playback run play the current run.
    int run = settings->GetPlaybackRun().GetNumber();
    // With current run 4, a playback run of 0 plays run 4, while a playback run of 2 plays run 2.
    if (run == 0)
        run = currentRun;
    if (ZData::IRepositoryRunControl* runControl = m_control.RunControl())
        runControl->BeginReplay(ZRunManager::RunDataGroup, run);

    double position = settings->GetPlaybackPosition(run);
    // Positive infinity stands for the start of the run: the call below overwrites position with
    // the lower bound and the end is discarded. If the replay has no lower bound, position becomes
    // NaN, SeekPlayback refuses it and the replay stays where it is.
    if (std::isinf(position) && position > 0.0) {
        double end = NaN;
        GetPlaybackRange(position, end);
    }
    SetPlaybackSpeed(settings->GetPlaybackSpeed());
    SeekPlayback(position);
    state = PlayingBack;
    SetPowerRequest(2);
    return Error::Ok;
}

// ---- the operations ----

bool ZPlaybackController::PausePlayback()
{
    ZData::IDataReplayControl* replay = Replay();
    if (!replay || !replay->IsPlaying())
        return false;
    replay->Pause();
    return true;
}

bool ZPlaybackController::ResumePlayback()
{
    ZData::IDataReplayControl* replay = Replay();
    if (!replay || !replay->IsReplayActive())
        return false;
    // The speed is taken from the settings again, so one set only on the replay since then is
    // replaced.
    SetPlaybackSpeed(PlaybackSettings()->GetPlaybackSpeed());
    replay->Play();
    return true;
}

bool ZPlaybackController::CanPlay() const
{
    ZData::IDataReplayControl* replay = Replay();
    // This is the same condition that ResumePlayback checks before it plays.
    return replay && replay->IsReplayActive();
}

bool ZPlaybackController::IsReplaying() const
{
    ZData::IDataReplayControl* replay = Replay();
    return replay && replay->IsPlaying();
}

void ZPlaybackController::SetPlaybackSpeed(int speed)
{
    if (ZData::IDataReplayControl* replay = Replay())
        replay->SetSpeed(speed);
}

int ZPlaybackController::GetPlaybackSpeed() const
{
    ZData::IDataReplayControl* replay = Replay();
    return replay ? replay->GetSpeed() : 0;
}

std::pair<int, int> ZPlaybackController::GetPlaybackSpeedRange() const
{
    std::pair<int, int> range{0, 0};
    if (ZData::IDataReplayControl* replay = Replay())
        replay->GetSpeedRange(range.first, range.second);
    return range;
}

bool ZPlaybackController::CanIncreaseSpeed() const
{
    // With a range of 1 to 8 and a speed of 8 this is false, while CanDecreaseSpeed is true.
    return Replay() && GetPlaybackSpeed() < GetPlaybackSpeedRange().second;
}

bool ZPlaybackController::CanDecreaseSpeed() const
{
    return Replay() && GetPlaybackSpeed() > GetPlaybackSpeedRange().first;
}

int ZPlaybackController::SeekPlayback(double time)
{
    ZData::IDataReplayControl* replay = Replay();
    if (!replay)
        return Error::Ok;
    // NaN must be caught here because it fails every comparison below and would reach the replay
    // unclamped.
    if (std::isnan(time))
        return Error::InvalidParameterValue;
    double start = NaN;
    double end = NaN;
    GetPlaybackRange(start, end);
    // A bound the replay does not have does not clamp.
    if (!std::isnan(end) && time > end)
        time = end;
    // In a range of 2 to 10, a time of 12 becomes 10 and a time of 1 becomes 2. The start is
    // applied last, so it wins if the bounds ever cross.
    if (!std::isnan(start) && time < start)
        time = start;
    replay->Seek(time);
    return Error::Ok;
}

double ZPlaybackController::GetPlaybackTime() const
{
    ZData::IDataReplayControl* replay = Replay();
    return replay ? replay->GetCurrentReplayTime() : NaN;
}

void ZPlaybackController::GetPlaybackRange(double& start, double& end) const
{
    // Both outputs are overwritten even without a replay, so callers never keep the values they
    // passed in.
    start = NaN;
    end = NaN;
    ZData::IDataReplayControl* replay = Replay();
    if (!replay)
        return;
    ZDataValue first;
    ZDataValue last;
    replay->GetRange(first, last);
    start = BoundOf(first);
    end = BoundOf(last);
}

void ZPlaybackController::StepPlayback(int kind)
{
    ZData::IDataReplayControl* replay = Replay();
    if (!replay)
        return;
    switch (kind) {
    case 0:
        replay->StepForward();
        break;
    case 1:
    case 2:
        replay->StepBack();
        break;
    case 3:
    case 4:
        replay->Rewind();
        break;
    case 5:
        replay->GoToEnd();
        break;
    default:
        break;
    }
}

void ZPlaybackController::SetPlaybackVolume(double volume)
{
    if (ZData::IDataReplayControl* replay = Replay())
        replay->SetVolume(volume);
}

void ZPlaybackController::SetPlaybackMuted(bool muted)
{
    if (ZData::IDataReplayControl* replay = Replay())
        replay->SetMuted(muted);
}

bool ZPlaybackController::IsPlaybackMuted() const
{
    ZData::IDataReplayControl* replay = Replay();
    return replay && replay->IsMuted();
}

bool ZPlaybackController::IsAtPlaybackStart() const
{
    double start = NaN;
    double end = NaN;
    GetPlaybackRange(start, end);
    // Without a replay or a lower bound the answer is false.
    return Replay() && SameTime(GetPlaybackTime(), start);
}

bool ZPlaybackController::IsAtPlaybackEnd() const
{
    double start = NaN;
    double end = NaN;
    GetPlaybackRange(start, end);
    return Replay() && SameTime(GetPlaybackTime(), end);
}

// ---- the replay's events ----

void ZPlaybackController::Raise(int kind, double time)
{
    // Kind 0 reports playing, 1 not playing and 2 a new replay time. Speed and run start value are
    // read at the moment of raising.
    ZData::IDataReplayControl* replay = Replay();
    const int speed = replay ? replay->GetSpeed() : 0;
    const double second = replay ? replay->GetRunStartValue() : NaN;
    PlaybackEventArgs args(kind, time, speed, second);
    m_control.PlaybackEvent.Raise(m_control, args);
}

void ZPlaybackController::RaiseStatus()
{
    // Speed and volume changes have no kind of their own; they repeat the present playing state so
    // that listeners read the values again.
    Raise(IsReplaying() ? 0 : 1, GetPlaybackTime());
}

void ZPlaybackController::OnStarted(ZData::IDataReplayControl&)
{
    Raise(0, GetPlaybackTime());
}

void ZPlaybackController::OnPaused(ZData::IDataReplayControl&)
{
    Raise(1, GetPlaybackTime());
}

void ZPlaybackController::OnSpeedChanged(ZData::IDataReplayControl&)
{
    RaiseStatus();
}

void ZPlaybackController::OnVolumeChanged(ZData::IDataReplayControl&,
                                          ZData::ZDataReplayVolumeChangedEventArgs&)
{
    RaiseStatus();
}

void ZPlaybackController::OnTimeUpdated(ZData::IDataReplayControl&,
                                        ZData::ZDataReplayTimeUpdatedEventArgs& args)
{
    const ZDataValue& time = args.GetTime();
    m_position = time.IsEmpty() ? NaN : time.ToDouble();
    // A listener may cause another time update during Raise and so change m_position. The copy
    // keeps the raised and the stored position the same.
    const double position = m_position;
    Raise(2, position);
    ZExperimentSettings* run = m_control.GetRunSettings();
    run->SetPlaybackPosition(run->GetPlaybackRun().GetNumber(), position);
}
