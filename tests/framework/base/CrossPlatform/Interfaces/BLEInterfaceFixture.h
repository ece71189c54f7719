/*
 * Wires a wireless interface to an emulated sensor held in the fixture, so connections, runs and
 * downloads go without a radio. SetUp hands the interface a driver factory that resolves the
 * emulator's name, plus a fake clock and a fake shift key. Connect then links and polls once,
 * PollData runs a data poll with the manager's trigger state and digital interfaces, and Commands
 * reads back what the emulator was sent. BLEManagerEvents listens to the manager, records what it
 * raises, and answers the harvest question and the download's cancel flag. TearDown releases the
 * interface and then the manager while the emulator still exists.
 */
#pragma once

// The wireless motion interface over the emulated sensor, with what the
// manager raised for it: the fixture of the wireless interface's tests and
// of its collaborators'.
#include "SensorModelFixture.h"

#include "Foundation/Settings/ZApplicationPaths.h"
#include "Hardware/INorvaDigitalAdapter.h"
#include "Hardware/INorvaDigitalInterface.h"
#include "Hardware/Macros/NorvaMeasurementMacro.h"
#include "Hardware/NorvaInterfaceChannel.h"
#include "Hardware/NorvaPollContext.h"
#include "HardwareInterfaces/ConnectAndHarvestDataQueryEventArgs.h"
#include "HardwareInterfaces/HarvestDataProgressEventArgs.h"
#include "Interfaces/BLEInterface.h"
#include "Interfaces/BLESamplingPlan.h"
#include "Interfaces/MagneticModel/MagneticModel.h"
#include "Platform/IKeyboardState.h"
#include "Transports/NorvaBLEDriver.h"
#include "emulators/EmulatedMotionCart.h"
#include "emulators/WirelessSensorEmulator.h"
#include "emulators/WirelessSensorUsbEmulator.h"
#include "fakes/FakeMonotonicClock.h"
#include "fakes/ScopedDatasheetSet.h"
#include "support/WaitUntil.h"

#include <QTemporaryDir>

#include <array>
#include <thread>

