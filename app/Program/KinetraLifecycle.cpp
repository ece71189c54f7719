/*
 * Brings the program's shared services up in dependency order, takes them down again, and wraps
 * opening and saving a game so that failures become a result and a message for the player. The
 * window is given callbacks that lead back into this object, where the document manager does the
 * work and file errors pass through ShowFileError to ShowError. The window is built before the
 * document manager and destroyed before it, so the wrappers and callbacks test their pointers at
 * each call. One flag, m_started, guards both orders, and the destructor relies on it to run the
 * shutdown when it is still due.
 */
#include "Program/KinetraLifecycle.h"

#include "Calculator/Scopes/CalcManagerAccess.h"
#include "Calculator/Scopes/ZCalcManager.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/RunParameters/ZNamespaceFactory.h"
#include "Datasheets/DatasheetManager.h"
#include "Document/KNDocumentManager.h"
#include "Documents/FileException.h"
#include "Documents/IDocumentExperiment.h"
#include "Documents/ZAppDocument.h"
#include "Documents/ZDocumentArchive.h"
#include "Documents/ZDocumentLeftovers.h"
#include "ExperimentControl/ZExperimentControl.h"
#include "Firmware/NorvaFirmware.h"
#include "Firmware/NorvaFirmwareUpgradeStatusEventArgs.h"
#include "Foundation/Numbers/NameUnitLabels.h"
#include "Foundation/Process/ProgressCancelException.h"
#include "Foundation/Process/ZDataSymbol.h"
#include "Foundation/Settings/ZApplicationPaths.h"
#include "Foundation/Settings/ZLocaleSettings.h"
#include "Foundation/Settings/ZSettings.h"
#include "Foundation/Threads/_ThreadWithMessageQueueQT.h"
#include "HardwareInterfaces/IHardwareSession.h"
#include "Program/KNNameSpaceFactory.h"
#include "Program/KinetraIdentity.h"
#include "Program/KinetraLanguageSetup.h"
#include "Program/KinetraStyleSheet.h"
#include "Program/ZDBusStatusBroadcaster.h"
#include "Program/ZSystemErrorText.h"
#include "Startup/KinetraCreators.h"
#include "Startup/KinetraDocumentExperiment.h"
#include "Startup/KinetraHardwareManager.h"
#include "Startup/KinetraUnitNames.h"
#include "Window/IWindowGame.h"
#include "Window/MainWindow.h"
#include "Zip/CZipException.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QTimer>

#ifndef KINETRA_BUILD_VERSION
// A value given by the build has to be a string literal, because GetBuildVersion wraps it in
// QStringLiteral, which works at compile time.
#define KINETRA_BUILD_VERSION ""
#endif

namespace {

// StepDone tells the phases apart by address, not by text, so callers must pass these very
// constants.
const char* const kStartup = "startup";
const char* const kShutdown = "shutdown";

} // namespace

// A seam that is given is used but not owned, and it must outlive this object, since even the
// destructor may broadcast through it. For a seam left null a production object is made and owned
// here. The rest of the class uses only the plain pointers and need not know which of the two it
// has.
KinetraLifecycle::KinetraLifecycle(const KinetraCommandLine& commandLine, KinetraStartupSeams seams)
    : m_commandLine(commandLine), m_seams(std::move(seams)), m_language(commandLine.GetLanguage())
{
    if (m_seams.broadcaster) {
        m_broadcaster = m_seams.broadcaster;
    } else {
        m_ownBroadcaster = std::make_unique<ZDBusStatusBroadcaster>();
        m_broadcaster = m_ownBroadcaster.get();
    }
    if (m_seams.systemErrors) {
        m_systemErrors = m_seams.systemErrors;
    } else {
        m_ownSystemErrors = std::make_unique<ZSystemErrorText>();
        m_systemErrors = m_ownSystemErrors.get();
    }
}

KinetraLifecycle::~KinetraLifecycle()
{
    // Stop frees the members in its own order while they all still exist; left to themselves they
    // would go in reverse order of declaration, after this body.
    Stop();
}

