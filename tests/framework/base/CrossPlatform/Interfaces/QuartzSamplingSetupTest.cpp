// The universal interface's run set-up: the scan list, the converter timing,
// the rounding of requested periods and the parameters a run preparation
// writes, on the emulated device.
#include "QuartzFixture.h"

#include "Hardware/INorvaDigitalAdapter.h"
#include "Hardware/NorvaTriggerState.h"
#include "Interfaces/QuartzSampleTiming.h"
#include "Interfaces/TrellisDigitalInterface.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace {

// The predicate refers to the local set, which is enough because the list is finished before this
// function returns.
QVector<qint8> ScanOf(bool quartz, std::set<int> channels)
{
    return QuartzSampleTiming::BuildScanList(quartz, [&channels](int c) { return channels.count(c) > 0; });
}

// Scan slots come in pairs, and a slot that no channel needs is filled with 22. Channel 11 is the
// exception, as its partner is 14. The Shale has no pairs: its channels are listed in ascending
// order, without filler.
TEST(QuartzScanListTest, PlacesChannelsOnTheirConverters)
{
    EXPECT_EQ(ScanOf(true, {11, 4}), (QVector<qint8>{11, 14, 4, 22}));
    // 9 needs an odd slot, 8 an even one: 8 comes first in the order.
    EXPECT_EQ(ScanOf(true, {9, 8}), (QVector<qint8>{8, 9}));
    // Channels 12 and 7 both need the first slot of a pair, so they cannot share one and each gets
    // its own with a filler.
    EXPECT_EQ(ScanOf(true, {12, 7}), (QVector<qint8>{12, 22, 7, 22}));
    // An alias in the second built-in group places its converter channel.
    EXPECT_EQ(ScanOf(true, {4 + 37}), (QVector<qint8>{4, 22}));
    EXPECT_TRUE(ScanOf(true, {}).isEmpty());
    // Index 3 + 8 is an alias of channel 3 and is listed as 3, as 4 + 37 is listed as 4 above.
    EXPECT_EQ(ScanOf(false, {5, 2, 3 + 8}), (QVector<qint8>{2, 3, 5}));
}

// One request and the rate expected for it. The averaging is the number of conversions behind each
// sample, and stepNs is the time of one conversion step, which stays 0 in the Shale cases.
struct RateCase
{
    const char* name;
    bool quartz;
    double seconds;
    QVector<qint8> scan;
    bool roundUp;
    double achieved;
    int averaging;
    qint64 stepNs;
};

class QuartzRateTest : public ::testing::TestWithParam<RateCase>
{
};

TEST_P(QuartzRateTest, GivesThePeriodTheConvertersRun)
{
    const RateCase& c = GetParam();
    const QuartzSampleTiming::Rate rate = QuartzSampleTiming::ComputeRate(c.quartz, c.seconds, c.scan, c.roundUp);
    EXPECT_NEAR(rate.seconds, c.achieved, 1e-12);
    EXPECT_EQ(rate.averaging, c.averaging);
    EXPECT_EQ(rate.stepNs, c.stepNs);
}

