#pragma once

#include "Display/KNAppearance.h"
#include "Foundation/Process/IWorkspace.h"
#include "Plot/ZProgressDialogController.h"
#include "Window/KNWindowJournal.h"
#include "Window/KNWindowSeams.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <memory>

class IDocumentDialogs;
class IKNWirelessLink;
class KNFirmwareUpdateDialogs;
class IDocumentExports;
class IWindowDialogs;
class KNDocumentManager;
class IWindowGame;
class KNProductHandover;
class KinetraView;
class KNToolBar;
class KNWindowDocuments;
class KNWindowJournal;
class KNWindowShare;
class QFrame;
class QQmlEngine;

// The program's one window and the framework's workspace: the toolbar over
// the game view, the game and the appearance object. It shows the motion
// sensor's connection on the toolbar's indicator, checks for a start
// document and a motion sensor after it first shows (and after each new
// game), shows the progress of document work and keeps the game's part of a
// document. While it exists it is the registered workspace. Its document
// commands, its journal and its share menu are collaborators of their own
// (KNWindowDocuments, KNWindowJournal, KNWindowShare) behind the window's
// slots. GUI thread.
class MainWindow : public QMainWindow, public IWorkspace
{
    Q_OBJECT

public:
    static constexpr int kWidth = 1024;
    static constexpr int kHeight = 768;
    static constexpr int kMinimumHeight = 695;
    // The start check's first wait, and its wait after a start document.
    static constexpr int kStartCheckMs = 2000;
    static constexpr int kSensorCheckMs = 10;
    // The size of a journal snapshot.
    static constexpr int kSnapshotWidth = KNWindowJournal::kSnapshotWidth;
    static constexpr int kSnapshotHeight = KNWindowJournal::kSnapshotHeight;

    // startDocument: the document named on the command line (may be empty).
    explicit MainWindow(const QString& startDocument, KNWindowSeams seams = KNWindowSeams(),
                        QWidget* parent = nullptr);
    ~MainWindow() override;

    QString GetStartDocument() const { return m_startDocument; }
    KinetraView* GetView() const { return m_view; }
    KNToolBar* GetToolBar() const { return m_toolBar; }
    IWindowGame* GetGame() const { return m_game.get(); }
    QQmlEngine* GetQmlEngine() const { return m_engine; }
    // The dialogs the window opens.
    IWindowDialogs& GetDialogs() const { return *m_dialogs; }
    // The question, progress and outcome of firmware upgrades, over the window.
    KNFirmwareUpdateDialogs& GetFirmwareDialogs() const { return *m_firmwareDialogs; }
    KNAppearance& GetAppearance() { return m_appearance; }
    QFrame* GetModalOverlay() const { return m_overlay; }
    bool IsShowingProgress() const { return m_progress.GetDialog() != nullptr; }
    // Cancels what runs under a cancellable progress dialog (an open), as
    // the player's Cancel does: it ends at its next step.
    void CancelProgress() { m_progress.Cancel(); }
    bool IsStartCheckRunning() const { return m_startCheckTimer != -1; }
    bool HasSeenMotionSensor() const { return m_motionSensorSeen; }
    bool IsConnectionAnimationRunning() const { return m_connectionAnimationRunning; }
    KNProductHandover* GetHandover() const;

    // A new document was made from the default document: the default
    // document's settings, then the game's defaults.
    void ApplyDefaultSettings();
    // The document is being cleared: the indicator shows no sensor, the game resets.
    void ResetConnectionState();
    // The document has been cleared: no sensor seen, the game starts over.
    void ResetActivity();

    // IWorkspace
    void Save(QDomElement& element) override;
    void Load(const QDomElement& element) override;
    void BeginProgressTask(const ProgressCounter& counter) override;
    void EndProgressTask(const ProgressCounter& counter) override;
    void ProgressStepDone(const ProgressCounter& counter) override;
    // The label says "Opening" while a document opens, else "Saving"; the
    // title is not shown.
    void ShowProgress(bool cancellable, const QString& title, const QString& text) override;
    void CloseProgress() override;
    void ShowBusyOverlay() override;
    void HideBusyOverlay() override;
    void NewDocumentCreated() override { ApplyDefaultSettings(); }
    void PrepareForReset() override { ResetConnectionState(); }
    void ResetDone() override { ResetActivity(); }
    bool IsOpeningDocument() const override;
    bool IsTakingSnapshot() const override;

