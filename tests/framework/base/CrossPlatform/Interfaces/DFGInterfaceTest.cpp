// The function generator: each output setting as the device's vendor request,
// the output following the run, and the once-a-second status check raising
// the output's overcurrent and RMS events.
#include "Interfaces/DFGInterface.h"
#include "Hardware/NorvaInterfaceChannel.h"
#include "Hardware/NorvaOutput.h"
#include "fakes/FakeMonotonicClock.h"
#include "fakes/FakeUsbDevice.h"
#include "fakes/ScopedDatasheetSet.h"

#include <gtest/gtest.h>

#include <QtEndian>

#include <vector>

namespace {

// The generator's USB side: records every OUT request and answers the two
// status reads with what the test sets.
class FunctionGeneratorDevice : public FakeUsbDevice
{
public:
    FunctionGeneratorDevice() : FakeUsbDevice(10) {}

    struct Sent
    {
        int request;
        int value;
        int index;
        bool operator==(const Sent& other) const
        {
            return request == other.request && value == other.value && index == other.index;
        }
    };

    bool VendorRequestOut(int request, int value, int index, const void*, int length) override
    {
        // Recorded before the result is worked out, so a request that fails still shows in sent;
        // the two-request test needs that to see which request was tried.
        sent.push_back({request, value, index});
        return length == 0 && !failOut;
    }
    bool VendorRequestIn(int request, int, int, void* buffer, int length, int* transferred) override
    {
        // Counted before the failure check, so reads holds the attempts, failed ones included.
        ++reads;
        if (failIn || length != 4)
            return false;
        // A request other than the overcurrent one gets the RMS value. Both go out as
        // little-endian 32-bit integers whatever the host's byte order.
        qToLittleEndian<qint32>(request == DFGInterface::kReadOvercurrent ? overcurrent : rms, buffer);
        if (transferred)
            *transferred = 4;
        return true;
    }
    std::vector<int> Requests() const
    {
        std::vector<int> requests;
        for (const Sent& s : sent)
            requests.push_back(s.request);
        return requests;
    }

    std::vector<Sent> sent;
    bool failOut = false;
    bool failIn = false;
    qint32 overcurrent = 0;
    // In thousandths: 1500 here reaches the RMS event as 1.5.
    qint32 rms = 0;
    int reads = 0;
};

struct OutputReadings : ZEventHandlerHost
{
    void OnRms(Zuzer::IOutput&, Zuzer::RMSChangedEventArgs& args) { rms.push_back(args.GetRMS()); }
    void OnOvercurrent(Zuzer::IOutput&, Zuzer::OvercurrentChangedEventArgs& args)
    {
        overcurrent.push_back(args.IsOvercurrent());
    }
    std::vector<double> rms;
    std::vector<bool> overcurrent;
};

class DFGTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(dfg.GetOutputs().size(), 1);
        output = dynamic_cast<NorvaOutput*>(dfg.GetOutputs().front());
        ASSERT_NE(output, nullptr);
        output->RMSChanged.AddHandler(MakeDelegate(&readings, &OutputReadings::OnRms));
        output->OvercurrentChanged.AddHandler(MakeDelegate(&readings, &OutputReadings::OnOvercurrent));
        ASSERT_TRUE(dfg.SetDriver(&device));
        // Attaching the driver already sends the whole configuration; dropping it here leaves each
        // test with just the requests it causes itself.
        device.sent.clear();
    }
    void TearDown() override
    {
        // readings is declared last and so destroyed before dfg, whose output still holds
        // delegates to it; the handlers have to come off while both exist.
        output->RMSChanged.RemoveHandler(MakeDelegate(&readings, &OutputReadings::OnRms));
        output->OvercurrentChanged.RemoveHandler(MakeDelegate(&readings, &OutputReadings::OnOvercurrent));
    }

    // The order of these members matters: the datasheets are in place before dfg is built, and the
    // clock and device that dfg gets by pointer outlive it.
    ScopedDatasheetSet sheets{QStringLiteral(KINETRA_FIXTURES_DIR "/SerialInterfaces")};
    FakeMonotonicClock clock;
    FunctionGeneratorDevice device;
    DFGInterface dfg{nullptr, nullptr, &clock};
    NorvaOutput* output = nullptr;
    OutputReadings readings;
};