// For the Quartz the period is averaging times step times the steps in a scan. One pair gives 200
// * 5000 ns = 1 ms, and two pairs 1 * 500 * 2 = 1 us. Three pairs count as four steps: 10 * 250 *
// 4 = 10 us. For the Shale, 1.5 us becomes 1 us with one even and one odd channel, but 2 us when
// both are odd.
INSTANTIATE_TEST_SUITE_P(
    Rates, QuartzRateTest,
    ::testing::Values(RateCase{"ShaleRoundsDown", false, 25e-6, {2}, false, 20e-6, 1, 0},
                      RateCase{"ShaleRoundsUp", false, 25e-6, {2}, true, 40e-6, 1, 0},
                      RateCase{"ShaleAverages", false, 500e-6, {2}, false, 500e-6, 10, 0},
                      RateCase{"ShaleMixedParity", false, 1.5e-6, {2, 3}, false, 1e-6, 1, 0},
                      RateCase{"ShaleSameParity", false, 1.5e-6, {3, 5}, false, 2e-6, 1, 0},
                      RateCase{"QuartzOnePairMillisecond", true, 0.001, {4, 22}, false, 0.001, 200, 5000},
                      RateCase{"QuartzThreePairsStepByFour", true, 1e-5, {11, 14, 4, 22, 5, 22}, false, 1e-5, 10,
                               250},
                      RateCase{"QuartzFastPairsLimited", true, 2e-7, {11, 14, 4, 22}, false, 1e-6, 1, 500},
                      // No pairs: timed as one, not divided by zero.
                      RateCase{"QuartzEmptyScan", true, 0.001, {}, false, 0.001, 200, 5000},
                      RateCase{"Nothing", true, 0.0, {4, 22}, false, 0.0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Short periods keep whole microseconds, so 12.3 us becomes 12. From a minute on the device runs
// at 1 s and the decimation thins it, 90 for 90 s; 59 s needs none and gives 0. Fast trigger
// periods are held between 0.00004 and 0.1.
TEST(QuartzPeriodTest, DevicePeriodsAreWholeUnits)
{
    EXPECT_DOUBLE_EQ(QuartzSampleTiming::RoundDevicePeriod(2.0004), 2.0);
    EXPECT_DOUBLE_EQ(QuartzSampleTiming::RoundDevicePeriod(12.3e-6), 12e-6);
    // A minute and more: whole seconds, the device's 1 s times round(p).
    EXPECT_DOUBLE_EQ(QuartzSampleTiming::RoundDevicePeriod(90.4), 90.0);
    EXPECT_EQ(QuartzSampleTiming::DecimationFor(90.0), 90);
    EXPECT_EQ(QuartzSampleTiming::DecimationFor(59.0), 0);
    EXPECT_DOUBLE_EQ(QuartzSampleTiming::FastTriggerPeriod(0.00003), 0.00004);
    EXPECT_DOUBLE_EQ(QuartzSampleTiming::FastTriggerPeriod(0.00004), 0.00004);
    EXPECT_DOUBLE_EQ(QuartzSampleTiming::FastTriggerPeriod(0.5), 0.1);
}

using QuartzSetupTest = QuartzTest;

// The same call follows different rules by channel: the fast sensor on a port is raised to the
// 0.00004 limit, and a digital channel gets whole units. On an analog channel the call also has a
// side effect, as it stores the request in the run state.
TEST_F(QuartzSetupTest, RoundsRequestsByChannelKind)
{
    Make(QuartzInterface::kQuartzType);
    NorvaSensor* fast = Place(0, kFast);
    NorvaSensor* digital = Place(23, kVolts);
    NorvaSensor* analog = Place(4, kVolts);
    ASSERT_TRUE(fast && digital && analog);
    EXPECT_DOUBLE_EQ(quartz->RoundSamplePeriod(fast, 0.00003, true), 0.00004);
    EXPECT_DOUBLE_EQ(quartz->RoundSamplePeriod(digital, 2.0004, false), 2.0);
    EXPECT_DOUBLE_EQ(quartz->RoundSamplePeriod(digital, 12.3e-6, false), 12e-6);
    EXPECT_DOUBLE_EQ(quartz->RoundSamplePeriod(digital, 90.4, false), 90.0);
    EXPECT_DOUBLE_EQ(quartz->RoundSamplePeriod(analog, 0.002, false), 0.002);
    EXPECT_DOUBLE_EQ(quartz->GetRunState().lastRequestedAnalogPeriod, 0.002);
    // The request of 75.3 is rounded to 75 but not stored, so the 0.002 from the call before must
    // still be there.
    EXPECT_DOUBLE_EQ(quartz->RoundSamplePeriod(analog, 75.3, false), 75.0);
    EXPECT_DOUBLE_EQ(quartz->GetRunState().lastRequestedAnalogPeriod, 0.002) << "10 s and more are not kept";
}

TEST_F(QuartzSetupTest, PreparationWritesTheScanListAndConverterTiming)
{
    Make(QuartzInterface::kQuartzType);
    NorvaSensor* eleven = Place(11, kVolts);
    NorvaSensor* four = Place(4, kVolts);
    ASSERT_TRUE(eleven && four);
    eleven->SetSamplePeriod(0.001);
    four->SetSamplePeriod(0.001);
    // Forgets the requests made while the interface was built and the sensors were placed, so the
    // checks on 0x61 and 0x62 cover the preparation alone.
    emulator.ClearRequests();
    ASSERT_TRUE(quartz->PrepareSampling());
    // The bytes are the scan list 11, 14, 4, 22. Its two pairs share the millisecond: 200
    // conversions * 2500 ns * 2 = 1 ms, which explains the 200 and the 2500 checked below.
    EXPECT_EQ(emulator.GetScanList(), QByteArray("\x0b\x0e\x04\x16", 4));
    EXPECT_EQ(emulator.GetRegister(4, 11), 200u);
    EXPECT_EQ(emulator.GetRegister(4, 12), 200u);
    EXPECT_EQ(emulator.GetRegister(0, 16), 2500u * 1000u);
    EXPECT_NEAR(quartz->GetRunState().conversionTime, 2500e-9, 1e-15);
    EXPECT_EQ(emulator.GetRegister(0, 7), 0u) << "no trigger";
    // Everything went in batches.
    EXPECT_TRUE(emulator.GetRequests(0x61).isEmpty());
    EXPECT_FALSE(emulator.GetRequests(0x62).isEmpty());
}

// The converter channels are scanned on one clock: a period set for one of
// their sensors is every one's.
TEST_F(QuartzSetupTest, SensorsOnTheConverterChannelsShareTheirPeriod)
{
    Make(QuartzInterface::kQuartzType);
    NorvaSensor* eleven = Place(11, kVolts);
    NorvaSensor* four = Place(4, kVolts);
    NorvaSensor* port = Place(0, kCount16);
    ASSERT_TRUE(eleven && four && port);
    EXPECT_EQ(eleven->GetRateLinkedSensors(), QVector<Zuzer::ISensor*>{four});
    EXPECT_EQ(four->GetRateLinkedSensors(), QVector<Zuzer::ISensor*>{eleven});
    EXPECT_TRUE(port->GetRateLinkedSensors().isEmpty());
    eleven->SetSamplePeriod(0.004);
    EXPECT_DOUBLE_EQ(four->GetSamplePeriod(true), eleven->GetSamplePeriod(true));
    // Read before the second change, so that the last check can show the port's period did not
    // move with the converter channels.
    const double portPeriod = port->GetSamplePeriod(true);
    // Set through the other sensor this time, to show that the link works in both directions.
    four->SetSamplePeriod(0.02);
    EXPECT_DOUBLE_EQ(eleven->GetSamplePeriod(true), four->GetSamplePeriod(true));
    EXPECT_DOUBLE_EQ(port->GetSamplePeriod(true), portPeriod);
}

// A motion adapter on a port streams at the pace of the motion sensor on its
// first input, undecimated, whatever its own period.
TEST_F(QuartzSetupTest, AMotionAdapterOnAPortTakesThePeriodOfItsMotionSensor)
{
    TrellisDigitalInterface::RegisterCreator(nullptr);
    Make(QuartzInterface::kQuartzType);
    NorvaSensor* adapter = Place(0, INorvaDigitalAdapter::kMotionAdapter);
    ASSERT_NE(adapter, nullptr);
    auto* digital =
        dynamic_cast<TrellisDigitalInterface*>(hardware->Roster().GetDigitalAdapterInterface(true));
    ASSERT_NE(digital, nullptr);
    ASSERT_GE(digital->IndexOfSensor(adapter), 0);
    auto* motion = dynamic_cast<NorvaSensor*>(digital->AddSensorToChannel(digital->GetChannel(0), kMotion, false));
    ASSERT_NE(motion, nullptr);
    ASSERT_EQ(motion->SetSamplePeriod(0.05), 0);
    // Taken by itself, 120 s would run at 1 s with a decimation of 120. The motion sensor's 0.05 s
    // has to win, giving 50000000 ns in the register and a decimation of 0.
    adapter->SetSamplePeriod(120.0);
    quartz->GetChannel(0)->SetManualChoice(true);
    ASSERT_TRUE(quartz->PrepareSampling());
    EXPECT_EQ(emulator.GetRegister(0, QuartzDriver::kRegisterPeriodNs), 50000000u);
    EXPECT_EQ(adapter->GetDecimation(), 0);
}

// The device is given 1000 ms and each sensor keeps one sample in 120, so 120 s comes from two
// places that have to agree.
TEST_F(QuartzSetupTest, LongConverterPeriodsRunAtOneSecondThinned)
{
    Make(QuartzInterface::kQuartzType);
    NorvaSensor* four = Place(4, kVolts);
    ASSERT_NE(four, nullptr);
    four->SetSamplePeriod(120.0);
    ASSERT_TRUE(quartz->PrepareSampling());
    EXPECT_EQ(emulator.GetRegister(4, 3), 1000u);
    EXPECT_EQ(four->GetDecimation(), 120);
}

// One sensor fills two channels, each with its own mode in register 201 but the same period of
// 50000000 ns. The start time of 0.0012 s is written as 1200 us in register 206, and register 207
// holds 200 more.
TEST_F(QuartzSetupTest, MotionSensorTakesTwoDigitalChannels)
{
    Make(QuartzInterface::kQuartzType);
    NorvaSensor* motion = Place(23, kMotion);
    ASSERT_NE(motion, nullptr);
    EXPECT_EQ(quartz->GetChannel(24)->GetSensor(), motion) << "it hears its echo on the next input";
    motion->SetSamplePeriod(0.05);
    motion->SetStartTime(0.0012);
    NorvaSensor* stamp = Place(25, kCount32);
    ASSERT_NE(stamp, nullptr);
    ASSERT_TRUE(quartz->PrepareSampling());
    EXPECT_EQ(emulator.GetRegister(23, 201), 10u);
    EXPECT_EQ(emulator.GetRegister(23, 206), 1200u);
    EXPECT_EQ(emulator.GetRegister(23, 207), 1400u);
    EXPECT_EQ(emulator.GetRegister(23, 3), 0u);
    EXPECT_EQ(emulator.GetRegister(23, 4), 50000000u);
    EXPECT_EQ(emulator.GetRegister(24, 201), 5u);
    EXPECT_EQ(emulator.GetRegister(24, 4), 50000000u);
    EXPECT_EQ(emulator.GetRegister(25, 201), 4u);
    EXPECT_EQ(emulator.GetRegister(25, 205), 100u);
}

// A span of 10 at a period of 0.001 would be 10000 samples, so the count is held at 4080. The
// short span of 0.002 is two periods and is written as 3.
TEST_F(QuartzSetupTest, ConverterTriggerCountsStopAtTheDeviceLimit)
{
    Make(QuartzInterface::kQuartzType);
    NorvaSensor* four = Place(4, kVolts);
    ASSERT_NE(four, nullptr);
    four->SetSamplePeriod(0.001);
    NorvaTriggerState& trigger = hardware->GetNorvaTriggerState();
    ASSERT_TRUE(trigger.SetTrigger(2, First(four), true, 1.0, 10.0, 0.002));
    ASSERT_TRUE(quartz->PrepareSampling());
    EXPECT_TRUE(trigger.IsInhibited()) << "the device watches the level";
    EXPECT_EQ(emulator.GetRegister(0, 9), 4080u);
    EXPECT_EQ(emulator.GetRegister(0, 10), 3u);
    // Readings of channel 4 are doubled, so a level of 1 V is 0.5 V at the converter. That gives
    // 1.9 * 4096 = 7782.4, cut to 7782.
    EXPECT_EQ(emulator.GetRegister(0, 7), 2u);
    // 1 V on a gain-1 input: (2 - 0.5 / 5) x 4096.
    EXPECT_EQ(emulator.GetRegister(0, 8), quint32((2.0 - 0.5 / 5.0) * 4096.0));
    trigger.Reset();
}

// The limit itself is accepted, and a hair above it is refused. One bad value rejects the whole
// set: with 0.1000001 for the current, the valid 0.01 and -0.02 are not taken either and the
// offsets stay 0.
TEST_F(QuartzSetupTest, ShaleCalibrationRefusesOffsetsBeyondATenthOfAVolt)
{
    for (double current : {0.1, 0.1000001}) {
        // After 8 zero bytes come four doubles: the two converter offsets, a value written to the
        // device in millionths (0.0625 as 62500), and the current offset.
        QByteArray payload(8, '\0');
        for (double value : {0.01, -0.02, 0.0625, current})
            payload.append(reinterpret_cast<const char*>(&value), sizeof value);
        emulator.SetConfigBlock(QuartzEmulator::MakeConfigBlock(payload));
        Make(QuartzInterface::kShaleType);
        const QuartzRunState& state = quartz->GetRunState();
        if (current == 0.1) {
            EXPECT_DOUBLE_EQ(state.converterOffsets[0], 0.01);
            EXPECT_DOUBLE_EQ(state.converterOffsets[1], -0.02);
            EXPECT_DOUBLE_EQ(state.outputCurrentOffset, 0.1);
            EXPECT_EQ(qint32(emulator.GetRegister(8, 19)), 62500);
        } else {
            EXPECT_DOUBLE_EQ(state.converterOffsets[0], 0.0) << "refused";
            EXPECT_DOUBLE_EQ(state.converterOffsets[1], 0.0);
        }
        // The next round needs a new interface, because the configuration block is read while one
        // is being set up.
        quartz.reset();
    }
}

// A calibration word is a raw reading times 1000, turned into volts on the same falling scale as
// samples. So 0 gives an offset of 10 V, 16384000 gives -10 V and 8192000 gives 0.
TEST_F(QuartzSetupTest, ConverterZeroWordsGiveTheirOffsets)
{
    QByteArray block = QuartzWords32({0, 16384000});
    block.resize(QuartzDriver::kAdcCalibrationSize);
    emulator.SetAdcCalibration(block);
    // Has to be set before Make, which would otherwise put its own zero-volt block in place of
    // this one.
    calibrationSet = true;
    Make(QuartzInterface::kQuartzType);
    EXPECT_DOUBLE_EQ(quartz->GetRunState().converterOffsets[0], 10.0);
    EXPECT_DOUBLE_EQ(quartz->GetRunState().converterOffsets[1], -10.0);
    block = QuartzWords32({8192000, 8192000});
    block.resize(QuartzDriver::kAdcCalibrationSize);
    emulator.SetAdcCalibration(block);
    // Calibrating again reads the new block into the running interface, without building another.
    ASSERT_TRUE(quartz->CalibrateClassicAnalogChannels(true));
    EXPECT_DOUBLE_EQ(quartz->GetRunState().converterOffsets[0], 0.0);
}

} // namespace

namespace {

// The ids are sorted so that the tests do not depend on the order in which the interface lists its
// sensors.
QVector<int> SelectableIds(QuartzInterface& quartz, int channel)
{
    QVector<QPair<QString, int>> sensors;
    EXPECT_TRUE(quartz.ListSelectableSensors(channel, sensors));
    QVector<int> ids;
    for (const auto& entry : sensors)
        ids.append(entry.second);
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Ports offer the two sensors of their group, and built-in channels offer just their own. An empty
// list is a valid answer: channel 35 has nothing to choose, yet the call still returns true.
TEST_F(QuartzSetupTest, ChannelsOfferTheirGroupsOrTheirBuiltInSensor)
{
    Make(QuartzInterface::kQuartzType);
    EXPECT_EQ(SelectableIds(*quartz, 0), (QVector<int>{7002, 7004}));
    EXPECT_EQ(SelectableIds(*quartz, 5), QVector<int>{7001});
    EXPECT_EQ(SelectableIds(*quartz, 23), QVector<int>{21130});
    EXPECT_EQ(SelectableIds(*quartz, 39), QVector<int>{20303});
    EXPECT_TRUE(SelectableIds(*quartz, 35).isEmpty());
    quartz.reset();
    Make(QuartzInterface::kShaleType);
    EXPECT_EQ(SelectableIds(*quartz, 1), (QVector<int>{7002, 7004}));
    EXPECT_EQ(SelectableIds(*quartz, 9), QVector<int>{20303});
    EXPECT_EQ(SelectableIds(*quartz, 13), QVector<int>{20306}) << "the Shale's last alias is its output current";
    EXPECT_EQ(SelectableIds(*quartz, 7), QVector<int>{21130});
}

} // namespace
