/*
 * Puts the game, its view, the toolbar and the dialogs together in one window, and passes the
 * document, journal and share commands on to three collaborators. The constructor builds and
 * connects everything; functions set in m_seams replace the default game, sensor lookups and scan
 * stop. A repeating timer, whose id is kept in m_startCheckTimer with -1 for idle, first opens the
 * start document and then warns when the game has no motion sensor. Sensor events update the
 * toolbar's indicator, m_motionSensorSeen and the lost device's names, and these decide whether a
 * missing sensor is reported as not found or as lost.
 */
#include "Window/MainWindow.h"

#include "DataStore/Contracts/ISensorMeasurement.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/Repository/ZDataSourceKinds.h"
#include "Dialogs/KNCurveFitEditor.h"
#include "Dialogs/KNDialogCommands.h"
#include "Dialogs/KNFirmwareUpdateDialogs.h"
#include "Dialogs/KNZuzerWirelessLink.h"
#include "Display/KNCurveFitDisplayItem.h"
#include "Document/KNDocumentManager.h"
#include "Foundation/Process/ProgressCounter.h"
#include "Foundation/Process/ProgressReporting.h"
#include "Foundation/Settings/ZLocaleSettings.h"
#include "Foundation/Settings/ZResourceManager.h"
#include "Foundation/Settings/ZSettings.h"
#include "HardwareInterfaces/IInterface.h"
#include "HardwareInterfaces/IInterfaceAccess.h"
#include "HardwareInterfaces/ISensor.h"
#include "HardwareInterfaces/IZuzer.h"
#include "HardwareInterfaces/ZuzerInstance.h"
#include "Plot/ZToolButton.h"
#include "Snapshots/ZSnapshotManager.h"
#include "Window/IWindowDialogs.h"
#include "Window/IWindowGame.h"
#include "Window/KNConnectionIndicator.h"
#include "Window/KNControllerLink.h"
#include "Window/KNGameDialogs.h"
#include "Window/KNToolBar.h"
#include "Window/KNWindowDocuments.h"
#include "Window/KNWindowJournal.h"
#include "Window/KNWindowShare.h"
#include "Window/KinetraView.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QDomDocument>
#include <QDomElement>
#include <QFileInfo>
#include <QFrame>
#include <QGraphicsScene>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QQmlEngine>
#include <QTimerEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The sensor id for which ShowLostConnection uses message 11042 instead of 11026.
const int kSensorRollerKit = 2027;

} // namespace

QString MainWindow::Text(int id)
{
    return ZResourceManager::GetInstance().GetString(id);
}

