/*
 * Takes trigger managers through creation, withdrawal, restoring and deletion, and checks that the
 * settings set they belong to keeps up. ZSettingsTriggerManagers finds the settings through a
 * lookup function, while the managers themselves live in a registry shared by the whole process.
 * Each successful step on existing settings raises TriggersChanged once, which the counter
 * records.
 */
#include "ExperimentControl/ZSettingsTriggerManagers.h"
#include "ExperimentControl/ZExperimentSettings.h"
#include "ExperimentControl/ZTriggerManager.h"
#include "ExperimentControl/ZTriggerManagerRegistry.h"
#include "Foundation/Events/ZEventHandlerHost.h"

#include <gtest/gtest.h>

using namespace ExperimentControls;

// Counts the settings set's TriggersChanged events.
class TriggerChangeCounter : public ZEventHandlerHost
{
public:
    explicit TriggerChangeCounter(ZExperimentSettings& settings)
    {
        settings.TriggersChanged.AddHandler(MakeDelegate(this, &TriggerChangeCounter::OnChanged));
    }
    void OnChanged(IExperimentSettings&, ZExperimentSettingsEventArgs&) { ++changes; }

    int changes = 0;
};

// Settings set 1 exists; every other id names none.
class SettingsTriggerManagersTest : public ::testing::Test
{
protected:
    // The registry outlives a test, so it is emptied here. TearDown runs before the members are
    // destroyed, so the settings still exist while their managers go.
    void TearDown() override { ZTriggerManagerRegistry::Instance().DeleteAll(); }

    // Declaration order matters: the counter subscribes to the settings as it is built, so they
    // must come first.
    ZExperimentSettings settings;
    TriggerChangeCounter counter{settings};
    ZSettingsTriggerManagers managers{[this](int id) { return id == 1 ? &settings : nullptr; }};
};

TEST_F(SettingsTriggerManagersTest, SettingsFollowTheirManagersWhileRegistered)
{
    ZTriggerManager* manager = nullptr;
    ASSERT_EQ(Error::Ok, managers.Create(1, manager));
    ASSERT_NE(nullptr, manager);
    EXPECT_EQ(1, manager->GetSettingsId());
    EXPECT_EQ(QList<ZTriggerManager*>{manager}, managers.GetManagers(1));
    EXPECT_EQ(1, counter.changes);
    // Taken as a baseline, so the test depends on one handler leaving and returning and not on how
    // many there are in all.
    const int followed = manager->ConditionChanged.GetHandlerCount();

    // With 0 the manager is only set aside and can be restored; with 1, further down, it is
    // deleted and the pointer may serve only as an address.
    EXPECT_EQ(Error::Ok, managers.Withdraw(manager, 0));
    EXPECT_TRUE(ZTriggerManagerRegistry::Instance().IsWithdrawn(manager));
    EXPECT_TRUE(managers.GetManagers(1).isEmpty());
    EXPECT_EQ(2, counter.changes);
    EXPECT_EQ(followed - 1, manager->ConditionChanged.GetHandlerCount());

    EXPECT_EQ(Error::Ok, managers.Restore(manager));
    EXPECT_EQ(QList<ZTriggerManager*>{manager}, managers.GetManagers(1));
    EXPECT_EQ(3, counter.changes);
    EXPECT_EQ(followed, manager->ConditionChanged.GetHandlerCount());

    // Withdrawn for good: deleted, nothing left to restore.
    EXPECT_EQ(Error::Ok, managers.Withdraw(manager, 1));
    EXPECT_FALSE(ZTriggerManagerRegistry::Instance().IsWithdrawn(manager));
    EXPECT_TRUE(managers.GetManagers(1).isEmpty());
    EXPECT_EQ(4, counter.changes);
}

TEST_F(SettingsTriggerManagersTest, ManagersOutOfTurnAreRefused)
{
    ZTriggerManager* manager = nullptr;
    ASSERT_EQ(Error::Ok, managers.Create(1, manager));
    EXPECT_EQ(Error::TriggerDoesNotExist, managers.Restore(manager)) << "registered, not withdrawn";
    EXPECT_EQ(Error::Ok, managers.Withdraw(manager, 0));
    EXPECT_EQ(Error::InvalidParameterValue, managers.Withdraw(manager, 0)) << "withdrawn already";
    EXPECT_EQ(Error::InvalidParameterValue, managers.Withdraw(nullptr, 0));
    EXPECT_EQ(Error::TriggerDoesNotExist, managers.Restore(nullptr));
    // The two changes come from Create and the first Withdraw; the four refused calls add none.
    EXPECT_EQ(2, counter.changes) << "a refusal leaves the settings alone";
}

TEST_F(SettingsTriggerManagersTest, ManagerOfSettingsThatDoNotExistIsStillMade)
{
    ZTriggerManager* manager = nullptr;
    // The lookup gives null for 7, yet the manager is registered under that id and goes through
    // withdrawal and restoring like others. With no settings to tell, the counter stays at 0.
    EXPECT_EQ(Error::Ok, managers.Create(7, manager));
    EXPECT_EQ(QList<ZTriggerManager*>{manager}, managers.GetManagers(7));
    EXPECT_EQ(Error::Ok, managers.Withdraw(manager, 0));
    EXPECT_EQ(Error::Ok, managers.Restore(manager));
    EXPECT_EQ(0, counter.changes);
}