QString KinetraLifecycle::GetBuildVersion()
{
    return KinetraIdentity::GetVersion(QStringLiteral(KINETRA_BUILD_VERSION));
}

void KinetraLifecycle::StepDone(const char* phase, int step)
{
    // restart() returns the milliseconds since the last restart and begins anew, so each entry is
    // one step's own time. Entries follow the order of the calls, which is why the steps must be
    // reported in sequence, without gaps. Shutdown steps are not timed, but the seam hears of both
    // phases.
    if (phase == kStartup) {
        m_startupTimes.append(m_stepTimer.restart());
    }
    if (m_seams.stepDone)
        m_seams.stepDone(phase, step);
}

void KinetraLifecycle::Broadcast(int status)
{
    m_broadcaster->Broadcast(status);
}

void KinetraLifecycle::ApplyStyleSheet() const
{
    const ZLocaleSettings& locale = ZLocaleSettings::GetInstance();
    const QString sheet = KinetraStyleSheet::Load(KinetraStyleSheet::GetResourcePath(m_displayScale),
                                                  locale.GetLanguageAbbreviation(), locale.IsRightToLeft());
    // Returning before setStyleSheet leaves a sheet applied earlier in place; an empty result does
    // not clear it.
    if (sheet.isEmpty()) {
        qDebug() << "No style sheet applied";
        return;
    }
    qApp->setStyleSheet(sheet);
}