// Members are initialized in the header's order, so m_seams must stay declared before m_dialogs
// and the three collaborators: they read the member because the parameter has been moved from. The
// collaborators receive a window that is still under construction, with no view, toolbar or game
// yet.
MainWindow::MainWindow(const QString& startDocument, KNWindowSeams seams, QWidget* parent)
    : QMainWindow(parent), m_seams(std::move(seams)), m_dialogs(m_seams.dialogs),
      m_startDocument(startDocument), m_documents(std::make_unique<KNWindowDocuments>(*this, m_seams)),
      m_journal(std::make_unique<KNWindowJournal>(*this, m_seams)),
      m_share(std::make_unique<KNWindowShare>(*this, m_seams.share))
{
    KinetraView::RegisterPictures();
    setObjectName(QStringLiteral("MainWindow"));
    // Progress of document work reaches this window from here on; the destructor takes the
    // registration back.
    SetProgressSink(this);
    // Queued, so the dialog opens from the event loop after the emitter has returned. A direct
    // call would hold the code that reports a lost sensor until the player answers.
    connect(this, &MainWindow::ShowLostConnectionDialog, this, &MainWindow::SlotShowLostConnectionDialog,
            Qt::QueuedConnection);

    m_engine = new QQmlEngine(this);
    m_engine->addImportPath(QDir(QCoreApplication::applicationDirPath()).absolutePath() +
                            QStringLiteral("/qmldir"));

    setWindowIcon(QIcon(QStringLiteral(":/Resources/Images/Kinetra.ico")));
    resize(kWidth, kHeight);
    setMinimumSize(kWidth, kMinimumHeight);

    // The dialogs keep to this link by reference, so it is made first; the header declares the two
    // in the same order, which destroys the dialogs before the link.
    m_firmwareLink = std::make_unique<KNZuzerWirelessLink>();
    m_firmwareDialogs = std::make_unique<KNFirmwareUpdateDialogs>(m_engine, this, *m_firmwareLink);

    m_view = new KinetraView(this);
    // The view must exist by now because the game is built on a reference to it. A seam may return
    // null, which is why the rest of the window tests m_game before using it.
    m_game = m_seams.makeGame ? m_seams.makeGame(*this, *m_view)
                              : std::make_unique<KNControllerLink>(*this, *m_view);
    if (!m_dialogs) {
        // The concrete type is held in a local until its journal seams are set, since m_dialogs
        // only offers the IWindowDialogs interface.
        auto dialogs = std::make_shared<KNGameDialogs>(m_engine, this);
        // The journal saves its pictures through the window's file chooser.
        KNJournalSeams journal;
        journal.getSaveFileName = m_seams.share.chooseSaveFile;
        dialogs->GetCommands().SetJournalSeams(journal);
        m_dialogs = dialogs;
    }
    connect(this, &MainWindow::ForceCloseDialogs, this, [this] { m_dialogs->CloseClosable(); });
    // A curve fit on the graph opens its editor over this window.
    KNCurveFitDisplayItem::SetEditorOpener([this](KNCurveFitDisplayItem& fit) {
        KNCurveFitEditor editor(fit, m_engine, this);
        // The editor is the connection's context object, so the connection ends when the editor
        // leaves the scope and the captured reference cannot outlive it. exec() blocks, which
        // keeps the local editor alive while it is shown.
        connect(this, &MainWindow::ForceCloseDialogs, &editor, [&editor] { editor.ForceClose(); });
        editor.exec();
    });

    auto* central = new QFrame(this);
    central->setFrameShape(QFrame::NoFrame);
    auto* layout = new QVBoxLayout(central);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    m_toolBar = new KNToolBar(m_game.get(), central);
    layout->addWidget(m_toolBar);
    layout->addWidget(m_view);
    setCentralWidget(central);

    KNConnectionIndicator* indicator = m_toolBar->GetIndicator();
    connect(indicator->GetWarningButton(), &QToolButton::clicked, this, &MainWindow::ShowWarningMessage,
            Qt::UniqueConnection);
    connect(indicator, &KNConnectionIndicator::AnimationFinished, this,
            &MainWindow::ConnectionAnimationFinished);
    connect(m_toolBar->GetJournalButton(), &QToolButton::clicked, this, &MainWindow::ShowJournalDialog);
    connect(m_toolBar->GetHighScoresButton(), &QToolButton::clicked, this, &MainWindow::ShowHighScores);
    connect(m_toolBar->GetNewUserButton(), &QToolButton::clicked, this, &MainWindow::ShowGetNameDialog);
    connect(m_toolBar->GetSelectLanguageAction(), &QAction::triggered, this,
            &MainWindow::SlotShowPickLanguage);
    connect(m_toolBar->GetCheckFirmwareAction(), &QAction::triggered, this, &MainWindow::SlotCheckFirmware);
    connect(m_toolBar->GetAboutAction(), &QAction::triggered, this, &MainWindow::SlotShowAbout);
    if (m_game) {
        if (QAction* snapshot = m_game->GetAction(IWindowGame::SnapshotAction))
            connect(snapshot, &QAction::triggered, this, &MainWindow::TakeSnapShot);
        // Rename is queued, unlike the snapshot action: the action's trigger returns before the
        // modal name dialog opens.
        if (QAction* rename = m_game->GetAction(IWindowGame::RenameUserAction))
            connect(rename, &QAction::triggered, this, &MainWindow::ShowRenameDialog, Qt::QueuedConnection);
        m_game->ConnectWindow(*this);
    }

    m_share->SetUp();

    // The overlay is a child of the window but in no layout, so nothing sizes it until
    // ShowBusyOverlay does.
    m_overlay = new QFrame(this);
    m_overlay->setObjectName(QStringLiteral("ModalOverlay"));
    m_overlay->setFrameShape(QFrame::NoFrame);
    m_overlay->hide();

    m_documents->ConnectCommands();
    // A new game until a document says otherwise.
    SetDocumentFile(QString());
}