namespace {

constexpr int kBLEMotionType = 1042;
constexpr int kBLEMotionSensor = 2048;
constexpr int kBLENoOpCommand = 0;
constexpr int kBLELogStatusCommand = 34;
constexpr int kBLECompressionCommand = 58;
constexpr int kBLEStartCommand = 6;

struct BLEShiftKey : IKeyboardState
{
    bool down = false;
    bool IsShiftDown() const override { return down; }
};

// What the manager raised for the wireless interface.
struct BLEManagerEvents : ZEventHandlerHost
{
    explicit BLEManagerEvents(NorvaHardware& hardware)
    {
        hardware.HardwareError.AddHandler(MakeDelegate(this, &BLEManagerEvents::OnError));
        hardware.InterfaceConnected.AddHandler(MakeDelegate(this, &BLEManagerEvents::OnConnected));
        hardware.InterfaceDisconnected.AddHandler(MakeDelegate(this, &BLEManagerEvents::OnDisconnected));
        hardware.ConnectAndHarvestDataQuery.AddHandler(MakeDelegate(this, &BLEManagerEvents::OnHarvest));
        hardware.HarvestDataProgress.AddHandler(MakeDelegate(this, &BLEManagerEvents::OnProgress));
    }
    // Every percentage is kept in order, while finished and failed show just the latest event. The
    // cancel flag is written back on each event, so a test must set cancelDownload before it
    // starts the download.
    void OnProgress(Zuzer::IZuzer&, Zuzer::HarvestDataProgressEventArgs& args)
    {
        progress.push_back(args.GetPercent());
        finished = args.IsDone();
        failed = args.IsFailed();
        args.SetCancel(cancelDownload);
    }
    std::vector<int> progress;
    bool finished = false;
    bool failed = false;
    bool cancelDownload = false;
    void OnError(Zuzer::IZuzer&, Zuzer::ErrorEventArgs& args) { errors.push_back(args.GetErrorCode()); }
    void OnConnected(Zuzer::IZuzer&, Zuzer::InterfaceEventArgs&) { ++connected; }
    void OnDisconnected(Zuzer::IZuzer&, Zuzer::InterfaceEventArgs&) { ++disconnected; }
    void OnHarvest(Zuzer::IZuzer&, Zuzer::ConnectAndHarvestDataQueryEventArgs& args)
    {
        ++harvestQuestions;
        args.SetConnect(harvestAnswer);
    }
    std::vector<int> errors;
    int connected = 0;
    int disconnected = 0;
    int harvestQuestions = 0;
    bool harvestAnswer = true;
};

// The product's datasheets, the sensor model, and the wireless motion
// interface whose driver finds the emulated sensor by its name.
class BLEInterfaceTest : public HardwareTest
{
protected:
    void SetUp() override
    {
        HardwareTest::SetUp();
        NorvaSensor::RegisterCreator(nullptr);
        wireless = std::make_unique<BLEInterface>(kBLEMotionType, 0, nullptr, Host());
        wireless->SetDriverFactory(Drivers());
        wireless->SetClock(&ticks);
        wireless->SetKeyboardState(&shift);
    }
    void TearDown() override
    {
        wireless.reset();
        // The manager's interfaces let go of the emulated sensor before it goes.
        NorvaHardware::DestroyInstance();
        HardwareTest::TearDown();
    }
    // The factory and the lookup inside it both capture the fixture, so no driver made here may
    // outlive it. The lookup compares the whole name, and any other name gives a null device.
    BLEInterface::DriverFactory Drivers()
    {
        return [this] {
            return std::make_unique<NorvaBLEDriver>([this](const QString& name) -> IBLEDevice* {
                return name == sensor.GetName() ? &sensor : nullptr;
            });
        };
    }
    // Connects and completes the connection with the first poll.
    NorvaSensor* Connect()
    {
        // A refused link returns null before any poll. After a poll the channel may still hold no
        // sensor, so callers check the result in both cases.
        if (!wireless->ConnectToHardware(sensor.GetName()))
            return nullptr;
        wireless->PollForConnections();
        return wireless->GetChannel(0)->GetNorvaSensor();
    }
    void PollData()
    {
        NorvaPollContext poll(
            &hardware->GetNorvaTriggerState(), hardware,
            dynamic_cast<INorvaDigitalAdapter*>(hardware->Roster().GetDigitalAdapterInterface(false)),
            dynamic_cast<INorvaDigitalInterface*>(hardware->GetDigitalEventInterface()));
        wireless->PollForData(poll);
    }
    // Returns the payloads sent under one command number, taken from the first byte; bytes 3A 01
    // 00 come back for command 58 as 01 00. The cast to quint8 keeps numbers above 127 from
    // comparing as negative. Results are grouped by characteristic, first 0 and then 1, and not by
    // time across the two.
    QVector<QByteArray> Commands(int command) const
    {
        QVector<QByteArray> payloads;
        for (const auto& sent : sensor.GetSentOn(NorvaBLEDriver::CharacteristicId(0, 2)) +
                                    sensor.GetSentOn(NorvaBLEDriver::CharacteristicId(1, 2))) {
            if (!sent.bytes.isEmpty() && quint8(sent.bytes[0]) == command)
                payloads.append(sent.bytes.mid(1));
        }
        return payloads;
    }

    ScopedDatasheetSet products{QStringLiteral(KINETRA_PRODUCT_SENSORS_DIR)};
    // The interface gets raw pointers to the sensor, the clock and the shift key. They are
    // declared before it, so they are destroyed after it.
    WirelessSensorEmulator sensor{QStringLiteral("WSN 123"), kBLEMotionType};
    FakeMonotonicClock ticks;
    BLEShiftKey shift;
    BLEManagerEvents events{*hardware};
    std::unique_ptr<BLEInterface> wireless;
};

} // namespace