int KinetraLifecycle::Start()
{
    if (m_started)
        return 0;
    // Set before the work begins, so a start that breaks off midway is still torn down by Stop.
    // Stop clears the flag, so Start could run again, and the times are emptied to keep the two
    // lists apart.
    m_started = true;
    m_startupTimes.clear();
    m_stepTimer.start();

    // The first service made here and the last one released in Stop, so the others live within its
    // lifetime. It is attached to the application object's thread, the GUI thread.
    m_messageQueue.reset(_ThreadWithMessageQueueQT::Create());
    m_messageQueue->AttachToThread(QCoreApplication::instance()->thread());
    StepDone(kStartup, 1);
    // The firmware registry's progress reports travel by value through
    // queued signals.
    qRegisterMetaType<NorvaFirmwareUpgradeStatusEventArgs>("NorvaFirmwareUpgradeStatusEventArgs");
    StepDone(kStartup, 2);
    QCoreApplication::setApplicationVersion(GetBuildVersion());
    StepDone(kStartup, 3);
    // A value "3.5" with the unit "m" reads "3.5 m".
    SetLabelPattern(LabelPattern::ValueUnit, QStringLiteral("%1 %2"));
    SetLabelPattern(LabelPattern::MultiLineValueUnit, QStringLiteral("%1 %2"));
    StepDone(kStartup, 4);

    // Needed only during start-up: read here and by KinetraLanguageSetup::Run, then released at
    // step 20.
    m_settings = std::make_unique<ZSettings>();
    // The command line wins over the stored setting. If both are empty the language stays empty
    // for now, and KinetraLanguageSetup::Run fills it in at step 14.
    if (m_language.isEmpty())
        m_language = m_settings->value(QStringLiteral("Language")).toString();
    ZLocaleSettings::GetInstance().LoadAvailableLanguages(m_language, true);
    StepDone(kStartup, 5);
    BuildDefaultDataColorPalette();
    StepDone(kStartup, 6);
    // Has to follow the loading of the languages, because the sheet is chosen by the locale's
    // abbreviation and reading direction.
    ApplyStyleSheet();
    StepDone(kStartup, 7);
    // A factory installed before Start is kept.
    if (!Namespaces::ZNamespaceFactory::IsInstalled())
        Namespaces::ZNamespaceFactory::Install(new KNNameSpaceFactory());
    StepDone(kStartup, 8);
    DatasheetManager::Instance()->SummarizeSensors();
    // Logged at once but shown much later: ShowError needs the main window for its box and would
    // otherwise only log the text again.
    const QString missingResources = DescribeMissingResources();
    if (!missingResources.isEmpty())
        qWarning().noquote() << missingResources;
    StepDone(kStartup, 9);

    // The creators come first: the hardware manager builds interfaces and
    // sensors through them, the repository its data sources.
    KinetraCreators::Register();
    // The registry is installed before the hardware manager registers the
    // first device with it, and before the game controller, built with the
    // main window, subscribes to its events.
    NorvaFirmware::Instance();
    KinetraHardwareManager::Create(m_seams.clock, m_seams.usbCreators);
    StepDone(kStartup, 10);
    ZDataRepository::CreateInstance();
    KinetraUnitNames::Install();
    StepDone(kStartup, 11);
    CreateCalcManager();
    if (ZCalcManager* calculator = GetCalcManager())
        calculator->Reset();
    StepDone(kStartup, 12);
    ZExperimentControl::Instance()->StartSubsystem();
    StepDone(kStartup, 13);
    // The repository and the calculator must exist by now, since Run skips a missing one silently
    // and its texts would stay untranslated. m_language goes in by reference and comes back as the
    // language in use.
    KinetraLanguageSetup::Run(m_language, m_commandLine.GetShowStringIds(), *m_settings);
    qDebug().noquote() << "Language" << ZLocaleSettings::GetInstance().GetLanguageAbbreviation();
    StepDone(kStartup, 14);
    Namespaces::ZNamespaceFactory::Instance()->StartSubsystem();
    StepDone(kStartup, 15);

    // The callbacks capture this object and look at its members when called, not now, because the
    // document manager is made only at step 17. Until then opening reports true, saving reports
    // false and no document counts as being opened.
    KNWindowSeams windowSeams;
    windowSeams.applyDefaultDocument = m_seams.applyDefaultDocument;
    windowSeams.openDocument = [this](const QString& path) { return OpenDocument(path); };
    windowSeams.saveDocument = [this](const QString& path) { return SaveDocument(path); };
    windowSeams.isOpeningDocument = [this] { return m_documents && m_documents->IsOpening(); };
    // The game goes to Emberpad only after the save question, and its export
    // file is named after the current document.
    windowSeams.share.confirmSaveChanges = [this] {
        return m_mainWindow && m_mainWindow->ConfirmSaveChanges(false);
    };
    windowSeams.share.documentName = [this] {
        return m_documents ? m_documents->CurrentDocumentName() : QString();
    };
    m_mainWindow = std::make_unique<MainWindow>(m_commandLine.GetStartDocument(), std::move(windowSeams));
    StepDone(kStartup, 16);
    // The document manager empties the live experiment through this object
    // before another game is made or read.
    m_documentExperiment =
        std::make_unique<KinetraDocumentExperiment>(Zuzer::GetZuzer(), Zuzer::GetHardwareSession());
    // Only the plain pointer is installed; the object stays owned here, so Stop has to withdraw it
    // before freeing it.
    IDocumentExperiment::Install(m_documentExperiment.get());
    // A new game in the run's own staging folder, filled from the default
    // document; the window opens a start document later, through the manager.
    m_documents = std::make_unique<KNDocumentManager>(m_mainWindow.get());
    m_documents->SetReplaceReadOnlyQuestion([this](const QString& path) { return AskReplaceReadOnly(path); });
    m_mainWindow->SetDocumentManager(m_documents.get());
    // Runs once the window and the manager know each other and the read-only question is set.
    m_documents->OpenStartDocument();
    // Saves that a killed run left unfinished in the folder games are saved to.
    ZDocumentLeftovers::RemoveStaleTemporaryFiles(MainWindow::GetSaveFolder(), GetSettingsApplicationName());
    StepDone(kStartup, 17);
    m_mainWindow->show();
    // Told once the event loop runs, over the shown window.
    if (!missingResources.isEmpty())
        QTimer::singleShot(0, m_mainWindow.get(), [this, missingResources] { ShowError(missingResources); });
    StepDone(kStartup, 18);
    // Sent only after the window is shown; Stop sends the matching 0.
    Broadcast(1);
    StepDone(kStartup, 19);
    m_settings.reset();
    StepDone(kStartup, 20);
    QStringList times;
    // The index counts from 0 and the steps from 1: times of 12 and 5 ms are logged as "1:12 2:5".
    for (int i = 0; i < m_startupTimes.size(); ++i)
        times << QStringLiteral("%1:%2").arg(i + 1).arg(m_startupTimes.at(i));
    qDebug().noquote() << "Start-up step times (ms)" << times.join(QLatin1Char(' '));
    qDebug() << "Start-up done";
    return 0;
}

