#pragma once

#include "DataStore/Contracts/IDataBundleOwner.h"
#include "DataStore/RunParameters/ZNumberedObjectID.h"
#include "Foundation/Events/ZEventHandlerHost.h"
#include "Foundation/Xml/ISavable.h"
#include "Game/KNHighScoreBook.h"
#include "Game/KNMotionSensor.h"
#include "Game/KNPlayers.h"
#include "Game/KNProfileSets.h"
#include "Game/KNRunParameters.h"
#include "Game/KNScorePoll.h"
#include "Game/KNScoreRules.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QUuid>
#include <QVariant>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class IFirmwareRegistry;
class IGameControls;
class QAction;
class IKinetraView;
class NorvaFirmwareUpgradeRequestEventArgs;
class NorvaFirmwareUpgradeStatusEventArgs;
class QDomElement;

namespace ExperimentControls {
class IExperimentControl;
class ZExperimentControlEventArgs;
} // namespace ExperimentControls

namespace Zuzer {
class IZuzer;
class ISensor;
class InterfaceEventArgs;
class SensorEventArgs;
} // namespace Zuzer

// The game: it joins the players (KNPlayers), the profile sets of the
// motion sensors with the set in play, its choice of position or velocity
// and its current target profile (KNProfileSets), the motion sensor in use
// (KNMotionSensor), the run parameters that tag the runs
// (KNRunParameters), the score's rules and its poll (KNScoreRules,
// KNScorePoll), the high-score book (KNHighScoreBook) and the controls the
// player plays with (IGameControls, made on the window's side). It turns
// Record into runs of the experiment control, tags each run with the
// player, the measurement and the profile, waits after a run for its score
// and enters complete runs into the profile's high-score table; it takes
// the first motion sensor that connects and reports its loss, passes the
// firmware registry's questions on, and keeps its state in the document's
// "Controller" element.
// It sees the game view only through IKinetraView (null without a view).
// GUI thread only; every hardware, experiment-control and firmware event it
// follows is raised there.
class KNController : public QObject, public ISavable, public ZEventHandlerHost, public ZData::IDataBundleOwner
{
    Q_OBJECT

public:
    // The target id the player picked among the (target id, icon URL) pairs,
    // shown with the current target; the null id when the picker was closed.
    using ProfilePickerOpener =
        std::function<QUuid(const QVector<QPair<QUuid, QString>>& icons, const QUuid& currentTarget)>;

    // The main window (may be null) becomes the parent; the view may be
    // null. Subscribes to the hardware manager's and the firmware registry's
    // events when they exist.
    explicit KNController(QObject* mainWindow = nullptr, IKinetraView* view = nullptr);
    ~KNController() override;
    KNController(const KNController&) = delete;
    KNController& operator=(const KNController&) = delete;

    // ---- configuration (from the built-in default document) ----
    // Reads the game elements of the built-in default document; nothing
    // changes when the resource, its main.xml or the document is unreadable.
    void LoadGameConfiguration();
    // The same from another archive (tests, the mini variant).
    bool LoadGameConfigurationFrom(const QString& archivePath);
    // Reads the game elements below the "SubSystems" element: the score and
    // timer ids (missing ones null), the game timers the repository lacks
    // (created), and the profile sets in document order, the first becoming
    // the current set; then the view rebuilds its scene.
    void ReadGameConfiguration(const QDomElement& root);
    // A clock-timer measurement "Kinetra Time" with the EUID, period 0.05 s,
    // one fixed-length data set "Set #1" of the seconds, added to the
    // repository. Nothing without a repository.
    void CreateGameTimer(const QUuid& id, double seconds);

    const std::vector<KNProfileSet>& GetProfileSets() const { return m_profiles.GetSets(); }
    const KNProfileSet& GetCurrentSet() const { return m_profiles.GetCurrent(); }
    KNProfileSet& GetCurrentSet() { return m_profiles.GetCurrent(); }

    QUuid GetPositionScoreId() const { return m_score.GetPositionScoreId(); }
    QUuid GetInitialPositionId() const { return m_score.GetInitialPositionId(); }
    QUuid GetInitialPositionUed() const { return m_score.GetInitialPositionUed(); }
    QUuid GetVelocityScoreId() const { return m_score.GetVelocityScoreId(); }
    QUuid GetInitialVelocityId() const { return m_score.GetInitialVelocityId(); }
    QUuid GetInitialVelocityUed() const { return m_score.GetInitialVelocityUed(); }
    QUuid GetTime10SecondsId() const { return m_time10SecondsId; }
    QUuid GetTime5SecondsId() const { return m_time5SecondsId; }

