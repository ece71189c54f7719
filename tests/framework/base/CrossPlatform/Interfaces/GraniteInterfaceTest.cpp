// The Granite interface over a driver without a device: the configuration
// block of a run, the record stream (scans, edges, counts, the end of data)
// across reads, period limits and the output's command blocks.
#include "QuartzFixture.h"

#include "Hardware/NorvaOutput.h"
#include "Interfaces/GraniteInterface.h"
#include "fakes/FakeGraniteDriver.h"

namespace {

class GraniteTest : public QuartzTest
{
protected:
    GraniteInterface& MakeGranite()
    {
        granite = std::make_unique<GraniteInterface>(nullptr, Host());
        auto owned = std::make_unique<FakeGraniteDriver>();
        // The interface takes ownership of the driver on the next line, so this raw pointer is
        // kept for scripting and inspecting it; it must not be used once granite is reset.
        driver = owned.get();
        granite->SetGraniteDriver(std::move(owned));
        return *granite;
    }
    NorvaSensor* PlaceOn(int channel, int sensorId)
    {
        return dynamic_cast<NorvaSensor*>(granite->AddSensorToChannel(granite->GetChannel(channel), sensorId, false));
    }
    void PollGranite()
    {
        // Hands the poll the fixture's own trigger state and digital event interface, so edges
        // decoded from the stream can be looked up there afterwards.
        NorvaPollContext poll(&hardware->GetNorvaTriggerState(), hardware, nullptr,
                              dynamic_cast<INorvaDigitalInterface*>(hardware->GetDigitalEventInterface()));
        granite->PollForData(poll);
    }
    void TearDown() override
    {
        // The interface was built on the fixture's host, so it goes before the base class takes
        // its side down.
        granite.reset();
        QuartzTest::TearDown();
    }

