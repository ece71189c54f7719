/*
 * Creates, saves, opens and imports documents around one shared staging path, which thumbnails,
 * clearing and unpacking all read, so it must be set before them. File mode reuses a single model
 * entry for the whole run, while folder-store mode moves the staging path from one document folder
 * to the next. An open goes through unpacking, reset, swap and reading in that order, so a file
 * refused while unpacking costs the live experiment nothing. m_started separates start-up, when
 * there is nothing to save or reset, from everything later.
 */
#include "Documents/ZAppDocumentManager.h"

#include "DataStore/Storage/StagingFileNames.h"
#include "Documents/FileException.h"
#include "Documents/IDocumentExperiment.h"
#include "Documents/ZAppDocument.h"
#include "Documents/ZAppDocumentModel.h"
#include "Documents/ZDocumentArchive.h"
#include "Documents/ZDocumentFileSystem.h"
#include "Documents/ZDocumentLeftovers.h"
#include "Foundation/Process/DirectoryRemoval.h"
#include "Foundation/Process/IWorkspace.h"
#include "Foundation/Process/ProgressCancelException.h"
#include "Foundation/Process/ProgressReporting.h"
#include "Foundation/Settings/ZApplicationPaths.h"
#include "Foundation/Settings/ZSettings.h"
#include "Zip/CZipException.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <QStandardPaths>
#include <QTimerEvent>
#include <QWidget>

#include <cerrno>

QString ZAppDocumentManager::s_untitledName = QStringLiteral("Untitled");
QString ZAppDocumentManager::s_newNameFormat = QStringLiteral("%1 %2");
QString ZAppDocumentManager::s_copyNameFormat = QStringLiteral("%1 - %2");
QString ZAppDocumentManager::s_copyWord = QStringLiteral("Copy");
QString ZAppDocumentManager::s_createDocumentName;
QString ZAppDocumentManager::s_createDocumentImage;
QString ZAppDocumentManager::s_thumbnailFileName = QStringLiteral("thumbnail.png");
// Scaling to an empty size gives a null image, so until the application sets a real size
// SaveThumbnail removes the old picture and writes none.
QSize ZAppDocumentManager::s_thumbnailSize(0, 0);

namespace {

// True in the settings while an open is under way; if the process dies in the middle, the next
// start still finds it set.
const QString kOpeningGuardKey = QStringLiteral("isOpeningDocument");
// Suffixes of the folders beside the staging folder while a document is put in place.
const QString kUnpackSuffix = QStringLiteral(".opening");
const QString kRetiredSuffix = QStringLiteral(".closing");

// Removes a folder with everything in it; a link in its place goes as a link.
bool RemoveFolder(const QString& path)
{
    const QFileInfo info(path);
    // The link test comes first because isDir() follows links: a link to a folder would otherwise
    // have the contents of its target deleted.
    if (info.isSymLink() || (info.exists() && !info.isDir()))
        return QFile::remove(path);
    if (!info.exists())
        return true;
    // rmdir takes only an empty folder, so true also means that nothing was left inside.
    RemoveDirectoryRecursively(path);
    return QDir().rmdir(path);
}

// May be null when no progress sink is set, so callers test the result.
IWorkspace* Workspace()
{
    return GetProgressSink();
}

} // namespace

ZAppDocumentManager::ZAppDocumentManager(bool makeThumbnails, bool folderStore, QWidget* view,
                                         QObject* parent)
    : QObject(parent), m_view(view), m_makeThumbnails(makeThumbnails), m_folderStore(folderStore),
      m_files(&ZDocumentFileSystem::Instance())
{
    qRegisterMetaType<ZAppDocumentModel*>("ZAppDocumentModel*");
    m_model = new ZAppDocumentModel(this);
    // Documents announced by the model reach listeners through the manager's own signal of the
    // same name.
    connect(m_model, &ZAppDocumentModel::DocumentCreated, this, &ZAppDocumentManager::DocumentCreated);
    // The timer already runs before start-up is finished; timerEvent ignores its ticks until
    // m_started is set.
    if (m_folderStore)
        m_autosaveTimer = startTimer(kAutosaveIntervalMs, Qt::CoarseTimer);
}

