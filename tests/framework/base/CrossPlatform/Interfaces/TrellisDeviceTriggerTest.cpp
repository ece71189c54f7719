// The Trellis device's own trigger: the record that arms it, and what it
// does for an interface without a device or a manager.
#include "HardwareFixture.h"

#include "Hardware/NorvaPollContext.h"
#include "Hardware/NorvaSensor.h"
#include "Interfaces/TrellisDeviceTrigger.h"
#include "Interfaces/TrellisInterface.h"

#include <limits>
#include <string>

namespace {

struct TriggerFlagsCase
{
    const char* name;
    double rawLevel;
    int edgeKind;
    int index;
    qint16 level;
    quint16 flags;
};

class TrellisTriggerFlagsTest : public ::testing::TestWithParam<TriggerFlagsCase>
{
};

TEST_P(TrellisTriggerFlagsTest, TheEdgeAndTheMeasurementsLowBitsMakeTheFlagsAndTheLevelSaturates)
{
    const TriggerFlagsCase& c = GetParam();
    const TrellisDeviceTrigger::Record record =
        TrellisDeviceTrigger::MakeRecord(c.rawLevel, c.edgeKind, c.index, 0.0, 0.0, 0.001);
    EXPECT_EQ(record.level, c.level);
    EXPECT_EQ(record.flags, c.flags);
}

// The flags start as 0x10 plus the low four bits of the index, so index 3 gives 0x13 and index
// 0x25 gives 0x15. Edge kind 1 adds 0x80, kind 2 adds 0x20, and kinds 0 and 3 add nothing. The
// level is cut toward zero, 10.7 to 10 and -10.7 to -10, a far too low one stops at -32768, and a
// NaN becomes 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrellisTriggerFlagsTest,
    ::testing::Values(TriggerFlagsCase{"NoEdge", 10.7, 0, 3, 10, 0x13},
                      TriggerFlagsCase{"EdgeOne", 10.7, 1, 3, 10, 0x93},
                      TriggerFlagsCase{"EdgeTwo", -10.7, 2, 3, -10, 0x33},
                      TriggerFlagsCase{"EdgeThree", 0.0, 3, 3, 0, 0x13},
                      TriggerFlagsCase{"IndexKeepsItsLowFourBits", 0.0, 0, 0x25, 0, 0x15},
                      TriggerFlagsCase{"NotANumber", std::numeric_limits<double>::quiet_NaN(), 1, 0, 0, 0x90},
                      TriggerFlagsCase{"FarBelow", -1e9, 0, 0, -32768, 0x10}),
    [](const ::testing::TestParamInfo<TriggerFlagsCase>& info) { return std::string(info.param.name); });

TEST(TrellisDeviceTrigger, TheRecordIsLittleEndianWithItsFixedWord)
{
    // Five 16-bit words of ten bytes: -2 is feff, 3 is 0300, 0x0104 is 0401, then comes the fixed
    // ffff that is set by no field here, and last the flags as 9300.
    TrellisDeviceTrigger::Record record;
    record.level = -2;
    record.preTrigger = 3;
    record.postTrigger = 0x0104;
    record.flags = 0x93;
    EXPECT_EQ(record.Encode(), QByteArray::fromHex("feff03000401ffff9300"));
}

TEST_F(HardwareTest, WithoutADeviceTheTriggerIsNeitherArmedNorRead)
{
    NorvaSensor sensor(nullptr, SensorHost());
    TrellisInterface managed(4, nullptr, Host());
    TrellisDeviceTrigger trigger(managed);
    EXPECT_FALSE(trigger.Arm(0, &sensor, 0.01));
    NorvaPollContext poll(&hardware->GetNorvaTriggerState(), hardware, nullptr, nullptr);
    EXPECT_FALSE(trigger.ReadFrame(0, &sensor, poll));
    // An inhibited state would mean that the device watches the level. After a refused arm nothing
    // watches it there, so the manager's own trigger has to stay active.
    EXPECT_FALSE(hardware->GetNorvaTriggerState().IsInhibited());

    // Without a manager there is no trigger to arm: nothing is asked of it.
    TrellisInterface alone(4, nullptr, nullptr);
    TrellisDeviceTrigger unmanaged(alone);
    EXPECT_TRUE(unmanaged.Arm(0, &sensor, 0.01));
}

} // namespace
