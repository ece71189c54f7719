#pragma once

#include "DataStore/Contracts/IDataBundleOwner.h"
#include "DataStore/RunParameters/ZNumberedObjectID.h"
#include "Foundation/ISavable.h"
#include "Foundation/ZEventHandlerHost.h"
#include "Game/KNProfileSet.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QUuid>
#include <QVariant>

#include <functional>
#include <map>
#include <vector>

class IFirmwareRegistry;
class IKinetraView;
class KNHighScoreTable;
class NorvaFirmwareUpgradeRequestEventArgs;
class NorvaFirmwareUpgradeStatusEventArgs;
class QAction;
class QDomElement;
class QMenu;
class QTimerEvent;

namespace ExperimentControls {
class IExperimentControl;
class ZExperimentControlEventArgs;
} // namespace ExperimentControls

namespace ZData {
class IDataParameterControl;
}

namespace Zuzer {
class IZuzer;
class ISensor;
class InterfaceEventArgs;
class SensorEventArgs;
} // namespace Zuzer

// The game: the players of the document, the profile set of the motion
// sensor in use with the choice of position or velocity and the current
// target profile, and the toolbar actions the main window puts on its
// buttons. It turns Record into runs of the experiment control, tags each
// run with the player, the measurement and the profile as run parameters,
// waits after a run for its score and enters complete runs into the
// profile's high-score table; it takes the first motion sensor that
// connects and reports its loss, passes the firmware registry's questions
// on, and keeps its state in the document's "Controller" element. It sees
// the game view only through IKinetraView (null without a view).
// GUI thread only; every hardware, experiment-control and firmware event it
// follows is raised there.
class KNController : public QObject, public ISavable, public ZEventHandlerHost, public ZData::IDataBundleOwner
{
    Q_OBJECT

public:
    // Keys of the toolbar actions.
    enum ActionKey
    {
        RecordAction = 0,
        UserNameAction = 1,
        MeasurementAction = 2,
        ProfilePickerAction = 3,
        NewUserAction = 4,
        RenameUserAction = 5,
        SnapshotAction = 6,
        ShareAction = 7,
    };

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

    const std::vector<KNProfileSet>& GetProfileSets() const { return m_profileSets; }
    const KNProfileSet& GetCurrentSet() const { return m_currentSet; }
    KNProfileSet& GetCurrentSet() { return m_currentSet; }

    QUuid GetPositionScoreId() const { return m_positionScoreId; }
    QUuid GetInitialPositionId() const { return m_initialPositionId; }
    QUuid GetInitialPositionUed() const { return m_initialPositionUed; }
    QUuid GetVelocityScoreId() const { return m_velocityScoreId; }
    QUuid GetInitialVelocityId() const { return m_initialVelocityId; }
    QUuid GetInitialVelocityUed() const { return m_initialVelocityUed; }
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
    QString CurrentUserName() const { return m_userName; }
    QUuid CurrentUserId() const { return m_userId; }
    QStringList UserNames() const { return m_users.keys(); }
    QUuid UserId(const QString& name) const { return m_users.value(name); }
    QString UserNameActionText() const;
    void SetUserNameActionText(const QString& text);
    QMenu* GetUserMenu() const;

    // ---- measurement, profile, motion sensor ----
    QUuid ProfileMeasurementId() const { return m_currentSet.CurrentProfile().DependentAxisId; }
    bool IsPositionChosen() const { return m_currentSet.IsPositionChosen(); }
    // The repository's column of the set's position measurement follows a
    // sensor that is there and ready.
    bool IsMotionSensorAvailable() const;
    QUuid GetMotionSensorId() const { return m_currentSet.GetId(); }
    bool HasMotionSensor() const { return m_hasMotionSensor; }
    // Pushes the current profile to the experiment settings' start and stop
    // thresholds, the view and the measurement button.
    void Refresh();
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
    QUuid GetNameParameterId() const { return m_nameId; }
    QUuid GetMeasurementParameterId() const { return m_measurementId; }
    QUuid GetProfileParameterId() const { return m_profileId; }
    // The score poll is running.
    bool IsPollingScore() const { return m_pollTimerId != -1; }
    // How long the score poll waits for a calculation before it gives up.
    void SetScorePollLimit(int milliseconds) { m_pollLimitMs = milliseconds; }
    static constexpr int kDefaultScorePollLimitMs = 30000;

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
    // The disabled-mode icon beside an action icon: the path before its
    // first "." followed by "_Disabled.ico"; empty without a ".".
    static QString DisabledIconPath(const QString& path);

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
    void SlotPickUserName();
    void ShowProfilePicker();
    void PopulateNameSelector();

protected:
    // The score poll.
    void timerEvent(QTimerEvent* event) override;

private:
    // An id as written in documents and run parameters: with braces.
    static QString Braced(const QUuid& id);