ZAppDocumentManager::~ZAppDocumentManager()
{
    // In folder-store mode the staging folder is the saved document itself, so it has to outlive
    // the manager.
    if (m_folderStore || !HasExperimentStagingPath())
        return;
    const QString staging = GetExperimentStagingPath();
    // Only the run's own folder is removed.
    if (QFileInfo(staging).fileName() != MakeNewDocumentName())
        return;
    ClearStagingFolder(false);
    // rmdir fails on a folder that is not empty, so the root and its parent go only when nothing
    // else, such as another run's staging folder, is in them.
    QDir root = ZAppDocument::GetDocumentsRootFolder();
    root.rmdir(QFileInfo(staging).fileName());
    QDir parentFolder = root;
    if (parentFolder.cdUp())
        parentFolder.rmdir(root.dirName());
}

void ZAppDocumentManager::SetFileSystem(IDocumentFileSystem* files)
{
    // Null brings back the real file system, so m_files is never null.
    m_files = files ? files : &ZDocumentFileSystem::Instance();
}

QString ZAppDocumentManager::CurrentDocumentName() const
{
    return m_model ? m_model->CurrentDocumentName() : QString();
}

int ZAppDocumentManager::SelectedDocumentCount() const
{
    return m_model ? m_model->SelectedCount() : 0;
}

// ---- start-up ----

void ZAppDocumentManager::MoveLegacyDocumentsFolder()
{
    const QString legacy = QDir::tempPath() + QLatin1Char('/') + GetSettingsApplicationName();
    // With an empty application name the path would be the temporary folder itself, and the rename
    // below would try to move all of it.
    if (GetSettingsApplicationName().isEmpty() || !QFileInfo(legacy).isDir() || QFileInfo(legacy).isSymLink())
        return;
    const QString local = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    QDir().mkpath(local);
    // The rename fails when the target already exists; the old folder then stays where it is.
    QDir().rename(legacy, local + QLatin1Char('/') + GetSettingsApplicationName());
}

void ZAppDocumentManager::OpenStartDocument()
{
    // Has to come before GetDocumentsRootFolder, which creates the very folder the legacy one is
    // renamed to.
    MoveLegacyDocumentsFolder();
    const QDir root = ZAppDocument::GetDocumentsRootFolder();
    if (!m_folderStore) {
        // The staging folders of runs that were killed hold nobody's work.
        ZDocumentLeftovers::RemoveStaleStagingFolders(root.absolutePath(), GetSettingsApplicationName());
        NewDocument();
        m_started = true;
        return;
    }
    m_model->AddDocument(CreateDocumentObject(s_createDocumentName));
    // Listed before any new document is made, so an empty list means that no earlier document
    // folders exist.
    const QStringList folders = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted);
    if (folders.isEmpty()) {
        NewDocument();
        m_started = true;
        return;
    }
    for (const QString& folder : folders) {
        // Folders left by an open that never finished are not documents.
        if (ZAppDocument::IsValidName(folder) && !folder.endsWith(kUnpackSuffix) &&
            !folder.endsWith(kRetiredSuffix))
            m_model->AddDocument(CreateDocumentObject(folder));
    }
    m_model->sort();
    // The guard is read and cleared in one go: after a crash during an open, this start skips the
    // last document and begins a new one, but the start after that may try it again.
    bool openingCrashed = false;
    {
        ZSettings settings;
        openingCrashed = settings.value(kOpeningGuardKey, false).toBool();
        settings.setValue(kOpeningGuardKey, false);
    }
    const QString current = m_model->CurrentDocumentName();
    bool opened = false;
    if (!openingCrashed && ZAppDocument::IsValidName(current) && root.exists(current) &&
        QFileInfo(root.absoluteFilePath(current)).isDir()) {
        try {
            opened = OpenDocument(current);
        } catch (const std::exception& e) {
            qWarning() << "The last document could not be opened:" << e.what();
        }
    }
    // m_started is still false, so this neither saves nor resets anything.
    if (!opened)
        NewDocument();
    // Set last on each path: were it set earlier, the calls above would try to save and reset an
    // experiment that is not there yet.
    m_started = true;
}

// ---- new ----

