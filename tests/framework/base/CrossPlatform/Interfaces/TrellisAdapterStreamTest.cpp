// The digital adapters' streams decoded into their ports: what is too short,
// of another sensor or for a gate port not yet given its mode, and the newer
// gate's counter, one sample a second.
#include "TrellisDigitalFixture.h"

#include "Interfaces/TrellisAdapterStream.h"

#include <string>

namespace {

struct UndecodedCase
{
    const char* name;
    int adapterId;
    int bytes;
};

class AdapterStreamUndecodedTest : public DigitalAdapterTest,
                                   public ::testing::WithParamInterface<UndecodedCase>
{
};

TEST_P(AdapterStreamUndecodedTest, NoWholeRecordOfAnAdapterLeavesThePortAsItWas)
{
    const UndecodedCase& c = GetParam();
    FakeNorvaSensor& twoInput = MakeAdapter(1128);
    ASSERT_TRUE(adapter->AddDigitalSensor(&twoInput, 0));
    TrellisDigitalInterface::Port port = adapter->GetPorts()[0];
    port.channels.resize(4);
    const QByteArray bytes(c.bytes, char(0x0F));
    TrellisAdapterStream stream(*adapter);
    stream.Decode(c.adapterId, port, reinterpret_cast<const uchar*>(bytes.constData()), bytes.size(), false,
                  nullptr);
    EXPECT_EQ(port.state, -1);
    EXPECT_EQ(port.timeBase, 0.0);
}

INSTANTIATE_TEST_SUITE_P(Cases, AdapterStreamUndecodedTest,
                         ::testing::Values(UndecodedCase{"NotAnAdapter", 5001, 21},
                                           UndecodedCase{"TwoInputPartRecord", 1128, 6},
                                           UndecodedCase{"NewerGatePartRecord", kDeftGate2055, 2},
                                           UndecodedCase{"OlderGateOnAPortWithoutItsMode", kDeftGate, 15}),
                         [](const ::testing::TestParamInfo<UndecodedCase>& info) {
                             return std::string(info.param.name);
                         });

// A record of the newer gate: flags (time-base step 0x10, input bits) and a
// 3 µs tick count.
QByteArray GateRecord(int flags, int ticks)
{
    const char bytes[3] = {char(flags), char(ticks & 0xFF), char((ticks >> 8) & 0xFF)};
    return QByteArray(bytes, 3);
}

TEST_F(DigitalAdapterTest, TheNewerGatesCounterGivesItsRisingEdgesOnceASecondOfStreamTime)
{
    FakeNorvaSensor& gate = MakeAdapter(kDeftGate2055);
    ASSERT_TRUE(adapter->AddDigitalSensor(&gate, 0));
    NorvaSensor& counter = MakeCounter();
    ASSERT_TRUE(Place(counter, 1));
    for (const auto& measurement : counter.GetAllMeasurements())
        measurement->ConfigureSampleBuffer(NorvaHardware::kSampleBufferPairs, true);
    PairListener counts(*counter.FindMeasurementById(0));
    ASSERT_TRUE(adapter->PrepareSampling());
    ASSERT_TRUE(adapter->GetPorts()[0].channels[1].counter);

    // Input 1 rises twice within the first second; each time-base step adds
    // 0.196608 s.
    QByteArray stream = GateRecord(0x00, 0) + GateRecord(0x02, 1000) + GateRecord(0x10, 0) +
                        GateRecord(0x12, 0) + GateRecord(0x10, 0) + GateRecord(0x10, 0);
    ASSERT_TRUE(Process(*adapter, gate, stream));
    EXPECT_TRUE(counts.values.empty()) << "not a second yet";
    ASSERT_TRUE(Process(*adapter, gate, GateRecord(0x10, 0) + GateRecord(0x10, 10000)));
    EXPECT_EQ(counts.values, (std::vector<double>{2.0}));
    EXPECT_TRUE(Events().empty()) << "a counter's edges are no events";
}

} // namespace
