#pragma once

#include "DataStore/Repository/ZDataBundleFactory.h"

#include <QUuid>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace ZData {
class IDataBundle;
class IDataBundleOwner;
} // namespace ZData

// The data bundles the repository made: the live ones by EUID, and the ones
// retired since (deleted, or pushed out by a second bundle of one EUID),
// kept until the repository deletes them when its event comes back, as a
// bundle may be deleted from inside one of its own events. Each retirement
// is told to the handler the registry was made with, which schedules that
// deletion. GUI thread.
class ZRepositoryBundles
{
public:
    explicit ZRepositoryBundles(std::function<void()> retired);
    ZRepositoryBundles(const ZRepositoryBundles&) = delete;
    ZRepositoryBundles& operator=(const ZRepositoryBundles&) = delete;
    ~ZRepositoryBundles();

    // A new bundle of the kind, null when the factory makes none. A live
    // bundle of the same EUID is retired.
    ZData::IDataBundle* Create(ZDataBundleFactory::Kind kind, ZData::IDataBundleOwner* owner);
    // Retires a live bundle of this registry; any other is left alone.
    void Delete(ZData::IDataBundle* bundle);
    ZData::IDataBundle* Find(const QUuid& euid) const;
    int GetCount() const { return static_cast<int>(m_live.size()); }

    // Every live bundle stops following its sources (the sources are about to go).
    void DetachAll();
    // Every live bundle follows the new source where it followed the old one.
    void ReplaceSource(const QUuid& oldEuid, const QUuid& newEuid, bool flag);
    // Deletes the live bundles at once, retiring none.
    void Clear();

    // Deletes the retired bundles, oldest first.
    void DeleteRetired();
    int GetRetiredCount() const { return static_cast<int>(m_retired.size()); }

private:
    void Retire(std::unique_ptr<ZData::IDataBundle> bundle);

    std::function<void()> m_onRetired;
    std::map<QUuid, std::unique_ptr<ZData::IDataBundle>> m_live;
    std::vector<std::unique_ptr<ZData::IDataBundle>> m_retired;
};
