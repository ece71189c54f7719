/*
 * Holds each bundle in one of two places: a live map keyed by EUID, or a list of retired ones
 * awaiting deletion. Create and Delete take an entry out of the map before handing it to Retire,
 * which tells the bundle, parks it and calls the handler. DeleteRetired then frees the parked
 * ones.
 */
#include "DataStore/Repository/ZRepositoryBundles.h"

#include "DataStore/Contracts/IDataBundle.h"

#include <utility>

ZRepositoryBundles::ZRepositoryBundles(std::function<void()> retired) : m_onRetired(std::move(retired)) {}

ZRepositoryBundles::~ZRepositoryBundles()
{
    DeleteRetired();
    m_live.clear();
}

ZData::IDataBundle* ZRepositoryBundles::Create(ZDataBundleFactory::Kind kind, ZData::IDataBundleOwner* owner)
{
    std::unique_ptr<ZData::IDataBundle> bundle = ZDataBundleFactory::Create(kind, owner);
    if (!bundle)
        return nullptr;
    ZData::IDataBundle* raw = bundle.get();
    const QUuid euid = raw->GetEUID();
    auto it = m_live.find(euid);
    // Erased before Retire runs, so that neither the older bundle nor the handler finds it live
    // under this EUID.
    if (it != m_live.end()) {
        // A second bundle under one EUID: the older one is retired, not leaked.
        std::unique_ptr<ZData::IDataBundle> older = std::move(it->second);
        m_live.erase(it);
        Retire(std::move(older));
    }
    m_live.emplace(euid, std::move(bundle));
    return raw;
}

void ZRepositoryBundles::Delete(ZData::IDataBundle* bundle)
{
    if (!bundle)
        return;
    auto it = m_live.find(bundle->GetEUID());
    // The pointer is compared too, since another bundle may by now be live under the same EUID.
    if (it == m_live.end() || it->second.get() != bundle)
        return;
    std::unique_ptr<ZData::IDataBundle> taken = std::move(it->second);
    m_live.erase(it);
    Retire(std::move(taken));
}

ZData::IDataBundle* ZRepositoryBundles::Find(const QUuid& euid) const
{
    auto it = m_live.find(euid);
    return it == m_live.end() ? nullptr : it->second.get();
}

void ZRepositoryBundles::DetachAll()
{
    for (auto& entry : m_live)
        entry.second->SetDetached(true);
}

void ZRepositoryBundles::ReplaceSource(const QUuid& oldEuid, const QUuid& newEuid, bool flag)
{
    for (auto& entry : m_live)
        entry.second->ReplaceSource(oldEuid, newEuid, flag);
}

void ZRepositoryBundles::Clear()
{
    m_live.clear();
}

void ZRepositoryBundles::DeleteRetired()
{
    // One at a time off the front: a bundle's destructor may retire another.
    while (!m_retired.empty()) {
        std::unique_ptr<ZData::IDataBundle> bundle = std::move(m_retired.front());
        m_retired.erase(m_retired.begin());
    }
}

void ZRepositoryBundles::Retire(std::unique_ptr<ZData::IDataBundle> bundle)
{
    bundle->Retire();
    m_retired.push_back(std::move(bundle));
    // Told last, when the bundle is already in the list and counted by GetRetiredCount.
    if (m_onRetired)
        m_onRetired();
}
