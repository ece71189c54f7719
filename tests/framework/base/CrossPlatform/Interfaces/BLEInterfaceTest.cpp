// The wireless sensor interface over the emulated sensor: the connection and
// its first poll, the device's errors, the periods and start values of a run,
// and the motion sensor's road from the device's echo times to positions.
#include "BLEInterfaceFixture.h"

// The unknown name misses the fixture's lookup. Both attempts must leave the interface without a
// driver, not with one that has no device behind it.
TEST_F(BLEInterfaceTest, EmptyNameOrUnknownDeviceConnectsNothing)
{
    EXPECT_FALSE(wireless->ConnectToHardware(QString()));
    EXPECT_FALSE(wireless->ConnectToHardware(QStringLiteral("WSN 999")));
    EXPECT_FALSE(wireless->IsConnected());
    EXPECT_EQ(wireless->GetBLEDriver(), nullptr);
}

// The emulator has been given no log here, which is why the harvest question must stay uncounted.
// The pointer comparison after the second poll shows that the sensor object itself is kept, not
// replaced by an equal one.
TEST_F(BLEInterfaceTest, FirstPollPlacesTheDatasheetsSensorAndAnnouncesTheInterface)
{
    NorvaSensor* motion = Connect();
    ASSERT_NE(motion, nullptr);
    EXPECT_EQ(motion->GetSensorId(), kBLEMotionSensor);
    EXPECT_TRUE(wireless->IsConnected());
    EXPECT_EQ(wireless->GetConnectionName(), sensor.GetName());
    EXPECT_EQ(events.connected, 1);
    EXPECT_EQ(events.harvestQuestions, 0) << "a sensor without logged data is not asked about";
    // A second poll keeps the sensor and announces nothing again.
    wireless->PollForConnections();
    EXPECT_EQ(wireless->GetChannel(0)->GetNorvaSensor(), motion);
    EXPECT_EQ(events.connected, 1);
}

// Two device codes take different roads: 7 reaches listeners as error 2 and leaves the driver in
// place, while 123456 reaches them as error 6 and the driver is gone after that poll. The second
// case ends the connection, so it has to come last.
TEST_F(BLEInterfaceTest, DataPollReportsReadErrorsWithoutDroppingTheDriver)
{
    ASSERT_NE(Connect(), nullptr);
    wireless->OnError(7);
    PollData();
    ASSERT_EQ(events.errors, std::vector<int>{2});
    EXPECT_NE(wireless->GetBLEDriver(), nullptr);
    wireless->OnError(123456);
    PollData();
    EXPECT_EQ(events.errors.back(), 6);
    EXPECT_EQ(wireless->GetBLEDriver(), nullptr);
}

struct BLEPeriodCase
{
    // Becomes the suffix of the test's name, so it must be unique and hold only letters, digits or
    // underscores.
    const char* name;
    double seconds;
    quint32 microseconds;
    int decimation;
    bool fast;
};

class BLEPeriodTest : public ::testing::TestWithParam<BLEPeriodCase>
{
};

// Below 60 s the whole period goes out in microseconds with decimation 0. From 60 s on the device
// is set to 10 s and the decimation says how many of those steps make one period.
TEST_P(BLEPeriodTest, DeviceIsSentMicrosecondsOrTenSecondStepsWithADecimation)
{
    const BLEPeriodCase& c = GetParam();
    const BLESamplingPlan::PeriodSetting setting = BLESamplingPlan::PeriodSettingFor(c.seconds);
    EXPECT_EQ(setting.microseconds, c.microseconds);
    EXPECT_EQ(setting.decimation, c.decimation);
    EXPECT_EQ(setting.fast, c.fast);
}