void ZAppDocumentManager::NewDocument()
{
    if (!m_folderStore) {
        if (m_started && m_model)
            ResetExperiment();
        // In file mode the name is fixed for the run, so a later new document keeps the model
        // entry and the staging path and only empties the folder.
        if (m_model && m_model->DocumentCount() > 0) {
            ClearStagingFolder(true);
            m_opening = false;
        } else {
            CreateNewDocument();
            // A folder of the same name left by an earlier run starts empty.
            ClearStagingFolder(true);
        }
    } else {
        // Saving comes before the reset, since afterwards the live experiment has nothing left to
        // save.
        if (m_started) {
            try {
                SaveDocument();
            } catch (const std::exception& e) {
                // The open document stays: nothing of it is thrown away unsaved.
                qWarning() << "New document abandoned, the open one could not be saved:" << e.what();
                return;
            }
            if (m_model)
                ResetExperiment();
        }
        CreateNewDocument();
    }
    if (IWorkspace* workspace = Workspace())
        workspace->NewDocumentCreated();
    // Written after the workspace has been told, so the XML holds whatever the workspace set up
    // for the new document. A failure is only logged and the document stays open.
    if (m_folderStore && m_model) {
        // The new document's first "main.xml".
        if (ZAppDocument* document = m_model->CurrentDocument()) {
            QDomDocument xml;
            try {
                if (!document->WriteDocument(xml))
                    qWarning() << "The new document's main.xml was not written";
            } catch (const std::exception& e) {
                qWarning() << "The new document's main.xml was not written:" << e.what();
            }
        }
    }
}

void ZAppDocumentManager::CreateNewDocument()
{
    CreateDocument(MakeNewDocumentName());
}

QString ZAppDocumentManager::MakeNewDocumentName() const
{
    // For an application named "App" with process id 4711 this gives "App_4711" on every call; the
    // destructor relies on that to recognise the run's own folder.
    if (!m_folderStore)
        return GetSettingsApplicationName() + QLatin1Char('_') +
               QString::number(QCoreApplication::applicationPid());
    // With "Untitled 1" and "Untitled 2" present the loop returns "Untitled 3"; once "Untitled 1"
    // is gone, that name is given out again. A suffix in s_untitledName is dropped first.
    const QString base = QFileInfo(s_untitledName).completeBaseName();
    for (int counter = 1;; ++counter) {
        const QString name = s_newNameFormat.arg(base, QString::number(counter));
        if (!ExistsInDocumentsRoot(name))
            return name;
    }
}

void ZAppDocumentManager::CreateDocument(const QString& name)
{
    QDir root = ZAppDocument::GetDocumentsRootFolder();
    if (!ZAppDocument::IsValidName(name)) {
        qWarning() << "Not a document name:" << name;
        return;
    }
    // The folder and the staging path come first: SaveThumbnail writes into the staging folder,
    // and the document's constructor reads the creation time of its folder.
    root.mkpath(name);
    SetExperimentStagingPath(QDir(root.absoluteFilePath(name)));
    CreateStagingSubfolders();
    if (m_makeThumbnails && m_view)
        SaveThumbnail();
    ZAppDocument* document = CreateDocumentObject(name);
    m_model->AddDocument(document);
    m_model->SetCurrentDocumentName(name);
    // The new entry is taken to be the last row, so its image source has to be fetched before
    // sort() can move it.
    const QModelIndex index = m_model->index(m_model->DocumentCount() - 1);
    emit DocumentCreated(m_model->data(index, ZAppDocumentModel::ImageSourceRole).toString(), name,
                         document ? document->GetCreationTime() : QDateTime());
    m_model->sort();
}

// ---- save ----

bool ZAppDocumentManager::SaveDocument(QString fileSavePath)
{
    ZAppDocument* document = m_model ? m_model->CurrentDocument() : nullptr;
    if (!document)
        return false;
    // Progress is shown only after the check for a document, so the early return has none to
    // close.
    if (m_showProgress) {
        if (IWorkspace* workspace = Workspace())
            workspace->ShowProgress(false, QString(), QString());
    }
    try {
        if (m_makeThumbnails && m_view)
            SaveThumbnail();
        QDomDocument xml;
        if (!document->WriteDocument(xml))
            throw FileException(CZipException::GenericError, FileException::DocumentFailed,
                                ZAppDocument::MainFileName());
        // fileSavePath is used in file mode only; in folder-store mode the main.xml just written
        // is the saved document.
        if (!m_folderStore)
            WriteDocumentArchive(document, xml, fileSavePath);
    } catch (...) {
        CloseProgress();
        throw;
    }
    CloseProgress();
    return true;
}

