#include "Document/KNDocumentManager.h"

#include "Document/KNDocument.h"
#include "Documents/FileException.h"
#include "Documents/ZDocumentArchive.h"
#include "Foundation/ZResourceManager.h"
#include "Game/KNController.h"
#include "Game/KNDefaultDocument.h"
#include "Zip/CZipException.h"

#include <QDebug>
#include <QDomDocument>
#include <QFileInfo>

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
}

bool KNDocumentManager::OpenDocument(QString documentToOpen)
{
    m_gameKept = true;
    CheckDocumentFile(documentToOpen);
    // A file that fails while it is unpacked still leaves the game as it
    // was; once the framework emptied the game, a new one stands in its place.
    try {
        const bool opened = ZAppDocumentManager::OpenDocument(documentToOpen);
        m_gameKept = !DidLastOpenEmptyDocument();
        return opened;
    } catch (...) {
        m_gameKept = !DidLastOpenEmptyDocument();
        throw;
    }
}

void KNDocumentManager::OpenSelectedDocumentIn(QRectF)
{
    if (!GetModel())
        return;
    QDomDocument document;
    PrepareDocumentForStaging(document);
}
