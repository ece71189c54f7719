/*
 * Runs the game: joins players, profiles, score, run parameters and the motion sensor, and answers
 * events of the hardware, the experiment and the controls. A player's choice changes these helpers
 * first and then goes through Refresh, which sets the start and stop thresholds and tells the view
 * which run to show. A recording is tagged as it starts; when it stops, a FinishedRun copy goes to
 * the score poll, whose callback enters the high score and deletes earlier attempts. Controls and
 * view may both be null, so their use is guarded.
 */
#include "Game/KNController.h"

#include "DataSources/Sensor/ZSensorMeasurement.h"
#include "DataSources/Timers/ZClockTimerMeasurement.h"
#include "DataStore/Contracts/IDataMeasurement.h"
#include "DataStore/DataSet/IDataInfo.h"
#include "DataStore/DataSet/IDataRead.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/RunParameters/ZDataParameterManager.h"
#include "DataStore/RunParameters/ZParameterGroup.h"
#include "DataStore/Values/ZPhysicalQuantity.h"
#include "Datasheets/ZHWResourceInfo.h"
#include "ExperimentControl/ZExperimentControl.h"
#include "ExperimentControl/ZExperimentControlEventArgs.h"
#include "ExperimentControl/ZExperimentSettings.h"
#include "ExperimentControl/ZStartStopCondition.h"
#include "Firmware/IFirmwareRegistry.h"
#include "Foundation/Process/ZExperimentUIDManager.h"
#include "Foundation/Settings/ZResourceManager.h"
#include "Game/IGameControls.h"
#include "Game/IKinetraView.h"
#include "Game/KNDefaultDocument.h"
#include "HardwareInterfaces/IInterface.h"
#include "HardwareInterfaces/IMeasurement.h"
#include "HardwareInterfaces/ISensor.h"
#include "HardwareInterfaces/IZuzer.h"
#include "HardwareInterfaces/InterfaceEventArgs.h"
#include "HardwareInterfaces/SensorEventArgs.h"
#include "HardwareInterfaces/ZuzerInstance.h"

#include <QAction>
#include <QApplication>
#include <QDebug>
#include <QDomDocument>
#include <QDomElement>
#include <QMap>
#include <QSignalBlocker>

namespace {

// Texts by id.
constexpr int kTimerNameText = 11021;
constexpr double kGameTimerPeriod = 0.05;
// The only recording mode in which a press of Record starts a run.
constexpr int kContinuousMode = 1;

const QString kController = QStringLiteral("Controller");

QString Text(int id)
{
    return ZResourceManager::GetInstance().GetString(id);
}

// A missing or malformed attribute gives the null id, which callers test for instead of an error.
QUuid IdAttribute(const QDomElement& element, const QString& name)
{
    return QUuid(element.attribute(name));
}

} // namespace

// The text form of ids in saved games and in the sensor signals; SlotPickProfile turns it back
// into an id.
QString KNController::Braced(const QUuid& id)
{
    return id.toString(QUuid::WithBraces);
}

// The window becomes the QObject parent and so deletes the controller with itself. The poll's
// callback holds a bare pointer to this object, which is why the destructor stops the poll.
KNController::KNController(QObject* mainWindow, IKinetraView* view)
    : QObject(mainWindow), m_poll([this](const FinishedRun& finished) { FinishScorePoll(finished); }),
      m_mainWindow(mainWindow), m_view(view)
{
    // Registered by name so that the profile can also travel through queued connections.
    qRegisterMetaType<KNProfile>("KNProfile");
    if (m_view)
        connect(this, &KNController::ProfileChanged, this,
                [this](const KNProfile& profile) { m_view->RelayProfileChanged(profile); });

    // The hardware, like the firmware registry below, is looked up here once, so it must be
    // installed before the controller is made for its events to arrive.
    if (Zuzer::IZuzer* hardware = Zuzer::GetZuzer()) {
        hardware->InterfaceAdded.AddHandler(MakeDelegate(this, &KNController::OnInterfaceAdded));
        hardware->SensorAdded.AddHandler(MakeDelegate(this, &KNController::OnSensorAdded));
        hardware->SensorRemoved.AddHandler(MakeDelegate(this, &KNController::OnSensorRemoved));
        hardware->SensorConnected.AddHandler(MakeDelegate(this, &KNController::OnSensorConnected));
        hardware->SensorMeasurementsAdded.AddHandler(
            MakeDelegate(this, &KNController::OnSensorMeasurementsAdded));
        // A sensor with recorded data outlives its device: the hardware keeps
        // it and tells only that it was disconnected. The game loses it all
        // the same, but waits for that sensor to come back.
        hardware->SensorDisconnected.AddHandler(MakeDelegate(this, &KNController::OnSensorDisconnected));
    }
    if (IFirmwareRegistry* registry = IFirmwareRegistry::GetInstalled()) {
        registry->UpgradeRequested.AddHandler(MakeDelegate(this, &KNController::OnFirmwareUpgradeRequest));
        registry->UpgradeStatus.AddHandler(MakeDelegate(this, &KNController::OnFirmwareUpgradeStatus));
    }
}