// The pair around a minute pins the switch: 59.9 s is sent as 59900000 with no decimation, 60 s as
// 10000000 with 6. For 65 s the quotient 6.5 goes up to 7. The fast flag is set at 0.05 s and
// already clear at 0.1 s.
INSTANTIATE_TEST_SUITE_P(Periods, BLEPeriodTest,
                         ::testing::Values(BLEPeriodCase{"Minute", 60.0, 10000000, 6, false},
                                           BLEPeriodCase{"JustBelowAMinute", 59.9, 59900000, 0, false},
                                           BLEPeriodCase{"SixtyFive", 65.0, 10000000, 7, false},
                                           BLEPeriodCase{"Fast", 0.05, 50000, 0, true},
                                           BLEPeriodCase{"Tenth", 0.1, 100000, 0, false}),
                         [](const ::testing::TestParamInfo<BLEPeriodCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(BLEInterfaceTest, RoundingKeepsStampsOnTheDevicesSamples)
{
    NorvaSensor* motion = Connect();
    ASSERT_NE(motion, nullptr);
    // A minute and more is sampled every 10 s: 65 s would stamp records 5 s
    // a sample away from when the device took them.
    EXPECT_DOUBLE_EQ(wireless->RoundSamplePeriod(motion, 65.0, false), 70.0);
    // A whole number of 10 s steps passes unchanged. This matches the decimation of 6 that
    // PeriodSettingFor gives for 60 s, just as 70 s matches the 7 it gives for 65 s; the two must
    // agree or the stamps drift from the samples.
    EXPECT_DOUBLE_EQ(wireless->RoundSamplePeriod(motion, 60.0, false), 60.0);
    // Short periods land on steps of 0.1 ms, so 12.34 ms becomes 12.3 ms. A period too small for
    // one step is raised to 0.1 ms instead of falling to zero, while a period of exactly zero
    // stays zero.
    EXPECT_DOUBLE_EQ(wireless->RoundSamplePeriod(motion, 0.01234, false), 0.0123);
    EXPECT_DOUBLE_EQ(wireless->RoundSamplePeriod(motion, 0.00001, false), 0.0001);
    EXPECT_DOUBLE_EQ(wireless->RoundSamplePeriod(motion, 0.0, false), 0.0);
    EXPECT_DOUBLE_EQ(wireless->RoundSamplePeriod(nullptr, 0.05, false), 0.0) << "a sensor on no channel";
    // The trigger period has bounds of its own: 0.00012 s is raised to 0.0002 s, 0.2 s is lowered
    // to 0.1 s, and 0.0005 s between them passes through.
    EXPECT_DOUBLE_EQ(BLESamplingPlan::TriggerPeriodFor(0.00012), 0.0002);
    EXPECT_DOUBLE_EQ(BLESamplingPlan::TriggerPeriodFor(0.0005), 0.0005);
    EXPECT_DOUBLE_EQ(BLESamplingPlan::TriggerPeriodFor(0.2), 0.1);
}

// The arguments are the start code, whether the link is Bluetooth, the sync offset with -1 for no
// sync yet, and the sensor's start offset in seconds. Bluetooth without a sync gives 0xFFFE
// whatever the code.
TEST(BLEStartValueTest, BluetoothBeforeSyncStartsAtOnceElseOffsetsTheCode)
{
    EXPECT_EQ(BLESamplingPlan::StartValueFor(100, true, -1, 0.0), 0xFFFE);
    // Over USB only the sensor's start offset moves the code.
    EXPECT_EQ(BLESamplingPlan::StartValueFor(100, false, -1, 0.25), 350);
    // Both offsets add to the code in milliseconds: 100 + 9 + 250 = 359.
    EXPECT_EQ(BLESamplingPlan::StartValueFor(100, true, 9, 0.25), 359);
    // The sum wraps at 2048, so 2040 + 20 = 2060 comes out as 12.
    EXPECT_EQ(BLESamplingPlan::StartValueFor(2040, true, 20, 0.0), (2040 + 20) & 0x7FF);
    // A code that is already 0xFFFE passes through untouched. Adding the 250 ms and masking would
    // turn it into an ordinary start code.
    EXPECT_EQ(BLESamplingPlan::StartValueFor(0xFFFE, false, 9, 0.25), 0xFFFE);
}

TEST_F(BLEInterfaceTest, RunSendsPeriodAndPacketModeAndStartsAtOnceBeforeAnySync)
{
    NorvaSensor* motion = Connect();
    ASSERT_NE(motion, nullptr);
    ASSERT_EQ(motion->SetSamplePeriod(0.05), 0);
    ASSERT_TRUE(wireless->PrepareSampling());
    ASSERT_EQ(Commands(kBLECompressionCommand).size(), 1);
    // The first payload byte is 1 at 0.05 s and 0 at 0.1 s, in step with the fast flag of the
    // period setting. The explicit length 2 is needed because the literal holds a zero byte, at
    // which a plain C string would end.
    EXPECT_EQ(Commands(kBLECompressionCommand)[0], QByteArray("\x01\x00", 2));
    ASSERT_TRUE(wireless->StartSampling(100));
    ASSERT_EQ(Commands(kBLEStartCommand).size(), 1);
    // The run asked for code 100, yet the device gets FE FF, which is 0xFFFE with the low byte
    // first: no sync has happened on this link, so StartValueFor's first case applies.
    EXPECT_EQ(Commands(kBLEStartCommand)[0], QByteArray("\xFE\xFF", 2));
    wireless->StopSampling();

    ASSERT_EQ(motion->SetSamplePeriod(0.1), 0);
    ASSERT_TRUE(wireless->PrepareSampling());
    EXPECT_EQ(Commands(kBLECompressionCommand).last(), QByteArray("\x00\x00", 2));
}

TEST_F(BLEInterfaceTest, KeepAliveGoesOutEveryFifteenSecondsOfPolling)
{
    NorvaSensor* motion = Connect();
    ASSERT_NE(motion, nullptr);
    ASSERT_TRUE(wireless->PrepareSampling());
    ASSERT_TRUE(wireless->StartSampling(INorvaInterface::kNoStartCode));
    // Counted after the start, so that no-op commands sent while connecting or preparing don't
    // enter the comparison.
    const int before = Commands(kBLENoOpCommand).size();
    ticks.AdvanceMs(14999);
    PollData();
    EXPECT_EQ(Commands(kBLENoOpCommand).size(), before);
    // This millisecond completes exactly 15000, so the limit itself already triggers the command.
    // The poll after it, with the clock standing still, sends nothing, which shows that the
    // interval starts afresh once a keep-alive has gone out.
    ticks.AdvanceMs(1);
    PollData();
    EXPECT_EQ(Commands(kBLENoOpCommand).size(), before + 1);
    PollData();
    EXPECT_EQ(Commands(kBLENoOpCommand).size(), before + 1);
}

// The road of the game's wireless motion sensor: 201 echo times streamed as
// compressed 16-bit halves give the 200 positions of 0 ... 9.95 s.
TEST_F(BLEInterfaceTest, MotionSensorRoadGivesPositionsOfTheTrajectory)
{
    NorvaSensor* motion = Connect();
    ASSERT_NE(motion, nullptr);
    ASSERT_EQ(motion->SetSamplePeriod(0.05), 0);
    for (const auto& measurement : motion->GetAllMeasurements())
        measurement->ConfigureSampleBuffer(NorvaHardware::kSampleBufferPairs, true);
    // Listens before the run starts, so that the first position, stamped 0, is collected too.
    PairListener position(*motion->FindMeasurementById(1));
    ASSERT_TRUE(wireless->PrepareSampling());
    ASSERT_TRUE(wireless->StartSampling(INorvaInterface::kNoStartCode));

    QVector<qint32> halves;
    // Each echo time is a 32-bit count of microseconds sent as two values, low half first: 70000
    // would go out as 4464 and then 1. The receiver has to join them in that order, so a lost or
    // swapped half would spoil every later echo.
    for (int k = 0; k <= 200; ++k) {
        const auto echo = quint32(std::lround(EmulatedMotionCart::EchoMicroseconds(0.05 * k)));
        halves << qint32(echo & 0xFFFF) << qint32(echo >> 16);
    }
    // A packet of every ten is lost and sent again when an acknowledgement
    // asks for it, between polls; the records still reach the sensor in order.
    const QVector<QByteArray> payloads = WirelessSensorEmulator::Compress(halves, 0, 19, true);
    // More than 20 payloads means at least three rounds of the loop below, so losses and resends
    // happen repeatedly and not just at the start of the stream.
    ASSERT_GT(payloads.size(), 20);
    for (int at = 0; at < payloads.size(); at += 10) {
        const int count = qMin(10, payloads.size() - at);
        // One packet is lost in each full round. A last round of four packets or fewer is sent
        // whole, so the loss always has a later packet of the same round behind it.
        sensor.StreamPayloads(1, payloads.mid(at, count), count > 4 ? QVector<int>{3} : QVector<int>{});
        sensor.ResendRequested();
        PollData();
    }
    sensor.SendPacket(1, QByteArray(1, char(0)));
    sensor.ResendRequested();
    for (int i = 0; i < 3; ++i)
        PollData();
    wireless->StopSampling();

    // Must be an assertion that stops the test, since the loop below relies on the count. The
    // stamps have to match to 1e-9 because they come from the period; the distances get a
    // millimetre of tolerance because the echo times were rounded to whole microseconds.
    ASSERT_EQ(position.times.size(), 200u) << "no gaps and no duplicates";
    for (size_t k = 0; k < position.times.size(); ++k) {
        EXPECT_NEAR(position.times[k], 0.05 * double(k), 1e-9) << k;
        EXPECT_NEAR(position.values[k], EmulatedMotionCart::Distance(position.times[k]), 0.001) << k;
    }
}

namespace {

// Builds one block as a tag byte, a length byte and the data. The length has a single byte, so
// data must stay within 255 bytes; 256 would be written as 0. The callers here pass at most 50.
QByteArray BLELogBlock(int tag, const QByteArray& data)
{
    return QByteArray(1, char(tag)) + QByteArray(1, char(data.size())) + data;
}

// Writes the low byte first: 100000 in four bytes is A0 86 01 00. Bits beyond the requested width
// are dropped, so the three-byte length in BLELogStatus can hold at most 16777215.
QByteArray BLELe(quint64 value, int bytes)
{
    QByteArray out;
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
    return out;
}

// A log of the motion sensor at 0.1 s: the start time, the period and 31
// echo records in blocks that split records; and the status that offers it.
QByteArray BLEMotionLog(qint64 start)
{
    // The 31 echoes of four bytes make 124 bytes, cut below into blocks of 50, 50 and 24. As 50 is
    // no multiple of 4, the record at bytes 48 to 51 starts in one block and ends in the next, and
    // the reader has to carry the rest over.
    QByteArray records;
    for (int k = 0; k <= 30; ++k)
        records += BLELe(quint64(std::lround(EmulatedMotionCart::EchoMicroseconds(0.1 * k))), 4);
    // The start time and the period come ahead of all echo blocks. The period is in microseconds,
    // so 100000 is the 0.1 s the test expects. With its two-byte block headers the whole image
    // comes to 10 + 7 + 130 = 147 bytes.
    QByteArray image =
        BLELogBlock(2, BLELe(quint64(start), 8)) + BLELogBlock(4, QByteArray(1, 0) + BLELe(100000, 4));
    for (int at = 0; at < records.size(); at += 50)
        image += BLELogBlock(0x40, records.mid(at, 50));
    return image;
}

// Six bytes in all. For the 147-byte image they are 00, then 93 00 00 for the length, then 80 00.
QByteArray BLELogStatus(int length)
{
    return QByteArray(1, 0) + BLELe(quint64(length), 3) + BLELe(128, 2);
}

} // namespace

// The log is set up after Connect, so the first poll has nothing to offer and the download starts
// only with the explicit ExportLoggedData call.
TEST_F(BLEInterfaceTest, DownloadedLogReachesTheSensorAtItsLoggedPeriod)
{
    NorvaSensor* motion = Connect();
    ASSERT_NE(motion, nullptr);
    for (const auto& measurement : motion->GetAllMeasurements())
        measurement->ConfigureSampleBuffer(NorvaHardware::kSampleBufferPairs, true);
    PairListener position(*motion->FindMeasurementById(1));
    const qint64 start = 1700000000000;
    const QByteArray image = BLEMotionLog(start);
    sensor.SetLogImage(image);
    sensor.SetReply(kBLELogStatusCommand, {0, BLELogStatus(image.size())});
    // The first chunk's packets are partly lost and fetched again.
    sensor.DropBurstPackets({2});

    ASSERT_TRUE(wireless->ExportLoggedData(false));
    EXPECT_EQ(wireless->GetLoggedDataStamp(), start);
    // Nothing in this test sets the period. The 0.1 s must come from the log's own period block,
    // because the stamps of the positions depend on it.
    EXPECT_DOUBLE_EQ(motion->GetSamplePeriod(true), 0.1);
    // As in a live run, the echoes give one position fewer than their number: 31 records, 30
    // positions.
    ASSERT_EQ(position.times.size(), 30u);
    for (size_t k = 0; k < position.times.size(); ++k) {
        EXPECT_NEAR(position.times[k], 0.1 * double(k), 1e-9) << k;
        EXPECT_NEAR(position.values[k], EmulatedMotionCart::Distance(position.times[k]), 0.001) << k;
    }
    ASSERT_FALSE(events.progress.empty());
    // The first event carries -1 and not a percentage, so a listener has to accept a negative
    // value before the count begins.
    EXPECT_EQ(events.progress.front(), -1);
    EXPECT_EQ(events.progress.back(), 100);
    EXPECT_TRUE(events.finished);
    EXPECT_FALSE(events.failed);
}

// The two ways to fail run one after the other on the same fixture. The events are not cleared
// between them, so the second half looks only at the latest progress, and the full error list is
// compared before it starts.
TEST_F(BLEInterfaceTest, CancelledOrLostDownloadAnswersFalseWithAnErrorPending)
{
    ASSERT_NE(Connect(), nullptr);
    const QByteArray image = BLEMotionLog(1);
    sensor.SetLogImage(image);
    sensor.SetReply(kBLELogStatusCommand, {0, BLELogStatus(image.size())});
    events.cancelDownload = true;
    EXPECT_FALSE(wireless->ExportLoggedData(false));
    // The false return alone doesn't tell listeners of the failure. Error 2 is checked once a
    // connection poll has run, and the exact list also shows that it was raised a single time.
    wireless->PollForConnections();
    EXPECT_EQ(events.errors, std::vector<int>{2});

    // The device goes quiet mid-download.
    ASSERT_NE(Connect(), nullptr);
    events.cancelDownload = false;
    sensor.SetReply(kBLELogStatusCommand, {0, BLELogStatus(image.size())});
    sensor.SetReply(14, {1, QByteArray()});
    EXPECT_FALSE(wireless->ExportLoggedData(false));
    // Both values come from the last progress event: it is marked as failed and stands at 0, so a
    // listener that waits for 100 never takes the broken download for a complete one.
    EXPECT_TRUE(events.failed);
    EXPECT_EQ(events.progress.back(), 0) << "no success reported after the failure";
}

TEST_F(BLEInterfaceTest, StoredValueGoesThroughTheBurstMemory)
{
    ASSERT_NE(Connect(), nullptr);
    ASSERT_TRUE(wireless->WriteStoredValue(0, 3.25));
    // The value is kept in record 28 in eight bytes, the size of a double. That is why 3.25 comes
    // back exactly.
    EXPECT_EQ(sensor.GetRecord(28).size(), 8);
    double value = 0.0;
    ASSERT_TRUE(wireless->ReadStoredValue(value));
    EXPECT_DOUBLE_EQ(value, 3.25);
    // A user calibration record the device never kept is not restored.
    EXPECT_FALSE(wireless->RestoreUserCalForChannel(0));
    // Now the record exists, with 109 bytes that are all 2, and restoring is still refused. Being
    // present is therefore not enough; the content has to be acceptable as well.
    sensor.SetRecord(12, QByteArray(109, 2));
    EXPECT_FALSE(wireless->RestoreUserCalForChannel(0));
}

// A device that let go of its link is kept while the manager moves it to
// another device, and otherwise (its keep flag down, nothing in use) not.
TEST_F(BLEInterfaceTest, AGoneDeviceIsKeptWhileTheManagerMovesItToAnotherDevice)
{
    ASSERT_FALSE(wireless->ConnectToHardware(QString()));
    EXPECT_FALSE(wireless->HasUserConfiguredSensors());
    // The answer follows the roster alone: the interface has no device and no sensor in either
    // state. The roster is given a raw pointer, so it is cleared again before TearDown destroys
    // the interface.
    hardware->Roster().SetRebindingInterface(wireless.get());
    EXPECT_TRUE(wireless->HasUserConfiguredSensors());
    hardware->Roster().SetRebindingInterface(nullptr);
    EXPECT_FALSE(wireless->HasUserConfiguredSensors());
}

// The manager makes the wireless interface by type and connects it to the
// device the user chose by name.
class BLEManagerTest : public BLEInterfaceTest
{
protected:
    void SetUp() override
    {
        BLEInterfaceTest::SetUp();
        // Interfaces the manager makes by itself don't get the factory set on the fixture's own
        // interface. Registering the creator with the same Drivers() lets them reach the same
        // emulator.
        BLEInterface::RegisterCreator(nullptr, Drivers());
    }
};

TEST_F(BLEManagerTest, InterfaceAskedForByNameConnectsToThatDevice)
{
    // This is a second interface beside the fixture's wireless member, which stays unconnected
    // here. The name passed in is enough for the manager to make the link; just the poll that
    // places the sensor is left to the test.
    auto* made =
        dynamic_cast<BLEInterface*>(hardware->GetOrCreateInterface(kBLEMotionType, 0, sensor.GetName()));
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->IsConnected());
    EXPECT_EQ(made->GetConnectionName(), sensor.GetName());
    made->PollForConnections();
    NorvaSensor* motion = made->GetChannel(0)->GetNorvaSensor();
    ASSERT_NE(motion, nullptr);
    EXPECT_EQ(motion->GetSensorId(), kBLEMotionSensor);
}

// A device whose channel takes any sensor of group 4 (its datasheet names
// 221): a group-4 sensor placed there stays; any other is taken off.
class BLEGroupChannelTest : public HardwareTest
{
protected:
    // Repeats the wiring of BLEInterfaceTest instead of deriving from it, because the datasheets
    // come from the test fixtures' directory and the interface is of type 1029. The clock and the
    // shift key are left at their defaults.
    void SetUp() override
    {
        HardwareTest::SetUp();
        NorvaSensor::RegisterCreator(nullptr);
        wireless = std::make_unique<BLEInterface>(1029, 0, nullptr, Host());
        wireless->SetDriverFactory([this] {
            return std::make_unique<NorvaBLEDriver>([this](const QString& name) -> IBLEDevice* {
                return name == sensor.GetName() ? &sensor : nullptr;
            });
        });
    }
    void TearDown() override
    {
        wireless.reset();
        NorvaHardware::DestroyInstance();
        HardwareTest::TearDown();
    }
    // A sensor of the id restored onto the channel, then two polls.
    Zuzer::ISensor* PlaceAndPoll(int sensorId)
    {
        // The sensor is put on the channel before the first poll, so the poll finds the channel
        // occupied and has to decide whether to keep what is there. Callers connect first and must
        // allow for a null result.
        wireless->AddSensor({wireless->GetChannel(0)}, sensorId, false, true);
        wireless->PollForConnections();
        wireless->PollForConnections();
        return wireless->GetChannel(0)->GetSensor();
    }

    ScopedDatasheetSet set{QStringLiteral(KINETRA_FIXTURES_DIR "/WirelessSensors")};
    WirelessSensorEmulator sensor{QStringLiteral("WSN 221"), 1029};
    std::unique_ptr<BLEInterface> wireless;
};

// Counts from its construction on. The tests create it after connecting, so only what happens to
// the placed sensor is counted.
struct BLEDisconnects : ZEventHandlerHost
{
    explicit BLEDisconnects(NorvaHardware& hardware)
    {
        hardware.SensorDisconnected.AddHandler(MakeDelegate(this, &BLEDisconnects::On));
    }
    void On(Zuzer::IZuzer&, Zuzer::SensorEventArgs&) { ++count; }
    int count = 0;
};

TEST_F(BLEGroupChannelTest, GroupFourSensorStaysOnTheAnySensorChannel)
{
    ASSERT_EQ(wireless->GetChannelCount(), 1);
    ASSERT_TRUE(wireless->ConnectToHardware(sensor.GetName()));
    BLEDisconnects disconnects(*hardware);
    Zuzer::ISensor* kept = PlaceAndPoll(2100);
    ASSERT_NE(kept, nullptr);
    // The id must still be 2100. Seeing 221 here would mean that the datasheet's named sensor had
    // replaced one the channel accepts.
    EXPECT_EQ(kept->GetSensorId(), 2100);
    EXPECT_FALSE(dynamic_cast<NorvaSensor*>(kept)->IsDetached());
    EXPECT_EQ(disconnects.count, 0) << "the group-4 sensor is the one the channel wants";
}

TEST_F(BLEGroupChannelTest, OtherSensorOnTheAnySensorChannelIsTakenForUnplugged)
{
    ASSERT_TRUE(wireless->ConnectToHardware(sensor.GetName()));
    BLEDisconnects disconnects(*hardware);
    // The result is ignored on purpose: the test asks only whether the removal was announced, not
    // what the channel holds afterwards.
    PlaceAndPoll(2101);
    EXPECT_GT(disconnects.count, 0);
}

// The declination device: a position sensor and two compasses.
class BLEDeclinationTest : public HardwareTest
{
protected:
    void SetUp() override
    {
        HardwareTest::SetUp();
        NorvaSensor::RegisterCreator(nullptr);
        wireless = std::make_unique<BLEInterface>(1036, 0, nullptr, Host());
        wireless->SetDriverFactory([this] {
            return std::make_unique<NorvaBLEDriver>([this](const QString& name) -> IBLEDevice* {
                return name == sensor.GetName() ? &sensor : nullptr;
            });
        });
        // Replaces the magnetic model with one that records its arguments and answers 4.25 with
        // both success flags set. Compasses start at 0, so a fixed answer other than 0 shows which
        // of them received it.
        wireless->SetDeclinationModel([this](double longitude, double latitude, double heightKm) {
            asked.push_back({longitude, latitude, heightKm});
            MAG_DeclinationResult result;
            result.fileLoaded = result.modelAllocated = true;
            result.declination = 4.25;
            return result;
        });
    }
    void TearDown() override
    {
        wireless.reset();
        NorvaHardware::DestroyInstance();
        HardwareTest::TearDown();
    }
    NorvaSensor* On(int channel) { return wireless->GetChannel(channel)->GetNorvaSensor(); }
    // A sample of the position sensor gives the measurement its value.
    void Read(int id, double value)
    {
        // Writes straight to the measurement, with no data poll. The has-value flag is what marks
        // it as read, since a value of 0 can be a genuine position. Channel 0 must already hold
        // its sensor, as nothing here checks for null.
        NorvaMeasurementMacro* macro = On(0)->FindMeasurementById(id)->GetMacro();
        macro->SetY(value);
        macro->SetHasValue(true);
    }
    double DeclinationOf(int channel) { return On(channel)->FindMeasurementByKey(2)->GetMacro()->GetY(); }

    ScopedDatasheetSet set{QStringLiteral(KINETRA_FIXTURES_DIR "/WirelessSensors")};
    WirelessSensorEmulator sensor{QStringLiteral("WSN 1036"), 1036};
    std::unique_ptr<BLEInterface> wireless;
    std::vector<std::array<double, 3>> asked;
};

TEST_F(BLEDeclinationTest, PositionOnTheEquatorGivesTheFirstCompassItsDeclination)
{
    ASSERT_TRUE(wireless->ConnectToHardware(sensor.GetName()));
    wireless->PollForConnections();
    ASSERT_NE(On(0), nullptr);
    ASSERT_EQ(On(0)->GetSensorId(), 2038);
    ASSERT_NE(On(2), nullptr);
    EXPECT_TRUE(wireless->IsDeclinationPending()) << "no position read yet";
    EXPECT_TRUE(asked.empty());

    // Measurement 5 is the latitude, and 0 is a real one. Code that took zero for "not read yet"
    // would leave the declination pending for ever on the equator.
    Read(5, 0.0);
    Read(6, 10.5);
    Read(7, 1500.0);
    wireless->PollForConnections();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_DOUBLE_EQ(asked[0][0], 10.5);
    EXPECT_DOUBLE_EQ(asked[0][1], 0.0);
    // The height is read in metres and handed to the model in kilometres, so 1500 becomes 1.5.
    EXPECT_DOUBLE_EQ(asked[0][2], 1.5);
    EXPECT_DOUBLE_EQ(DeclinationOf(1), 4.25);
    EXPECT_DOUBLE_EQ(DeclinationOf(2), 0.0) << "only the lower channel's compass";
    EXPECT_FALSE(wireless->IsDeclinationPending());
    wireless->PollForConnections();
    EXPECT_EQ(asked.size(), 1u) << "once per connection";
}

TEST_F(BLEDeclinationTest, MissingCoefficientFileIsLoggedAndLeavesTheValue)
{
    QTemporaryDir empty;
    const QString before = GetCommonResourcePath();
    SetCommonResourcePath(empty.path());
    // Takes away the recording model of SetUp, so that the lookup goes to the coefficient file,
    // which the empty resource directory doesn't have.
    wireless->SetDeclinationModel(nullptr);
    // The message handler is a plain function pointer, so its lambda can't capture anything and
    // needs a static list. The list outlives the test and is therefore cleared on each run.
    static QStringList logged;
    logged.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { logged << text; });
    ASSERT_TRUE(wireless->ConnectToHardware(sensor.GetName()));
    wireless->PollForConnections();
    // Only latitude and longitude are read this time. The lookup goes ahead all the same, so it
    // doesn't wait for a height.
    Read(5, 45.0);
    Read(6, 7.0);
    wireless->PollForConnections();
    // The handler and the resource path belong to the whole process. Both are put back before the
    // expectations, so a failure below is reported in the normal way.
    qInstallMessageHandler(previous);
    SetCommonResourcePath(before);
    // The list is searched for an entry equal to the whole text, so the spelling and the double
    // space have to match the logged message exactly.
    EXPECT_TRUE(
        logged.contains(QStringLiteral("WMM.COF not found.  Magnetic Declenation can not be found.")));
    EXPECT_DOUBLE_EQ(DeclinationOf(1), 0.0);
    EXPECT_FALSE(wireless->IsDeclinationPending()) << "not retried";
}

