#include "Document/KNDocumentManager.h"

#include "Document/KNDocument.h"
#include "Documents/FileException.h"
#include "Documents/ZDocumentArchive.h"
#include "Foundation/Settings/ZResourceManager.h"
#include "Game/KNController.h"
#include "Game/KNDefaultDocument.h"
#include "Zip/CZipException.h"

#include <QDebug>
#include <QDomDocument>
#include <QFileInfo>
#include <QLockFile>

namespace {

// The text of the id, or the English one when no string table holds it.
QString TextOr(int id, const QString& fallback)
{
    const QString text = ZResourceManager::GetInstance().GetString(id);
    return text.isEmpty() || text == QLatin1String(ZResourceManager::kBadResourceId) ? fallback : text;
}

} // namespace

KNDocumentManager::KNDocumentManager(QWidget* mainWindow, QObject* parent)
    : ZAppDocumentManager(false, false, mainWindow, parent)
{
    s_untitledName = TextOr(11002, QStringLiteral("Untitled.kn"));
    s_copyWord = TextOr(10066, QStringLiteral("Copy"));
    s_createDocumentName = TextOr(10064, QStringLiteral("Create Document"));
    s_createDocumentImage = QStringLiteral("qrc:/Resources/Images/CreateDocument.png");
    s_thumbnailSize = QSize(kThumbnailWidth, kThumbnailHeight);
    SetDocumentExtension(Extension());
}

KNDocumentManager::~KNDocumentManager() = default;

QString KNDocumentManager::Extension()
{
    return QStringLiteral(".kn");
}

void KNDocumentManager::CheckDocumentFile(const QString& path)
{
    ZDocumentArchive::CheckExtension(path, Extension());
    const QFileInfo info(path);
    if (!info.isFile())
        throw FileException(CZipException::FileNotFound, FileException::ArchiveFailed, path);
    QByteArray bytes;
    if (!KNDefaultDocument::ReadMainXml(path, bytes))
        throw FileException(CZipException::BadZipFile, FileException::MissingMainFile, path);
    QDomDocument document;
    QString error;
    if (!KNDocument::ParseMainXml(bytes, document, &error)) {
        qWarning().noquote() << path << error;
        throw FileException(CZipException::GenericError, FileException::MainFileFailed, path);
    }
}

QString KNDocumentManager::LockPathFor(const QString& documentPath)
{
    // Named after the real file, so a copy that opens it through a link
    // meets the lock of one that opened it directly.
    const QFileInfo info(ZDocumentArchive::ResolveTarget(documentPath));
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".lock");
}

std::unique_ptr<QLockFile> KNDocumentManager::TakeLock(const QString& documentPath)
{
    const QString path = ZDocumentArchive::ResolveTarget(documentPath);
    if (m_lock && path == m_lockedPath)
        return std::move(m_lock);
    auto lock = std::make_unique<QLockFile>(LockPathFor(path));
    // Only a lock whose copy no longer runs is stale, however long a game
    // stays open.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0))
        return lock;
    if (lock->error() == QLockFile::LockFailedError)
        throw FileException(CZipException::GenericError, FileException::InUse, documentPath);
    qWarning().noquote() << "No lock beside" << documentPath << "could be made; it is used without one";
    return nullptr;
}

void KNDocumentManager::HoldLock(std::unique_ptr<QLockFile> lock, const QString& documentPath)
{
    m_lock = std::move(lock);
    m_lockedPath = m_lock ? ZDocumentArchive::ResolveTarget(documentPath) : QString();
}

ZAppDocument* KNDocumentManager::CreateDocumentObject(const QString& name)
{
    return new KNDocument(name);
}

void KNDocumentManager::SetController(KNController* controller)
{
    m_controller = controller;
}

KNController* KNDocumentManager::GetController() const
{
    return m_controller.data();
}

void KNDocumentManager::NewDocument()
{
    m_currentFilePath.clear();
    ZAppDocumentManager::NewDocument();
    HoldLock(nullptr, QString());
}

bool KNDocumentManager::OpenDocument(QString documentToOpen)
{
    m_gameKept = true;
    CheckDocumentFile(documentToOpen);
    const QString heldPath = m_lockedPath;
    std::unique_ptr<QLockFile> lock = TakeLock(documentToOpen);
    // The lock taken back from this manager's own file goes back to it
    // when the open changes nothing.
    const auto keepEarlierLock = [&] {
        if (!m_gameKept)
            HoldLock(nullptr, QString());
        else if (!m_lock && lock && ZDocumentArchive::ResolveTarget(documentToOpen) == heldPath)
            HoldLock(std::move(lock), heldPath);
    };
    // A file that fails while it is unpacked still leaves the game as it
    // was; once the framework emptied the game, a new one stands in its place.
    try {
        const bool opened = ZAppDocumentManager::OpenDocument(documentToOpen);
        m_gameKept = !DidLastOpenEmptyDocument();
        if (opened)
            HoldLock(std::move(lock), documentToOpen);
        else
            keepEarlierLock();
        return opened;
    } catch (...) {
        m_gameKept = !DidLastOpenEmptyDocument();
        keepEarlierLock();
        throw;
    }
}

bool KNDocumentManager::SaveDocument(QString fileSavePath)
{
    const QString heldPath = m_lockedPath;
    std::unique_ptr<QLockFile> lock = TakeLock(fileSavePath);
    // The lock taken back from this manager's own file stays with it when
    // the save fails.
    const auto keepEarlierLock = [&] {
        if (!m_lock && lock && ZDocumentArchive::ResolveTarget(fileSavePath) == heldPath)
            HoldLock(std::move(lock), heldPath);
    };
    bool saved = false;
    try {
        saved = ZAppDocumentManager::SaveDocument(fileSavePath);
    } catch (...) {
        keepEarlierLock();
        throw;
    }
    if (saved)
        HoldLock(std::move(lock), fileSavePath);
    else
        keepEarlierLock();
    return saved;
}

void KNDocumentManager::OpenSelectedDocumentIn(QRectF)
{
    if (!GetModel())
        return;
    QDomDocument document;
    PrepareDocumentForStaging(document);
}
