#include "Interfaces/BLELinkEvents.h"

#include "HardwareInterfaces/ZuzerError.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

struct LinkErrorCase
{
    const char* name;
    std::function<void(BLELinkEvents&)> report;
    int expected;
    bool linkDropped;
};

class LinkErrorTest : public ::testing::TestWithParam<LinkErrorCase>
{
};

} // namespace

// Each report of the driver becomes the manager's error code, which the poll
// takes once.
TEST_P(LinkErrorTest, TheDriversReportBecomesTheManagersError)
{
    BLELinkEvents link;
    GetParam().report(link);
    EXPECT_EQ(link.GetPendingError(), GetParam().expected);
    EXPECT_EQ(link.TakePendingError(), GetParam().expected);
    EXPECT_EQ(link.TakePendingError(), 0);
    EXPECT_EQ(link.TakeLinkDropped(), GetParam().linkDropped);
    EXPECT_FALSE(link.TakeLinkDropped());
}

INSTANTIATE_TEST_SUITE_P(
    Reports, LinkErrorTest,
    ::testing::Values(
        LinkErrorCase{"LinkLost", [](BLELinkEvents& l) { l.OnError(BLELinkEvents::kLinkLostCode); },
                      BLELinkEvents::kLinkLostError, false},
        LinkErrorCase{"OtherDriverError", [](BLELinkEvents& l) { l.OnError(7); },
                      Zuzer::ZuzerError::DataReadError, false},
        LinkErrorCase{"DeviceOverflow", [](BLELinkEvents& l) { l.OnDeviceError(3); },
                      Zuzer::ZuzerError::DataOverflowError, false},
        LinkErrorCase{"OtherDeviceError", [](BLELinkEvents& l) { l.OnDeviceError(2); },
                      Zuzer::ZuzerError::DataReadError, false},
        LinkErrorCase{"DisconnectedCleanly", [](BLELinkEvents& l) { l.OnDisconnected(0); }, 0, true},
        LinkErrorCase{"DisconnectedWithACode", [](BLELinkEvents& l) { l.OnDisconnected(19); },
                      Zuzer::ZuzerError::GeneralError, true},
        LinkErrorCase{"LaterReportWins", [](BLELinkEvents& l) {
                          l.OnDeviceError(3);
                          l.OnError(BLELinkEvents::kLinkLostCode);
                      },
                      BLELinkEvents::kLinkLostError, false}),
    [](const ::testing::TestParamInfo<LinkErrorCase>& info) { return std::string(info.param.name); });

// A new driver forgets the old one's error and removal; a drop stays for the
// poll that takes the old driver out of the firmware registry.
TEST(BLELinkEvents, ANewLinkForgetsTheOldOnesErrorAndRemoval)
{
    BLELinkEvents link;
    link.OnRemoved();
    link.OnDisconnected(5);
    link.StartLink();
    EXPECT_EQ(link.TakePendingError(), 0);
    EXPECT_FALSE(link.TakeRemoved());
    EXPECT_TRUE(link.TakeLinkDropped());

    link.OnRemoved();
    EXPECT_TRUE(link.TakeRemoved());
    EXPECT_FALSE(link.TakeRemoved());
    link.OnDisconnected(0);
    link.ForgetLinkDropped();
    EXPECT_FALSE(link.TakeLinkDropped());
}

TEST(BLELinkEvents, TheLatestBatteryReportIsKept)
{
    BLELinkEvents link;
    link.OnBatteryInfo(3900, 80, false);
    link.OnBatteryInfo(3400, 9, true);
    EXPECT_EQ(link.GetBatteryMillivolts(), 3400);
    EXPECT_EQ(link.GetBatteryPercent(), 9);
    EXPECT_TRUE(link.IsBatteryLow());
}