QString KinetraLifecycle::DescribeMissingResources()
{
    if (DatasheetManager::Instance()->HasDatasheetSet())
        return QString();
    const QString common = GetCommonResourcePath();
    // An empty path must not reach QDir, which would take it for the working directory and hide
    // that the folder is unknown. Cleaning makes the path readable in the message:
    // "/opt/app/bin/../CommonResources" becomes "/opt/app/CommonResources".
    const QString folder = common.isEmpty() ? QString() : QDir::cleanPath(QDir(common).absolutePath());
    QString what;
    // The causes are tested from the outside in: no path known, no such folder, and last a folder
    // that exists while the datasheet set could not be read. Each sentence relies on the earlier
    // tests having failed.
    if (folder.isEmpty())
        what = QStringLiteral("Kinetra does not know where its common resources are.");
    else if (!QFileInfo(folder).isDir())
        what = QStringLiteral("The folder of Kinetra's common resources, \u201c%1\u201d, does not exist.")
                   .arg(folder);
    else
        what = QStringLiteral("The sensor datasheets are missing from \u201c%1\u201d.")
                   .arg(folder + QStringLiteral("/Sensors"));
    return what + QStringLiteral(" Without them no sensor can be recognised and the graph cannot name "
                                 "its measurements. Reinstall Kinetra to put them back.");
}

void KinetraLifecycle::Stop()
{
    if (!m_started)
        return;
    // Cleared before the work, so a second call, the destructor's included, returns at once.
    m_started = false;

    // The window goes first, while the document manager and the services its callbacks can reach
    // still exist.
    m_mainWindow.reset();
    // Withdrawn only if it is still the one installed, so an object put there by someone else is
    // left alone. This comes before the reset, or the installed pointer would outlive its object.
    if (IDocumentExperiment::Installed() == m_documentExperiment.get())
        IDocumentExperiment::Install(nullptr);
    m_documentExperiment.reset();
    StepDone(kShutdown, 1);
    // The experiment is stopped before its subsystem is shut down, and both happen while the
    // hardware manager still exists.
    if (ZExperimentControl* control = ZExperimentControl::GetCurrent()) {
        control->Stop();
        control->ShutdownSubsystem();
    }
    StepDone(kShutdown, 2);
    // Goes before the firmware registry, the reverse of Start, because devices are registered
    // there through this manager.
    KinetraHardwareManager::Destroy();
    StepDone(kShutdown, 3);
    // The seam is called in addition to DestroyInstance below, not in place of it.
    if (m_seams.destroyFirmwareRegistry)
        m_seams.destroyFirmwareRegistry();
    NorvaFirmware::DestroyInstance();
    StepDone(kShutdown, 4);
    // The calculator was made after the repository and so goes before it.
    DestroyCalcManager();
    StepDone(kShutdown, 5);
    ZDataRepository::DestroyInstance();
    // The repository has let go of the game's files: the manager removes the
    // run's staging folder.
    m_documents.reset();
    ClearExperimentStagingPath();
    KinetraUnitNames::Remove();
    // The creators were registered ahead of the hardware manager and the repository, which build
    // through them, and they outlast both.
    KinetraCreators::Unregister();
    StepDone(kShutdown, 6);
    Broadcast(0);
    m_messageQueue.reset();
    qDebug() << "Shutdown done";
    StepDone(kShutdown, 7);
}