    // ---- the document commands ----
    // The program's document manager (made after the window); the window
    // joins its quit request and gives it the controller when it first shows.
    void SetDocumentManager(KNDocumentManager* manager);
    KNDocumentManager* GetDocumentManager() const;
    // The exports Save As reaches for ".emb2" and ".orr" (not owned); null:
    // the program's writers.
    void SetDocumentExports(IDocumentExports* exports);
    IDocumentExports* GetDocumentExports() const;
    // Set when the game was handed to another product: Quit and closing the
    // window no longer ask to save.
    void SetQuitWithoutAsking(bool quit);
    bool IsQuitWithoutAsking() const;
    // Asks to save a modified game: true when the command may go on (saved,
    // discarded, or nothing to save), false when cancelled or the save failed.
    // A run being recorded is stopped first, so the question is about the
    // run as it stands and nothing records behind the dialog.
    bool ConfirmSaveChanges(bool newActivity);
    // The folder every file chooser offers: "SaveToFolder" while that folder
    // exists, else the documents folder (made when missing), else the home
    // folder; always with a trailing separator.
    static QString GetSaveFolder();
    // An error or a notice in the game's own message box, over the window.
    void ShowMessage(const QString& title, const QString& message);
    // A yes-or-no question in the game's own message box: true for yes.
    bool AskQuestion(const QString& title, const QString& message);
    // The title names the game's file ("Untitled.kn" for a new game) and
    // the program, with Qt's mark of unsaved changes.
    void SetDocumentFile(const QString& path);

signals:
    // Ends the open dialogs that may be ended from outside.
    void ForceCloseDialogs();
    void ShowLostConnectionDialog(const QString& deviceId, const QString& interfaceName);

public slots:
    // Menu New: a new game after the save question.
    void NewExperiment();
    // Menu Open: a document file chosen after the save question.
    void OpenExperiment();
    // Menu Save As: ".emb2" and ".orr" go to the exports, anything else is
    // saved as a game (".kn" added when missing). False when cancelled or failed.
    bool SlotSaveAsExperiment();
    // Menu Save: to the current file, else Save As.
    bool SlotSaveExperiment();
    // Menu Quit, and the document manager's quit request.
    void QuitExperiment();
    // Opens a document; false when it could not be opened.
    bool DoOpenExperimentFile(const QString& path);
    // Warning button, start check: why no sensor shows.
    void ShowWarningMessage();
    void ShowSkytetherConnections();
    void MotionSensorConnected(const QString& sensorId);
    void MotionSensorDisconnected(const QString& sensorId, const QString& deviceId,
                                  const QString& interfaceName);
    void ConnectionAnimationFinished();
    void SlotShowLostConnectionDialog(const QString& deviceId, const QString& interfaceName);
    // Enables or disables the tools that must wait while a run records.
    void UpdateToolState(bool enabled);
    // The game's unsaved changes, marked in the title.
    void GameModifiedChanged(bool modified);
    // The count label on the snapshot button follows the journal; the game
    // counts as changed unless a document is being opened.
    void UpdateSnapshotCount();
    // Renders the game view at 1024 x 768 in printer-friendly colours, with
    // the player's name unless it is "Unknown", into the journal; then shows
    // the journal.
    void TakeSnapShot();
    void ShowJournalDialog();
    // Empties the journal and hides the count (no command calls it today).
    void SlotClearJournal();
    // New-user button: a new player by name.
    void ShowGetNameDialog();
    // The game's rename action: the current player's new name.
    void ShowRenameDialog();
    // High-score button: the current profile's table, which the player may reset.
    void ShowHighScores();
    // Info menu: the language used from the next start on ("Language").
    void SlotShowPickLanguage();
    // Info menu: the firmware of every connected device is looked at again
    // by the firmware registry's next check, which offers an update where
    // one is due; with no device connected, the player is told that no
    // sensor was found.
    void SlotCheckFirmware();
    void SlotShowAbout();
    // Share menu: the players' runs into a comma-separated text file.
    void SlotExportData();
    // Share menu: the game handed to Emberpad (after the save question) or
    // to Orrery; the program ends once the product has started.
    void SlotShareKinetraAsFlint();
    void SlotShareKinetraAsOrrery();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    static QString Text(int id);

    void StartStartCheck(int milliseconds);
    void StopStartCheck();
    void StartCheckTick();
    void ShowSensorNotFound();
    void ShowLostConnection();
    int SensorIdOf(const QString& sensorId) const;
    int SensorIdOfMeasurement(const QUuid& measurementId) const;
    QUuid MeasurementId() const;

    KNWindowSeams m_seams;
    std::shared_ptr<IWindowDialogs> m_dialogs;
    KNAppearance m_appearance;
    QQmlEngine* m_engine = nullptr;
    KinetraView* m_view = nullptr;
    KNToolBar* m_toolBar = nullptr;
    QFrame* m_overlay = nullptr;
    // Before the game: the controller's signals reach them until it goes.
    std::unique_ptr<IKNWirelessLink> m_firmwareLink;
    std::unique_ptr<KNFirmwareUpdateDialogs> m_firmwareDialogs;
    std::unique_ptr<IWindowGame> m_game;
    ZProgressDialogController m_progress;

    QString m_startDocument;
    QString m_lostDeviceId;
    QString m_lostInterfaceName;
    int m_startCheckTimer = -1;
    bool m_firstShow = true;
    bool m_motionSensorSeen = false;
    bool m_connectionAnimationRunning = false;
    bool m_lostConnectionDialogOpen = false;
    bool m_sensorDialogOpen = false;

    std::unique_ptr<KNWindowDocuments> m_documents;
    std::unique_ptr<KNWindowJournal> m_journal;
    std::unique_ptr<KNWindowShare> m_share;
};