using Sent = FunctionGeneratorDevice::Sent;

TEST_F(DFGTest, SettingsTravelAsTheirRequestsWithTheValueSplitInTwoWords)
{
    output->SetFrequency(1234.5678);
    output->SetDCVoltage(-2.5);
    output->SetCurrentLimitType(3);
    ASSERT_DOUBLE_EQ(output->GetDCVoltage(), -2.5);
    EXPECT_TRUE(dfg.ApplyOutputFrequency(output));
    EXPECT_TRUE(dfg.ApplyOutputDCVoltage(output));
    EXPECT_TRUE(dfg.ApplyOutputCurrentLimitType(output));
    // Value carries the low 16 bits and index the high 16. 1234.5678 Hz becomes 1234567
    // thousandths (the last 0.8 is dropped, not rounded up), which is 0x0012D687. -2.5 V becomes
    // -2500, in two's complement 0xFFFFF63C, so the sign fills the index word. The DC voltage
    // takes two requests, 67 and then 70 with 2500, so three calls give four entries.
    EXPECT_EQ(device.sent,
              (std::vector<Sent>{{66, 0xD687, 0x12}, {67, 0xF63C, 0xFFFF}, {70, 2500, 0}, {73, 550, 0}}));

    // 1.001 Hz × 1000 falls a binary fraction short of 1001.
    device.sent.clear();
    output->SetFrequency(1.001);
    EXPECT_TRUE(dfg.ApplyOutputFrequency(output));
    EXPECT_EQ(device.sent, (std::vector<Sent>{{66, 1001, 0}}));
}

TEST_F(DFGTest, WaveTypesAndCurrentLimitsMapToTheDevicesCodes)
{
    // Wave types 6 and 15 give code 0, the same as type 1. Limit types 3 and -1 give 550, the
    // value of type 0, which is why type 3 sends 550 in the test above.
    struct Case
    {
        int value;
        int code;
    } waves[] = {{1, 0}, {2, 1}, {6, 0}, {9, 5}, {14, 10}, {15, 0}},
      limits[] = {{0, 550}, {1, 1100}, {2, 1500}, {3, 550}, {-1, 550}};
    for (const Case& c : waves)
        EXPECT_EQ(DFGInterface::WaveTypeCode(c.value), c.code) << c.value;
    for (const Case& c : limits)
        EXPECT_EQ(DFGInterface::CurrentLimitValue(c.value), c.code) << c.value;
}

TEST_F(DFGTest, TwoRequestSettingsSendTheSecondOnlyAfterTheFirst)
{
    device.failOut = true;
    EXPECT_FALSE(dfg.ApplyOutputScale(output));
    EXPECT_FALSE(dfg.ApplyOutputDCVoltage(output));
    // One request from each call: the scale stops after 68 and the DC voltage after 67, so its
    // second request, 70, is not sent.
    EXPECT_EQ(device.Requests(), (std::vector<int>{68, 67}));
}

TEST_F(DFGTest, EnablingSendsEverySettingFirstAndDisablingOnlySwitchesOff)
{
    output->SetEnabled(false);
    EXPECT_EQ(device.sent, (std::vector<Sent>{{65, 1, 0}}));
    device.sent.clear();
    output->SetEnabled(true);
    // Fourteen settings go first and the switch, request 65, last, so the output comes on with its
    // configuration already in the device. The switch is inverted: value 0 is on and 1 is off.
    EXPECT_EQ(device.Requests(),
              (std::vector<int>{64, 66, 68, 69, 67, 70, 71, 72, 73, 74, 75, 76, 77, 78, 65}));
    EXPECT_EQ(device.sent.back(), (Sent{65, 0, 0}));
}