// ---- the document wrappers ----

bool KinetraLifecycle::SaveDocument(const QString& path)
{
    if (!m_documents)
        return false;
    // Writing the document clears the game's changed state before the file
    // is written; a file that was not written leaves the changes unsaved,
    // and quitting must still ask for them.
    IWindowGame* game = m_mainWindow ? m_mainWindow->GetGame() : nullptr;
    // Must be read before the save, which may already have cleared the state by the time it fails.
    const bool wasModified = game && game->IsModified();
    bool saved = false;
    try {
        saved = m_documents->SaveDocument(path);
    } catch (const ProgressCancelException&) {
        // The player cancelled, so no box is shown; the result alone tells the caller.
        saved = false;
    } catch (const FileException& failure) {
        saved = false;
        ShowFileError(failure, path, false, true);
    }
    m_documents->SetCurrentFilePath(saved ? path : QString());
    // Restores only what was there: a game without changes stays unchanged after a failed save, so
    // quitting does not ask about it.
    if (!saved && wasModified && game)
        game->SetModified();
    return saved;
}

bool KinetraLifecycle::OpenDocument(const QString& path)
{
    if (!m_documents)
        return true;
    bool opened = false;
    try {
        opened = m_documents->OpenDocument(path);
    } catch (const ProgressCancelException&) {
        qDebug("Open experiment cancelled!");
        // An exception can leave the opening at any point, so the rescan hold is released here and
        // in the handler below; otherwise a hold set for the opening could stay on.
        if (Zuzer::IHardwareSession* hardware = Zuzer::GetHardwareSession())
            hardware->SetRescanHold(false);
    } catch (const FileException& failure) {
        qDebug().noquote() << QStringLiteral("Open experiment file exception! System Error code = %1")
                                  .arg(failure.GetCode());
        if (Zuzer::IHardwareSession* hardware = Zuzer::GetHardwareSession())
            hardware->SetRescanHold(false);
        // Whether the old game survived decides the closing sentence of the message.
        ShowFileError(failure, path, true, m_documents->WasGameKeptByFailedOpen());
    }
    // With a.kn current and b.kn asked for, success makes b.kn current. A failure that kept the
    // game leaves a.kn, so a later save still belongs to it. A failure that replaced the game
    // leaves no path, since the new game came from neither file.
    if (opened)
        m_documents->SetCurrentFilePath(path);
    else if (!m_documents->WasGameKeptByFailedOpen())
        m_documents->SetCurrentFilePath(QString());
    return opened;
}

void KinetraLifecycle::ShowSystemError(int code)
{
    const QString text = m_systemErrors->GetText(code);
    if (!text.isEmpty())
        ShowError(text);
}

