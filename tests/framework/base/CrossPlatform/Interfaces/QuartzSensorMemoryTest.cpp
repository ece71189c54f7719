// The universal interface's sensors and saved state: plug detection from the
// connection mask, datasheet reads with their retries, factory and user
// calibrations, single reads, and the expansion port's flag.
#include "QuartzFixture.h"

#include "Hardware/NorvaOutput.h"
#include "HardwareInterfaces/ExpansionPortActivatedEventArgs.h"
#include "Interfaces/QuartzSensorMemory.h"

#include <QDomDocument>

namespace {

// Four zero bytes come first, so the two words under test start at byte 4 of the sensor memory.
QByteArray DatasheetHeader(int first, int second)
{
    QByteArray header(4, '\0');
    header += QuartzWords16({first, second});
    return header;
}

// Both handlers append to one list, so a test can compare the order of the two events as well as
// their number. The flag prints as 1 or 0, which the expected strings rely on.
struct ExpansionLog : ZEventHandlerHost
{
    explicit ExpansionLog(NorvaHardware& hardware)
    {
        hardware.ExpansionPortActivated.AddHandler(MakeDelegate(this, &ExpansionLog::OnActivated));
        hardware.ExpansionPortLoaded.AddHandler(MakeDelegate(this, &ExpansionLog::OnLoaded));
    }
    void OnActivated(Zuzer::IZuzer&, Zuzer::ExpansionPortActivatedEventArgs& args)
    {
        log.append(QStringLiteral("Activated %1").arg(args.IsActive()));
    }
    void OnLoaded(Zuzer::IZuzer&, Zuzer::ExpansionPortActivatedEventArgs& args)
    {
        log.append(QStringLiteral("Loaded %1").arg(args.IsActive()));
    }
    QStringList log;
};

using QuartzMemoryTest = QuartzTest;

TEST_F(QuartzMemoryTest, DatasheetHeadersOutOfRangeAreRefusedAndRetried)
{
    Make(QuartzInterface::kQuartzType);
    // One header per pass: each must be refused, with the complaint logged five times and a wait
    // of 100 recorded five times.
    for (const QByteArray& header : {DatasheetHeader(4, 5), DatasheetHeader(8000, 193)}) {
        emulator.SetSensorMemory(0, header);
        // Without this the second header would be compared with ten recorded waits instead of its
        // own five.
        sleeps.clear();
        QuartzLogCapture log;
        QDomDocument document;
        QDomElement element = document.createElement(QStringLiteral("Sensor"));
        EXPECT_FALSE(quartz->ReadSensorDatasheet(0, element));
        EXPECT_EQ(log.Count(QStringLiteral("Invalid DS header info")), 5) << log.Lines().join('|').toStdString();
        EXPECT_EQ(sleeps, (std::vector<int>(5, 100)));
    }
}

TEST_F(QuartzMemoryTest, DatasheetReadStopsAtTheFirstFailedHeaderRead)
{
    Make(QuartzInterface::kQuartzType);
    emulator.FailRequests(0x01, 2);
    emulator.SetSensorMemory(0, DatasheetHeader(6, 6) + QByteArray(4, 'x'));
    QuartzLogCapture log;
    QDomDocument document;
    QDomElement element = document.createElement(QStringLiteral("Sensor"));
    // The result is not asserted; the two log counts below carry the whole check.
    quartz->ReadSensorDatasheet(0, element);
    EXPECT_EQ(log.Count(QStringLiteral("Failed to read the sensor id and data sheet size.")), 2);
    // Bytes that are no datasheet are not parsed into one.
    EXPECT_GE(log.Count(QStringLiteral("Failed to parse the sensor data sheet.")), 1);
}

TEST_F(QuartzMemoryTest, FactoryCalibrationsAreFixedPointWordsOrOneDouble)
{
    Make(QuartzInterface::kQuartzType);
    NorvaSensor* port = Place(0, kCount16);
    ASSERT_NE(port, nullptr);
    // Each word is a signed number of 65536ths: 65536 gives 1.0, -32768 gives -0.5, and 3 * 65536
    // + 16384 gives 3.25.
    emulator.QueueSpiReply(0, QuartzWords32({65536, -32768, 3 * 65536 + 16384, 0}));
    QVector<double> values;
    ASSERT_TRUE(quartz->ReadSensorFactoryCalData(0, 1, values));
    EXPECT_EQ(values, (QVector<double>{1.0, -0.5, 3.25, 0.0}));
    const QVector<QuartzEmulator::Request> commands = emulator.GetRequests(0xC6);
    ASSERT_FALSE(commands.isEmpty());
    // The third byte is the length asked for: one calibration is four words of four bytes, so 16,
    // or 0x10. The explicit size of 4 keeps the closing zero byte in the expected array.
    EXPECT_EQ(commands.first().data, QByteArray("\xCB\x01\x10\x00", 4));

    // A second driver on the same emulator lets the test call the memory class directly and choose
    // the arguments that the interface's own call does not expose.
    QuartzDriver driver(false);
    driver.SetUsbDriver(&emulator);
    QuartzSensorMemory memory(driver);
    const double stored = 2.75;
    QByteArray one(reinterpret_cast<const char*>(&stored), sizeof stored);
    // The reply is again 16 bytes long, but here the first eight are one double and the rest is
    // padding. The read must give one value, not four.
    emulator.QueueSpiReply(1, one + QByteArray(8, '\0'));
    values.clear();
    ASSERT_TRUE(memory.ReadFactoryCalibrations(1, 266, 1, values));
    EXPECT_EQ(values, QVector<double>{2.75});
    // The emulator is shared with the fixture's interface, so the local driver lets go of it
    // before leaving scope.
    driver.SetUsbDriver(nullptr);
}

TEST_F(QuartzMemoryTest, FactoryLengthsThatWrapTheirByteAreRefused)
{
    Make(QuartzInterface::kQuartzType);
    // This reply is for the second, accepted read; the refused one sends no command and so must
    // leave it queued.
    emulator.QueueSpiReply(0, QByteArray(256, '\0'));
    // Requests made while the interface was set up must not count, or the check for an empty list
    // would say nothing about the refusal.
    emulator.ClearRequests();
    QVector<double> values;
    // At 16 bytes a calibration, 16 of them need 256 bytes, which wraps to 0 in a one-byte length.
    // Fifteen need 240 and still fit, so 15 is the largest count accepted.
    EXPECT_FALSE(quartz->ReadSensorFactoryCalData(0, 16, values));
    EXPECT_TRUE(emulator.GetRequests(0xC6).isEmpty()) << "16 calibrations would ask for 0 bytes";
    EXPECT_TRUE(quartz->ReadSensorFactoryCalData(0, 15, values));
    // Fifteen calibrations of four values each.
    EXPECT_EQ(values.size(), 60);
}

TEST_F(QuartzMemoryTest, UserCalibrationTravelsBehindItsCommand)
{
    Make(QuartzInterface::kQuartzType);
    emulator.ClearRequests();
    ASSERT_TRUE(quartz->WriteRawUserCalDataToSensor(1, QByteArray("abc")));
    const QVector<QuartzEmulator::Request> writes = emulator.GetRequests(0xC6);
    // The write takes two requests in a fixed order: the command announcing the length, then the
    // bare data.
    ASSERT_EQ(writes.size(), 2);
    // The third byte, 3, is the length of "abc"; it has to agree with the payload that follows.
    EXPECT_EQ(writes[0].data, QByteArray("\xC3\xC5\x03\x00", 4));
    EXPECT_EQ(writes[1].data, QByteArray("abc"));
    QuartzLogCapture log;
    QByteArray read;
    // No reply is queued yet, so the read must fail and log once. The same call succeeds below
    // once three bytes are waiting.
    EXPECT_FALSE(quartz->ReadRawUserCalDataFromSensor(1, 3, read)) << "the sensor answers nothing";
    EXPECT_EQ(log.Count(QStringLiteral("Failed to read user calibration data from the sensor")), 1);
    emulator.QueueSpiReply(1, QByteArray("xyz"));
    ASSERT_TRUE(quartz->ReadRawUserCalDataFromSensor(1, 3, read));
    EXPECT_EQ(read, QByteArray("xyz"));
}

TEST_F(QuartzMemoryTest, SingleReadsTakeExactlyTheirBytes)
{
    Make(QuartzInterface::kQuartzType);
    NorvaSensor* port = Place(0, kCount16);
    ASSERT_NE(port, nullptr);
    emulator.SetChannelSample(0, QuartzWords16({1234}));
    EXPECT_DOUBLE_EQ(quartz->ReadInstantValue(First(port)), 1234.0);
    // The register ends at 2, matching the two bytes of the single 16-bit sample.
    EXPECT_EQ(emulator.GetRegister(0, 5), 2u);
    // One byte is only half of a sample. The reading must fall to 0.0 and not repeat the earlier
    // 1234 or build a number from the half.
    emulator.SetChannelSample(0, QByteArray(1, 'x'));
    EXPECT_DOUBLE_EQ(quartz->ReadInstantValue(First(port)), 0.0) << "short answer";
}

TEST_F(QuartzMemoryTest, ExpansionPortFlagRoundTripsWithItsEvents)
{
    Make(QuartzInterface::kQuartzType);
    ExpansionLog events(*hardware);
    quartz->SetExpansionPortActive(true);
    // Setting the flag directly raises only the activation event; the loaded event belongs to
    // Load.
    EXPECT_EQ(events.log, QStringList{QStringLiteral("Activated 1")});
    QDomDocument document;
    QDomElement element = document.createElement(QStringLiteral("Interface"));
    ASSERT_TRUE(quartz->Save(element));
    EXPECT_EQ(element.attribute(QStringLiteral("ExpansionPortIsActive")), QStringLiteral("TRUE"));
    // The old interface goes first, so the flag seen after Load can come only from the saved
    // element. The log listens to the hardware, which lives on, and is therefore cleared as well.
    quartz.reset();
    events.log.clear();
    Make(QuartzInterface::kQuartzType);
    quartz->Load(element);
    EXPECT_TRUE(quartz->IsExpansionPortActive());
    // Loading an active port reports the activation on both sides of the loaded event, and
    // listeners see exactly this order.
    EXPECT_EQ(events.log, (QStringList{QStringLiteral("Activated 1"), QStringLiteral("Loaded 1"),
                                       QStringLiteral("Activated 1")}));
    events.log.clear();
    // A saved state without the attribute loads as inactive, even though the port was active just
    // before. In this case no further activation event follows the loaded one.
    element.removeAttribute(QStringLiteral("ExpansionPortIsActive"));
    quartz->Load(element);
    EXPECT_FALSE(quartz->IsExpansionPortActive());
    EXPECT_EQ(events.log, (QStringList{QStringLiteral("Activated 0"), QStringLiteral("Loaded 0")}));
}

TEST_F(QuartzMemoryTest, ConnectionChangesRaiseSensorAndChannelEventsInOrder)
{
    Make(QuartzInterface::kQuartzType);
    // The sensor is placed before its plug bit is set, so the first poll has a sensor to announce
    // along with the channel.
    NorvaSensor* stamp = Place(24, kCount32);
    ASSERT_NE(stamp, nullptr);
    QStringList log;
    EventLog events(*hardware, log);
    // Digital input 24 (bit 9) is plugged, then a sensor on port 0 (bit 0):
    // only what changed is reported again.
    emulator.SetRegister(0, 2, 1u << 9);
    quartz->PollForConnections();
    EXPECT_EQ(log, (QStringList{QStringLiteral("SensorConnected 7003"), QStringLiteral("ChannelConnected 24")}));
    log.clear();
    // The id goes into the sensor's memory before the plug bit is set, because the next poll
    // identifies the sensor from it; the checks below find a sensor of that id on channel 0.
    emulator.SetSensorMemory(0, QuartzWords16({kCount16}));
    // Bit 9 stays set. Dropping it here would report input 24 as unplugged in the same poll.
    emulator.SetRegister(0, 2, (1u << 9) | 1u);
    quartz->PollForConnections();
    ASSERT_FALSE(log.isEmpty());
    EXPECT_EQ(log.first(), QStringLiteral("ChannelConnected 0"));
    EXPECT_EQ(log.filter(QStringLiteral("ChannelConnected")).size(), 1) << log.join('|').toStdString();
    ASSERT_NE(quartz->GetChannel(0)->GetSensor(), nullptr);
    EXPECT_EQ(quartz->GetChannel(0)->GetSensor()->GetSensorId(), kCount16);
    log.clear();
    // Only bit 0 remains, so input 24 alone is reported as gone: first its sensor, then its
    // channel.
    emulator.SetRegister(0, 2, 1u);
    quartz->PollForConnections();
    EXPECT_EQ(log, (QStringList{QStringLiteral("SensorDisconnected 7003"), QStringLiteral("ChannelDisconnected 24")}));
}

TEST_F(QuartzMemoryTest, OutputSettingsWriteTheirParameters)
{
    Make(QuartzInterface::kQuartzType);
    auto* first = quartz->GetChannel(35)->GetNorvaOutput();
    auto* second = quartz->GetChannel(36)->GetNorvaOutput();
    ASSERT_TRUE(first && second);
    // Both outputs get the same settings, so a difference between their registers comes from the
    // channel and not from the input.
    for (NorvaOutput* output : {first, second}) {
        output->SetCurrentLimitType(1);
        output->SetFrequency(2.5);
        output->SetWaveType(6);
    }
    // Settings alone do not make a device active; the answer changes once the outputs are enabled.
    EXPECT_FALSE(quartz->HasActiveChannelDevice());
    ASSERT_TRUE(first->SetEnabled(true));
    ASSERT_TRUE(second->SetEnabled(true));
    EXPECT_EQ(emulator.GetRegister(35, 111), 1100u);
    EXPECT_EQ(emulator.GetRegister(36, 111), 0u) << "only the first output limits its current";
    // The frequency is written in thousandths: 2.5 becomes 2500.
    EXPECT_EQ(emulator.GetRegister(35, 101), 2500u);
    // The register holds one more than the wave type that was set: 6 becomes 7.
    EXPECT_EQ(emulator.GetRegister(35, 106), 7u);
    EXPECT_EQ(emulator.GetRegister(35, 110), 1u);
    EXPECT_TRUE(quartz->HasActiveChannelDevice());
    first->SetDCVoltage(-1.25);
    // The voltage is written in millionths, so -1.25 becomes -1250000. The register is read back
    // as unsigned, hence the cast before comparing with a negative number.
    EXPECT_EQ(qint32(emulator.GetRegister(35, 107)), -1250000);
    ASSERT_TRUE(quartz->ZeroOutputs());
    EXPECT_EQ(emulator.GetRegister(35, 107), 0u);
    ASSERT_TRUE(first->SetEnabled(false));
    EXPECT_EQ(emulator.GetRegister(35, 110), 0u);
}

} // namespace