TEST_F(DFGTest, ANewDriverGetsTheWholeConfigurationAndNoneGetsNothing)
{
    FunctionGeneratorDevice other;
    EXPECT_TRUE(dfg.SetDriver(&other));
    EXPECT_EQ(other.sent.front(), (Sent{65, 1, 0})) << "the output starts switched off";
    EXPECT_EQ(other.sent.size(), 15u);
    // other is local to this test while dfg lives on until the fixture is destroyed, so the driver
    // has to be detached before the test returns.
    EXPECT_TRUE(dfg.SetDriver(nullptr));
    EXPECT_EQ(dfg.GetUsbDriver(), nullptr);
    EXPECT_FALSE(dfg.ApplyOutputFrequency(output));
    EXPECT_FALSE(dfg.SendCommand(64, 1));
}

TEST_F(DFGTest, StatusIsCheckedOnceASecondAndOnlyChangesAreRaised)
{
    device.rms = 1500;
    device.overcurrent = 1;
    dfg.PollForConnections();
    EXPECT_EQ(device.reads, 2);
    clock.AdvanceMs(500);
    dfg.PollForConnections();
    EXPECT_EQ(device.reads, 2) << "500 ms later the status is not asked again";
    EXPECT_EQ(readings.rms, std::vector<double>{1.5});
    EXPECT_EQ(readings.overcurrent, std::vector<bool>{true});
    double value = 0.0;
    EXPECT_TRUE(dfg.GetOutputReading(output, 0, &value));
    EXPECT_DOUBLE_EQ(value, 1.5);
    EXPECT_TRUE(dfg.GetOutputReading(output, 1, &value));
    EXPECT_DOUBLE_EQ(value, 1.0);
    value = 7.0;
    // Index 0 is the RMS and index 1 the overcurrent state as a number; index 2 is refused and
    // leaves the caller's value untouched.
    EXPECT_FALSE(dfg.GetOutputReading(output, 2, &value));
    EXPECT_EQ(value, 7.0);

    // Makes 500 + 600 = 1100 ms since the last check that really read the device; the skipped poll
    // must not have restarted the second.
    clock.AdvanceMs(600);
    dfg.PollForConnections();
    EXPECT_EQ(device.reads, 4);
    EXPECT_EQ(readings.rms.size(), 1u) << "an unchanged reading raises nothing";

    // A failed read counts as no overcurrent and an RMS of 0.
    device.failIn = true;
    clock.AdvanceMs(1001);
    dfg.PollForConnections();
    EXPECT_EQ(readings.rms, (std::vector<double>{1.5, 0.0}));
    EXPECT_EQ(readings.overcurrent, (std::vector<bool>{true, false}));
}

TEST_F(DFGTest, StatusChecksGoOnPastWhereAMillisecondCounterWraps)
{
    // 2^32 ms (49.7 days) of uptime: a 32-bit tick count wraps there, and
    // "now > last + 1000" never held again for the check before the wrap.
    clock.AdvanceMs(4294967296.0 - 500.0);
    dfg.PollForConnections();
    for (int second = 1; second <= 3; ++second) {
        clock.AdvanceMs(1001);
        dfg.PollForConnections();
        // The poll before the wrap made the first two reads; the next one, at 2^32 + 501 ms, has
        // to bring them to 4, and the later ones to 6 and 8.
        EXPECT_EQ(device.reads, 2 * (second + 1)) << second;
    }
}

TEST_F(DFGTest, TheOutputFollowsTheRunInRunMode)
{
    output->SetEnableMode(NorvaOutput::kModeDuringRuns);
    device.sent.clear();
    EXPECT_TRUE(dfg.PrepareSampling());
    EXPECT_TRUE(output->IsEnabled());
    EXPECT_EQ(device.sent.back(), (Sent{65, 0, 0}));
    EXPECT_TRUE(dfg.StopSampling());
    EXPECT_FALSE(output->IsEnabled());
    EXPECT_EQ(device.sent.back(), (Sent{65, 1, 0}));
}

} // namespace
