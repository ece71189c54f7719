#include "DataStore/Repository/ZRepositorySourceList.h"

#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/Repository/ZDataSourceKinds.h"

#include <QDebug>

#include <QWriteLocker>
#include <algorithm>

using ZData::IDataSource;

ZRepositorySourceList::~ZRepositorySourceList()
{
    Clear();
}

IDataSource* ZRepositorySourceList::GetAt(int index) const
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    return m_sources[size_t(index)].get();
}

// A soft-deleted entry with the same EUID may sit before the live one (a
// source deleted and then created again from the hardware): the first live
// match is the answer.
IDataSource* ZRepositorySourceList::FindLive(const QUuid& euid) const
{
    // The index answers when exactly one source was appended under the EUID
    // and still has it and is live; anything else (several, none, a changed
    // EUID, a deleted one) takes the walk. The repository never holds two
    // live sources of one EUID, so both give the same source.
    auto it = m_byEuid.constFind(euid);
    if (it != m_byEuid.constEnd()) {
        IDataSource* source = it.value();
        ++it;
        const bool single = it == m_byEuid.constEnd() || it.key() != euid;
        if (single && source->GetEUID() == euid && !ZDataSourceKinds::IsDeleted(*source))
            return source;
    }
    return FindLiveByWalk(euid);
}

IDataSource* ZRepositorySourceList::FindLiveByWalk(const QUuid& euid) const
{
    for (const auto& source : m_sources) {
        // The EUID first: the deletion mark costs a cast.
        if (source->GetEUID() == euid && !ZDataSourceKinds::IsDeleted(*source))
            return source.get();
    }
    return nullptr;
}

IDataSource* ZRepositorySourceList::FindDeleted(const QUuid& euid) const
{
    for (const auto& source : m_sources) {
        if (source->GetEUID() == euid && ZDataSourceKinds::IsDeleted(*source))
            return source.get();
    }
    return nullptr;
}

bool ZRepositorySourceList::Append(std::unique_ptr<IDataSource> source)
{
    // The repository keeps its marks on the implementation side: a source
    // without one could never be deleted, saved once or torn down.
    if (!source || !ZDataSourceKinds::RepositorySide(source.get())) {
        qWarning() << "ZDataRepository: refusing a data source without a repository side";
        return false;
    }
    QWriteLocker locker(&m_lock);
    m_byEuid.insert(source->GetEUID(), source.get());
    m_sources.push_back(std::move(source));
    return true;
}

std::unique_ptr<IDataSource> ZRepositorySourceList::Take(IDataSource* source)
{
    QWriteLocker locker(&m_lock);
    auto it =
        std::find_if(m_sources.begin(), m_sources.end(),
                     [source](const std::unique_ptr<IDataSource>& entry) { return entry.get() == source; });
    if (it == m_sources.end())
        return nullptr;
    std::unique_ptr<IDataSource> taken = std::move(*it);
    m_sources.erase(it);
    // Under the EUID it has, or, when that changed since, wherever it is.
    if (m_byEuid.remove(source->GetEUID(), source) == 0) {
        for (auto entry = m_byEuid.begin(); entry != m_byEuid.end();) {
            if (entry.value() == source)
                entry = m_byEuid.erase(entry);
            else
                ++entry;
        }
    }
    return taken;
}

void ZRepositorySourceList::Clear()
{
    Entries gone;
    QWriteLocker locker(&m_lock);
    gone.swap(m_sources);
    m_byEuid.clear();
    m_builtIns.fill(nullptr);
    locker.unlock();
}

void ZRepositorySourceList::SetBuiltIn(BuiltIn which, IDataSource* source)
{
    QWriteLocker locker(&m_lock);
    m_builtIns[which] = source;
}
