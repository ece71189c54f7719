#pragma once

#include <QList>

#include <memory>
#include <set>
#include <vector>

class ZTriggerInTheBox;
class ZTriggerManager;

// The process-wide registry of trigger managers: the registered (active) and
// the withdrawn ones, which it owns, and the one hardware trigger they share,
// which lives while at least one manager uses it and is deleted once, when
// the last one lets it go. GUI thread.
class ZTriggerManagerRegistry
{
public:
    static ZTriggerManagerRegistry& Instance();

    ZTriggerManagerRegistry(const ZTriggerManagerRegistry&) = delete;
    ZTriggerManagerRegistry& operator=(const ZTriggerManagerRegistry&) = delete;

    // Takes the manager over and registers it.
    ZTriggerManager* Add(std::unique_ptr<ZTriggerManager> manager);
    // Withdraws a registered manager (its triggers released, disabled: it can
    // be restored) or deletes it; false for a manager that is not registered.
    bool Withdraw(ZTriggerManager* manager, bool keep);
    // Registers a withdrawn manager again and lets it choose its trigger;
    // false unless it was withdrawn.
    bool Restore(ZTriggerManager* manager);
    void ReleaseAllTriggers();
    // Tells every registered manager the current run.
    void SetCurrentRun(int runNumber);
    void DeleteAll();
    // The registered managers of a settings id, in registration order.
    QList<ZTriggerManager*> GetManagers(int settingsId) const;
    QList<ZTriggerManager*> GetManagers() const;
    bool IsRegistered(const ZTriggerManager* manager) const;
    bool IsWithdrawn(const ZTriggerManager* manager) const;

    // The shared hardware trigger: the one there is, else made for this
    // manager; the manager counts as a user once.
    ZTriggerInTheBox* AcquireHardwareTrigger(ZTriggerManager& manager);
    // The manager stops using it; the last user's release deletes it.
    void ReleaseHardwareTrigger(ZTriggerManager& manager);
    ZTriggerInTheBox* GetHardwareTrigger() const { return m_hardwareTrigger.get(); }
    bool UsesHardwareTrigger(const ZTriggerManager& manager) const;
    int GetHardwareTriggerUserCount() const { return static_cast<int>(m_hardwareUsers.size()); }
    const std::set<const ZTriggerManager*>& GetHardwareTriggerUsers() const { return m_hardwareUsers; }

    // A manager being destroyed leaves the registry (the registry's own
    // deletions included).
    void Forget(ZTriggerManager* manager);

private:
    ZTriggerManagerRegistry() = default;
    std::unique_ptr<ZTriggerManager> Take(ZTriggerManager* manager);

    std::vector<std::unique_ptr<ZTriggerManager>> m_managers;
    std::vector<ZTriggerManager*> m_registered;
    std::vector<ZTriggerManager*> m_withdrawn;
    std::unique_ptr<ZTriggerInTheBox> m_hardwareTrigger;
    std::set<const ZTriggerManager*> m_hardwareUsers;
};