// The quiet save, used by the autosave and before a new document or an open in folder-store mode:
// no progress display and no archive. In file mode it renews only the staging folder's contents,
// not the user's file.
bool ZAppDocumentManager::SaveDocument()
{
    ZAppDocument* document = m_model ? m_model->CurrentDocument() : nullptr;
    if (!document)
        return false;
    if (m_makeThumbnails && m_view)
        SaveThumbnail();
    QDomDocument xml;
    if (!document->WriteDocument(xml))
        throw FileException(CZipException::GenericError, FileException::DocumentFailed,
                            ZAppDocument::MainFileName());
    return true;
}

void ZAppDocumentManager::WriteDocumentArchive(ZAppDocument* document, const QDomDocument& xml,
                                               const QString& path)
{
    // The permission test and the clean-up work on the resolved target, while the question and the
    // error name the path the user chose.
    const QString target = ZDocumentArchive::ResolveTarget(path);
    // A permission value of 0 or more means that the target exists; a new file therefore skips the
    // question.
    if (m_files->GetPermissions(target) >= 0 && m_files->IsReadOnly(target)) {
        if (!m_replaceReadOnly)
            throw FileException(EACCES, FileException::ReadOnlyTarget, path);
        if (!m_replaceReadOnly(path))
            throw ProgressCancelException();
    }
    ZDocumentLeftovers::RemoveStaleTemporaryFiles(QFileInfo(target).absolutePath(),
                                                  GetSettingsApplicationName());
    ZDocumentArchive::Write(document->GetName(), xml, path, *m_files);
}

void ZAppDocumentManager::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_autosaveTimer || !m_folderStore || !m_started)
        return;
    // Qt does not support exceptions leaving an event handler, so a failed autosave ends here and
    // the next tick tries again.
    try {
        SaveDocument();
    } catch (const std::exception& e) {
        qWarning() << "Autosave failed:" << e.what();
    }
}

// ---- open ----

void ZAppDocumentManager::SetOpeningGuard(bool opening)
{
    ZSettings settings;
    settings.setValue(kOpeningGuardKey, opening);
    // Setting the guard is flushed at once because a crash would lose a value still in memory;
    // clearing it can wait for the normal write.
    if (opening)
        settings.sync();
}

void ZAppDocumentManager::CloseProgress()
{
    if (IWorkspace* workspace = Workspace())
        workspace->CloseProgress();
}

QString ZAppDocumentManager::ExtractIntoSibling(const QString& path, const QString& extension)
{
    ZDocumentArchive::CheckExtension(path, extension);
    if (!HasExperimentStagingPath())
        throw FileException(CZipException::FileError, FileException::ArchiveFailed, path);
    // Being a sibling of the staging folder, it normally lies on the same file system, so putting
    // it in place takes only a rename.
    const QString unpacked = GetExperimentStagingPath() + kUnpackSuffix;
    // An interrupted open may have left this folder behind; mkdir would then fail, and old files
    // must not mix with the new ones.
    RemoveFolder(unpacked);
    if (!QDir().mkdir(unpacked))
        throw FileException(CZipException::FileError, FileException::ArchiveFailed, unpacked);
    try {
        ZDocumentArchive::Extract(path, extension, unpacked);
    } catch (...) {
        RemoveFolder(unpacked);
        throw;
    }
    return unpacked;
}

void ZAppDocumentManager::SwapInStagingFolder(const QString& unpacked)
{
    const QString staging = GetExperimentStagingPath();
    // For "App_4711" the old folder becomes "App_4711.closing" and "App_4711.opening" becomes
    // "App_4711". The old contents are deleted only after the second rename has worked.
    const QString retired = staging + kRetiredSuffix;
    RemoveFolder(retired);
    const bool hadStaging = QFileInfo(staging).isDir() && !QFileInfo(staging).isSymLink();
    if (hadStaging && !QDir().rename(staging, retired)) {
        RemoveFolder(unpacked);
        throw FileException(CZipException::NotRenamed, FileException::ReplaceFailed, staging);
    }
    if (!QDir().rename(unpacked, staging)) {
        // The old folder goes back to its place, so the staging path still leads to a folder after
        // the failure.
        if (hadStaging)
            QDir().rename(retired, staging);
        RemoveFolder(unpacked);
        throw FileException(CZipException::NotRenamed, FileException::ReplaceFailed, staging);
    }
    RemoveFolder(retired);
    // Makes sure the working subfolders exist, whatever the archive contained.
    CreateStagingSubfolders();
}