    // What a finished run is scored with, taken when it ends: the poll and
    // the high scores must not read a profile or player chosen afterwards.
    struct FinishedRun
    {
        int run = 0;
        QString userName;
        QUuid userId;
        KNProfile profile;
        QUuid scoreId;
        // Ended by the stop condition, not by a release of Record.
        bool endedByStop = false;
    };

    // Unsaved changes: ModifiedChanged when the state changes.
    void MarkModified(bool modified);
    void CreateActions();
    void SubscribeToExperimentControl();
    void RaiseProfileChanged();
    void StartScorePoll(const FinishedRun& finished);
    void StopScorePoll();
    void FinishScorePoll();
    QUuid ScoreSourceId() const;
    // The player's runs of the profile, ascending.
    QList<uint32_t> FindPlayerRuns(const QUuid& measurementId, const QUuid& targetId,
                                   const QString& name) const;
    void DeleteEarlierAttempts(const FinishedRun& finished);
    // A run named after the player by the game follows the player's new name.
    void RenameRunAfterUser(const ZData::IDataParameterControl& parameters, uint32_t run,
                            const QString& oldName, const QString& newName);
    // Ended with at least the target's count less one value: the sample at
    // the stop edge may fall on either side of it.
    // Whether the score column holds a row for every row of the run.
    bool IsScoreCaughtUp(const FinishedRun& finished) const;
    bool IsRunComplete(int run, const QUuid& measurementId, const QUuid& targetId) const;
    // Ended short of its target by more than the stop edge's value: the
    // score covers only part of the profile and is not shown.
    bool IsRunCutShort(int run, const QUuid& measurementId, const QUuid& targetId) const;
    bool AddHighScoreWith(int run, const QString& name, const QUuid& userId, const QUuid& measurementId,
                          const QUuid& targetId, const QUuid& scoreId);
    // The target the score formula of the kind reads now.
    QUuid BoundTarget(bool position) const;
    // The target, of the current set's profiles of the kind (or the
    // reference target), that the kind's score formula reads; the current
    // profile's target when it reads none of them.
    QUuid FormulaTarget(bool position) const;
    // The measurement of the kind that the kind's score formula reads, of
    // the reference sensor's and the sets' columns; the reference sensor's
    // when it reads none of them.
    QUuid FormulaMeasurement(bool position) const;
    // Re-binds the formulas from the measurements they read to the set's.
    void BindMeasurements();
    // Re-binds the formulas back to the reference sensor's measurements,
    // when both ends still exist.
    void BindReferenceMeasurements();
    // Record released and disabled, MotionSensorDisconnected raised; once
    // per loss.
    void ReportMotionSensorLost(Zuzer::ISensor* sensor);
    double ReadScore(int run, const QUuid& scoreId) const;
    // The table of the profile, named by the column the profile measured
    // before its sensor was replaced.
    KNHighScoreTable ScoreTable(const QUuid& measurementId, const QUuid& targetId) const;
    void ApplyUserNameToAction();
    // The measurement button reads the name of the profile's measurement kind.
    void UpdateMeasurementText();

    std::vector<KNProfileSet> m_profileSets;
    KNProfileSet m_currentSet;
    QString m_userName;
    QUuid m_userId;
    QHash<QString, QUuid> m_users;
    std::map<int, QAction*> m_actions;
    QObject* m_mainWindow = nullptr;
    IKinetraView* m_view = nullptr;
    QMenu* m_nameMenu = nullptr;
    ProfilePickerOpener m_profilePicker;

    int m_pollTimerId = -1;
    int m_pollLimitMs = kDefaultScorePollLimitMs;
    QElapsedTimer m_pollClock;
    FinishedRun m_finished;

    QUuid m_positionScoreId;
    QUuid m_initialPositionId;
    QUuid m_initialPositionUed;
    QUuid m_velocityScoreId;
    QUuid m_initialVelocityId;
    QUuid m_initialVelocityUed;
    QUuid m_time10SecondsId;
    QUuid m_time5SecondsId;
    // The measurements the score formulas read now.
    QUuid m_boundPositionId;
    QUuid m_boundVelocityId;
    QUuid m_nameId;
    QUuid m_measurementId;
    QUuid m_profileId;

    bool m_hasMotionSensor = false;
    // A column of a sensor that replaced a lost one -> the column of the
    // set's first sensor it stands for, which names the high-score tables.
    QHash<QUuid, QUuid> m_movedColumns;
    // A motion sensor found by its kind, taken once its columns are added.
    QUuid m_sensorAwaitingColumns;
    // The loss of the motion sensor in use was told and it is not back yet.
    bool m_motionSensorLost = false;
    bool m_modified = false;
};
