// The balance interface over the balance emulator on an in-memory line: the
// weights it queues reach sensor 3002, its sample periods are whole seconds,
// its driver comes and goes with the port, an empty connect removes it only
// after the call, and the driver's errors wait for the polling thread; over
// Bluetooth LE, the balance is found on a scanner by its name.
#include "HardwareFixture.h"

#include "Hardware/Macros/NorvaMeasurementMacro.h"
#include "Hardware/NorvaBalancePorts.h"
#include "Hardware/NorvaInterfaceChannel.h"
#include "Hardware/NorvaMeasurement.h"
#include "Hardware/NorvaPollContext.h"
#include "Hardware/NorvaSensor.h"
#include "HardwareInterfaces/ErrorEventArgs.h"
#include "HardwareInterfaces/InterfaceEventArgs.h"
#include "Interfaces/OhausInterface.h"
#include "Transports/IBLEScanner.h"
#include "Transports/OhausBleLink.h"
#include "emulators/BalanceEmulator.h"
#include "emulators/EmulatedSerialPort.h"
#include "fakes/ScopedDatasheetSet.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>

#include <thread>

namespace {

// Keeps the error codes in the order the manager raises them, so tests can check both the order
// and the number of reports. The fixture hooks it up in SetUp and unhooks it in TearDown.
struct BalanceErrors : ZEventHandlerHost
{
    void On(Zuzer::IZuzer&, Zuzer::ErrorEventArgs& args) { codes.push_back(args.GetErrorCode()); }
    std::vector<int> codes;
};

// Keeps the interfaces reported as connected. The pointers are for comparing and counting only,
// since the manager may have deleted an interface by the time the list is read.
struct BalanceConnections : ZEventHandlerHost
{
    void On(Zuzer::IZuzer&, Zuzer::InterfaceEventArgs& args) { connected.push_back(args.GetInterface()); }
    std::vector<Zuzer::IInterface*> connected;
};

// A scanner holding the test's devices, counting the look-ups.
class BalanceScanner : public IBLEScanner
{
public:
    // The scanning calls only report success. FindDevice is the one override with behaviour the
    // tests depend on.
    bool StartScan() override { return true; }
    bool StopScan() override { return true; }
    bool IsScanning() const override { return true; }
    bool AdvertiseSyncName(const QString&) override { return true; }
    void GetDevices(QVector<BLEDeviceRecord>&) override {}
    // Misses are counted as well as hits, so a test can tell which scanner was asked. The returned
    // pointer stays owned by this scanner.
    IBLEDevice* FindDevice(const QString& name) override
    {
        ++lookups;
        for (auto& device : devices) {
            if (device->GetName() == name) {
                // A found device is marked in use until the connection takes over; the Bluetooth
                // test checks that the mark is cleared once connected.
                device->SetInUse(true);
                return device.get();
            }
        }
        return nullptr;
    }
    void DetachConnectedDevices() override {}
    void Sleep() override {}
    void Resume() override {}
    void RemoveDevice(IBLEDevice*) override {}

    std::vector<std::unique_ptr<IBLEDevice>> devices;
    int lookups = 0;
};

// A balance of the newer protocol on an in-memory line.
struct BalanceLine
{
    explicit BalanceLine(const QString& name = QStringLiteral("ttyUSB3")) : port(QStringLiteral("USB"), name)
    {
        // What the interface writes goes to the balance, and the balance's replies come back
        // through the port. Both lambdas capture this, so the object must stay at one address.
        port.SetPeer([this](const QByteArray& written) { balance.ReceiveSerial(written); });
        balance.SetSerialSink([this](const QByteArray& bytes) { port.SendToHost(bytes); });
    }
    BalanceEmulator balance;
    EmulatedSerialPort port;
};

class OhausTest : public HardwareTest
{
protected:
    void SetUp() override
    {
        HardwareTest::SetUp();
        // Sensor 3002 is made from its datasheet, as the program makes it.
        NorvaSensor::RegisterCreator(nullptr);
        // The creator must be registered before AddInterfaceOfType below, which is asked for the
        // balance by its type alone.
        OhausInterface::RegisterCreator(nullptr);
        hardware->HardwareError.AddHandler(MakeDelegate(&errors, &BalanceErrors::On));
        ohaus = dynamic_cast<OhausInterface*>(hardware->AddInterfaceOfType(ZData::OhausBalance, 0));
        ASSERT_NE(ohaus, nullptr);
        // The helpers and tests use channel 0 without checking, so its existence is settled here.
        ASSERT_EQ(ohaus->GetChannelCount(), 1);
    }
    // Two tests lose the interface before this point. The cable test sets ohaus to null, while
    // after an empty connect the pointer may be stale, so it is looked up in the manager's list
    // before it is used.
    void TearDown() override
    {
        // The lines go before the manager deletes the interface.
        if (ohaus && hardware->GetInterfaces().contains(ohaus))
            ohaus->SetSerialPort(nullptr);
        hardware->HardwareError.RemoveHandler(MakeDelegate(&errors, &BalanceErrors::On));
        HardwareTest::TearDown();
    }
    // Compares the pointer without following it, so it may be called after the interface has been
    // deleted.
    bool Listed() const { return hardware->GetInterfaces().contains(ohaus); }
    // One turn of the polling loop. Queued weights reach the sensor here and queued driver errors
    // reach the manager, so tests decide exactly when either happens.
    void Poll()
    {
        NorvaPollContext poll(&hardware->GetNorvaTriggerState(), hardware, nullptr, nullptr);
        ohaus->PollForData(poll);
    }
    // Tests first let PollForConnections, a connect or a rescan place the sensor, and check for
    // null before the first use.
    NorvaSensor* Sensor() const { return ohaus->GetChannel(0)->GetNorvaSensor(); }

