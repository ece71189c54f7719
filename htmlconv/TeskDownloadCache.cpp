/*
 * Fetches a URL into a file of its own and copies that file to the caller's destination, reusing
 * an earlier download of the same key when the caller allows it. InternetGet drives the work: it
 * checks both download switches, looks up the key, downloads into a name from NewFile if needed,
 * and copies through ReplaceWithCopy. The entries, folders and capacity share one lock, which
 * InternetGet holds throughout, so Clear cannot delete a file while it is being copied.
 */
#include "TeskDownloadCache.h"

#include "TeskContext.h"
#include "TeskLibrary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QUrl>

namespace {

// Copies source over target; the target is replaced only once the whole
// copy is written, so a copy that fails keeps what was there.
bool ReplaceWithCopy(const QString& source, const QString& target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    char buffer[64 * 1024];
    for (;;) {
        const qint64 read = in.read(buffer, sizeof buffer);
        if (read == 0)
            break;
        if (read < 0 || out.write(buffer, read) != read) {
            // cancelWriting makes the commit below discard the partial copy and return false, so a
            // read or write error needs no return of its own.
            out.cancelWriting();
            break;
        }
    }
    return out.commit();
}

} // namespace

TeskDownloadCache& TeskDownloadCache::Instance()
{
    static TeskDownloadCache cache;
    return cache;
}

QByteArray TeskDownloadCache::Key(const QByteArray& url)
{
    // Text that does not parse strictly, or has no scheme, is its own key and matches only byte
    // for byte.
    const QUrl parsed = QUrl::fromEncoded(url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.scheme().isEmpty())
        return url;
    // QUrl keeps scheme and host in small letters and the rest as written.
    return parsed.toEncoded();
}

int TeskDownloadCache::Count() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return int(m_entries.size());
}

int TeskDownloadCache::Capacity() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_capacity;
}

QString TeskDownloadCache::FileAt(int index) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return index >= 0 && index < int(m_entries.size()) ? m_entries[std::size_t(index)].file : QString();
}

void TeskDownloadCache::Clear()
{
    std::lock_guard<std::mutex> guard(m_lock);
    for (const Entry& entry : m_entries)
        QFile::remove(entry.file);
    m_entries.clear();
    m_folders.clear(); // each removes its folder
    m_capacity = InitialCapacity;
}

// The caller must hold m_lock, since m_folders is read and extended here; taking the lock again
// would deadlock, as std::mutex is not recursive.
QString TeskDownloadCache::NewFile(KilnerWnd, const QByteArray& folder)
{
    const QString parent = QFile::decodeName(folder);
    const QString parentPath = QFileInfo(parent).absoluteFilePath();
    QTemporaryDir* privateFolder = nullptr;
    for (const PrivateFolder& made : m_folders) {
        if (made.parent == parentPath)
            privateFolder = made.folder.get();
    }
    if (!privateFolder) {
        auto made = std::make_unique<QTemporaryDir>(QDir(parentPath).filePath(QStringLiteral("tesk-XXXXXX")));
        // A folder that could not be made is not remembered, so the next call for this parent
        // tries again.
        if (!made->isValid())
            return QString();
        QFile::setPermissions(made->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        privateFolder = made.get();
        m_folders.push_back({parentPath, std::move(made)});
    }
    QTemporaryFile file(QDir(privateFolder->path()).filePath(QStringLiteral("TESK_XXXXXX.tmp")));
    // The file must outlive this object: only its unique name is wanted, and the download fills it
    // later.
    file.setAutoRemove(false);
    if (!file.open())
        return QString();
    return file.fileName();
}

int TeskDownloadCache::InternetGet(KilnerWnd wnd, const char* url, const char* destination, int useCache)
{
    TeskLibrary& library = TeskLibrary::Instance();
    IKilnerEditor* editor = library.Editor();
    TeskContext* root = library.GetRootContext(wnd);
    if (!root || !editor || !url || !destination)
        return 0;
    if (root->flags & NoDownloadsFlag)
        return 0;
    const KilnerWnd rootWnd = root->editorWnd ? root->editorWnd : wnd;
    if (editor->KilnerSetFlags5(rootWnd, 1, 0) & EditorNoDownloadsFlag)
        return 0;

    std::lock_guard<std::mutex> guard(m_lock);
    const QByteArray key = Key(QByteArray(url));
    int index = -1;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].key == key) {
            index = int(i);
            break;
        }
    }
    QString source = index >= 0 ? m_entries[std::size_t(index)].file : QString();
    QString fresh;
    // Without useCache even a known URL is downloaded again; its entry keeps the old file, and
    // only the destination gets the new one.
    if (index < 0 || !useCache) {
        QByteArray folder(root->downloadDir);
        if (folder.isEmpty()) {
            char temp[TeskNameSize] = {};
            if (editor->KilnerGetTempFolder(rootWnd, temp, int(sizeof temp)))
                folder = temp;
        }
        if (folder.isEmpty())
            folder = QFile::encodeName(QDir::tempPath());
        fresh = NewFile(wnd, folder);
        if (fresh.isEmpty())
            return 0;
        if (!editor->KilnerDownloadUrl(wnd, url, QFile::encodeName(fresh).constData(), 1)) {
            QFile::remove(fresh);
            return 0;
        }
        if (index < 0) {
            // With 2000 entries at capacity 2000, the capacity becomes 3000 before the new entry
            // goes in.
            if (int(m_entries.size()) >= m_capacity) {
                m_capacity = int(m_entries.size()) + Growth;
                m_entries.reserve(std::size_t(m_capacity) + 1);
            }
            m_entries.push_back({key, fresh});
        }
        source = fresh;
    }
    // A failed copy returns 0 but leaves a newly added entry in place, so a later cached call can
    // skip the download.
    const bool copied = ReplaceWithCopy(source, QFile::decodeName(destination));
    if (index >= 0 && !fresh.isEmpty())
        QFile::remove(fresh); // a fresh copy of a cached URL is not kept
    return copied ? 1 : 0;
}