    // ---- document life cycle ----
    // Before the document is cleared: no players, no motion sensor,
    // "Unknown", position and the first profile, the user button disabled.
    void Reset();
    // After the document has been cleared: run parameters defined again,
    // the scene built, "Unknown", Refresh.
    void Reinitialize();
    // A new document made from the default document.
    void ApplyDefaultDocument();
    // ISavable: the "Controller" element appended to the parent, and read
    // back from the parent's first "Controller" child (nothing without one).
    void Save(QDomElement& parent) override;
    void Load(const QDomElement& parent) override;
    void SetModified() { MarkModified(true); }
    bool IsModified() const { return m_modified; }

    // ---- players ----
    void AddUser(const QString& name);
    void RenameUser(const QString& newName);
    QString CurrentUserName() const { return m_players.CurrentName(); }
    QUuid CurrentUserId() const { return m_players.CurrentId(); }
    QStringList UserNames() const { return m_players.Names(); }
    QUuid UserId(const QString& name) const { return m_players.IdOf(name); }
    // The text on the user button; empty without controls.
    QString UserNameActionText() const;
    void SetUserNameActionText(const QString& text);

    // ---- measurement, profile, motion sensor ----
    QUuid ProfileMeasurementId() const { return m_profiles.GetCurrent().CurrentProfile().DependentAxisId; }
    bool IsPositionChosen() const { return m_profiles.GetCurrent().IsPositionChosen(); }
    // The repository's column of the set's position measurement follows a
    // sensor that is there and ready.
    bool IsMotionSensorAvailable() const;
    QUuid GetMotionSensorId() const { return m_profiles.GetCurrent().GetId(); }
    bool HasMotionSensor() const { return m_sensor.IsTaken(); }
    // Pushes the current profile to the experiment settings' start and stop
    // thresholds, the view and the measurement button.
    void Refresh();
    // The controls the game is played with (not owned; null: none). They
    // show the game's player and measurement from then on; the window's
    // side joins their presses to the slots below.
    void SetControls(IGameControls* controls);
    IGameControls* GetControls() const { return m_controls; }
    // The controls' action of the key; null without controls.
    QAction* GetAction(int key) const;
    // The window's profile picker; without one ShowProfilePicker does nothing.
    void SetProfilePickerOpener(ProfilePickerOpener opener) { m_profilePicker = std::move(opener); }

    // ---- runs and scores ----
    void SetToolBarEnabled(bool enabled);
    // The experiment control's state-changed event.
    void OnExperimentControlEvent(ExperimentControls::IExperimentControl& control,
                                  ExperimentControls::ZExperimentControlEventArgs& args);
    // (MeasurementID, braced measurement), (ProfileID, braced target), (NameID, name).
    QList<QPair<QUuid, QVariant>> BuildRunParameters(const QUuid& measurementId, const QUuid& profileId,
                                                     const QString& name) const;
    // The current run's data set of the measured source gets the name
    // "<player> - <target>".
    void NameRunAfterUser();
    void DefineRunParameters();
    QUuid GetNameParameterId() const { return m_runParameters.GetNameId(); }
    QUuid GetMeasurementParameterId() const { return m_runParameters.GetMeasurementId(); }
    QUuid GetProfileParameterId() const { return m_runParameters.GetProfileId(); }
    // The score poll is running.
    bool IsPollingScore() const { return m_poll.IsPolling(); }
    // How long the score poll waits for a calculation before it gives up.
    void SetScorePollLimit(int milliseconds) { m_poll.SetLimit(milliseconds); }
    static constexpr int kDefaultScorePollLimitMs = KNScorePoll::kDefaultLimitMs;

    // ---- high scores ----
    // Enters the score of the run into the table of (measurement, target)
    // when the player is known and the run covered the target: nothing for
    // "Unknown", an incomplete run or a score that is no finite number.
    // The score is read from the score source of the measurement kind.
    bool AddHighScore(int run, const QString& name, const QUuid& userId, const QUuid& measurementId,
                      const QUuid& targetId);
    // The table's entries as score -> name (any size).
    void ReadHighScores(std::multimap<double, QString>& out, const QUuid& measurementId,
                        const QUuid& targetId) const;
    void ReadCurrentHighScores(std::multimap<double, QString>& out) const;
    // Removes the current profile's table only.
    void ClearHighScores();
    // The current player's name in every entry of the player's id.
    void RenameUserInHighScores(const QUuid& measurementId, const QUuid& targetId);