    // As a member it is built before SetUp runs, so the datasheets are in place when the sensor is
    // made.
    ScopedDatasheetSet sheets{QStringLiteral(KINETRA_FIXTURES_DIR "/SerialInterfaces")};
    BalanceErrors errors;
    // Not owned: the manager creates and deletes the interface.
    OhausInterface* ohaus = nullptr;
    BalanceLine line{QStringLiteral("ttyUSB3")};
    BalanceLine second{QStringLiteral("ttyUSB4")};
};

// A period of 2.5 comes down to 2, while 1.9995, a hair short of a whole second, counts as 2.
// Anything that would end below one second, negative values included, becomes 1.
TEST(OhausPeriods, PeriodsAreWholeSecondsOfAtLeastOne)
{
    struct Case
    {
        double period;
        double rounded;
    } cases[] = {{0.5, 1.0}, {0.0, 1.0}, {-3.0, 1.0}, {0.9995, 1.0}, {1.9995, 2.0}, {2.5, 2.0}, {60.0, 60.0}};
    // Rounding needs neither a manager nor a port, so a bare interface will do.
    OhausInterface alone;
    for (const Case& c : cases)
        EXPECT_EQ(alone.RoundSamplePeriod(nullptr, c.period, false), c.rounded) << c.period;
}

TEST_F(OhausTest, QueuedWeightsReachTheBalanceSensor)
{
    ASSERT_TRUE(ohaus->SetSerialPort(&line.port));
    EXPECT_TRUE(ohaus->IsConnected());
    EXPECT_EQ(ohaus->GetConnectionName(), QStringLiteral("ttyUSB3"));
    ohaus->PollForConnections();
    ASSERT_NE(Sensor(), nullptr);
    EXPECT_EQ(Sensor()->GetSensorId(), OhausInterface::kBalanceSensorId);
    ohaus->PollForConnections();
    EXPECT_EQ(Sensor()->GetSensorId(), OhausInterface::kBalanceSensorId) << "placed once";

    // A period below the one-second minimum must not keep sampling from being prepared.
    Sensor()->SetSamplePeriod(0.5);
    ASSERT_TRUE(ohaus->PrepareSampling());
    // Taken before any poll, so both the unchanged index and the later advance are measured from
    // the same point.
    const int before = Sensor()->GetSampleIndex();
    Poll();
    EXPECT_EQ(Sensor()->GetSampleIndex(), before) << "nothing queued, nothing passed";
    ASSERT_TRUE(ohaus->StartSampling(INorvaInterface::kNoStartCode));
    // A weight counts only once a poll has passed it on, so the wait itself has to poll. Waiting
    // without it would never see the index move.
    ASSERT_TRUE(WaitUntil([&] {
        Poll();
        return Sensor()->GetSampleIndex() > before;
    }));
    // No weight line was set in this test, so 12.5 is the reading the emulator gives by itself.
    EXPECT_DOUBLE_EQ(Sensor()->FindMeasurementById(1)->GetMacro()->GetY(), 12.5);
    EXPECT_TRUE(ohaus->StopSampling());
    EXPECT_TRUE(errors.codes.empty());
}

TEST_F(OhausTest, ReadsOneWeightOfItsOwnSensorOnly)
{
    ASSERT_TRUE(ohaus->SetSerialPort(&line.port));
    ohaus->PollForConnections();
    // The padding and the unit are part of the line, and the driver has to get the number out of
    // them.
    line.balance.SetWeightLine("      3.25 g");
    EXPECT_DOUBLE_EQ(ohaus->ReadInstantValue(Sensor()->FindMeasurementById(1)), 3.25);
    NorvaSensor elsewhere;
    // Zero is the answer for a foreign measurement and for null alike, so a caller cannot tell it
    // from a true weight of zero.
    EXPECT_EQ(ohaus->ReadInstantValue(elsewhere.FindMeasurementById(1)), 0.0);
    EXPECT_EQ(ohaus->ReadInstantValue(nullptr), 0.0);
}

TEST_F(OhausTest, ANewPortReplacesTheDriverAndNoneOnlyDisconnects)
{
    ASSERT_TRUE(ohaus->SetSerialPort(&line.port));
    // The second port is set without letting go of the first, so replacing the driver is up to
    // SetSerialPort.
    ASSERT_TRUE(ohaus->SetSerialPort(&second.port));
    EXPECT_EQ(ohaus->GetSerialPort(), &second.port);
    EXPECT_EQ(ohaus->GetConnectionName(), QStringLiteral("ttyUSB4"));
    // Detaching counts as success and returns true, unlike the empty ConnectToHardware, which
    // returns false and also removes the interface.
    EXPECT_TRUE(ohaus->SetSerialPort(nullptr));
    EXPECT_FALSE(ohaus->IsConnected());
    EXPECT_EQ(ohaus->GetSerialPort(), nullptr);
    EXPECT_TRUE(ohaus->GetConnectionName().isEmpty());
    // Gives a postponed removal the chance to run; without it the check below could pass merely
    // because the removal was still waiting.
    QCoreApplication::processEvents();
    EXPECT_TRUE(Listed());
    // Without a driver every operation is neutral.
    EXPECT_FALSE(ohaus->PrepareSampling());
    EXPECT_FALSE(ohaus->StartSampling(INorvaInterface::kNoStartCode));
    EXPECT_FALSE(ohaus->StopSampling());

    // A port that cannot be set up leaves no driver behind.
    line.port.SetRefuseLineSettings(true);
    EXPECT_FALSE(ohaus->SetSerialPort(&line.port));
    EXPECT_FALSE(ohaus->IsConnected());
}

TEST_F(OhausTest, AnEmptyConnectRemovesTheInterfaceOnlyAfterTheCall)
{
    ASSERT_TRUE(ohaus->SetSerialPort(&line.port));
    ohaus->PollForConnections();
    // The driver goes during the call but the removal is left to the event loop, so a caller can
    // still use its pointer when the call returns.
    EXPECT_FALSE(ohaus->ConnectToHardware(QString()));
    EXPECT_TRUE(Listed()) << "the caller still holds the interface";
    EXPECT_FALSE(ohaus->IsConnected());
    // The removal happens only while events are processed, so the wait has to process them itself.
    ASSERT_TRUE(WaitUntil([&] {
        QCoreApplication::processEvents();
        return !Listed();
    }));
}

TEST_F(OhausTest, DriverErrorsWaitForThePoll)
{
    // Reports may come from a thread other than the polling one, so they are made from a separate
    // thread here.
    std::thread driverThread([this] {
        ohaus->OnError(7);
        ohaus->OnDeviceError(1, 2);
        // The two disconnects add just one GeneralError between them, so four reports end as three
        // codes.
        ohaus->OnInterfaceDisconnected(0);
        ohaus->OnInterfaceDisconnected(5);
    });
    // After the join all four reports are in, so an empty list proves they were held back and not
    // merely late.
    driverThread.join();
    EXPECT_TRUE(errors.codes.empty());
    Poll();
    EXPECT_EQ(errors.codes,
              (std::vector<int>{Zuzer::ZuzerError::DataReadError, Zuzer::ZuzerError::DataReadError,
                                Zuzer::ZuzerError::GeneralError}));
    Poll();
    EXPECT_EQ(errors.codes.size(), 3u) << "each error is reported once";
    // The poll above emptied the queue, so a fourth code can only come from this report, handed
    // over by PollForConnections.
    ohaus->OnError(1);
    ohaus->PollForConnections();
    EXPECT_EQ(errors.codes.size(), 4u) << "a rescan reports them too";
}

TEST_F(OhausTest, ABalanceOnAScannerConnectsByNameAndIsReportedConnected)
{
    BalanceEmulator balance;
    // The bridge stays empty and the dongle holds the balance, so a connect succeeds only if the
    // search goes on to the second scanner.
    BalanceScanner bridge;
    BalanceScanner dongle;
    dongle.devices.push_back(balance.CreateScannerDevice(QStringLiteral("OHBT_7")));
    IBLEDevice* device = dongle.devices.back().get();
    // The finder refers to scanners local to this test, so no connect may use it once the test has
    // ended.
    ohaus->SetBleFinder(OhausBleLink::MakeFinder([&] { return &bridge; }, [&] { return &dongle; }));
    BalanceConnections connections;
    hardware->InterfaceConnected.AddHandler(MakeDelegate(&connections, &BalanceConnections::On));

    // An unknown name simply fails. Unlike an empty name, it does not take the interface off the
    // list.
    EXPECT_FALSE(ohaus->ConnectToHardware(QStringLiteral("OHBT_9")));
    EXPECT_TRUE(connections.connected.empty());
    EXPECT_FALSE(ohaus->IsConnected());

    ASSERT_TRUE(ohaus->ConnectToHardware(QStringLiteral("OHBT_7")));
    // One look-up comes from the failed OHBT_9 and one from OHBT_7.
    EXPECT_EQ(bridge.lookups, 2) << "the bridge is asked first";
    EXPECT_EQ(connections.connected, std::vector<Zuzer::IInterface*>{ohaus});
    EXPECT_TRUE(ohaus->IsConnected());
    EXPECT_EQ(ohaus->GetConnectionName(), QStringLiteral("OHBT_7"));
    EXPECT_TRUE(device->IsConnected());
    EXPECT_FALSE(device->IsInUse()) << "a connected balance is never pruned";
    EXPECT_EQ(balance.GetNotifiedCharacteristics(), QVector<quint32>{OhausBalanceDriver::kCharacteristic});
    ASSERT_NE(Sensor(), nullptr) << "the sensor is announced at once";
    EXPECT_EQ(Sensor()->GetSensorId(), OhausInterface::kBalanceSensorId);
    // A rescan's re-attachment to the same balance keeps the connection.
    ASSERT_TRUE(ohaus->ConnectToHardware(QStringLiteral("OHBT_7")));
    EXPECT_EQ(connections.connected.size(), 1u);
    EXPECT_EQ(balance.GetNotifiedCharacteristics().size(), 1) << "not subscribed again";
    EXPECT_TRUE(device->IsConnected());
    balance.SetWeightLine("   -0.5 ozt");
    // -0.5 troy ounces times 31.1034 g is -15.5517 g. The tolerance is tight enough to fix the
    // factor at four decimals: 31.1034768 would give -15.5517384.
    EXPECT_NEAR(ohaus->ReadInstantValue(Sensor()->FindMeasurementById(1)), -15.5517, 1e-9);

    // A lost connection reaches the manager as an error at the next poll.
    balance.DropBleConnection(8);
    EXPECT_EQ(device->GetEventHandler(), nullptr) << "the scanner may delete it now";
    // The connection state changes at once, whereas the error waits for the poll below.
    EXPECT_FALSE(ohaus->IsConnected());
    Poll();
    EXPECT_EQ(errors.codes, std::vector<int>{Zuzer::ZuzerError::GeneralError});
    // The last weight is not kept: after the loss a read gives 0, not -15.5517. The sensor itself
    // stays in place.
    EXPECT_EQ(ohaus->ReadInstantValue(Sensor()->FindMeasurementById(1)), 0.0);

    // Connected again, then let go: the scanner's device is left free.
    ASSERT_TRUE(ohaus->ConnectToHardware(QStringLiteral("OHBT_7")));
    EXPECT_NE(device->GetEventHandler(), nullptr);
    // No events are processed after this call, so the interface is still listed when TearDown
    // looks for it.
    EXPECT_FALSE(ohaus->ConnectToHardware(QString()));
    EXPECT_EQ(device->GetEventHandler(), nullptr);
    EXPECT_FALSE(device->IsConnected());
    EXPECT_FALSE(device->IsInUse());
    // The receiver is local to this test, so the handler must be gone before it is destroyed.
    hardware->InterfaceConnected.RemoveHandler(MakeDelegate(&connections, &BalanceConnections::On));
}

// The computer's ports as the balance's port watch sees them: each port made
// is wired to a balance of the protocol its cable calls for, and the line it
// was set to is kept.
struct ComputerPorts
{
    // The lambdas work on this object's live members, so changing names acts like plugging or
    // pulling a cable at the next rescan. The object must outlive its use as a source.
    NorvaBalancePorts::PortSource Source()
    {
        NorvaBalancePorts::PortSource source;
        source.list = [this](QStringList& list) { list = names; };
        // A name without an entry gives an empty description, which is not a balance cable.
        source.describe = [this](const QString& name) { return ids.value(name); };
        source.make = [this](const QString& description,
                             const QString& name) -> std::unique_ptr<ISerialPort> {
            auto port = std::make_unique<EmulatedSerialPort>(description, name);
            // A description ending in 6001 switches the emulator to the older protocol; any other
            // gets the newer one.
            auto balance = std::make_shared<BalanceEmulator>(description.endsWith(QLatin1String("6001")));
            EmulatedSerialPort* raw = port.get();
            // The port shares ownership of the balance, but the balance knows the port only by a
            // raw pointer, because the port is handed to the caller. The pointer is good only
            // while that port lives.
            port->SetPeer([balance](const QByteArray& written) { balance->ReceiveSerial(written); });
            balance->SetSerialSink([raw](const QByteArray& bytes) { raw->SendToHost(bytes); });
            balances.push_back(balance);
            // Reopening a name overwrites its entry, and closing a port does not remove it. An
            // entry is therefore valid only while the latest port of that name is open.
            made[name] = raw;
            return port;
        };
        return source;
    }
    QStringList names;
    QMap<QString, QString> ids;
    QMap<QString, EmulatedSerialPort*> made;
    std::vector<std::shared_ptr<BalanceEmulator>> balances;
};

TEST(OhausCable, OnlyTheBalancesFtdiIdsCount)
{
    EXPECT_TRUE(NorvaBalancePorts::IsBalanceCable(QStringLiteral("FTDIBUS\\COMPORT&VID_0403&PID_6001")));
    EXPECT_TRUE(NorvaBalancePorts::IsBalanceCable(QStringLiteral("FTDIBUS\\COMPORT&VID_0403&PID_6015")));
    EXPECT_FALSE(NorvaBalancePorts::IsBalanceCable(QStringLiteral("FTDIBUS\\COMPORT&VID_0403&PID_6010")));
    // The right numbers are not enough: the description must also come from the FTDIBUS driver.
    EXPECT_FALSE(NorvaBalancePorts::IsBalanceCable(QStringLiteral("USB\\VID_0403&PID_6001")));
    EXPECT_FALSE(NorvaBalancePorts::IsBalanceCable(QString()));
}

TEST_F(OhausTest, APortOnTheBalanceCableGetsABalanceThatOutlivesTheSerialCheck)
{
    ComputerPorts computer;
    computer.names << QStringLiteral("ttyACM0") << QStringLiteral("ttyUSB0");
    computer.ids[QStringLiteral("ttyACM0")] = QStringLiteral("USB\\VID_2341&PID_0043");
    computer.ids[QStringLiteral("ttyUSB0")] = QStringLiteral("FTDIBUS\\COMPORT&VID_0403&PID_6001");
    NorvaBalancePorts& ports = hardware->GetBalancePorts();
    ports.SetPortSource(computer.Source());
    BalanceConnections connections;
    hardware->InterfaceConnected.AddHandler(MakeDelegate(&connections, &BalanceConnections::On));

    // The listed balance without a port takes the cable's; the other port is
    // left alone.
    hardware->Rescan();
    // Both ports are counted as known, though only the one on the cable is opened.
    EXPECT_EQ(ports.GetPortCount(), 2);
    EXPECT_EQ(computer.made.size(), 1) << "only the cable's port is opened";
    ASSERT_TRUE(computer.made.contains(QStringLiteral("ttyUSB0")));
    EXPECT_EQ(ohaus->GetSerialPort(), computer.made[QStringLiteral("ttyUSB0")]);
    // The line settings follow the cable: this one ends in 6001, and the 6015 cable further down
    // gets a different set.
    EXPECT_EQ(computer.made[QStringLiteral("ttyUSB0")]->GetCurrentLine(),
              (EmulatedSerialPort::LineSettings{2400, 0, 7, 2}));
    EXPECT_EQ(connections.connected, std::vector<Zuzer::IInterface*>{ohaus});
    // The balance already listed was used, so no second interface appeared.
    EXPECT_EQ(hardware->GetInterfaces().size(), 1);
    hardware->Rescan();
    EXPECT_EQ(connections.connected.size(), 1u) << "a known port is not offered again";
    ASSERT_NE(Sensor(), nullptr);

    // The check of the serial interfaces leaves a balance on its port be.
    hardware->CheckForSerialDevices();
    // Lets a removal postponed by the check take place before the list is examined.
    QCoreApplication::processEvents();
    EXPECT_TRUE(Listed());
    EXPECT_TRUE(ohaus->IsConnected());

    // A second cable gets a new balance of the newer protocol.
    computer.names.append(QStringLiteral("ttyUSB1"));
    computer.ids[QStringLiteral("ttyUSB1")] = QStringLiteral("FTDIBUS\\COMPORT&VID_0403&PID_6015");
    hardware->Rescan();
    ASSERT_EQ(hardware->GetInterfaces().size(), 2);
    // The first balance already has a port, so the second cable adds an interface, which comes
    // after it in the list.
    auto* other = dynamic_cast<OhausInterface*>(hardware->GetInterfaces().at(1));
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->GetSerialPort(), computer.made[QStringLiteral("ttyUSB1")]);
    EXPECT_EQ(computer.made[QStringLiteral("ttyUSB1")]->GetCurrentLine(),
              (EmulatedSerialPort::LineSettings{9600, 0, 8, 1}));
    EXPECT_EQ(connections.connected.size(), 2u);