// A wireless motion sensor plugged in by its cable: the manager makes its
// interface by product id, the protocol runs over the cable's tunnel, and a
// run's samples come through the tunnel to the sensor's positions.
class BLECableTest : public BLEInterfaceTest
{
protected:
    void SetUp() override
    {
        BLEInterfaceTest::SetUp();
        // This factory finds no device under any name, so an interface made by the manager can't
        // fall back on the emulated radio sensor. What connects in these tests connects through
        // the cable.
        BLEInterface::RegisterCreator(nullptr, [] {
            return std::make_unique<NorvaBLEDriver>([](const QString&) -> IBLEDevice* { return nullptr; });
        });
    }
    void TearDown() override
    {
        // The manager's interfaces go first, while everything the base class takes down is still
        // there for them to let go of.
        hardware->RemoveAllInterfaces();
        BLEInterfaceTest::TearDown();
    }
    // Null unless the manager lists exactly one interface and it is a wireless one. PollCabled
    // uses the result unchecked, so it may be called only while the sensor is listed.
    BLEInterface* Cabled() const
    {
        const auto listed = hardware->GetInterfaces();
        return listed.size() == 1 ? dynamic_cast<BLEInterface*>(listed[0]) : nullptr;
    }
    void PollCabled()
    {
        NorvaPollContext poll(
            &hardware->GetNorvaTriggerState(), hardware,
            dynamic_cast<INorvaDigitalAdapter*>(hardware->Roster().GetDigitalAdapterInterface(false)),
            dynamic_cast<INorvaDigitalInterface*>(hardware->GetDigitalEventInterface()));
        Cabled()->PollForData(poll);
    }
};

