/*
 * Exercises UsbDriverMgrSet, which builds a list of managers from creator functions, passes calls
 * to them in a fixed order and merges their answers. The tests that pass creators use emulated
 * managers which append a line to a shared string list when they are made, destroyed, updated or
 * closed, so the order of events can be compared as text. That list is declared before the set in
 * those tests, because the managers still write to it while the set is torn down. The last test
 * takes the default creators and checks the concrete manager classes instead.
 */
#include "Transports/UsbDriverMgrSet.h"
#include "Transports/NorvaUsbDriverMgr.h"
#include "Transports/SkytetherUsbDriverMgr.h"
#include "Transports/WinUsbDriverMgr.h"
#include "emulators/EmulatedUsbDriverMgr.h"
#include "emulators/TrellisEmulator.h"
#include "fakes/RecordingUsbEventHandler.h"

#include <gtest/gtest.h>

namespace {

// A manager that only says which transport it stands for and who asked it what.
class TaggedMgr : public EmulatedUsbDriverMgr
{
public:
    TaggedMgr(QString tag, QStringList& log) : m_tag(std::move(tag)), m_log(log)
    {
        // Reads m_tag because the parameter tag has already been moved from.
        m_log.append("new " + m_tag);
    }
    // Writes through a reference, so the list must outlive the manager.
    ~TaggedMgr() override { m_log.append("delete " + m_tag); }
    QString GetTag() const { return m_tag; }
    bool UpdateDevices(UsbDriverEventHandler* handler) override
    {
        m_log.append("update " + m_tag);
        return EmulatedUsbDriverMgr::UpdateDevices(handler);
    }
    bool CloseDevice(UsbDriverEventHandler* handler, UsbDriver* driver) override
    {
        m_log.append("close " + m_tag);
        return EmulatedUsbDriverMgr::CloseDevice(handler, driver);
    }

private:
    QString m_tag;
    QStringList& m_log;
};

UsbDriverMgrCreators TaggedCreators(QStringList& log)
{
    UsbDriverMgrCreators creators;
    // The lambdas hold the list by reference and run when the set creates its managers, not here,
    // so the list must still exist at each Create call.
    creators.local = [&log] { return std::make_unique<TaggedMgr>("local", log); };
    creators.kernelDriver = [&log] { return std::make_unique<TaggedMgr>("kernel", log); };
    creators.wirelessLink = [&log] { return std::make_unique<TaggedMgr>("wireless", log); };
    return creators;
}

QString TagOf(UsbDriverMgr* manager)
{
    // The cast is unchecked: it holds just for managers that came from TaggedCreators.
    return static_cast<TaggedMgr*>(manager)->GetTag();
}

TEST(UsbDriverMgrSet, CreateKeepsLocalKernelWirelessOrderAndReplacesTheList)
{
    QStringList log;
    UsbDriverMgrSet set(TaggedCreators(log));
    set.Create(false);
    ASSERT_EQ(set.GetManagerCount(), 3);
    EXPECT_EQ(TagOf(set.GetManager(0)), "local");
    EXPECT_EQ(TagOf(set.GetManager(1)), "kernel");
    EXPECT_EQ(TagOf(set.GetManager(2)), "wireless");
    EXPECT_EQ(set.GetManager(3), nullptr);

    log.clear();
    set.Create(true);
    ASSERT_EQ(set.GetManagerCount(), 1);
    EXPECT_EQ(TagOf(set.GetManager(0)), "wireless");
    // The old managers go, in list order, before the new one is made, so two wireless managers
    // never exist side by side here.
    EXPECT_EQ(log, QStringList({"delete local", "delete kernel", "delete wireless", "new wireless"}));

    set.Destroy();
    EXPECT_EQ(set.GetManagerCount(), 0);
}

TEST(UsbDriverMgrSet, AsksEveryManagerInOrder)
{
    QStringList log;
    UsbDriverMgrSet set(TaggedCreators(log));
    set.Create(false);
    // Drops the three "new" lines so the comparison below sees the forwarded calls alone.
    log.clear();
    RecordingUsbEventHandler handler;
    EXPECT_TRUE(set.UpdateDevices(&handler));
    EXPECT_TRUE(set.CloseDevice(&handler, nullptr));
    EXPECT_EQ(log, QStringList({"update local", "update kernel", "update wireless", "close local",
                                "close kernel", "close wireless"}));
}

TEST(UsbDriverMgrSet, GetDriversEmptiesItsOutputAndListsInManagerOrder)
{
    QStringList log;
    UsbDriverMgrSet set(TaggedCreators(log));
    set.Create(false);
    auto* kernel = static_cast<TaggedMgr*>(set.GetManager(1));
    auto* local = static_cast<TaggedMgr*>(set.GetManager(0));
    // Plugged in the reverse of manager order: the kernel device first, then the local one. A
    // result sorted by plug time would give second, first and fail the comparison.
    UsbDriver* second = kernel->Plug(std::make_unique<TrellisEmulator>(4));
    UsbDriver* first = local->Plug(std::make_unique<TrellisEmulator>(6));
    RecordingUsbEventHandler handler;
    set.UpdateDevices(&handler);

    // Three stale nulls show that the output is emptied first: appending would leave five entries
    // here and four after the second call.
    std::vector<UsbDriver*> drivers{nullptr, nullptr, nullptr};
    ASSERT_TRUE(set.GetDrivers(drivers, -1));
    EXPECT_EQ(drivers, (std::vector<UsbDriver*>{first, second}));
    ASSERT_TRUE(set.GetDrivers(drivers, -1));
    EXPECT_EQ(drivers.size(), 2u);
    // -1 asked for all drivers; 4 keeps just the one whose emulator was made with 4.
    ASSERT_TRUE(set.GetDrivers(drivers, 4));
    EXPECT_EQ(drivers, (std::vector<UsbDriver*>{second}));
}

TEST(UsbDriverMgrSet, ConnectDeviceGivesTheFirstManagersDriverOrNull)
{
    QStringList log;
    UsbDriverMgrSet set(TaggedCreators(log));
    set.Create(false);
    auto emulator = std::make_unique<TrellisEmulator>(4);
    emulator->SetDeviceName("Link 7");
    // The device sits in the last manager, so the lookup has to go past two managers that do not
    // know the name.
    UsbDriver* device = static_cast<TaggedMgr*>(set.GetManager(2))->Plug(std::move(emulator));
    RecordingUsbEventHandler handler;
    set.UpdateDevices(&handler);
    // Removes the event of the scan, so the "+4" seen later can come just from ConnectDevice.
    handler.events.clear();

    EXPECT_EQ(set.ConnectDevice(&handler, "Nobody"), nullptr);
    EXPECT_TRUE(handler.events.isEmpty());
    EXPECT_EQ(set.ConnectDevice(&handler, "Link 7"), device);
    EXPECT_EQ(handler.events, QStringList({"+4"}));
}

TEST(UsbDriverMgrSet, TheProductSetHoldsTheLocalKernelDriverAndWirelessLinkManagers)
{
    UsbDriverMgrSet set;
    set.Create(false);
    ASSERT_EQ(set.GetManagerCount(), 3);
    EXPECT_NE(dynamic_cast<WinUsbDriverMgr*>(set.GetManager(0)), nullptr);
    EXPECT_NE(dynamic_cast<NorvaUsbDriverMgr*>(set.GetManager(1)), nullptr);
    EXPECT_NE(dynamic_cast<SkytetherUsbDriverMgr*>(set.GetManager(2)), nullptr);
    // The static instance follows the manager the set owns and is null again once Destroy has run.
    EXPECT_EQ(SkytetherUsbDriverMgr::Instance(), set.GetManager(2));
    set.Create(true);
    ASSERT_EQ(set.GetManagerCount(), 1);
    EXPECT_NE(dynamic_cast<SkytetherUsbDriverMgr*>(set.GetManager(0)), nullptr);
    set.Destroy();
    EXPECT_EQ(SkytetherUsbDriverMgr::Instance(), nullptr);
}

} // namespace
