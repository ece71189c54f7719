#pragma once

#include <QMultiHash>
#include <QReadWriteLock>
#include <QUuid>
#include <array>
#include <memory>
#include <vector>

namespace ZData {
class IDataSource;
}

// The repository's sources, live and soft-deleted, in order of addition, and
// the built-in columns among them. Only the GUI thread changes the list, each
// change under the list's lock; the selection thread reads it under the same
// lock (GetLock), the GUI thread reads it without. An index by the EUID each
// source had when it was appended answers FindLive without a walk; a miss
// still walks the list, so a source whose EUID changed later is found.
class ZRepositorySourceList
{
public:
    using Entries = std::vector<std::unique_ptr<ZData::IDataSource>>;

    // The built-in columns: created with the list's owner, removed with it.
    enum BuiltIn
    {
        Wavelength,
        Index,
        MasterTime,
        MasterDateTime,
        DataTimer,
        BuiltInCount
    };

    ZRepositorySourceList() = default;
    ZRepositorySourceList(const ZRepositorySourceList&) = delete;
    ZRepositorySourceList& operator=(const ZRepositorySourceList&) = delete;
    ~ZRepositorySourceList();

    Entries::const_iterator begin() const { return m_sources.begin(); }
    Entries::const_iterator end() const { return m_sources.end(); }
    int GetCount() const { return static_cast<int>(m_sources.size()); }
    // Null outside the list.
    ZData::IDataSource* GetAt(int index) const;
    // The first live (or soft-deleted) source with the EUID.
    ZData::IDataSource* FindLive(const QUuid& euid) const;
    ZData::IDataSource* FindDeleted(const QUuid& euid) const;

    // Refuses (false, with a log line) a source without a repository side.
    bool Append(std::unique_ptr<ZData::IDataSource> source);
    // Takes the entry out of the list; null when it is not in it.
    std::unique_ptr<ZData::IDataSource> Take(ZData::IDataSource* source);
    // Empties the list, built-in columns included; the sources are deleted
    // once the lock is released.
    void Clear();

    ZData::IDataSource* GetBuiltIn(BuiltIn which) const { return m_builtIns[which]; }
    void SetBuiltIn(BuiltIn which, ZData::IDataSource* source);

    QReadWriteLock& GetLock() const { return m_lock; }

private:
    ZData::IDataSource* FindLiveByWalk(const QUuid& euid) const;

    Entries m_sources;
    QMultiHash<QUuid, ZData::IDataSource*> m_byEuid;
    std::array<ZData::IDataSource*, BuiltInCount> m_builtIns{};
    mutable QReadWriteLock m_lock;
};