KNController::~KNController()
{
    m_poll.Stop();
}

// Controls may come after the game has begun, so they are brought up to the present state at once.
// Null detaches them; the game then goes on without.
void KNController::SetControls(IGameControls* controls)
{
    m_controls = controls;
    if (!m_controls)
        return;
    RetranslateUi();
    // What the game shows so far: before any document, no one named.
    const QString name = m_players.CurrentName();
    m_controls->ShowUserName(name.isEmpty() ? KNPlayers::UnknownName() : name, !m_players.IsEmpty());
    m_controls->ShowMeasurement(m_profiles.GetCurrent().IsPositionChosen());
}

QAction* KNController::GetAction(int key) const
{
    return m_controls ? m_controls->GetAction(key) : nullptr;
}

QString KNController::UserNameActionText() const
{
    return m_controls ? m_controls->UserNameText() : QString();
}

void KNController::SetUserNameActionText(const QString& text)
{
    if (m_controls)
        m_controls->SetUserNameText(text);
}

void KNController::RetranslateUi()
{
    // Without an experiment nothing samples, and Record gets its idle text.
    const ZExperimentControl* control = ZExperimentControl::GetCurrent();
    if (m_controls)
        m_controls->Retranslate(control && control->IsSampling());
    UpdateMeasurementText();
}

// ---- configuration ----

void KNController::LoadGameConfiguration()
{
    LoadGameConfigurationFrom(KNDefaultDocument::ResourcePath());
}

// An archive that cannot be read returns false before any part of the game has changed.
bool KNController::LoadGameConfigurationFrom(const QString& archivePath)
{
    QDomDocument document;
    if (!KNDefaultDocument::ReadDocument(archivePath, document))
        return false;
    ReadGameConfiguration(document.documentElement());
    return true;
}

// Attaches to the experiment control that is current at the time of the call; one that takes its
// place later needs a new call.
void KNController::SubscribeToExperimentControl()
{
    if (ZExperimentControl* control = ZExperimentControl::GetCurrent())
        control->StateChanged.AddHandler(MakeDelegate(this, &KNController::OnExperimentControlEvent));
}

// The timers and profiles are there before the scene is built, so the view finds them when it lays
// out its items.
void KNController::ReadGameConfiguration(const QDomElement& root)
{
    SubscribeToExperimentControl();
    m_score.ReadConfiguration(root);

    const QDomElement time = root.firstChildElement(QStringLiteral("Time"));
    m_time10SecondsId = IdAttribute(time, QStringLiteral("Time10SecondsID"));
    m_time5SecondsId = IdAttribute(time, QStringLiteral("Time5Seconds"));
    // A timer the repository already holds is kept, so reading the configuration again adds no
    // second one.
    if (ZData::IRepository* repository = ZDataRepository::Instance()) {
        // A timer whose id is missing too would be one nobody can find.
        if (!m_time10SecondsId.isNull() && !repository->FindMeasurement(m_time10SecondsId))
            CreateGameTimer(m_time10SecondsId, 10.0);
        if (!m_time5SecondsId.isNull() && !repository->FindMeasurement(m_time5SecondsId))
            CreateGameTimer(m_time5SecondsId, 5.0);
    }

    m_profiles.Read(root);
    if (m_view)
        m_view->BuildScene();
}

// The timer takes the configured id as its own, so that the search by that id in
// ReadGameConfiguration finds it the next time.
void KNController::CreateGameTimer(const QUuid& id, double seconds)
{
    ZData::IRepository* repository = ZDataRepository::Instance();
    if (!repository || id.isNull())
        return;
    auto timer = std::make_unique<ZClockTimerMeasurement>(id, false, true);
    timer->SetLongName(Text(kTimerNameText));
    timer->SetPeriod(kGameTimerPeriod);
    QUuid dataSet;
    // The id of the new data set comes back in dataSet, which the game does not need.
    timer->AddTimerDataSet(dataSet, QStringLiteral("Set #%1"), seconds);
    // The repository owns the timer from here on; the local pointer is empty afterwards.
    repository->AddDataSource(std::move(timer));
}

// ---- document life cycle ----

void KNController::Reset()
{
    // First of all: a poll still waiting would otherwise finish on players and runs that are being
    // cleared.
    m_poll.Stop();
    m_players.Clear();
    m_sensor.Reset();
    m_profiles.GetCurrent().SelectPosition();
    if (m_controls) {
        m_controls->ShowUserName(m_players.CurrentName(), false);
        m_controls->ClearUserMenu();
    }
    MarkModified(false);
    // The graph and meters read the experiment that is about to be emptied.
    if (m_view)
        m_view->ClearScene();
}