// Takes back what outside code could still call: the editor opener captures this window, and the
// progress sink points to it. The game is then destroyed explicitly, because the reverse order of
// declaration would destroy m_share, m_journal, m_documents and m_progress before it.
MainWindow::~MainWindow()
{
    KNCurveFitDisplayItem::SetEditorOpener({});
    // Another sink may have been registered since, for example by a second window; that one must
    // stay.
    if (GetProgressSink() == this)
        SetProgressSink(nullptr);
    m_progress.CloseProgressDialog();
    m_game.reset();
}

void MainWindow::ApplyDefaultSettings()
{
    if (m_seams.applyDefaultDocument)
        m_seams.applyDefaultDocument();
    if (m_game)
        m_game->ApplyDefaultDocument();
}

void MainWindow::ResetConnectionState()
{
    // With this cleared, the warning button reports a sensor not found instead of a lost one, and
    // a disconnection arriving during the reset opens no dialog.
    m_motionSensorSeen = false;
    m_connectionAnimationRunning = false;
    m_toolBar->GetIndicator()->Reset();
    if (m_game)
        m_game->Reset();
}

void MainWindow::ResetActivity()
{
    m_motionSensorSeen = false;
    // The journal is emptied before the count is refreshed; the other way round, the label would
    // still show the old number.
    ZSnapshotManager::Instance().Clear();
    UpdateSnapshotCount();
    if (m_game)
        m_game->Reinitialize();
    m_connectionAnimationRunning = false;
    m_toolBar->GetIndicator()->Reset();
}

// ---- the document's workspace element ----

void MainWindow::Save(QDomElement& element)
{
    if (m_game)
        m_game->Save(element);
    // The element is written for an empty journal too, with a SnapshotCount of 0. It is created by
    // the owner document because a DOM node belongs to the document that makes it.
    QDomElement journal = element.ownerDocument().createElement(QStringLiteral("Journal"));
    ZSnapshotManager& snapshots = ZSnapshotManager::Instance();
    journal.setAttribute(QStringLiteral("SnapshotCount"), QString::number(snapshots.GetSnapshotCount()));
    element.appendChild(journal);
    snapshots.Save(journal);
}

void MainWindow::Load(const QDomElement& element)
{
    if (m_game) {
        m_game->Load(element);
        // SensorIdOf gives -1 for a null or unknown id, and then the indicator keeps the picture
        // it has.
        const int sensorId = SensorIdOf(m_game->MotionSensorId().toString());
        if (sensorId >= 0) {
            // An unknown sensor keeps the warning picture.
            m_toolBar->GetIndicator()->ShowDisconnectedPicture(m_game->HasMotionSensor() ? sensorId : -1);
        }
    }
    UpdateSnapshotCount();
    // A check that is already waiting keeps its remaining time instead of starting again.
    if (m_startCheckTimer == -1)
        StartStartCheck(kStartCheckMs);
}

void MainWindow::ShowHighScores()
{
    if (!m_game)
        return;
    // The table is chosen by the profile's axis and UedId together, so a reset clears the scores
    // of this profile's table and leaves tables under other keys alone.
    const KNProfile profile = m_game->CurrentProfile();
    KNHighScoreTable table(profile.DependentAxisId, profile.UedId);
    if (m_dialogs->ShowHighScores(table.Read()) == IWindowDialogs::kResetHighScores)
        table.Clear();
}

