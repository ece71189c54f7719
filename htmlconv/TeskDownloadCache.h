#pragma once

#include "IKilnerEditor.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <mutex>
#include <vector>

class QTemporaryDir;

// The process-wide cache of downloaded files: each URL maps to the file it
// was fetched into, so a resource used by several pages is fetched once.
// URLs are compared by scheme and host without regard to case and by the
// rest as written. Files live in a private folder (owner-only) made inside
// the download folder or the editor's temporary folder; Clear deletes them.
// One lock serves every call, so calls from several threads run one at a time.
class TeskDownloadCache
{
public:
    static constexpr int InitialCapacity = 2000;
    static constexpr int Growth = 1000;
    // Option bit of a context that forbids downloads, and the bit of the
    // editor's fifth flag word that does.
    static constexpr int NoDownloadsFlag = 0x4000;
    static constexpr int EditorNoDownloadsFlag = 0x10000000;

    static TeskDownloadCache& Instance();

    // Fetches `url` for `wnd` (through the cache when `useCache`) and copies
    // it over `destination`. 1 on success, 0 otherwise.
    int InternetGet(KilnerWnd wnd, const char* url, const char* destination, int useCache);

    int Count() const;
    int Capacity() const;
    // The file of entry `index`, or empty.
    QString FileAt(int index) const;
    // Deletes every entry's file and empties the cache.
    void Clear();

    // The key URLs are compared by.
    static QByteArray Key(const QByteArray& url);

private:
    struct Entry
    {
        QByteArray key;
        QString file;
    };

    QString NewFile(KilnerWnd wnd, const QByteArray& folder);

    mutable std::mutex m_lock;
    std::vector<Entry> m_entries;
    int m_capacity = InitialCapacity;
    struct PrivateFolder
    {
        QString parent;
        std::unique_ptr<QTemporaryDir> folder;
    };
    std::vector<PrivateFolder> m_folders;
};
