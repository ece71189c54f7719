// The balance interface over the balance emulator on an in-memory line: the
// weights it queues reach sensor 3002, its sample periods are whole seconds,
// its driver comes and goes with the port, an empty connect removes it only
// after the call, and the driver's errors wait for the polling thread.
#include "HardwareFixture.h"

#include "Hardware/Macros/NorvaMeasurementMacro.h"
#include "Hardware/NorvaInterfaceChannel.h"
#include "Hardware/NorvaMeasurement.h"
#include "Hardware/NorvaPollContext.h"
#include "Hardware/NorvaSensor.h"
#include "HardwareInterfaces/ErrorEventArgs.h"
#include "Interfaces/OhausInterface.h"
#include "emulators/BalanceEmulator.h"
#include "emulators/EmulatedSerialPort.h"
#include "fakes/ScopedDatasheetSet.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>

#include <thread>

namespace {

struct BalanceErrors : ZEventHandlerHost
{
    void On(Zuzer::IZuzer&, Zuzer::ErrorEventArgs& args) { codes.push_back(args.GetErrorCode()); }
    std::vector<int> codes;
};

// A balance of the newer protocol on an in-memory line.
struct BalanceLine
{
    explicit BalanceLine(const QString& name = QStringLiteral("ttyUSB3")) : port(QStringLiteral("USB"), name)
    {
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
        OhausInterface::RegisterCreator(nullptr);
        hardware->HardwareError.AddHandler(MakeDelegate(&errors, &BalanceErrors::On));
        ohaus = dynamic_cast<OhausInterface*>(hardware->AddInterfaceOfType(ZData::OhausBalance, 0));
        ASSERT_NE(ohaus, nullptr);
        ASSERT_EQ(ohaus->GetChannelCount(), 1);
    }
    void TearDown() override
    {
        // The lines go before the manager deletes the interface.
        if (hardware->GetInterfaces().contains(ohaus))
            ohaus->SetSerialPort(nullptr);
        hardware->HardwareError.RemoveHandler(MakeDelegate(&errors, &BalanceErrors::On));
        HardwareTest::TearDown();
    }
    bool Listed() const { return hardware->GetInterfaces().contains(ohaus); }
    void Poll()
    {
        NorvaPollContext poll(&hardware->GetNorvaTriggerState(), hardware, nullptr, nullptr);
        ohaus->PollForData(poll);
    }
    NorvaSensor* Sensor() const { return ohaus->GetChannel(0)->GetNorvaSensor(); }

    ScopedDatasheetSet sheets{QStringLiteral(KINETRA_FIXTURES_DIR "/SerialInterfaces")};
    BalanceErrors errors;
    OhausInterface* ohaus = nullptr;
    BalanceLine line{QStringLiteral("ttyUSB3")};
    BalanceLine second{QStringLiteral("ttyUSB4")};
};

TEST(OhausPeriods, PeriodsAreWholeSecondsOfAtLeastOne)
{
    struct Case
    {
        double period;
        double rounded;
    } cases[] = {{0.5, 1.0}, {0.0, 1.0}, {-3.0, 1.0}, {0.9995, 1.0}, {1.9995, 2.0}, {2.5, 2.0}, {60.0, 60.0}};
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

    Sensor()->SetSamplePeriod(0.5);
    ASSERT_TRUE(ohaus->PrepareSampling());
    const int before = Sensor()->GetSampleIndex();
    Poll();
    EXPECT_EQ(Sensor()->GetSampleIndex(), before) << "nothing queued, nothing passed";
    ASSERT_TRUE(ohaus->StartSampling(INorvaInterface::kNoStartCode));
    ASSERT_TRUE(WaitUntil([&] {
        Poll();
        return Sensor()->GetSampleIndex() > before;
    }));
    EXPECT_DOUBLE_EQ(Sensor()->FindMeasurementById(1)->GetMacro()->GetY(), 12.5);
    EXPECT_TRUE(ohaus->StopSampling());
    EXPECT_TRUE(errors.codes.empty());
}

TEST_F(OhausTest, ReadsOneWeightOfItsOwnSensorOnly)
{
    ASSERT_TRUE(ohaus->SetSerialPort(&line.port));
    ohaus->PollForConnections();
    line.balance.SetWeightLine("      3.25 g");
    EXPECT_DOUBLE_EQ(ohaus->ReadInstantValue(Sensor()->FindMeasurementById(1)), 3.25);
    NorvaSensor elsewhere;
    EXPECT_EQ(ohaus->ReadInstantValue(elsewhere.FindMeasurementById(1)), 0.0);
    EXPECT_EQ(ohaus->ReadInstantValue(nullptr), 0.0);
}

TEST_F(OhausTest, ANewPortReplacesTheDriverAndNoneOnlyDisconnects)
{
    ASSERT_TRUE(ohaus->SetSerialPort(&line.port));
    ASSERT_TRUE(ohaus->SetSerialPort(&second.port));
    EXPECT_EQ(ohaus->GetSerialPort(), &second.port);
    EXPECT_EQ(ohaus->GetConnectionName(), QStringLiteral("ttyUSB4"));
    EXPECT_TRUE(ohaus->SetSerialPort(nullptr));
    EXPECT_FALSE(ohaus->IsConnected());
    EXPECT_EQ(ohaus->GetSerialPort(), nullptr);
    EXPECT_TRUE(ohaus->GetConnectionName().isEmpty());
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
    EXPECT_FALSE(ohaus->ConnectToHardware(QString()));
    EXPECT_TRUE(Listed()) << "the caller still holds the interface";
    EXPECT_FALSE(ohaus->IsConnected());
    ASSERT_TRUE(WaitUntil([&] {
        QCoreApplication::processEvents();
        return !Listed();
    }));
}

TEST_F(OhausTest, DriverErrorsWaitForThePoll)
{
    std::thread driverThread([this] {
        ohaus->OnError(7);
        ohaus->OnDeviceError(1, 2);
        ohaus->OnInterfaceDisconnected(0);
        ohaus->OnInterfaceDisconnected(5);
    });
    driverThread.join();
    EXPECT_TRUE(errors.codes.empty());
    Poll();
    EXPECT_EQ(errors.codes,
              (std::vector<int>{Zuzer::ZuzerError::DataReadError, Zuzer::ZuzerError::DataReadError,
                                Zuzer::ZuzerError::GeneralError}));
    Poll();
    EXPECT_EQ(errors.codes.size(), 3u) << "each error is reported once";
    ohaus->OnError(1);
    ohaus->PollForConnections();
    EXPECT_EQ(errors.codes.size(), 4u) << "a rescan reports them too";
}

TEST_F(OhausTest, ListsTheBalanceSensor)
{
    QVector<QPair<QString, int>> listed;
    EXPECT_TRUE(ohaus->ListSelectableSensors(1, listed));
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0].second, OhausInterface::kBalanceSensorId);
}

} // namespace