TEST_F(BLECableTest, SensorOnItsCableIsListedConnectedAndSamples)
{
    // The emulator itself is given away to the bench; the pointer kept here serves to feed it and
    // to unplug it, and isn't used after Unplug.
    WirelessSensorUsbEmulator* usb = Plug(std::make_unique<WirelessSensorUsbEmulator>(kBLEMotionType));
    BLEInterface* cabled = Cabled();
    ASSERT_NE(cabled, nullptr);
    EXPECT_EQ(cabled->GetInterfaceType(), kBLEMotionType);
    EXPECT_EQ(cabled->GetUsbDriver(), usb);
    ASSERT_NE(cabled->GetBLEDriver(), nullptr);
    // The interface and its protocol driver must share the one cable, which is how the protocol
    // gets its tunnel.
    EXPECT_EQ(cabled->GetBLEDriver()->GetUsbDriver(), usb);

    cabled->PollForConnections();
    NorvaSensor* motion = cabled->GetChannel(0)->GetNorvaSensor();
    ASSERT_NE(motion, nullptr);
    EXPECT_EQ(motion->GetSensorId(), kBLEMotionSensor);
    EXPECT_EQ(events.harvestQuestions, 0) << "a cable never asks about logged data";

    ASSERT_EQ(motion->SetSamplePeriod(0.05), 0);
    for (const auto& measurement : motion->GetAllMeasurements())
        measurement->ConfigureSampleBuffer(NorvaHardware::kSampleBufferPairs, true);
    PairListener position(*motion->FindMeasurementById(1));
    ASSERT_TRUE(cabled->PrepareSampling());
    ASSERT_TRUE(cabled->StartSampling(INorvaInterface::kNoStartCode));
    QVector<qint32> halves;
    // 41 echoes for 40 positions, stamped 0 to 1.95 s. No packet is dropped here, as recovery from
    // losses is covered by the radio test.
    for (int k = 0; k <= 40; ++k) {
        const auto echo = quint32(std::lround(EmulatedMotionCart::EchoMicroseconds(0.05 * k)));
        halves << qint32(echo & 0xFFFF) << qint32(echo >> 16);
    }
    usb->Sensor().StreamPayloads(1, WirelessSensorEmulator::Compress(halves, 0, 19, true));
    usb->Sensor().SendPacket(1, QByteArray(1, char(0)));
    // The samples may need several polls to come through the tunnel, so the polling is part of the
    // condition. Waiting for at least 40 would also accept duplicates; the exact count after the
    // stop rules them out.
    EXPECT_TRUE(WaitUntil([&] {
        PollCabled();
        return position.times.size() >= 40u;
    }));
    cabled->StopSampling();
    ASSERT_EQ(position.times.size(), 40u);
    for (size_t k = 0; k < position.times.size(); ++k)
        EXPECT_NEAR(position.values[k], EmulatedMotionCart::Distance(position.times[k]), 0.001) << k;

    // Unplugged: the interface lets the cable and its driver go; the sensor
    // nobody answered for stays with it, disconnected.
    Unplug(usb);
    // Comes first because it proves the interface is still listed, and so still alive, before the
    // old pointer is used in the checks below.
    ASSERT_EQ(Cabled(), cabled);
    EXPECT_EQ(cabled->GetUsbDriver(), nullptr);
    EXPECT_EQ(cabled->GetBLEDriver(), nullptr);
    EXPECT_FALSE(cabled->IsConnected());
}