    // ---- hardware and firmware handlers ----
    void OnInterfaceAdded(Zuzer::IZuzer& hardware, Zuzer::InterfaceEventArgs& args);
    void OnSensorAdded(Zuzer::IZuzer& hardware, Zuzer::SensorEventArgs& args);
    void OnSensorRemoved(Zuzer::IZuzer& hardware, Zuzer::SensorEventArgs& args);
    // A sensor detected again: a remembered sensor that a device brings back
    // onto a channel is announced only this way. The motion sensor in use
    // gives Record back with the player's choices kept; another is taken as
    // an added one would be.
    void OnSensorConnected(Zuzer::IZuzer& hardware, Zuzer::SensorEventArgs& args);
    // A new sensor's columns are there: the motion sensor waiting for them
    // is taken.
    void OnSensorMeasurementsAdded(Zuzer::IZuzer& hardware, Zuzer::SensorEventArgs& args);
    // The motion sensor in use disconnected but kept by the hardware for
    // its data: lost until that sensor is connected again.
    void OnSensorDisconnected(Zuzer::IZuzer& hardware, Zuzer::SensorEventArgs& args);
    // The motion sensor in use deleted: lost, and let go, so that the next
    // motion sensor added is taken as at the start.
    void OnMotionSensorRemoved(Zuzer::SensorEventArgs& args);
    void SelectProfileSetForSensor(Zuzer::ISensor* sensor);
    void OnFirmwareUpgradeRequest(IFirmwareRegistry& registry, NorvaFirmwareUpgradeRequestEventArgs& args);
    void OnFirmwareUpgradeStatus(IFirmwareRegistry& registry, NorvaFirmwareUpgradeStatusEventArgs& args);

    // Tooltips and texts again after a language change.
    void RetranslateUi();

    // ---- ZData::IDataBundleOwner ----
    QString GetOwnerDescription() const override { return QStringLiteral("KNController"); }
    bool UsesSnapshotZeroOffset() const override { return false; }
    bool AcceptsSourceReplacement() const override { return false; }

signals:
    void ProfileChanged(const KNProfile& profile);
    void ChangeStateOfToolBar(bool isEnabled);
    void MotionSensorDisconnected(QString sensorID, QString deviceID, QString interfaceName);
    void MotionSensorConnected(QString sensorID);
    // Connected directly: the receiver's answer is in the arguments when
    // the emit returns.
    void FirmwareUpdateRequest(NorvaFirmwareUpgradeRequestEventArgs& args);
    void FirmwareUpdateStatus(NorvaFirmwareUpgradeStatusEventArgs& args);
    // The game gained or lost unsaved changes (not raised by Load, after
    // which the game is unchanged; its reader asks IsModified).
    void ModifiedChanged(bool modified);

public slots:
    void SlotRecord(bool isChecked);
    void SlotPickMeasurement();
    void SlotPickProfile(QString guid);
    // An entry of the players' menu was triggered: its player, named by
    // the entry's data, becomes the current one.
    void SlotPickUserName();
    void ShowProfilePicker();
    void PopulateNameSelector();

private:
    // An id as written in documents and run parameters: with braces.
    static QString Braced(const QUuid& id);
    using FinishedRun = KNScoreRules::FinishedRun;

    // Unsaved changes: ModifiedChanged when the state changes.
    void MarkModified(bool modified);
    void SubscribeToExperimentControl();
    void RaiseProfileChanged();
    // The poll found the finished run's score: a run that counts enters the
    // high scores and replaces the player's earlier attempts.
    void FinishScorePoll(const FinishedRun& finished);
    QUuid ScoreSourceId() const { return m_score.ScoreSourceId(m_profiles.GetCurrent().IsPositionChosen()); }
    void DeleteEarlierAttempts(const FinishedRun& finished);
    bool AddHighScoreWith(int run, const QString& name, const QUuid& userId, const QUuid& measurementId,
                          const QUuid& targetId, const QUuid& scoreId);
    // Record released and disabled, MotionSensorDisconnected raised; once
    // per loss.
    void ReportMotionSensorLost(Zuzer::ISensor* sensor);
    // The measurement button reads the name of the profile's measurement kind.
    void UpdateMeasurementText();

    KNProfileSets m_profiles;
    KNPlayers m_players;
    KNRunParameters m_runParameters;
    KNMotionSensor m_sensor;
    KNScoreRules m_score;
    KNHighScoreBook m_highScores;
    // Before the poll, whose receiver enters scores into it.
    KNScorePoll m_poll;
    IGameControls* m_controls = nullptr;
    QObject* m_mainWindow = nullptr;
    IKinetraView* m_view = nullptr;
    ProfilePickerOpener m_profilePicker;

    QUuid m_time10SecondsId;
    QUuid m_time5SecondsId;
    bool m_modified = false;
};
