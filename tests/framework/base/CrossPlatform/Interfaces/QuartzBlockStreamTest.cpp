// The universal interface's block stream: framing and padding, bad headers,
// analog decoding by scan slot, digital event words, faults that stop the
// run, and the poll's time budget.
#include "QuartzFixture.h"

#include "Hardware/NorvaTriggerState.h"
#include "HardwareInterfaces/DigitalEventArgs.h"

#include <cmath>

namespace {

// Volts of a raw converter word before the gain of its input.
double RawVolts(int raw, double offset = 0.0)
{
    // The scale runs downwards: word 0 is 10 V, 4096 is 5 V, 8192 is 0 V and 16384 is -10 V. The
    // offset comes off before the gain, which the tests apply to the result themselves.
    return 10.0 - raw / 16384.0 * 20.0 - offset;
}

struct DigitalInputs : ZEventHandlerHost
{
    explicit DigitalInputs(NorvaHardware& hardware)
    {
        hardware.DigitalInput.AddHandler(MakeDelegate(this, &DigitalInputs::On));
    }
    void On(Zuzer::IZuzer&, Zuzer::DigitalEventArgs& args) { inputs.push_back(args.GetInputIndex()); }
    std::vector<int> inputs;
};

using QuartzStreamTest = QuartzTest;

TEST_F(QuartzStreamTest, BadHeaderStopsTheRunWithAnOverflowAndForgetsTheHeader)
{
    Make(QuartzInterface::kQuartzType);
    QuartzErrors errors(*hardware);
    QuartzLogCapture log;
    Start();
    // The word would pass as type 4 with a 4-byte payload, but its low byte is 01 where
    // QuartzBlock puts C3.
    device.Queue(QuartzWords32({0x00040401}));
    Poll();
    EXPECT_FALSE(quartz->IsSampling());
    EXPECT_EQ(errors.codes, std::vector<int>{Zuzer::ZuzerError::DataOverflowError});
    EXPECT_EQ(log.Count(QStringLiteral("Invalid Quartz block header 00040401")), 1) << log.Lines().join('|').toStdString();
    EXPECT_EQ(quartz->GetPendingBlockHeader(), 0u);
}

// The header carries the unpadded length of 6, so the reader takes three samples and then has to
// step over 2 more bytes. Without that step the next header would be read from the padding, and
// the fourth value, 5 V, would not arrive.
TEST_F(QuartzStreamTest, OddAnalogPayloadIsConsumedWithItsPadding)
{
    Make(QuartzInterface::kShaleType);
    NorvaSensor* sensor = Place(2, kVolts);
    ASSERT_NE(sensor, nullptr);
    quartz->OnSensorsChanged();
    ASSERT_EQ(quartz->GetRunState().scanList, QVector<qint8>{2});
    QuartzValues values(First(sensor));
    Start();
    // Three samples (6 bytes, 2 of padding), then a header at the next word.
    device.Queue(QuartzBlock(4, QuartzWords16({0, 8192, 16384})));
    device.Queue(QuartzBlock(4, QuartzWords16({4096})));
    Poll();
    EXPECT_EQ(values.values, (std::vector<double>{10.0, 0.0, -10.0, RawVolts(4096)}));
    EXPECT_TRUE(quartz->IsSampling());
    EXPECT_EQ(device.AvailableSampleBytes(), 0);
}

// A word's place in the scan decides who gets it. Slots 11 and 14 both feed the sensor on channel
// 11, while 22 fills the empty slot, so its words are dropped even though a sensor sits on channel
// 22.
TEST_F(QuartzStreamTest, ChannelElevenCarriesChannelFourteenAndTheEmptySlotFeedsNothing)
{
    Make(QuartzInterface::kQuartzType);
    NorvaSensor* eleven = Place(11, kVolts);
    NorvaSensor* four = Place(4, kVolts);
    NorvaSensor* idle = Place(22, kVolts);
    ASSERT_TRUE(eleven && four && idle);
    quartz->OnSensorsChanged();
    ASSERT_EQ(quartz->GetRunState().scanList, (QVector<qint8>{11, 14, 4, 22}));
    // The two offsets differ so that a slot read with the wrong converter's offset gives a wrong
    // voltage. The slots checked below all use the first, 0.5.
    quartz->RunState().converterOffsets = {{0.5, 0.25}};
    QuartzValues elevenValues(First(eleven));
    QuartzValues fourValues(First(four));
    QuartzValues idleValues(First(idle));
    Start();
    // Two scans of four slots.
    device.Queue(QuartzBlock(4, QuartzWords16({1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000})));
    Poll();
    ASSERT_EQ(elevenValues.values.size(), 4u);
    // Channel 14 follows 11 on the first converter's offset, divided by 3.413.
    EXPECT_DOUBLE_EQ(elevenValues.values[0], RawVolts(1000, 0.5) * 1.5);
    EXPECT_DOUBLE_EQ(elevenValues.values[1], RawVolts(2000, 0.5) / 3.413);
    EXPECT_DOUBLE_EQ(elevenValues.values[2], RawVolts(5000, 0.5) * 1.5);
    EXPECT_DOUBLE_EQ(elevenValues.values[3], RawVolts(6000, 0.5) / 3.413);
    ASSERT_EQ(fourValues.values.size(), 2u);
    EXPECT_DOUBLE_EQ(fourValues.values[0], RawVolts(3000, 0.5) * 2.0);
    EXPECT_DOUBLE_EQ(fourValues.values[1], RawVolts(7000, 0.5) * 2.0);
    EXPECT_TRUE(idleValues.values.empty());
}

// The decoder draws a line from a channel's previous sample to the present one and takes its value
// at the start of the scan, so it has to keep the last sample between blocks.
TEST_F(QuartzStreamTest, LaterSlotsAreInterpolatedTowardsTheScanStart)
{
    Make(QuartzInterface::kQuartzType);
    NorvaSensor* eleven = Place(11, kVolts);
    NorvaSensor* four = Place(4, kVolts);
    ASSERT_TRUE(eleven && four);
    quartz->OnSensorsChanged();
    QuartzRunState& state = quartz->RunState();
    // The lag is 0.00025 / 0.001 = 0.25 of a period, which leaves the factor 0.75 expected below.
    state.conversionTime = 0.00025;
    state.analogPeriod = 0.001;
    state.firstBlock = true;
    QuartzValues fourValues(First(four));
    Start();
    // The third word is channel 4's in the scan 11, 14, 4, 22. It is 0 V here and 10 V in the next
    // block, so the second value is 7.5 V, doubled by the channel's scale to 15.
    device.Queue(QuartzBlock(4, QuartzWords16({0, 0, 8192, 0})));
    device.Queue(QuartzBlock(4, QuartzWords16({0, 0, 0, 0})));
    Poll();
    ASSERT_EQ(fourValues.values.size(), 2u);
    // First block: no previous sample. Second: slot 2 lies a quarter period
    // late, so 3/4 of the way from 0 V to 10 V.
    EXPECT_DOUBLE_EQ(fourValues.values[0], 0.0);
    EXPECT_DOUBLE_EQ(fourValues.values[1], 2.0 * (0.0 + (10.0 - 0.0) * 0.75));
}

// Both block types begin with a divisor. A divisor of 0 drops the block with a log line and the
// run goes on; the valid blocks queued after each show that the stream stays in step.
TEST_F(QuartzStreamTest, DividedAndDifferenceBlocksSkipADivisorOfZero)
{
    Make(QuartzInterface::kQuartzType);
    NorvaSensor* four = Place(4, kVolts);
    ASSERT_NE(four, nullptr);
    quartz->OnSensorsChanged();
    QuartzValues values(First(four));
    QuartzLogCapture log;
    Start();
    device.Queue(QuartzBlock(9, QuartzWords32({0, 8192})));
    device.Queue(QuartzBlock(11, QuartzWords32({0, 4, 0, 100})));
    // The sum 32768 over the divisor 4 is the word 8192, which is 0 V. The last word belongs to
    // the filler slot 22 and reaches no sensor.
    device.Queue(QuartzBlock(9, QuartzWords32({4, 4 * 8192, 0})));
    // After the divisor 2 and the channel 4 come two sums, and (3376 - 100) / 2 = 1638. A
    // difference has no zero point, so it is scaled by 10 / 16384 without starting from 10 V.
    device.Queue(QuartzBlock(11, QuartzWords32({2, 4, 100, 100 + 2 * 1638})));
    Poll();
    EXPECT_TRUE(quartz->IsSampling());
    EXPECT_EQ(log.Count(QStringLiteral("divisor of 0")), 2);
    ASSERT_EQ(values.values.size(), 2u);
    EXPECT_DOUBLE_EQ(values.values[0], 0.0);
    EXPECT_DOUBLE_EQ(values.values[1], 2.0 * (1638 * 10.0 / 16384.0));
}

TEST_F(QuartzStreamTest, PortBlocksHandWholeRecordsOnly)
{
    Make(QuartzInterface::kQuartzType);
    NorvaSensor* port = Place(1, kCount16);
    ASSERT_NE(port, nullptr);
    QuartzValues values(First(port));
    Start();
    device.Queue(QuartzBlock(1, QuartzWords16({7, 8}) + QByteArray(1, '\x09')));
    Poll();
    EXPECT_EQ(values.values, (std::vector<double>{7.0, 8.0}));
}

// The payload is pairs of a channel index and a value in thousandths, so 38 with -2500 gives -2.5.
// The value after the index 9999 has to be skipped with it, or the following pair would be read
// out of step.
TEST_F(QuartzStreamTest, ScaledValuesGoToTheirChannelAndIndexesBeyondAreDropped)
{
    Make(QuartzInterface::kQuartzType);
    NorvaSensor* builtIn = Place(38, kVolts);
    ASSERT_NE(builtIn, nullptr);
    QuartzValues values(First(builtIn));
    Start();
    device.Queue(QuartzBlock(10, QuartzWords32({38, -2500, 9999, 1, 38, 1500})));
    Poll();
    EXPECT_EQ(values.values, (std::vector<double>{-2.5, 1.5}));
}

// With a start time of 0.001 the amount taken off is 1329. So 5000 gives 3671, 1329 gives 0, and
// 1000, which would give -329, is held at 0.
TEST_F(QuartzStreamTest, EchoTimesLoseTheSensorLatencyAndNeverGoNegative)
{
    Make(QuartzInterface::kQuartzType);
    NorvaSensor* motion = Place(23, kMotion);
    ASSERT_NE(motion, nullptr);
    motion->SetStartTime(0.001);
    QuartzValues values(First(motion));
    Start();
    // Kind 3 on the first digital input (offset 0).
    device.Queue(QuartzBlock(5, QuartzWords32({(3ll << 30) | 5000, (3ll << 30) | 1329, (3ll << 30) | 1000})));
    Poll();
    EXPECT_EQ(values.values, (std::vector<double>{5000.0 - 1329.0, 0.0, 0.0}));
}

// A word holds its kind in the top two bits, the input's offset from channel 23 in the next four,
// and a time or count in the low 26. Since 26 bits of microseconds last only about 67 s, the
// minute marks (input 15 of kind 0) supply the rest of the run time.
TEST_F(QuartzStreamTest, MinuteMarksOnlyCountAndEdgesReportTheirRunTime)
{
    Make(QuartzInterface::kQuartzType);
    DigitalInputs inputs(*hardware);
    auto* events = dynamic_cast<FakeNorvaDigitalInterface*>(hardware->GetDigitalEventInterface());
    ASSERT_NE(events, nullptr);
    Start();
    // One mark and 30000000 microseconds make 60 + 30 = 90 s; the mark's own 12345 does not enter.
    // That edge is kind 0 in the stream and reported as kind 2, while kind 1 is reported as 1.
    device.Queue(QuartzBlock(5, QuartzWords32({(15ll << 26) | 12345, (1ll << 26) | 30000000, (1ll << 30) | 5})));
    Poll();
    ASSERT_EQ(events->events.size(), 2u);
    EXPECT_DOUBLE_EQ(events->events[0].time, 90.0);
    EXPECT_EQ(events->events[0].channel, quartz->GetChannel(24));
    EXPECT_EQ(events->events[0].kind, 2);
    EXPECT_EQ(events->events[1].channel, quartz->GetChannel(23));
    EXPECT_EQ(events->events[1].kind, 1);
    EXPECT_EQ(inputs.inputs, (std::vector<int>{24, 23}));
    EXPECT_EQ(quartz->GetRunState().minuteCounter, 1u);
}

// The two counts come in separate words but raise a single value, 700 - 200 = 500. The word for
// offset 2 goes to channel 25 as a plain count, so the pairing stays within the rotary sensor's
// own channels.
TEST_F(QuartzStreamTest, RotaryCountsAreTheDifferenceOfItsTwoChannels)
{
    Make(QuartzInterface::kQuartzType);
    NorvaSensor* rotary = Place(23, kRotary);
    ASSERT_NE(rotary, nullptr);
    // The sensor's second input.
    quartz->AttachSensorToChannels({quartz->GetChannel(23), quartz->GetChannel(24)}, rotary, 2);
    NorvaSensor* counter = Place(25, kCount16);
    ASSERT_NE(counter, nullptr);
    QuartzValues rotaryValues(First(rotary));
    QuartzValues counterValues(First(counter));
    Start();
    device.Queue(QuartzBlock(5, QuartzWords32({(2ll << 30) | 700, (2ll << 30) | (1ll << 26) | 200,
                                               (2ll << 30) | (2ll << 26) | 77})));
    Poll();
    EXPECT_EQ(rotaryValues.values, std::vector<double>{500.0});
    EXPECT_EQ(counterValues.values, std::vector<double>{77.0});
}

// One fault and what it must lead to. A type of -1 queues no block, so the fault comes from the
// device flags alone, and an empty logged text leaves the log unchecked.
struct StopCase
{
    const char* name;
    int type;
    bool overflowed;
    bool readError;
    int code;
    const char* logged;
};

class QuartzStopTest : public QuartzTest, public ::testing::WithParamInterface<StopCase>
{
};

// The codes are compared as a whole vector, so a fault raised twice fails just like one with a
// wrong code.
TEST_P(QuartzStopTest, StopsTheRunWithItsCode)
{
    const StopCase& c = GetParam();
    Make(QuartzInterface::kQuartzType);
    QuartzErrors errors(*hardware);
    QuartzLogCapture log;
    Start();
    if (c.type >= 0)
        device.Queue(QuartzBlock(c.type, QuartzWords32({3})));
    device.overflowed = c.overflowed;
    device.readError = c.readError;
    Poll();
    EXPECT_FALSE(quartz->IsSampling());
    EXPECT_EQ(errors.codes, std::vector<int>{c.code});
    if (*c.logged)
        EXPECT_EQ(log.Count(QLatin1String(c.logged)), 1) << log.Lines().join('|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Faults, QuartzStopTest,
    ::testing::Values(StopCase{"SensorDisconnect", 12, false, false, Zuzer::ZuzerError::DataReadError,
                               "Quartz sensor disconnect error: src=3"},
                      StopCase{"DeviceOverflow", 8, false, false, Zuzer::ZuzerError::DataOverflowError, ""},
                      StopCase{"RingOverflow", -1, true, false, Zuzer::ZuzerError::DataOverflowError, ""},
                      StopCase{"ReadError", -1, false, true, Zuzer::ZuzerError::DataReadError,
                               "Quartz driver read error"}),
    [](const auto& info) { return std::string(info.param.name); });

// The logged number is the whole header: C3, type 0D and length 8 read as 00080dc3. The length
// tells how far to skip, so an unknown type need not end the run.
TEST_F(QuartzStreamTest, UnsupportedBlocksAreLoggedAndSkipped)
{
    Make(QuartzInterface::kQuartzType);
    QuartzErrors errors(*hardware);
    QuartzLogCapture log;
    Start();
    device.Queue(QuartzBlock(13, QuartzWords32({1, 2})));
    Poll();
    EXPECT_TRUE(quartz->IsSampling());
    EXPECT_TRUE(errors.codes.empty());
    EXPECT_EQ(log.Count(QStringLiteral("Unsupported data request: 00080dc3")), 1) << log.Lines().join('|').toStdString();
}

// The clock stands at 60 ms after the first block, so a second is read; at 120 ms the budget of
// 100 is spent and the poll returns. The next poll starts a new budget and takes the block left
// over.
TEST_F(QuartzStreamTest, PollYieldsAfterItsBudgetAndLeavesTheRest)
{
    Make(QuartzInterface::kQuartzType);
    NorvaSensor* port = Place(0, kCount16);
    ASSERT_NE(port, nullptr);
    QuartzValues values(First(port));
    Start();
    for (int i = 0; i < 3; ++i)
        device.Queue(QuartzBlock(0, QuartzWords16({i, i})));
    // Each block's payload takes 60 ms to arrive in the test's time.
    device.onRead = [this](int moved) {
        // A block is a 4-byte header and a 4-byte payload. Only the payload's read ends on a
        // multiple of 8, so time moves once per block.
        if (moved == 4 && device.position % 8 == 0)
            clock.AdvanceMs(60);
    };
    Poll();
    EXPECT_EQ(values.values.size(), 4u) << "two blocks in the first 100 ms";
    Poll();
    EXPECT_EQ(values.values.size(), 6u);
}

// Once read, the header is kept pending until its whole payload is there. The next poll has to go
// on from it, or it would take payload bytes for a header. The first 6 bytes already hold the
// record 5, yet nothing is handed over.
TEST_F(QuartzStreamTest, HeaderWaitsForItsPayload)
{
    Make(QuartzInterface::kQuartzType);
    NorvaSensor* port = Place(0, kCount16);
    ASSERT_NE(port, nullptr);
    QuartzValues values(First(port));
    Start();
    const QByteArray block = QuartzBlock(0, QuartzWords16({5, 6}));
    device.Queue(block.left(6));
    Poll();
    EXPECT_TRUE(values.values.empty());
    EXPECT_NE(quartz->GetPendingBlockHeader(), 0u);
    device.Queue(block.mid(6));
    Poll();
    EXPECT_EQ(values.values, (std::vector<double>{5.0, 6.0}));
    EXPECT_EQ(quartz->GetPendingBlockHeader(), 0u);
}

// The first gain divides channel 2, so 5 V / 10 = 0.5. The current channel adds its offset, where
// converter offsets are subtracted, and divides by 25: (0 + 0.05) / 25 = 0.002.
TEST_F(QuartzStreamTest, ShaleScalesItsInputsAndCurrentChannel)
{
    Make(QuartzInterface::kShaleType);
    NorvaSensor* input = Place(2, kVolts);
    NorvaSensor* current = Place(5, kVolts);
    ASSERT_TRUE(input && current);
    quartz->OnSensorsChanged();
    ASSERT_EQ(quartz->GetRunState().scanList, (QVector<qint8>{2, 5}));
    quartz->RunState().outputCurrentOffset = 0.05;
    quartz->RunState().gains[0] = 10.0;
    QuartzValues inputValues(First(input));
    QuartzValues currentValues(First(current));
    Start();
    device.Queue(QuartzBlock(4, QuartzWords16({4096, 8192})));
    Poll();
    EXPECT_EQ(inputValues.values, std::vector<double>{RawVolts(4096) / 10.0});
    EXPECT_EQ(currentValues.values, std::vector<double>{(RawVolts(8192) + 0.05) / 25.0});
}

// The block carries no samples of the frame. The interface stops the device, asks the sensor for
// the index of the trigger, and then reads the records around it in a second exchange.
TEST_F(QuartzStreamTest, SensorSideTriggerReadsTheFrameAroundIt)
{
    Make(QuartzInterface::kQuartzType);
    NorvaSensor* fast = Place(2, kFast);
    ASSERT_NE(fast, nullptr);
    ASSERT_EQ(fast->SetSamplePeriod(0.5), 0);
    NorvaTriggerState& trigger = hardware->GetNorvaTriggerState();
    // At a period of 0.5 the 1.5 makes three samples and the 1.0 two, hence five records and 10
    // bytes. The index 100 less those three gives a trigger time of 48.5.
    ASSERT_TRUE(trigger.SetTrigger(2, First(fast), true, 0.0, 1.0, 1.5));
    trigger.SetInhibited(true);
    QuartzValues values(First(fast));
    // The report's index at byte 6, then the five 2-byte records around it.
    device.spiReplies = {QByteArray(6, '\0') + QuartzWords32({100}) + QByteArray(2, '\0'),
                         QuartzWords16({1, 2, 3, 4, 5})};
    Start();
    device.Queue(QuartzBlock(2, QByteArray("\x00\x00\x01\x00", 4)));
    Poll();
    EXPECT_TRUE(trigger.IsFired());
    EXPECT_EQ(device.stops, 1);
    ASSERT_EQ(device.spiWrites.size(), 2);
    EXPECT_EQ(device.spiWrites[0].second, QByteArray(1, '\x0b'));
    EXPECT_EQ(device.spiWrites[1].second, QByteArray("\x0c\xf6\xff\x0a\x00", 5)) << "-10 and 10 bytes";
    EXPECT_DOUBLE_EQ(trigger.GetTriggerTime(), (100 - 3) * 0.5);
    EXPECT_EQ(values.values, (std::vector<double>{1, 2, 3, 4, 5}));
    EXPECT_TRUE(fast->IsFrameComplete());
    // The trigger state belongs to the hardware object and not to the interface, so the test puts
    // it back by hand.
    trigger.Reset();
    trigger.SetInhibited(false);
}

} // namespace