// Sets the game up again on an emptied experiment. The scene comes before Refresh, which shows the
// profile in it, and the modified mark is cleared last, so that nothing done on the way leaves the
// new game marked.
void KNController::Reinitialize()
{
    SubscribeToExperimentControl();
    DefineRunParameters();
    if (m_view)
        m_view->BuildScene();
    m_players.NameCurrentUnknown();
    Refresh();
    MarkModified(false);
}

// The scene is built here by way of LoadGameConfiguration, before Refresh shows the profile in it.
// The modified mark is left as it is, unlike in Reinitialize.
void KNController::ApplyDefaultDocument()
{
    m_players.NameCurrentUnknown();
    LoadGameConfiguration();
    DefineRunParameters();
    Refresh();
}

// The signal goes out only when the mark changes, so callers may mark as often as they like.
void KNController::MarkModified(bool modified)
{
    if (m_modified == modified)
        return;
    m_modified = modified;
    emit ModifiedChanged(modified);
}

// Adds one Controller element to the parent. Measurement and profile are stored by id, not by
// their place in a list, so a changed order of profiles does not change what Load picks.
void KNController::Save(QDomElement& parent)
{
    MarkModified(false);
    QDomDocument document = parent.ownerDocument();
    QDomElement element = document.createElement(kController);
    const KNProfile profile = m_profiles.GetCurrent().CurrentProfile();
    element.setAttribute(QStringLiteral("CurrentUser"), m_players.CurrentName());
    element.setAttribute(QStringLiteral("CurrentMeasurement"), Braced(profile.DependentAxisId));
    element.setAttribute(QStringLiteral("CurrentProfileID"), Braced(profile.UedId));
    m_runParameters.Save(element);
    element.setAttribute(QStringLiteral("HasInitialConnection"), m_sensor.IsTaken() ? 1 : 0);
    m_players.Save(element);
    parent.appendChild(element);
}

// The configuration comes first, because it makes the profiles in which the saved ids are looked
// up. Then follow the measurement, the formulas, the profile with its targets, the run parameters
// and the players; the signal and Refresh come last, when all of it agrees. A parent without a
// Controller element changes nothing.
void KNController::Load(const QDomElement& parent)
{
    const QDomElement element = parent.firstChildElement(kController);
    if (element.isNull())
        return;
    const QString unknown = KNPlayers::UnknownName();
    LoadGameConfiguration();
    SubscribeToExperimentControl();

    // A missing name and an empty one both end as the unknown player.
    QString currentUser = element.attribute(QStringLiteral("CurrentUser"), unknown);
    if (currentUser.isEmpty())
        currentUser = unknown;

    m_profiles.ChooseMeasurement(IdAttribute(element, QStringLiteral("CurrentMeasurement")));
    // The document's formulas read what was chosen when it was saved, which
    // need not be the first profile: they are bound from there.
    const QUuid readPosition = m_score.FormulaTarget(true, m_profiles.GetCurrent());
    const QUuid readVelocity = m_score.FormulaTarget(false, m_profiles.GetCurrent());
    const QList<QUuid> moved = m_highScores.MovedColumns();
    m_score.SetBoundMeasurements(m_score.FormulaMeasurement(true, m_profiles.GetSets(), moved),
                                 m_score.FormulaMeasurement(false, m_profiles.GetSets(), moved));
    m_score.BindMeasurements(m_profiles.GetCurrent());

    // A usable index wins over the id. CurrentProfile="2" restores by index 2; without that
    // attribute, or with text that is no number, CurrentProfileID decides, the only one of the two
    // that Save writes.
    bool byIndex = false;
    if (element.hasAttribute(QStringLiteral("CurrentProfile"))) {
        const int index = element.attribute(QStringLiteral("CurrentProfile")).toInt(&byIndex, 10);
        if (byIndex)
            m_profiles.GetCurrent().RestoreProfileByIndex(index);
    }
    if (!byIndex)
        m_profiles.GetCurrent().RestoreProfileById(IdAttribute(element, QStringLiteral("CurrentProfileID")));
    // The two targets were taken before the restore above, so they still name what the document's
    // formulas read and not what the restored profile has.
    m_profiles.GetCurrent().ApplyProfileTargets(readPosition, readVelocity);
    m_profiles.GetCurrent().ApplyMeasurementVisibility();

    // The document's run parameters take the place of the ones defined for
    // the emptied game.
    m_runParameters.Load(element);
    // A game without the attribute counts as having taken its sensor; text that is no number reads
    // as 0, not taken.
    m_sensor.SetTaken(
        element.attribute(QStringLiteral("HasInitialConnection"), QStringLiteral("1")).toInt() != 0);

    m_players.Load(element, currentUser);
    if (m_controls) {
        m_controls->ShowUserName(m_players.CurrentName(), !m_players.IsEmpty());
        m_controls->ShowMeasurement(m_profiles.GetCurrent().IsPositionChosen());
    }
    RaiseProfileChanged();
    Refresh();
    // Written directly, so ModifiedChanged is not sent for a game just loaded.
    m_modified = false;
}