void MainWindow::ShowGetNameDialog()
{
    if (!m_game)
        return;
    QString entered;
    // An accepted but empty name adds nobody.
    if (m_dialogs->ShowNameInput(QString(), m_game->UserNames(), entered) == IWindowDialogs::kAccepted &&
        !entered.isEmpty())
        m_game->AddUser(entered);
}

void MainWindow::ShowRenameDialog()
{
    if (!m_game)
        return;
    // A player whose name equals text 11013 is offered an empty field instead of that text. For
    // others the field starts with the present name, and accepting it unchanged does nothing:
    // "Ann" entered over "Ann" never reaches RenameUser.
    const QString current = m_game->CurrentUserName() == Text(11013) ? QString() : m_game->CurrentUserName();
    QString entered;
    if (m_dialogs->ShowNameInput(current, m_game->UserNames(), entered) == IWindowDialogs::kAccepted &&
        !entered.isEmpty() && entered != current)
        m_game->RenameUser(entered);
}

void MainWindow::SlotShowPickLanguage()
{
    // The index is read only after the picker was accepted, so the initial -1 is never looked up
    // when the player cancels.
    int index = -1;
    if (m_dialogs->ShowLanguagePicker(index) != IWindowDialogs::kAccepted)
        return;
    ZSettings settings;
    settings.setValue(QStringLiteral("Language"),
                      ZLocaleSettings::GetInstance().GetAvailableLanguageAbbreviation(index));
}

void MainWindow::SlotCheckFirmware()
{
    // Counts connected devices, including those whose mark has no effect, so the warning means
    // that nothing is connected. Without hardware access the count stays 0 and the warning shows
    // as well.
    int connected = 0;
    if (Zuzer::IZuzer* hardware = Zuzer::IZuzer::GetCurrent()) {
        for (Zuzer::IInterface* hardwareInterface : hardware->GetInterfaces()) {
            // Interfaces that do not offer IInterfaceAccess are skipped uncounted. Of three
            // interfaces, one without it and one unconnected leave a count of 1, and no warning
            // follows.
            auto* access = dynamic_cast<Zuzer::IInterfaceAccess*>(hardwareInterface);
            if (!access || !hardwareInterface->IsConnected())
                continue;
            ++connected;
            // A device whose record has nothing new to look at (its update
            // under way, or turned down at its plugging in) stays as it is.
            access->MarkFirmwareForCheck();
        }
    }
    // "Sensor Not Found": "A sensor was not found."
    if (connected == 0)
        m_dialogs->ShowWarning(Text(10030), Text(11043));
}

void MainWindow::SlotShowAbout()
{
    m_dialogs->ShowAbout();
}

// ---- progress of document work ----

void MainWindow::BeginProgressTask(const ProgressCounter& counter)
{
    m_progress.BeginStepRange(&counter);
}

void MainWindow::EndProgressTask(const ProgressCounter&)
{
    m_progress.EndStepRange(true);
}

void MainWindow::ProgressStepDone(const ProgressCounter& counter)
{
    m_progress.Step(&counter);
}

void MainWindow::ShowProgress(bool cancellable, const QString& title, const QString&)
{
    // The text passed in by the caller is ignored; the label depends on IsOpeningDocument alone.
    const QString label = Text(IsOpeningDocument() ? 10022 : 10023);
    m_progress.ShowProgressDialog(cancellable, title, label, Text(10024), this);
}

void MainWindow::CloseProgress()
{
    m_progress.CloseProgressDialog();
}

void MainWindow::ShowBusyOverlay()
{
    // The window may have been resized since the last use, so the geometry is taken afresh each
    // time.
    m_overlay->setGeometry(rect());
    m_overlay->show();
    m_overlay->raise();
    // Paints at once. A plain update would wait for the event loop, which does not run while the
    // work that follows keeps the GUI thread busy.
    m_overlay->repaint();
}

void MainWindow::HideBusyOverlay()
{
    m_overlay->hide();
}

