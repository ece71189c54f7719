/*
 * Owns the trigger managers and the one hardware trigger they share. A manager is owned through
 * m_managers and listed as either registered or withdrawn; the lookups by settings id see the
 * registered ones. The hardware trigger lives from the first AcquireHardwareTrigger until its last
 * user releases it. Since a manager's destructor calls Forget, the deleting methods take managers
 * out of m_managers before destroying them.
 */
#include "ExperimentControl/ZTriggerManagerRegistry.h"

#include "ExperimentControl/ZTriggerInTheBox.h"
#include "ExperimentControl/ZTriggerManager.h"

#include <algorithm>

namespace {

template <class T> void Erase(std::vector<T*>& list, const T* item)
{
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

template <class T> bool Contains(const std::vector<T*>& list, const T* item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

} // namespace

ZTriggerManagerRegistry& ZTriggerManagerRegistry::Instance()
{
    static ZTriggerManagerRegistry registry;
    return registry;
}

ZTriggerManager* ZTriggerManagerRegistry::Add(std::unique_ptr<ZTriggerManager> manager)
{
    ZTriggerManager* added = manager.get();
    if (!added)
        return nullptr;
    m_managers.push_back(std::move(manager));
    m_registered.push_back(added);
    return added;
}

// Hands ownership to the caller and leaves the registered and withdrawn lists as they are; null
// when the registry does not own the manager.
std::unique_ptr<ZTriggerManager> ZTriggerManagerRegistry::Take(ZTriggerManager* manager)
{
    const auto found = std::find_if(
        m_managers.begin(), m_managers.end(),
        [manager](const std::unique_ptr<ZTriggerManager>& each) { return each.get() == manager; });
    if (found == m_managers.end())
        return nullptr;
    std::unique_ptr<ZTriggerManager> taken = std::move(*found);
    m_managers.erase(found);
    return taken;
}

bool ZTriggerManagerRegistry::Withdraw(ZTriggerManager* manager, bool keep)
{
    if (!manager || !Contains(m_registered, manager))
        return false;
    // Unlisted before its triggers go, so lookups made meanwhile no longer count it. With keep,
    // the object stays owned in m_managers and can come back through Restore.
    Erase(m_registered, manager);
    manager->ReleaseTriggers();
    if (keep) {
        m_withdrawn.push_back(manager);
        manager->SetDisabled(true);
        return true;
    }
    // Moved out before it is destroyed: its destructor reaches Forget, which edits m_managers and
    // must not do so in the middle of an erase.
    std::unique_ptr<ZTriggerManager> deleted = Take(manager);
    deleted.reset();
    return true;
}

bool ZTriggerManagerRegistry::Restore(ZTriggerManager* manager)
{
    if (!manager || !Contains(m_withdrawn, manager))
        return false;
    Erase(m_withdrawn, manager);
    m_registered.push_back(manager);
    // Must come before UpdateTrigger, which answers 3 for a disabled manager. The manager is also
    // listed again by then, so it is counted among the plain ones.
    manager->SetDisabled(false);
    manager->UpdateTrigger();
    return true;
}

void ZTriggerManagerRegistry::ReleaseAllTriggers()
{
    // A copy: releasing may reach back here.
    const std::vector<ZTriggerManager*> managers = m_registered;
    for (ZTriggerManager* manager : managers) {
        // Releasing one manager may withdraw or delete another from the copy; this check compares
        // addresses only, so a stale pointer is skipped without being used.
        if (IsRegistered(manager))
            manager->ReleaseTriggers();
    }
}

void ZTriggerManagerRegistry::SetCurrentRun(int runNumber)
{
    const std::vector<ZTriggerManager*> managers = m_registered;
    for (ZTriggerManager* manager : managers) {
        if (IsRegistered(manager))
            manager->SetCurrentRun(runNumber);
    }
}

void ZTriggerManagerRegistry::DeleteAll()
{
    std::vector<std::unique_ptr<ZTriggerManager>> managers;
    // The destructors run on the local vector while Forget searches the emptied member, so the
    // vector being cleared is not changed under them.
    managers.swap(m_managers);
    m_registered.clear();
    m_withdrawn.clear();
    managers.clear();
    // The managers let it go as they went; nothing may outlive them.
    m_hardwareUsers.clear();
    m_hardwareTrigger.reset();
}

QList<ZTriggerManager*> ZTriggerManagerRegistry::GetManagers(int settingsId) const
{
    QList<ZTriggerManager*> managers;
    for (ZTriggerManager* manager : m_registered) {
        if (manager->GetSettingsId() == settingsId)
            managers.append(manager);
    }
    return managers;
}

QList<ZTriggerManager*> ZTriggerManagerRegistry::GetManagers() const
{
    return QList<ZTriggerManager*>(m_registered.begin(), m_registered.end());
}

bool ZTriggerManagerRegistry::IsRegistered(const ZTriggerManager* manager) const
{
    return Contains(m_registered, manager);
}

bool ZTriggerManagerRegistry::IsWithdrawn(const ZTriggerManager* manager) const
{
    return Contains(m_withdrawn, manager);
}

ZTriggerInTheBox* ZTriggerManagerRegistry::AcquireHardwareTrigger(ZTriggerManager& manager)
{
    // Only the first user's settings go into the constructor; later users just join. Acquiring
    // twice counts once, so one release is enough.
    if (!m_hardwareTrigger)
        m_hardwareTrigger = std::make_unique<ZTriggerInTheBox>(manager);
    m_hardwareUsers.insert(&manager);
    return m_hardwareTrigger.get();
}

void ZTriggerManagerRegistry::ReleaseHardwareTrigger(ZTriggerManager& manager)
{
    // A manager that was not a user changes nothing here, and the trigger stays while another user
    // remains.
    if (m_hardwareUsers.erase(&manager) == 0 || !m_hardwareUsers.empty())
        return;
    // Moved out first, so m_hardwareTrigger is already null while the trigger's destructor runs.
    std::unique_ptr<ZTriggerInTheBox> last = std::move(m_hardwareTrigger);
    last.reset();
}

bool ZTriggerManagerRegistry::UsesHardwareTrigger(const ZTriggerManager& manager) const
{
    return m_hardwareUsers.count(&manager) != 0;
}

void ZTriggerManagerRegistry::Forget(ZTriggerManager* manager)
{
    if (!manager)
        return;
    ReleaseHardwareTrigger(*manager);
    Erase(m_registered, manager);
    Erase(m_withdrawn, manager);
    // A manager deleted by its owner directly is no longer the registry's.
    for (auto& owned : m_managers) {
        // Gives up ownership without deleting, because the manager's destructor is already running
        // and a reset would destroy it a second time.
        if (owned.get() == manager)
            owned.release();
    }
    m_managers.erase(std::remove(m_managers.begin(), m_managers.end(), nullptr), m_managers.end());
}