void ZAppDocumentManager::ExtractDocumentArchive(const QString& path, const QString& extension)
{
    // Leaves the live experiment alone, which lets an import use it while another document is
    // open.
    SwapInStagingFolder(ExtractIntoSibling(path, extension));
}

void ZAppDocumentManager::RecoverFromFailedOpen()
{
    m_opening = false;
    SetOpeningGuard(false);
    CloseProgress();
    if (IDocumentExperiment* experiment = IDocumentExperiment::Installed())
        experiment->SetDocumentLoading(false);
    // Does nothing when the swap has already used the folder; it matters when the failure came
    // between unpacking and swapping.
    if (HasExperimentStagingPath())
        RemoveFolder(GetExperimentStagingPath() + kUnpackSuffix);
    // A file refused while it was unpacked beside the staging folder never
    // touched the current document: it stays, unsaved work and all. Once
    // the document was emptied, a new one takes its place.
    if (!m_folderStore && (m_emptiedByOpen || !m_started)) {
        // Also set when the first open fails before start-up is done, so DidLastOpenEmptyDocument
        // reports that a new document took over.
        m_emptiedByOpen = true;
        NewDocument();
    }
}

// The argument is a file path in file mode and a document name in folder-store mode.
bool ZAppDocumentManager::OpenDocument(QString documentToOpen)
{
    m_opening = true;
    SetOpeningGuard(true);
    if (m_folderStore) {
        // During start-up the current name is only remembered and not loaded, so m_started keeps
        // this shortcut from skipping the first real open.
        if (documentToOpen == CurrentDocumentName() && m_started) {
            m_opening = false;
            SetOpeningGuard(false);
            return true;
        }
        if (!ZAppDocument::IsValidName(documentToOpen) || !m_model->FindDocument(documentToOpen)) {
            m_opening = false;
            SetOpeningGuard(false);
            return false;
        }
        // The current name and the staging path change only after this save, so a failure here
        // leaves the old document open and intact.
        if (m_started) {
            try {
                SaveDocument();
            } catch (...) {
                m_opening = false;
                SetOpeningGuard(false);
                throw;
            }
        }
        m_model->SetCurrentDocumentName(documentToOpen);
        SetExperimentStagingPath(QDir(ZAppDocument::GetDocumentFolderPath(documentToOpen)));
    }
    ZAppDocument* document = m_model ? m_model->CurrentDocument() : nullptr;
    if (!document) {
        m_opening = false;
        SetOpeningGuard(false);
        return false;
    }
    IDocumentExperiment* experiment = IDocumentExperiment::Installed();
    if (experiment)
        experiment->SetDocumentLoading(true);
    if (m_showProgress) {
        if (IWorkspace* workspace = Workspace())
            workspace->ShowProgress(true, QString(), QString());
    }
    // Cleared before anything can fail, so that the recovery sees what this open did and not an
    // earlier one.
    m_emptiedByOpen = false;
    try {
        QString unpacked;
        // Extension and archive errors surface here, while the current document is still whole.
        if (!m_folderStore)
            unpacked = ExtractIntoSibling(documentToOpen, m_documentExtension);
        if (m_started && m_model) {
            // The flag follows the reset directly: from here on a failure in file mode has to put
            // a new document in place.
            ResetExperiment();
            m_emptiedByOpen = true;
        }
        if (!m_folderStore)
            SwapInStagingFolder(unpacked);
        QDomDocument xml;
        // A plain false is turned into a FileException, so it takes the same recovery path as a
        // damaged file.
        if (!document->ReadDocument(xml))
            throw FileException(CZipException::GenericError, FileException::DocumentFailed,
                                ZAppDocument::MainFileName());
    } catch (const ProgressCancelException& e) {
        qDebug("Open experiment cancelled!");
        RecoverFromFailedOpen();
        throw e;
    } catch (const FileException& e) {
        qDebug().noquote()
            << QStringLiteral("Open experiment file exception! System Error code = %1").arg(e.GetCode());
        RecoverFromFailedOpen();
        throw e;
    }
    CloseProgress();
    if (experiment)
        experiment->SetDocumentLoading(false);
    m_opening = false;
    SetOpeningGuard(false);
    return true;
}