    // The cable pulled: the balance stays listed with its sensor and takes
    // the port again when it returns.
    computer.names.removeAll(QStringLiteral("ttyUSB0"));
    hardware->Rescan();
    EXPECT_TRUE(Listed());
    EXPECT_FALSE(ohaus->IsConnected());
    EXPECT_EQ(ohaus->GetSerialPort(), nullptr);
    EXPECT_NE(Sensor(), nullptr);
    computer.names.append(QStringLiteral("ttyUSB0"));
    hardware->Rescan();
    // The returning cable is opened as a new port under its old name, and the same interface takes
    // it.
    EXPECT_EQ(ohaus->GetSerialPort(), computer.made[QStringLiteral("ttyUSB0")]);
    EXPECT_EQ(hardware->GetInterfaces().size(), 2);
    // The new port has a new emulator behind it, so this reading shows that the replaced line
    // works in both directions.
    EXPECT_DOUBLE_EQ(ohaus->ReadInstantValue(Sensor()->FindMeasurementById(1)), 12.5);

    // Setting a source also forgets which ports are known, so the rescan below offers both cables
    // again.
    ports.SetPortSource(computer.Source());
    EXPECT_FALSE(ohaus->IsConnected()) << "the ports are let go before they are forgotten";
    EXPECT_FALSE(other->IsConnected());

