#include "Startup/KinetraHardwareManager.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "Hardware/NorvaHardware.h"
#include "Startup/KinetraCreators.h"
#include "StartupFixture.h"
#include "Transports/UsbDriverMgrSet.h"
#include "emulators/EmulatedMotionCart.h"
#include "emulators/EmulatedUsbDriverMgr.h"
#include "emulators/TrellisEmulator.h"
#include "emulators/UsbSerialBridgeEmulator.h"
#include "fakes/FakeMonotonicClock.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

// USB creators whose local manager is an emulated one, named in devices once
// the hardware makes it.
std::shared_ptr<UsbDriverMgrCreators> EmulatedUsb(EmulatedUsbDriverMgr*& devices)
{
    auto creators = std::make_shared<UsbDriverMgrCreators>();
    creators->local = [&devices] {
        auto manager = std::make_unique<EmulatedUsbDriverMgr>();
        devices = manager.get();
        return manager;
    };
    return creators;
}

TEST(KinetraHardwareManager, APluggedSerialBridgeGetsAPortWhoseDataThreadReadsIt)
{
    FakeMonotonicClock clock;
    EmulatedUsbDriverMgr* devices = nullptr;
    KinetraCreators::Register();
    KinetraHardwareManager::Create(&clock, EmulatedUsb(devices));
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

// Qt ends the program with exit() when its display goes away, with no
// orderly end: the device threads still run while the statics are
// destroyed, and the USB managers they read through must outlive them.
// Registered before the managers' holder exists, the pause below runs after
// the holder is gone and gives the sampling thread time to read again.
void PauseAfterTheStatics()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

TEST(KinetraHardwareManagerDeathTest, AProgramEndedWithoutDestroyKeepsTheUsbManagersForTheSamplingThread)
{
    // A fresh process, so the managers' holder is made after the pause is
    // registered.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::atexit(&PauseAfterTheStatics);
            // exit() leaves these as they are, like the program's own.
            const ScopedStagingFolder staging;
            const ScopedDatasheetSet products(QStringLiteral(KINETRA_PRODUCT_SENSORS_DIR));
            const FakeMonotonicClock clock;
            EmulatedUsbDriverMgr* devices = nullptr;
            KinetraCreators::Register();
            KinetraHardwareManager::Create(&clock, EmulatedUsb(devices));
            NorvaHardware* hardware = NorvaHardware::Instance();
            if (!hardware || !devices)
                std::_Exit(2);
            auto device = std::make_unique<TrellisEmulator>(kDynamoProduct, 2);
            device->AttachSensor(0, EmulatedMotionCart::MotionSensor());
            devices->Plug(std::move(device));
            hardware->Rescan();
            ZDataRepository::CreateInstance();
            ZDataRepository::Instance()->BeginDataCollection(1, 1, QStringLiteral("Run 1"), 1, 0.0, false,
                                                             10.0);
            if (hardware->StartSampling(false) != Zuzer::ZuzerError::Ok)
                std::_Exit(3);
            std::exit(1);
        },
        ::testing::ExitedWithCode(1), "");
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