bool ZAppDocumentManager::OpenDocument(QUrl documentToOpen)
{
    if (!documentToOpen.isLocalFile())
        return false;
    const QString path = documentToOpen.toLocalFile();
    if (m_folderStore) {
        if (m_started)
            SaveDocument();
        // In folder-store mode the file comes in as a new document under a free name: if "Lens" is
        // taken it becomes "Lens - Copy", and if that is taken too, "Lens - Copy - Copy".
        QString name = QFileInfo(path).completeBaseName();
        if (!ZAppDocument::IsValidName(name))
            name = MakeNewDocumentName();
        while (ExistsInDocumentsRoot(name))
            name = MakeCopyName(name);
        // Sets the staging path to the new folder, from which ExtractIntoSibling below derives its
        // own.
        CreateDocument(name);
        m_model->SetCurrentDocumentName(name);
    }
    ZAppDocument* document = m_model ? m_model->CurrentDocument() : nullptr;
    if (!document)
        return false;
    SetOpeningGuard(true);
    m_opening = true;
    if (m_showProgress) {
        if (IWorkspace* workspace = Workspace())
            workspace->ShowProgress(true, QString(), QString());
    }
    try {
        const QString unpacked = ExtractIntoSibling(path, m_documentExtension);
        if (m_started && m_model)
            ResetExperiment();
        SwapInStagingFolder(unpacked);
        QDomDocument xml;
        if (!document->ReadDocument(xml))
            throw FileException(CZipException::GenericError, FileException::DocumentFailed,
                                ZAppDocument::MainFileName());
    } catch (const ProgressCancelException& e) {
        qDebug("Open experiment cancelled!");
        RecoverFromFailedOpen();
        throw e;
    } catch (const FileException& e) {
        qDebug().noquote()
            << QStringLiteral("Open experiment file exception! System Error code = %1").arg(e.GetCode());
        RecoverFromFailedOpen();
        throw e;
    }
    CloseProgress();
    m_opening = false;
    SetOpeningGuard(false);
    return true;
}

// ---- the live experiment and the staging folder ----

void ZAppDocumentManager::ResetExperiment()
{
    // Kept in a local so that the same object hears both the start and the end of the reset.
    // Without an installed experiment only these two calls are made.
    IWorkspace* workspace = Workspace();
    if (workspace)
        workspace->PrepareForReset();
    if (IDocumentExperiment* experiment = IDocumentExperiment::Installed()) {
        experiment->ClearNamespaces();
        experiment->StopExperimentControl();
        experiment->ResetRepository();
        experiment->ResetCalculator();
        experiment->ResetHardware();
    }
    if (workspace)
        workspace->ResetDone();
}

void ZAppDocumentManager::ClearStagingFolder(bool recreate)
{
    if (!HasExperimentStagingPath())
        return;
    const QString staging = GetExperimentStagingPath();
    // A missing staging folder is not created, even when recreate is true.
    if (!QFileInfo(staging).isDir())
        return;
    RemoveDirectoryRecursively(staging);
    if (recreate)
        CreateStagingSubfolders();
}