// ---- players ----

void KNController::AddUser(const QString& name)
{
    // A name that is not free ends the call before anything is marked or changed.
    if (!m_players.IsFreeName(name))
        return;
    const QString unknown = KNPlayers::UnknownName();
    MarkModified(true);
    // Made before the player is added, because the high score entered below needs the id already.
    const QUuid id = ZExperimentUIDManager::Instance().CreateUID();
    if (m_players.IsEmpty()) {
        // The first player takes the runs made before anyone was named.
        m_runParameters.GiveRuns(unknown, name);
        const KNProfile profile = m_profiles.GetCurrent().CurrentProfile();
        // Found under the new name, since GiveRuns has just handed the runs over; searching before
        // it would miss them. Only runs of the current measurement and profile are considered.
        QList<uint32_t> runs = m_runParameters.FindPlayerRuns(profile.DependentAxisId, profile.UedId, name);
        // The newest complete one counts.
        std::reverse(runs.begin(), runs.end());
        // Stops at the first run that is accepted. With runs 2, 5 and 7 the order is 7, 5, 2; when
        // 7 is refused and 5 accepted, 2 is not tried.
        for (uint32_t run : runs) {
            if (AddHighScoreWith(int(run), name, id, profile.DependentAxisId, profile.UedId, ScoreSourceId()))
                break;
        }
    }
    // Taken before Add, because the test at the end asks who was playing until now.
    const QString previous = m_players.CurrentName();
    m_players.Add(name, id);
    if (m_controls)
        m_controls->ShowUserName(name, true);
    Refresh();
    // The current run was made while no one was named, so it now gets the new player's name.
    if (previous == unknown)
        NameRunAfterUser();
}

void KNController::RenameUser(const QString& newName)
{
    if (!m_players.IsFreeName(newName))
        return;
    MarkModified(true);
    // Kept because the runs are found by the old name.
    const QString oldName = m_players.CurrentName();
    m_runParameters.RenamePlayer(oldName, newName);
    // Must come before the loop below: RenameUserInHighScores takes the name from the current
    // player, and would otherwise write the old one again.
    m_players.RenameCurrent(newName);
    if (m_controls)
        m_controls->ShowUserName(newName, true);
    // Goes through the profiles of both measurements, not only the chosen one, since the player
    // may have scores in any of them. The runs already carry the new name here, so a profile
    // without runs under it is passed over.
    for (const std::vector<KNProfile>* list :
         {&m_profiles.GetCurrent().GetPositionProfiles(), &m_profiles.GetCurrent().GetVelocityProfiles()}) {
        for (const KNProfile& profile : *list) {
            if (!profile.DependentAxisId.isNull() &&
                !m_runParameters.FindPlayerRuns(profile.DependentAxisId, profile.UedId, newName).isEmpty())
                RenameUserInHighScores(profile.DependentAxisId, profile.UedId);
        }
    }
    Refresh();
}

void KNController::SlotPickUserName()
{
    // The menu entry that was triggered tells which player is meant. Called directly, not through
    // a signal, there is no sender and nothing happens.
    auto* entry = qobject_cast<QAction*>(sender());
    if (!entry)
        return;
    MarkModified(true);
    m_players.Select(entry->data().toString());
    if (m_controls)
        m_controls->ShowUserName(m_players.CurrentName());
    Refresh();
}

void KNController::PopulateNameSelector()
{
    if (m_controls)
        m_controls->FillUserMenu(m_players.Names(), m_players.CurrentName());
}

// ---- measurement and profile ----

void KNController::RaiseProfileChanged()
{
    // Reaches the view as well, through the connection made in the constructor.
    emit ProfileChanged(m_profiles.GetCurrent().CurrentProfile());
}

// Switches to the other measurement whatever the button shows, and then sets the button from the
// result. Telling the button quietly keeps that from counting as another press.
void KNController::SlotPickMeasurement()
{
    MarkModified(true);
    m_profiles.GetCurrent().ToggleMeasurement();
    if (m_controls)
        m_controls->ShowMeasurement(m_profiles.GetCurrent().IsPositionChosen());
    RaiseProfileChanged();
    Refresh();
}

void KNController::SlotPickProfile(QString guid)
{
    MarkModified(true);
    m_profiles.GetCurrent().SelectProfileById(QUuid(guid));
    RaiseProfileChanged();
    Refresh();
}

// The picker is a callback that may be unset. A null id means that nothing was picked; a real one
// goes through SlotPickProfile, so it is marked and announced like every other choice.
void KNController::ShowProfilePicker()
{
    if (!m_profilePicker)
        return;
    const QUuid picked = m_profilePicker(m_profiles.GetCurrent().CollectProfileIcons(),
                                         m_profiles.GetCurrent().CurrentProfile().UedId);
    if (!picked.isNull())
        SlotPickProfile(Braced(picked));
}