bool MainWindow::IsOpeningDocument() const
{
    return m_seams.isOpeningDocument && m_seams.isOpeningDocument();
}

// ---- start check ----

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // The manager is attached on the first show only. Once the flag is cleared, SetDocumentManager
    // does the attaching itself for a manager that is set later.
    if (m_firstShow) {
        m_documents->AttachDocumentManager();
        m_firstShow = false;
    }
    // Later shows start a check too, unless one is already waiting.
    if (m_startCheckTimer == -1)
        StartStartCheck(kStartCheckMs);
}

void MainWindow::timerEvent(QTimerEvent* event)
{
    // Timers other than the start check's belong to the base class and must be passed on.
    if (event->timerId() == m_startCheckTimer)
        StartCheckTick();
    else
        QMainWindow::timerEvent(event);
}

void MainWindow::StartStartCheck(int milliseconds)
{
    // Stopping first keeps a single timer alive. If a load starts a 2000 ms check while the start
    // document opens, the tick's own call afterwards replaces it with the 10 ms one.
    StopStartCheck();
    m_startCheckTimer = startTimer(milliseconds, Qt::CoarseTimer);
}

void MainWindow::StopStartCheck()
{
    if (m_startCheckTimer != -1)
        killTimer(m_startCheckTimer);
    // The id must return to -1, because the other methods read that value as "no check is
    // waiting".
    m_startCheckTimer = -1;
}

void MainWindow::StartCheckTick()
{
    // A start document takes the first tick, about 2000 ms after the window shows, and the sensor
    // check follows some 10 ms after the opening ends. The timer is stopped and the path cleared
    // before opening, so a dialog's event loop cannot bring the same tick again and a failed open
    // is not retried.
    if (!m_startDocument.isEmpty()) {
        StopStartCheck();
        const QString path = m_startDocument;
        m_startDocument.clear();
        DoOpenExperimentFile(path);
        StartStartCheck(kSensorCheckMs);
        return;
    }
    // A firmware upgrade's question or progress holds the rescan that would
    // find the sensor: the check waits for it instead of covering it.
    if (IsOpeningDocument() || (m_firmwareDialogs && m_firmwareDialogs->IsUpgradeShowing()))
        return;
    // The early return above leaves the timer running, so a held check tries again at the next
    // interval. Here it is stopped before the warning, whose modal dialog would otherwise let
    // further ticks in.
    StopStartCheck();
    if (m_game && !m_game->IsMotionSensorAvailable())
        ShowWarningMessage();
}

// ---- the motion sensor's connection ----

void MainWindow::MotionSensorConnected(const QString& sensorId)
{
    // Stays set until the indicator reports AnimationFinished.
    m_connectionAnimationRunning = true;
    // From now on a missing sensor counts as lost, until a reset clears the flag.
    m_motionSensorSeen = true;
    m_lostDeviceId.clear();
    m_lostInterfaceName.clear();
    m_toolBar->GetIndicator()->ShowConnected(SensorIdOf(sensorId));
}

void MainWindow::MotionSensorDisconnected(const QString& sensorId, const QString& deviceId,
                                          const QString& interfaceName)
{
    m_connectionAnimationRunning = true;
    m_toolBar->GetIndicator()->ShowDisconnected(SensorIdOf(sensorId));
    // Kept even when no dialog follows, so that the warning button can pass them on later.
    m_lostInterfaceName = interfaceName;
    m_lostDeviceId = deviceId;
    // With a second sensor still available, unplugging one only changes the indicator. The same
    // holds when no sensor has connected since the last reset.
    if (!m_motionSensorSeen || (m_game && m_game->IsMotionSensorAvailable()))
        return;
    // Receivers on this thread run at once, while the next signal is queued, so open dialogs are
    // told to close before the lost-connection dialog appears.
    emit ForceCloseDialogs();
    emit ShowLostConnectionDialog(deviceId, interfaceName);
}

void MainWindow::ConnectionAnimationFinished()
{
    m_connectionAnimationRunning = false;
}