QImage ZAppDocumentManager::SaveThumbnail()
{
    if (!m_view || !HasExperimentStagingPath())
        return QImage();
    const QImage picture =
        m_view->grab().toImage().scaled(s_thumbnailSize, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    const QString path = GetStagingFilePath(s_thumbnailFileName);
    // The old picture goes first, so a failed grab leaves no picture instead of an outdated one.
    QFile::remove(path);
    if (!picture.isNull())
        picture.save(path);
    return picture;
}

bool ZAppDocumentManager::ExistsInDocumentsRoot(const QString& name) const
{
    const QFileInfo info(ZAppDocument::GetDocumentFolderPath(name));
    // exists() follows links and is false for a broken one, yet its name is taken all the same.
    return info.exists() || info.isSymLink();
}

QString ZAppDocumentManager::MakeCopyName(const QString& name) const
{
    return s_copyNameFormat.arg(name, s_copyWord);
}

// ---- the list operations ----

void ZAppDocumentManager::DeleteSelectedDocuments()
{
    if (m_model)
        m_model->DeleteSelected();
}

void ZAppDocumentManager::CopySelectedDocuments()
{
    if (m_model)
        m_model->CopySelected();
}

void ZAppDocumentManager::ClearSelectedDocuments()
{
    if (m_model)
        m_model->ClearSelection();
}

bool ZAppDocumentManager::RenameDocument(int index, QString oldName, QString newName)
{
    return m_model && m_model->RenameDocument(index, oldName, newName);
}

// The application's subclass opens the selected document in its other products.
void ZAppDocumentManager::CopySelectedDocumentToMyDocuments() {}
void ZAppDocumentManager::OpenSelectedDocumentIn(QRectF) {}
void ZAppDocumentManager::OpenSelectedDocumentInFlint(QRectF) {}
void ZAppDocumentManager::OpenSelectedDocumentInCSV(QRectF) {}
void ZAppDocumentManager::OpenSelectedDocumentInOrrery() {}

ZAppDocument* ZAppDocumentManager::PrepareDocumentForStaging(QDomDocument& document)
{
    if (!m_model)
        return nullptr;
    const QList<ZAppDocument*> selected = m_model->SelectedDocuments();
    // With nothing selected the current document is used and written afresh from the live
    // experiment; the result is null when there is no current document.
    if (selected.isEmpty()) {
        ZAppDocument* current = m_model->CurrentDocument();
        if (current && !current->WriteDocument(document))
            return nullptr;
        return current;
    }
    if (selected.size() > 1)
        return nullptr;
    ZAppDocument* chosen = selected.first();
    // The current document is written from memory, so its unsaved changes are included; another
    // document is read from the main.xml in its own folder.
    if (chosen == m_model->CurrentDocument())
        return chosen->WriteDocument(document) ? chosen : nullptr;
    QFile file(QDir(ZAppDocument::GetDocumentFolderPath(chosen->GetName()))
                   .absoluteFilePath(ZAppDocument::MainFileName()));
    if (!file.open(QIODevice::ReadOnly) || !document.setContent(&file)) {
        qDebug("Error opening main.xml");
        return nullptr;
    }
    return chosen;
}

QStringList ZAppDocumentManager::GetImportDocumentNames()
{
    const QDir documents(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    // The extension is appended to "*" as it stands, so it has to carry its own dot; an empty one
    // lists every file.
    return documents.entryList(QStringList(QStringLiteral("*") + m_documentExtension), QDir::Files,
                               QDir::Unsorted);
}

void ZAppDocumentManager::ImportDomument(QString fileName)
{
    // Only a plain file name is accepted, so the path built from it stays directly inside the
    // user's documents folder.
    if (!m_model || ToFileNameComponent(fileName) != fileName || fileName.isEmpty())
        return;
    const QDir documents(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    const QFileInfo source(documents.absoluteFilePath(fileName));
    if (!source.isFile())
        return;
    QString name = source.completeBaseName();
    if (!ZAppDocument::IsValidName(name))
        name = MakeNewDocumentName();
    while (ExistsInDocumentsRoot(name))
        name = MakeCopyName(name);
    QDir root = ZAppDocument::GetDocumentsRootFolder();
    root.mkpath(name);
    // Unpacking works beside the staging folder, so the staging path is lent to the import. Both
    // ways out below must call restore(), or the open document would go on writing into the
    // imported one.
    const bool hadStaging = HasExperimentStagingPath();
    const QString remembered = GetExperimentStagingPath();
    SetExperimentStagingPath(QDir(root.absoluteFilePath(name)));
    CreateStagingSubfolders();
    const auto restore = [&] {
        if (hadStaging)
            SetExperimentStagingPath(QDir(remembered));
        else
            ClearExperimentStagingPath();
    };
    try {
        ExtractDocumentArchive(source.absoluteFilePath(), m_documentExtension);
    } catch (const std::exception& e) {
        qWarning() << "Import failed:" << e.what();
        // Takes away the folder created above, so a failed import does not show up as a document
        // at the next start.
        RemoveFolder(root.absoluteFilePath(name));
        restore();
        return;
    }
    // Created after unpacking, because the swap replaced the folder whose creation time the
    // constructor reads.
    ZAppDocument* document = CreateDocumentObject(name);
    if (m_makeThumbnails && m_view)
        SaveThumbnail();
    m_model->AddDocument(document);
    m_model->sort();
    // Comes after SaveThumbnail, which writes its picture to the staging path and so into the
    // imported document.
    restore();
}