// Asks for the position column even while velocity is chosen. The column must exist, be a sensor's
// column and report its sensor as present; a failed cast or a missing column counts as no sensor.
bool KNController::IsMotionSensorAvailable() const
{
    ZData::IRepository* repository = ZDataRepository::Instance();
    const QUuid position = m_profiles.GetCurrent().GetPositionId();
    if (!repository || position.isNull())
        return false;
    const auto* column = dynamic_cast<const ZSensorMeasurement*>(repository->FindSensorMeasurement(position));
    return column && column->GetSensorState();
}

// Brings thresholds, view and measurement name in line with the current player and profile. Call
// it after the helpers have changed, not before; it reads them afresh and leaves the modified mark
// alone.
void KNController::Refresh()
{
    const KNProfile profile = m_profiles.GetCurrent().CurrentProfile();
    ZExperimentControl* control = ZExperimentControl::GetCurrent();
    if (ZExperimentSettings* settings = control ? control->GetActiveSettingsOrNull() : nullptr) {
        if (ZStartStopCondition* start = settings->GetStartCondition())
            start->SetThreshold(ZPhysicalQuantity(profile.startCondition, ZData::UnitType(0)));
        if (ZStartStopCondition* stop = settings->GetStopCondition())
            stop->SetThreshold(ZPhysicalQuantity(profile.stopCondition, ZData::UnitType(0)));
    }
    if (m_view) {
        // The newest attempt: an abandoned one may lie beside a finished one.
        const QList<uint32_t> runs =
            m_runParameters.FindPlayerRuns(profile.DependentAxisId, profile.UedId, m_players.CurrentName());
        // Stays a default id when the player has no run of this profile, or when the experiment's
        // map does not hold the run's number; the view then gets no run.
        Namespaces::ZNumberedObjectID runId;
        if (!runs.isEmpty() && control)
            runId = control->GetRunIdMap().value(int(runs.last()));
        // A run stopped before the end scores only the part it covered,
        // which may read as a perfect match: its score is not shown.
        const bool stopped = !control || int(control->GetState()) == ExperimentControls::Stopped;
        // Judged only while the experiment is stopped, since a run still recording is short by
        // nature. If run 4 is the newest and was cut short, the view gets the null score id; while
        // run 4 still records, it gets the score source.
        const bool cutShort =
            !runs.isEmpty() && stopped &&
            KNScoreRules::IsRunCutShort(int(runs.last()), profile.DependentAxisId, profile.UedId);
        m_view->ShowProfile(profile, cutShort ? QUuid() : ScoreSourceId(), runId);
    }
    UpdateMeasurementText();
}

// The name comes from the kind of the measured column, not from the column's own name. When the
// repository does not hold the column, the button keeps its text.
void KNController::UpdateMeasurementText()
{
    const QUuid measured = m_profiles.GetCurrent().CurrentProfile().DependentAxisId;
    ZData::IRepository* repository = ZDataRepository::Instance();
    if (!m_controls || !repository || measured.isNull())
        return;
    if (const ZData::IDataSource* source = repository->FindDataSource(measured))
        m_controls->ShowMeasurementName(
            ZHWResourceInfo::Instance()->GetGenericMeasurementName(source->GetGenericType()));
}

// ---- runs ----

void KNController::SetToolBarEnabled(bool enabled)
{
    if (m_controls)
        m_controls->SetToolBarEnabled(enabled, !m_players.IsEmpty());
    // Sent without controls too, so that other listeners still follow the state.
    emit ChangeStateOfToolBar(enabled);
}

// A press starts a run only in continuous mode and from the stopped state. Every other call ends
// in Stop: a release, a press while a run is under way, or a press without active settings, where
// the mode reads as 0.
void KNController::SlotRecord(bool isChecked)
{
    ZExperimentControl* control = ZExperimentControl::GetCurrent();
    const ZExperimentSettings* settings = control ? control->GetActiveSettingsOrNull() : nullptr;
    const int mode = settings ? settings->GetRecordingMode() : 0;
    const int state = control ? int(control->GetState()) : 0;
    SetToolBarEnabled(!isChecked);
    if (!control)
        return;
    if (isChecked && mode == kContinuousMode && state == ExperimentControls::Stopped) {
        // A refusal leaves the button pressed and the toolbar off until
        // the player releases it.
        if (control->CanRecord()) {
            // Filled by RecordNewRun but not kept: the events that follow ask the experiment for
            // its current run.
            Namespaces::ZNumberedObjectID runId;
            control->RecordNewRun(runId);
        }
        return;
    }
    control->Stop();
}

QList<QPair<QUuid, QVariant>> KNController::BuildRunParameters(const QUuid& measurementId,
                                                               const QUuid& profileId,
                                                               const QString& name) const
{
    return m_runParameters.Build(measurementId, profileId, name);
}