void MainWindow::ShowWarningMessage()
{
    if (!m_motionSensorSeen)
        ShowSensorNotFound();
    else
        emit ShowLostConnectionDialog(m_lostDeviceId, m_lostInterfaceName);
}

void MainWindow::SlotShowLostConnectionDialog(const QString&, const QString&)
{
    // Two losses in quick succession queue two calls; the second arrives in the first dialog's
    // event loop and ends here.
    if (m_lostConnectionDialogOpen)
        return;
    ShowLostConnection();
}

void MainWindow::ShowLostConnection()
{
    // A measurement whose sensor is unknown gives -1 and so gets the general message 11026.
    const QString message = Text(SensorIdOfMeasurement(MeasurementId()) == kSensorRollerKit ? 11042 : 11026);
    const QString title = Text(10031);
    m_toolBar->GetIndicator()->GetWarningButton()->setToolTip(title);
    m_lostConnectionDialogOpen = true;
    const int result = m_dialogs->ShowSensorWarning(MeasurementId(), title, message, false);
    // Cleared before the wireless dialog opens: the flag covers only the modal warning itself.
    m_lostConnectionDialogOpen = false;
    if (result == IWindowDialogs::kChooseWireless)
        ShowSkytetherConnections();
}

void MainWindow::ShowSensorNotFound()
{
    // One sensor dialog at a time: a start check after a new game may come
    // while the first one still waits for the player.
    if (m_sensorDialogOpen || m_lostConnectionDialogOpen)
        return;
    const QString space = QStringLiteral(" ");
    const QString message = Text(11043) + space + Text(11044) + space + Text(11045);
    const QString title = Text(10030);
    m_toolBar->GetIndicator()->GetWarningButton()->setToolTip(title);
    m_sensorDialogOpen = true;
    const int result = m_dialogs->ShowSensorWarning(MeasurementId(), title, message, true);
    m_sensorDialogOpen = false;
    if (result == IWindowDialogs::kChooseWireless)
        ShowSkytetherConnections();
}

void MainWindow::ShowSkytetherConnections()
{
    if (m_dialogs->ShowWirelessConnections() == IWindowDialogs::kConnectionFailed)
        m_dialogs->ShowWarning(QString(), Text(10087));
    // Runs after the dialog whatever its result, a failed connection included, so the scan does
    // not go on behind the game.
    if (m_seams.stopWirelessScan)
        m_seams.stopWirelessScan();
    else if (Zuzer::IZuzer* hardware = Zuzer::GetZuzer())
        hardware->StopWirelessScan();
}

void MainWindow::UpdateToolState(bool enabled)
{
    m_toolBar->SetToolsEnabled(enabled);
}

void MainWindow::GameModifiedChanged(bool modified)
{
    setWindowModified(modified);
}

void MainWindow::ShowMessage(const QString& title, const QString& message)
{
    m_dialogs->ShowWarning(title, message);
}

bool MainWindow::AskQuestion(const QString& title, const QString& message)
{
    return m_dialogs->AskQuestion(title, message);
}

QUuid MainWindow::MeasurementId() const
{
    // Without a game the id is null, which SensorIdOfMeasurement turns into -1 unless a seam
    // answers first.
    return m_game ? m_game->ProfileMeasurementId() : QUuid();
}

int MainWindow::SensorIdOf(const QString& sensorId) const
{
    // QUuid makes a null id of malformed text. A seam receives even that; the hardware is asked
    // only for a valid id, and every failure comes back as -1.
    const QUuid euid(sensorId);
    if (m_seams.sensorIdOf)
        return m_seams.sensorIdOf(euid);
    Zuzer::IZuzer* hardware = Zuzer::GetZuzer();
    Zuzer::ISensor* sensor = hardware && !euid.isNull() ? hardware->FindSensorByEUID(euid) : nullptr;
    return sensor ? sensor->GetSensorId() : -1;
}

