#pragma once

#include "DataStore/Repository/ZDataRepository.h"
#include "Hardware/NorvaHardware.h"
#include "Startup/KinetraCreators.h"
#include "Transports/UsbDriver.h"
#include "Transports/UsbDriverMgrSet.h"
#include "emulators/EmulatedUsbDriverMgr.h"
#include "fakes/FakeMonotonicClock.h"
#include "fakes/ScopedDatasheetSet.h"
#include "fakes/ScopedStagingFolder.h"

#include <gtest/gtest.h>

#include <memory>

// The dynamo: its product number and its sensor type.
constexpr int kDynamoProduct = 5;
constexpr int kDynamoType = 4;

// The program's process-wide objects made in start-up order, after every
// creator is registered: the hardware manager in timer mode, then the data
// repository; over the product's datasheets, a fresh staging folder and a
// USB manager whose devices the test plugs. Torn down in shutdown order.
class StartedProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(staging.IsValid());
        KinetraCreators::Register();
        NorvaHardware::CreateInstance(true, &clock, &usbSet);
        hardware = NorvaHardware::Instance();
        ZDataRepository::CreateInstance();
        repository = ZDataRepository::Instance();
    }
    void TearDown() override
    {
        // The hardware goes before the repository.
        NorvaHardware::DestroyInstance();
        ZDataRepository::DestroyInstance();
        KinetraCreators::Unregister();
    }

    // A device plugged in and found by a rescan.
    template <class Device> Device* Plug(std::unique_ptr<Device> device)
    {
        Device* plugged = device.get();
        usbDevices->Plug(std::move(device));
        hardware->Rescan();
        return plugged;
    }

    ScopedStagingFolder staging;
    ScopedDatasheetSet products{QStringLiteral(KINETRA_PRODUCT_SENSORS_DIR)};
    FakeMonotonicClock clock;
    EmulatedUsbDriverMgr* usbDevices = nullptr;
    UsbDriverMgrSet usbSet{UsbDriverMgrCreators{[this] {
                                                    auto manager = std::make_unique<EmulatedUsbDriverMgr>();
                                                    usbDevices = manager.get();
                                                    return manager;
                                                },
                                                nullptr, nullptr}};
    NorvaHardware* hardware = nullptr;
    ZDataRepository* repository = nullptr;
};
