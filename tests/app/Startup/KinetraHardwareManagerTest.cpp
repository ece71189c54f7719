#include "Startup/KinetraHardwareManager.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "Hardware/NorvaHardware.h"
#include "Startup/KinetraCreators.h"
#include "Transports/UsbDriverMgrSet.h"
#include "emulators/EmulatedUsbDriverMgr.h"
#include "emulators/UsbSerialBridgeEmulator.h"
#include "fakes/FakeMonotonicClock.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

namespace {

TEST(KinetraHardwareManager, APluggedSerialBridgeGetsAPortWhoseDataThreadReadsIt)
{
    FakeMonotonicClock clock;
    EmulatedUsbDriverMgr* devices = nullptr;
    auto creators = std::make_shared<UsbDriverMgrCreators>();
    creators->local = [&devices] {
        auto manager = std::make_unique<EmulatedUsbDriverMgr>();
        devices = manager.get();
        return manager;
    };
    KinetraCreators::Register();
    KinetraHardwareManager::Create(&clock, creators);
    NorvaHardware* hardware = NorvaHardware::Instance();
    ASSERT_NE(hardware, nullptr);
    ASSERT_NE(devices, nullptr);
    auto* bridge =
        static_cast<UsbSerialBridgeEmulator*>(devices->Plug(std::make_unique<UsbSerialBridgeEmulator>()));
    hardware->Rescan();
    // Only a port made for the bridge reads its IN endpoint.
    EXPECT_TRUE(WaitUntil([&] { return bridge->GetBulkReadCount() > 0; }));
    KinetraHardwareManager::Destroy();
    KinetraCreators::Unregister();
}

TEST(KinetraHardwareManager, ANameIsInUseWhileALiveColumnOfTheRepositoryShowsIt)
{
    KinetraCreators::Register();
    KinetraHardwareManager::CreateWithoutDevices();
    NorvaHardware* hardware = NorvaHardware::Instance();
    ASSERT_NE(hardware, nullptr);
    EXPECT_FALSE(hardware->IsNameInUse(QStringLiteral("Speed"))) << "no repository yet";
    ZDataRepository::CreateInstance();
    ZDataRepository* repository = ZDataRepository::Instance();
    repository->AddDataSource(repository->CreateCalculation(QStringLiteral("Speed")));
    EXPECT_TRUE(hardware->IsNameInUse(QStringLiteral("Speed")));
    EXPECT_FALSE(hardware->IsNameInUse(QStringLiteral("speed")));
    EXPECT_FALSE(hardware->IsNameInUse(QString()));
    ZDataRepository::DestroyInstance();
    EXPECT_FALSE(hardware->IsNameInUse(QStringLiteral("Speed")));
    KinetraHardwareManager::Destroy();
    KinetraCreators::Unregister();
}

} // namespace