void KinetraLifecycle::ShowFileError(const FileException& failure, const QString& path, bool opening,
                                     bool gameKept)
{
    qWarning().noquote() << (opening ? "Opening" : "Saving") << path << "failed:" << failure.what();
    // The box names only the file; the full path and the technical text are in the log line above.
    const QString file = QStringLiteral("\u201c%1\u201d").arg(QFileInfo(path).fileName());
    // Codes below the archive's own are the C library's: the system says what
    // went wrong with the file (missing folder, no permission, disk full).
    const int code = failure.GetCode();
    const FileException::Reason kind = failure.GetReason();
    // Both tests are needed: the kind says whether the failure can carry a system code, the range
    // whether this one does. A code of 0 or less, or from GenericError up, gives an empty text,
    // and the messages below then do without it.
    const bool systemError = (kind == FileException::ArchiveFailed || kind == FileException::MainFileFailed ||
                              kind == FileException::ReplaceFailed) &&
                             code > 0 && code < CZipException::GenericError;
    const QString systemText = systemError ? m_systemErrors->GetText(code) : QString();
    const bool inUse = kind == FileException::InUse;
    const QString inUseText = QStringLiteral("it is open in another copy of Kinetra");
    if (!opening) {
        // Being in use is tested first, then read-only, then the system's text. With no cause
        // known the sentence ends after the file name; a read-only a.kn gives "The game could not
        // be saved as “a.kn”: the file is read-only." Whether the game was kept plays no part in a
        // save.
        const QString why = inUse                                   ? inUseText
                            : kind == FileException::ReadOnlyTarget ? QStringLiteral("the file is read-only")
                                                                    : systemText;
        const QString reason = why.isEmpty()
                                   ? QStringLiteral("The game could not be saved as %1.").arg(file)
                                   : QStringLiteral("The game could not be saved as %1: %2.").arg(file, why);
        ShowError(reason + QStringLiteral(" The file was not changed."));
        return;
    }
    // The order of the tests matters. Existence is asked of the disk now, ahead of the archive
    // kinds and the system's text, so a missing file gets the plain sentence whatever error it
    // caused. Whatever matches nothing is called damaged or foreign.
    QString reason;
    // For an unreadable entry the exception's file path is shown as the part inside the archive,
    // not as the document. The size limit is shifted right by 20 bits to turn bytes into MB:
    // 1073741824 becomes 1024.
    if (inUse)
        reason = QStringLiteral("%1 could not be opened: %2.").arg(file, inUseText);
    else if (kind == FileException::WrongExtension)
        reason = QStringLiteral("%1 is not a Kinetra document: Kinetra documents end in .kn.").arg(file);
    else if (!QFileInfo(path).isFile())
        reason = QStringLiteral("%1 could not be found.").arg(file);
    else if (kind == FileException::TooLarge)
        reason = QStringLiteral("%1 could not be opened: it would unpack to more than %2 MB, far more than a "
                                "game holds.")
                     .arg(file)
                     .arg(ZDocumentArchive::kMaxUnpackedSize >> 20);
    else if (kind == FileException::UnreadableEntry)
        reason = QStringLiteral("%1 could not be opened: its part \u201c%2\u201d is stored in a way Kinetra "
                                "cannot read.")
                     .arg(file, failure.GetFilePath());
    else if (!systemText.isEmpty())
        reason = QStringLiteral("%1 could not be opened: %2.").arg(file, systemText);
    else
        reason = QStringLiteral("%1 could not be opened: the file is damaged or is not a Kinetra document.")
                     .arg(file);
    const QString outcome = gameKept ? QStringLiteral("Nothing was changed.")
                                     : QStringLiteral("A new game was started in its place.");
    ShowError(reason + QLatin1Char(' ') + outcome);
}

bool KinetraLifecycle::AskReplaceReadOnly(const QString& path)
{
    // The title falls back twice: from the language's text to the application's name, and from an
    // empty name to a fixed one.
    const QString title = KinetraLanguageSetup::TextOr(11000, QCoreApplication::applicationName().isEmpty()
                                                                  ? QStringLiteral("Kinetra")
                                                                  : QCoreApplication::applicationName());
    const QString text =
        QStringLiteral("\u201c%1\u201d is read-only. Replace it with this game all the same? "
                       "It stays read-only.")
            .arg(QFileInfo(path).fileName());
    // When the seam is set its answer is final and the window is not asked.
    if (m_seams.askQuestion)
        return m_seams.askQuestion(title, text);
    // In the game's own message box, as its other questions are; without a
    // window nobody can say yes, so the file is kept.
    return m_mainWindow && m_mainWindow->AskQuestion(title, text);
}

void KinetraLifecycle::ShowError(const QString& text)
{
    const QString title = KinetraLanguageSetup::TextOr(11022, QStringLiteral("Kinetra Error"));
    // The seam comes first, then the window's box, then the log, so an error raised while no
    // window exists still leaves a trace.
    if (m_seams.showError) {
        m_seams.showError(title, text);
        return;
    }
    // In the game's own message box, as its other messages are.
    if (m_mainWindow)
        m_mainWindow->ShowMessage(title, text);
    else
        qWarning().noquote() << title << text;
}