    std::unique_ptr<GraniteInterface> granite;
    FakeGraniteDriver* driver = nullptr;
};

TEST_F(GraniteTest, ConfigurationListsItsAnalogSlotsWithAChecksum)
{
    MakeGranite();
    ASSERT_NE(PlaceOn(0, kVolts), nullptr);
    ASSERT_NE(PlaceOn(1, kVolts), nullptr);
    ASSERT_TRUE(granite->PrepareSampling());
    const QByteArray block = granite->GetConfigBlock();
    ASSERT_EQ(block.size(), 32);
    EXPECT_EQ(quint8(block[0]), 0x00);
    // Channel 1 in slot 1 appears as 1 << 3 = 0x08, three bits above slot 0, whose channel 0
    // leaves its bits clear.
    EXPECT_EQ(quint8(block[1]), 0x08) << "slot 0 channel 0, slot 1 channel 1";
    EXPECT_EQ(block[2], 2);
    quint8 sum = 0;
    for (char byte : block)
        sum = quint8(sum + quint8(byte));
    // The checksum makes all 32 bytes, itself included, add up to 0xFF modulo 256, so a change to
    // another byte of the block has to change it too.
    EXPECT_EQ(sum, 0xFF);
    ASSERT_EQ(driver->written.size(), 1);
    EXPECT_EQ(driver->written.first(), block);
    EXPECT_EQ(driver->blocks.first(), QByteArray("\x0A\x80\x00\x00\x20\x00", 6));
}

TEST_F(GraniteTest, ConfigurationIsSentAtMostThreeTimes)
{
    MakeGranite();
    // The fake records failed writes as well. Three failures use up the three attempts and
    // preparing fails; with two, the third attempt gets through, so both cases end with three
    // entries in written.
    driver->failWrites = 3;
    EXPECT_FALSE(granite->PrepareSampling());
    EXPECT_EQ(driver->written.size(), 3);
    driver->failWrites = 2;
    driver->written.clear();
    EXPECT_TRUE(granite->PrepareSampling());
    EXPECT_EQ(driver->written.size(), 3);
}

TEST_F(GraniteTest, MotionSensorLinesAndTimingFoldIntoTheirBytes)
{
    MakeGranite();
    NorvaSensor* motion = PlaceOn(5, kMotion);
    ASSERT_NE(motion, nullptr);
    // The sensor was placed on channel 5 but needs two lines, so it holds the neighbouring channel
    // as well.
    EXPECT_EQ(granite->GetChannel(6)->GetSensor(), motion);
    motion->SetSamplePeriod(0.05);
    ASSERT_TRUE(granite->PrepareSampling());
    const QByteArray block = granite->GetConfigBlock();
    EXPECT_EQ(block[5], 1) << "lines 0 and 1";
    // The period is 0.05 s = 50000 us, counted in steps of 200 us plus one: 250 + 1 = 251, stored
    // with the high byte first.
    EXPECT_EQ(qFromBigEndian<quint16>(block.constData() + 14), 50000 / 200 + 1);
    EXPECT_EQ(qFromBigEndian<quint32>(block.constData() + 6), 100u);
}

TEST_F(GraniteTest, ScanSplitAcrossReadsIsDecodedOnce)
{
    MakeGranite();
    NorvaSensor* first = PlaceOn(0, kVolts);
    NorvaSensor* second = PlaceOn(1, kVolts);
    ASSERT_TRUE(first && second);
    ASSERT_TRUE(granite->PrepareSampling());
    ASSERT_TRUE(granite->StartSampling(0));
    QuartzValues firstValues(First(first));
    QuartzValues secondValues(First(second));
    // One scan is a leading byte and a big-endian signed 16-bit value for each of the two sensors,
    // five bytes in all. The first read ends after 0x0CCD = 3277, about 1.00006 V at 3276.8 counts
    // a volt, yet that value is held back until the scan is complete. The second read brings
    // 0xF333, which is -3277.
    driver->chunks = {QByteArray("\x10\x0C\xCD", 3), QByteArray("\xF3\x33", 2)};
    PollGranite();
    EXPECT_TRUE(firstValues.values.empty());
    PollGranite();
    ASSERT_EQ(firstValues.values.size(), 1u);
    EXPECT_DOUBLE_EQ(firstValues.values[0], 0x0CCD / 3276.8);
    ASSERT_EQ(secondValues.values.size(), 1u);
    EXPECT_DOUBLE_EQ(secondValues.values[0], -0x0CCD / 3276.8);
}

TEST_F(GraniteTest, AnEdgeOfAnEventLineReachesTheDigitalEvents)
{
    MakeGranite();
    ASSERT_NE(PlaceOn(7, kCount16), nullptr);
    ASSERT_TRUE(granite->PrepareSampling());
    ASSERT_TRUE(granite->StartSampling(0));
    auto* events = dynamic_cast<FakeNorvaDigitalInterface*>(hardware->GetDigitalEventInterface());
    ASSERT_NE(events, nullptr);
    // Lines low, then line 2 high at 2.5 s.
    driver->chunks = {QByteArray("\x20\x00\x00\x00\x00", 5) + QByteArray("\x24\x00\x00\x61\xA8", 5)};
    PollGranite();
    ASSERT_EQ(events->events.size(), 2u);
    EXPECT_EQ(events->events[0].kind, 1) << "line 2 fell from the start's high";
    EXPECT_EQ(events->events[1].channel, granite->GetChannel(7));
    EXPECT_EQ(events->events[1].kind, 2);
    EXPECT_DOUBLE_EQ(events->events[1].time, 2.5);
}

TEST_F(GraniteTest, EndOfDataWithoutATriggerIsAnOverflow)
{
    MakeGranite();
    QuartzErrors errors(*hardware);
    QuartzLogCapture log;
    ASSERT_TRUE(granite->StartSampling(0));
    // Forgets the blocks sent at the start, so that the last block checked below must come from
    // the poll that met the end of data.
    driver->blocks.clear();
    driver->chunks = {QByteArray("\x00\x62\x10", 3)};
    PollGranite();
    EXPECT_EQ(errors.codes, std::vector<int>{Zuzer::ZuzerError::DataOverflowError});
    EXPECT_EQ(log.Count(QStringLiteral("Granite hardware overflow error")), 1);
    ASSERT_FALSE(driver->blocks.isEmpty());
    EXPECT_EQ(driver->blocks.last().at(0), char(0x05)) << "the run stopped";
}

TEST_F(GraniteTest, TwoMotionSensorsCannotRunFasterThanTheirEchoes)
{
    MakeGranite();
    NorvaSensor* first = PlaceOn(5, kMotion);
    NorvaSensor* second = PlaceOn(7, kMotion);
    ASSERT_TRUE(first && second);
    // With both motion sensors in place the shortest period is 25 ms: 0.01 is raised to 0.025,
    // while 0.05 passes unchanged. The limit holds for either sensor and depends on the other
    // being there, so removing one lets the period go down to 4 us. The upper end is 3600 s.
    EXPECT_DOUBLE_EQ(granite->RoundSamplePeriod(first, 0.01, false), 0.025);
    EXPECT_DOUBLE_EQ(granite->RoundSamplePeriod(second, 0.05, false), 0.05);
    EXPECT_DOUBLE_EQ(granite->RoundSamplePeriod(second, 1e-9, false), 0.025);
    granite->RemoveSensor(granite->GetChannel(7), false, false, nullptr);
    EXPECT_DOUBLE_EQ(granite->RoundSamplePeriod(first, 1e-9, false), 4e-6);
    EXPECT_DOUBLE_EQ(granite->RoundSamplePeriod(first, 5000.0, false), 3600.0);
}

TEST_F(GraniteTest, OutputSettingsGoThroughTheDriversBlocks)
{
    MakeGranite();
    auto* output = dynamic_cast<NorvaOutput*>(granite->GetChannel(GraniteInterface::kOutputChannel)->GetOutput());
    ASSERT_NE(output, nullptr);
    output->SetWaveType(1);
    output->SetFrequency(2.5);
    output->SetDCVoltage(2.5);
    driver->blocks.clear();
    ASSERT_TRUE(output->SetEnabled(true));
    ASSERT_GE(driver->blocks.size(), 3);
    // Amplitude (0x0E), frequency (0x0D), waveform 0 (0x0F).
    EXPECT_EQ(driver->blocks[0].toHex(' '), QByteArray("0e 07 ff 00 00 00"));
    // 2.5 Hz goes out in thousandths, 2500 = 0x000009C4, high byte first in the four bytes after
    // the command.
    EXPECT_EQ(driver->blocks[1].toHex(' '), QByteArray("0d 00 00 09 c4 00"));
    EXPECT_EQ(driver->blocks[2].toHex(' '), QByteArray("0f 00 00 00 00 00"));
    driver->blocks.clear();
    output->SetEnabled(false);
    ASSERT_FALSE(driver->blocks.isEmpty());
    EXPECT_EQ(driver->blocks.last().at(0), char(0x10)) << "output off";
}

TEST_F(GraniteTest, RateLinkedSensorsAreTheOtherMotionSensorOrTheSharedAnalogClock)
{
    MakeGranite();
    NorvaSensor* motion = PlaceOn(5, kMotion);
    NorvaSensor* otherMotion = PlaceOn(7, kMotion);
    NorvaSensor* shared = PlaceOn(0, 7005);
    NorvaSensor* doubler = PlaceOn(1, 20129);
    NorvaSensor* plain = PlaceOn(2, 7004);
    NorvaSensor* monitor = PlaceOn(3, 20302);
    ASSERT_TRUE(motion && otherMotion && shared && doubler && plain && monitor);
    EXPECT_EQ(motion->GetRateLinkedSensors(), QVector<Zuzer::ISensor*>{otherMotion});
    EXPECT_EQ(otherMotion->GetRateLinkedSensors(), QVector<Zuzer::ISensor*>{motion});
    // The links are not symmetric: the two sensors sharing the analog clock list each other and
    // the monitor, but the monitor lists nobody. The expected order is that of the channels, and
    // sensor 7004 stays out of the group.
    EXPECT_EQ(shared->GetRateLinkedSensors(), (QVector<Zuzer::ISensor*>{doubler, monitor}));
    EXPECT_EQ(doubler->GetRateLinkedSensors(), (QVector<Zuzer::ISensor*>{shared, monitor}));
    EXPECT_TRUE(plain->GetRateLinkedSensors().isEmpty());
    EXPECT_TRUE(monitor->GetRateLinkedSensors().isEmpty()) << "the monitor follows, it does not lead";
}

struct VoltageLimits : ZEventHandlerHost
{
    void OnLimit(Zuzer::IOutput&, Zuzer::VoltageLimitChangedEventArgs& args) { seen.append(args.GetVoltageLimit()); }
    QVector<double> seen;
};

// The range-doubling sensor on an input raises the generator's voltage limit
// to 10 V while it is there; another interface's sensor does not.
TEST_F(GraniteTest, TheRangeDoublingSensorRaisesTheGeneratorsVoltageLimit)
{
    MakeGranite();
    Zuzer::IOutput* output = granite->GetChannel(GraniteInterface::kOutputChannel)->GetOutput();
    ASSERT_NE(output, nullptr);
    VoltageLimits limits;
    output->VoltageLimitChanged.AddHandler(MakeDelegate(&limits, &VoltageLimits::OnLimit));
    ASSERT_NE(PlaceOn(4, kVolts), nullptr);
    EXPECT_TRUE(limits.seen.isEmpty());
    ASSERT_NE(PlaceOn(1, 20129), nullptr);
    EXPECT_EQ(limits.seen, QVector<double>{10.0});
    granite->RemoveSensor(granite->GetChannel(4), false, false, nullptr);
    // Taking away the ordinary voltage sensor raises no event, since the range-doubling one is
    // still on channel 1; the limit falls back to 5 V when that one goes.
    EXPECT_EQ(limits.seen, QVector<double>{10.0});
    granite->RemoveSensor(granite->GetChannel(1), false, false, nullptr);
    EXPECT_EQ(limits.seen, (QVector<double>{10.0, 5.0}));

    // A second interface on the same host, to show that the limit depends on the sensors of the
    // generator's own interface and not on those of the whole host.
    GraniteInterface other(nullptr, Host());
    ASSERT_NE(other.AddSensorToChannel(other.GetChannel(0), 20129, false), nullptr);
    EXPECT_EQ(limits.seen, (QVector<double>{10.0, 5.0}));
    // limits ends with this test while the output lives on until TearDown, so the handler must not
    // stay attached.
    output->VoltageLimitChanged.RemoveHandler(MakeDelegate(&limits, &VoltageLimits::OnLimit));
}

} // namespace