int MainWindow::SensorIdOfMeasurement(const QUuid& measurementId) const
{
    if (m_seams.sensorIdOfMeasurement)
        return m_seams.sensorIdOfMeasurement(measurementId);
    ZDataRepository* repository = ZDataRepository::Instance();
    if (!repository || measurementId.isNull())
        return -1;
    // Goes from the measurement to its sensor's EUID and lets SensorIdOf finish, so a sensorIdOf
    // seam takes effect here too.
    ZData::ISensorMeasurement* measurement =
        ZDataSourceKinds::Sensor(repository->FindSensorMeasurement(measurementId));
    return measurement ? SensorIdOf(measurement->GetSensorEUID().toString()) : -1;
}

// ---- the document commands (KNWindowDocuments) ----

QString MainWindow::GetSaveFolder()
{
    return KNWindowDocuments::GetSaveFolder();
}

void MainWindow::SetDocumentManager(KNDocumentManager* manager)
{
    m_documents->SetDocumentManager(manager);
    // A manager given after the first show is attached at once.
    if (!m_firstShow)
        m_documents->AttachDocumentManager();
}

KNDocumentManager* MainWindow::GetDocumentManager() const
{
    return m_documents->GetDocumentManager();
}

void MainWindow::SetDocumentExports(IDocumentExports* exports)
{
    m_documents->SetDocumentExports(exports);
}

IDocumentExports* MainWindow::GetDocumentExports() const
{
    return m_documents->GetDocumentExports();
}

void MainWindow::SetQuitWithoutAsking(bool quit)
{
    m_documents->SetQuitWithoutAsking(quit);
}

bool MainWindow::IsQuitWithoutAsking() const
{
    // A handover in progress counts as well, so SetQuitWithoutAsking(false) alone does not bring
    // the save question back while the share menu reports one.
    return m_documents->IsQuitWithoutAsking() || m_share->IsHandingOverWithoutAsking();
}

bool MainWindow::ConfirmSaveChanges(bool newActivity)
{
    return m_documents->ConfirmSaveChanges(newActivity);
}

void MainWindow::SetDocumentFile(const QString& path)
{
    m_documents->SetDocumentFile(path);
}

void MainWindow::NewExperiment()
{
    // A command that did not go through starts no check.
    if (m_documents->NewExperiment() && m_startCheckTimer == -1)
        StartStartCheck(kStartCheckMs);
}

void MainWindow::OpenExperiment()
{
    m_documents->OpenExperiment();
}

bool MainWindow::SlotSaveExperiment()
{
    return m_documents->SaveExperiment();
}

bool MainWindow::SlotSaveAsExperiment()
{
    return m_documents->SaveAsExperiment();
}

void MainWindow::QuitExperiment()
{
    m_documents->QuitExperiment();
}

bool MainWindow::DoOpenExperimentFile(const QString& path)
{
    return m_documents->OpenExperimentFile(path);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Ignoring the event keeps the window open.
    if (m_documents->MayClose())
        event->accept();
    else
        event->ignore();
}

// ---- the journal (KNWindowJournal) ----

bool MainWindow::IsTakingSnapshot() const
{
    return m_journal->IsTakingSnapshot();
}

void MainWindow::UpdateSnapshotCount()
{
    m_journal->UpdateSnapshotCount();
}

void MainWindow::TakeSnapShot()
{
    m_journal->TakeSnapShot();
}

void MainWindow::ShowJournalDialog()
{
    m_journal->ShowJournalDialog();
}

void MainWindow::SlotClearJournal()
{
    m_journal->ClearJournal();
}

// ---- the share menu (KNWindowShare) ----

KNProductHandover* MainWindow::GetHandover() const
{
    return m_share->GetHandover();
}

void MainWindow::SlotExportData()
{
    m_share->ExportData();
}

void MainWindow::SlotShareKinetraAsFlint()
{
    m_share->ShareAsEmberpad();
}

void MainWindow::SlotShareKinetraAsOrrery()
{
    m_share->ShareAsOrrery();
}