void KNController::DefineRunParameters()
{
    m_runParameters.Define();
    m_profiles.PrepareSources();
    if (m_controls) {
        m_controls->SetMeasurementChecked(true);
        // Record stays off until the position column has its sensor; SelectProfileSetForSensor and
        // OnSensorConnected switch it on when one comes.
        m_controls->SetRecordEnabled(IsMotionSensorAvailable());
    }
}

// Works on the step from the old state to the new one, not on the new state alone. Recording to
// stopped ends a run, a start tags it, and the two steps between stopped and waiting only update
// what is shown. Other steps are ignored.
void KNController::OnExperimentControlEvent(ExperimentControls::IExperimentControl& control,
                                            ExperimentControls::ZExperimentControlEventArgs& args)
{
    const int now = int(control.GetState());
    const int old = args.GetOldState();
    const KNProfile profile = m_profiles.GetCurrent().CurrentProfile();
    if (now == ExperimentControls::Stopped && old == ExperimentControls::Recording) {
        // Copied now because the toolbar comes back on below: the player, profile or score source
        // may change before the poll ends, and the run must still count for whoever made it.
        FinishedRun finished;
        finished.run = control.GetCurrentRunId().GetNumber();
        finished.userName = m_players.CurrentName();
        finished.userId = m_players.CurrentId();
        finished.profile = profile;
        finished.scoreId = ScoreSourceId();
        finished.endedByStop = args.GetFlag();
        // Unchecking runs SlotRecord(false), which stops nothing any more.
        if (m_controls) {
            m_controls->ReleaseRecord();
            m_controls->ShowRecordTip(false);
        }
        // Releasing Record already does this when it was pressed; the call here covers a run that
        // ended with the button up, or without controls.
        SetToolBarEnabled(true);
        NameRunAfterUser();
        m_poll.Start(finished);
        return;
    }
    // A run normally reaches recording through the wait for its start condition. A direct step
    // from stopped is tagged only when the current profile has no id.
    if (now == ExperimentControls::Recording &&
        (old == ExperimentControls::WaitingForStart ||
         (old == ExperimentControls::Stopped && profile.UedId.isNull()))) {
        MarkModified(true);
        m_runParameters.Tag(control.GetCurrentRunId().GetNumber(), m_players.CurrentName(),
                            profile.DependentAxisId, profile.UedId);
        return;
    }
    // Stopped while still waiting for the start condition: there is no recording to score, so no
    // poll starts.
    if (now == ExperimentControls::Stopped && old == ExperimentControls::WaitingForStart) {
        Refresh();
        return;
    }
    // A press of Record would already stop at this point, so the tip changes before the recording
    // itself begins.
    if (now == ExperimentControls::WaitingForStart && old == ExperimentControls::Stopped && m_controls)
        m_controls->ShowRecordTip(true);
}

// Names the experiment's current run after the current player and profile, so it must be called
// before another run becomes the current one.
void KNController::NameRunAfterUser()
{
    const KNProfile profile = m_profiles.GetCurrent().CurrentProfile();
    if (ZExperimentControl* control = ZExperimentControl::GetCurrent())
        KNRunParameters::NameRun(control->GetCurrentRunId().GetNumber(), m_players.CurrentName(),
                                 profile.DependentAxisId, profile.UedId);
}

// ---- the score ----

void KNController::FinishScorePoll(const FinishedRun& finished)
{
    // An empty text means that the run counts; otherwise it holds the reason for the log.
    const QString notCounted = KNScoreRules::WhyNotCounted(finished);
    if (notCounted.isEmpty()) {
        // Uses the values copied when the run stopped, not the current player and profile, which
        // may be others by now.
        if (!AddHighScoreWith(finished.run, finished.userName, finished.userId, finished.profile.DependentAxisId,
                              finished.profile.UedId, finished.scoreId))
            qInfo().noquote() << QStringLiteral("No high score: run %1 of %2 scored %3")
                                     .arg(finished.run)
                                     .arg(finished.userName)
                                     .arg(KNScoreRules::ReadScore(finished.run, finished.scoreId));
        // Done for each run that counts, even when its score did not enter the table. A run that
        // does not count deletes nothing, so the player's earlier attempt survives it.
        DeleteEarlierAttempts(finished);
    } else {
        qInfo().noquote() << QStringLiteral("No high score: %1").arg(notCounted);
    }
    // The view shows the player's newest attempt.
    Refresh();
}