    // A new game removes every interface; the cables still plugged in get a
    // balance each at the next rescan.
    hardware->Rescan();
    hardware->RemoveAllInterfaces();
    // The interface is deleted, and null tells TearDown to leave it alone. The pointer other is
    // equally stale from here on.
    ohaus = nullptr;
    ASSERT_TRUE(hardware->GetInterfaces().isEmpty());
    hardware->Rescan();
    const QVector<Zuzer::IInterface*> again = hardware->GetInterfaces();
    ASSERT_EQ(again.size(), 2);
    for (Zuzer::IInterface* balance : again) {
        auto* own = dynamic_cast<OhausInterface*>(balance);
        ASSERT_NE(own, nullptr);
        EXPECT_TRUE(own->IsConnected());
        EXPECT_NE(own->GetSerialPort(), nullptr);
    }
    // The current source refers to computer, which is local to this test, so it is replaced before
    // computer is destroyed.
    ports.SetPortSource({});
    hardware->InterfaceConnected.RemoveHandler(MakeDelegate(&connections, &BalanceConnections::On));
}

TEST_F(OhausTest, ListsTheBalanceSensor)
{
    QVector<QPair<QString, int>> listed;
    EXPECT_TRUE(ohaus->ListSelectableSensors(1, listed));
    ASSERT_EQ(listed.size(), 1);
    // The second half of each pair is the sensor id.
    EXPECT_EQ(listed[0].second, OhausInterface::kBalanceSensorId);
}

} // namespace