void KNController::DeleteEarlierAttempts(const FinishedRun& finished)
{
    ZExperimentControl* control = ZExperimentControl::GetCurrent();
    if (!control)
        return;
    // A copy of the map, so deleting runs in the loop does not disturb the lookups.
    const QMap<int, Namespaces::ZNumberedObjectID> runIds = control->GetRunIdMap();
    for (uint32_t run : m_runParameters.FindPlayerRuns(finished.profile.DependentAxisId,
                                                       finished.profile.UedId, finished.userName)) {
        // With runs 3, 5 and 8 of this player and profile, and 8 just finished, 3 and 5 are
        // deleted. A run whose number the experiment no longer knows is passed over.
        if (int(run) != finished.run && runIds.contains(int(run)))
            control->DeleteRun(runIds.value(int(run)), false, 0);
    }
}

// ---- high scores ----

bool KNController::AddHighScore(int run, const QString& name, const QUuid& userId, const QUuid& measurementId,
                                const QUuid& targetId)
{
    return AddHighScoreWith(run, name, userId, measurementId, targetId, ScoreSourceId());
}

// Takes the score source from the caller, so that a finished run is scored with the source it had
// when it stopped; AddHighScore uses the present one.
bool KNController::AddHighScoreWith(int run, const QString& name, const QUuid& userId,
                                    const QUuid& measurementId, const QUuid& targetId, const QUuid& scoreId)
{
    return KNScoreRules::AddHighScore(m_highScores, run, name, userId, measurementId, targetId, scoreId);
}

// The map may hold several players under the same key, so ties are not lost.
void KNController::ReadHighScores(std::multimap<double, QString>& out, const QUuid& measurementId,
                                  const QUuid& targetId) const
{
    m_highScores.Read(out, measurementId, targetId);
}

void KNController::ReadCurrentHighScores(std::multimap<double, QString>& out) const
{
    const KNProfile profile = m_profiles.GetCurrent().CurrentProfile();
    ReadHighScores(out, profile.DependentAxisId, profile.UedId);
}

// Clears the table of the chosen measurement and profile only; the others keep their entries.
void KNController::ClearHighScores()
{
    const KNProfile profile = m_profiles.GetCurrent().CurrentProfile();
    m_highScores.Clear(profile.DependentAxisId, profile.UedId);
}

// Passes on the id and name of the current player, so it suits no other player.
void KNController::RenameUserInHighScores(const QUuid& measurementId, const QUuid& targetId)
{
    m_highScores.Rename(measurementId, targetId, m_players.CurrentId(), m_players.CurrentName());
}

// ---- motion sensors ----

void KNController::OnInterfaceAdded(Zuzer::IZuzer&, Zuzer::InterfaceEventArgs& args)
{
    KNMotionSensor::PlaceDigitalSensor(args.GetInterface());
}

void KNController::OnSensorAdded(Zuzer::IZuzer&, Zuzer::SensorEventArgs& args)
{
    Zuzer::ISensor* sensor = args.GetSensor();
    if (KNMotionSensor::IsTakeable(sensor))
        SelectProfileSetForSensor(sensor);
}

void KNController::OnSensorConnected(Zuzer::IZuzer& hardware, Zuzer::SensorEventArgs& args)
{
    Zuzer::ISensor* sensor = args.GetSensor();
    if (!KNMotionSensor::IsPluggedMotionSensor(sensor))
        return;
    // The sensor in use has come back. The current profile set is still its own, so no new match
    // is needed; binding the formulas again undoes the switch to the reference columns made when
    // it was lost.
    if (m_sensor.IsTaken() && sensor->GetEUID() == GetMotionSensorId()) {
        m_sensor.MarkFound();
        m_score.BindMeasurements(m_profiles.GetCurrent());
        if (m_controls)
            m_controls->SetRecordEnabled(true);
        // The run shown while the sensor was away is drawn once its columns
        // are there again.
        Refresh();
        emit MotionSensorConnected(Braced(GetMotionSensorId()));
        return;
    }
    // A sensor the game does not hold is treated like a newly added one.
    OnSensorAdded(hardware, args);
}

// Finds the profile set for a sensor and makes it the current one. It may run twice for a new
// sensor: once when the sensor is added, and again when its columns have been announced.
void KNController::SelectProfileSetForSensor(Zuzer::ISensor* sensor)
{
    if (!sensor)
        return;
    const QUuid euid = sensor->GetEUID();
    // The game plays with one sensor at a time; a second one is ignored until the first is given
    // up.
    if (m_sensor.IsTaken() && euid != GetMotionSensorId())
        return;
    const KNProfileSets::SensorMatch match = m_profiles.Match(euid, sensor->GetSensorId());
    // A new sensor's columns are announced after the sensor: it is taken once
    // they are there (OnSensorMeasurementsAdded).
    if (match.LacksColumns() && !sensor->GetMeasurements().empty() && m_sensor.GetAwaitingColumns() != euid) {
        // Waits only once for each sensor: on the second call the awaited id equals this one, and
        // the match is used as it is. A sensor that lists no measurements is not waited for
        // either.
        m_sensor.AwaitColumns(euid);
        return;
    }
    m_sensor.StopAwaitingColumns();
    // The sensor in use found again (a game opened while it is plugged): the
    // player's measurement and profile stay.
    const bool sameSensor = m_sensor.IsTaken() && euid == GetMotionSensorId() && !match.moved;
    // Comes after sameSensor, which needs to know whether a sensor was taken before this call. The
    // sensor counts as taken even when no profile set fits it; then the method ends without
    // enabling Record.
    m_sensor.SetTaken(true);
    if (!match.IsFound())
        return;
    // The tables stay those of the set's first sensor's columns.
    for (const QPair<QUuid, QUuid>& moved : m_profiles.MovedColumns(match))
        m_highScores.NoteMovedColumn(moved.first, moved.second);
    m_sensor.MarkFound();
    // The formulas read the targets chosen last, not the document's.
    const QUuid oldPosition = m_score.BoundTarget(true, m_profiles.GetCurrent());
    const QUuid oldVelocity = m_score.BoundTarget(false, m_profiles.GetCurrent());
    // From here on GetCurrent gives the set just taken, so the old targets had to be read above.
    m_profiles.Take(match, sameSensor);
    if (m_controls)
        m_controls->SetRecordEnabled(true);
    m_score.BindMeasurements(m_profiles.GetCurrent());
    m_profiles.GetCurrent().ApplyProfileTargets(oldPosition, oldVelocity);
    if (m_controls)
        m_controls->ShowMeasurement(m_profiles.GetCurrent().IsPositionChosen());
    Refresh();
    emit MotionSensorConnected(Braced(m_profiles.GetCurrent().GetId()));
}

void KNController::OnSensorRemoved(Zuzer::IZuzer&, Zuzer::SensorEventArgs& args)
{
    if (args.GetSensor() && KNMotionSensor::IsMotionSensorId(args.GetSensor()->GetSensorId()))
        OnMotionSensorRemoved(args);
}

void KNController::OnSensorMeasurementsAdded(Zuzer::IZuzer&, Zuzer::SensorEventArgs& args)
{
    Zuzer::ISensor* sensor = args.GetSensor();
    // Only the sensor that SelectProfileSetForSensor put on hold is tried again; columns added to
    // other sensors change nothing.
    if (sensor && m_sensor.IsAwaitingColumns(sensor->GetEUID()))
        SelectProfileSetForSensor(sensor);
}

void KNController::OnSensorDisconnected(Zuzer::IZuzer&, Zuzer::SensorEventArgs& args)
{
    // The sensor stays taken, unlike in OnMotionSensorRemoved, so that OnSensorConnected knows it
    // by its id when it returns.
    Zuzer::ISensor* sensor = args.GetSensor();
    if (sensor && KNMotionSensor::IsMotionSensorId(sensor->GetSensorId()) &&
        sensor->GetEUID() == GetMotionSensorId())
        ReportMotionSensorLost(sensor);
}

void KNController::OnMotionSensorRemoved(Zuzer::SensorEventArgs& args)
{
    Zuzer::ISensor* sensor = args.GetSensor();
    if (!sensor || sensor->GetEUID() != GetMotionSensorId())
        return;
    ReportMotionSensorLost(sensor);
    // The hardware deletes a sensor without recorded data and makes a new
    // one when the device is plugged again: holding on to this one would
    // keep the game waiting for a sensor that never comes back.
    m_sensor.SetTaken(false);
}

void KNController::ReportMotionSensorLost(Zuzer::ISensor* sensor)
{
    // When MarkLost answers false there is no new loss to tell, so the signal and the changes
    // below are left out.
    if (!m_sensor.MarkLost())
        return;
    // While its columns still exist: a sensor deleted with them would leave
    // the formulas reading columns that nothing can replace any more.
    m_score.BindReferenceMeasurements();
    QString deviceId;
    QString interfaceName;
    // Read from the sensor during the event; listeners get plain texts and need not reach the
    // sensor itself.
    KNMotionSensor::DescribeDevice(*sensor, deviceId, interfaceName);
    emit MotionSensorDisconnected(Braced(sensor->GetEUID()), deviceId, interfaceName);
    if (!m_controls)
        return;
    // Released before it is disabled: the release reaches SlotRecord(false), which stops a run
    // still under way and turns the toolbar on again.
    if (m_controls->IsRecordPressed())
        m_controls->ReleaseRecord();
    m_controls->SetRecordEnabled(false);
}

// ---- firmware ----

void KNController::OnFirmwareUpgradeRequest(IFirmwareRegistry&, NorvaFirmwareUpgradeRequestEventArgs& args)
{
    emit FirmwareUpdateRequest(args);
}

void KNController::OnFirmwareUpgradeStatus(IFirmwareRegistry&, NorvaFirmwareUpgradeStatusEventArgs& args)
{
    // The upgraded sensor, or another, may be taken afresh.
    if (args.done)
        m_sensor.SetTaken(false);
    emit FirmwareUpdateStatus(args);
}
