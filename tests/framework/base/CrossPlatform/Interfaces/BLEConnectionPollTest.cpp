// The wireless interface's connection poll: what the driver's threads
// reported, the first poll of a new connection and the question about a
// device holding logged data.
#include "BLEInterfaceFixture.h"

namespace {

class BLEConnectionPollTest : public BLEInterfaceTest
{
};

} // namespace

// The log status payload: logging flag, then the 24-bit logged length.
struct BLEHarvestCase
{
    const char* name;
    QByteArray status;
    bool newDataFlag;
    bool shift;
    // How often the user is asked about the logged data; 0 means the device is connected without a
    // question.
    int questions;
};

class BLEHarvestTest : public BLEInterfaceTest, public ::testing::WithParamInterface<BLEHarvestCase>
{
};

// A device that is logging leads to a question even with a length of zero. Otherwise there must be
// logged data, and either its new-data flag is set or Shift is held. So the same status bytes ask
// in NewData and OldDataWithShift but not in OldData.
TEST_P(BLEHarvestTest, AsksBeforeConnectingADeviceWithLoggedData)
{
    const BLEHarvestCase& c = GetParam();
    sensor.SetReply(kBLELogStatusCommand, {0, c.status});
    sensor.SetReply(37, {0, QByteArray(1, c.newDataFlag ? 1 : 0)});
    shift.down = c.shift;
    // The user declines whenever asked, so each case with a question must end without a driver.
    events.harvestAnswer = false;
    ASSERT_TRUE(wireless->ConnectToHardware(sensor.GetName()));
    // Connecting by name announces nothing yet; the question and the connected event both come
    // from this first poll.
    wireless->PollForConnections();
    EXPECT_EQ(events.harvestQuestions, c.questions);
    if (c.questions > 0) {
        EXPECT_EQ(events.connected, 0) << "a declined device is not announced";
        EXPECT_EQ(wireless->GetBLEDriver(), nullptr) << "and is let go";
    } else {
        EXPECT_EQ(events.connected, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Status, BLEHarvestTest,
    ::testing::Values(BLEHarvestCase{"Logging", QByteArray("\x01\x00\x00\x00", 4), false, false, 1},
                      BLEHarvestCase{"NewData", QByteArray("\x00\x10\x00\x00", 4), true, false, 1},
                      BLEHarvestCase{"NewDataButEmpty", QByteArray("\x00\x00\x00\x00", 4), true, false, 0},
                      BLEHarvestCase{"OldData", QByteArray("\x00\x10\x00\x00", 4), false, false, 0},
                      BLEHarvestCase{"OldDataWithShift", QByteArray("\x00\x10\x00\x00", 4), false, true, 1},
                      BLEHarvestCase{"NothingWithShift", QByteArray("\x00\x00\x00\x00", 4), false, true, 0}),
    [](const ::testing::TestParamInfo<BLEHarvestCase>& info) { return std::string(info.param.name); });

struct BLEDeviceErrorCase
{
    const char* name;
    std::function<void(BLEInterface&)> report;
    // The code expected from the error event and from GetErrorCode, which is not the number the
    // driver passed in.
    int code;
    bool driverKept;
};

class BLEDeviceErrorTest : public BLEInterfaceTest, public ::testing::WithParamInterface<BLEDeviceErrorCase>
{
};

// A report made on the driver's thread is only stored. The next poll raises it on the polling
// thread, lets the driver go unless the error leaves the link usable, and clears the report so
// that it is not raised again.
TEST_P(BLEDeviceErrorTest, NextConnectionPollReportsTheCode)
{
    ASSERT_NE(Connect(), nullptr);
    // The driver reports from its own thread.
    std::thread transport([this] { GetParam().report(*wireless); });
    // Waiting for the thread makes sure the report is complete, so the empty error list shows that
    // it is held back and not merely late.
    transport.join();
    EXPECT_TRUE(events.errors.empty()) << "nothing is raised from the driver's thread";
    wireless->PollForConnections();
    ASSERT_EQ(events.errors.size(), 1u);
    EXPECT_EQ(events.errors[0], GetParam().code);
    EXPECT_EQ(wireless->GetErrorCode(), GetParam().code);
    EXPECT_EQ(wireless->GetBLEDriver() != nullptr, GetParam().driverKept);
    wireless->PollForConnections();
    EXPECT_EQ(events.errors.size(), 1u) << "reported once";
}

// Driver numbers are mapped to the interface's codes: OnError gives 6 for 123456 but 2 for 7, and
// OnDeviceError gives its second argument here. Only the overflow keeps the driver.
INSTANTIATE_TEST_SUITE_P(
    Errors, BLEDeviceErrorTest,
    ::testing::Values(
        BLEDeviceErrorCase{"LinkLost", [](BLEInterface& w) { w.OnError(123456); }, 6, false},
        BLEDeviceErrorCase{"OtherError", [](BLEInterface& w) { w.OnError(7); }, 2, false},
        BLEDeviceErrorCase{"Overflow", [](BLEInterface& w) { w.OnDeviceError(1, 3); }, 3, true},
        BLEDeviceErrorCase{"DeviceFault", [](BLEInterface& w) { w.OnDeviceError(1, 2); }, 2, false},
        BLEDeviceErrorCase{"Disconnected", [](BLEInterface& w) { w.OnInterfaceDisconnected(5); }, 1, false}),
    [](const ::testing::TestParamInfo<BLEDeviceErrorCase>& info) { return std::string(info.param.name); });

TEST_F(BLEConnectionPollTest, RemovalReportedFromTheDriversThreadIsActedOnByTheNextPoll)
{
    ASSERT_NE(Connect(), nullptr);
    wireless->OnInterfaceRestored(); // the user keeps it: it stays listed
    std::thread transport([this] { wireless->OnInterfaceRemoved(); });
    transport.join();
    // The removal has been reported but not yet acted on; the event comes with the poll, and the
    // second poll does not repeat it.
    EXPECT_EQ(events.disconnected, 0);
    wireless->PollForConnections();
    EXPECT_EQ(events.disconnected, 1);
    wireless->PollForConnections();
    EXPECT_EQ(events.disconnected, 1);
}

TEST_F(BLEConnectionPollTest, DeviceRefusingTheFirstPollLosesItsDriverUnannounced)
{
    ASSERT_TRUE(wireless->ConnectToHardware(sensor.GetName()));
    // Refuses only after ConnectToHardware has succeeded, so the failure falls into the first
    // poll, before any sensor is placed on the channel.
    sensor.SetConnectResult(false);
    wireless->PollForConnections();
    EXPECT_EQ(wireless->GetBLEDriver(), nullptr);
    EXPECT_EQ(events.connected, 0);
    EXPECT_EQ(wireless->GetChannel(0)->GetNorvaSensor(), nullptr);
    // The next poll has nothing to complete.
    sensor.SetConnectResult(true);
    // The device would accept now, but the failed poll left no driver, so reconnecting takes a new
    // ConnectToHardware.
    wireless->PollForConnections();
    EXPECT_EQ(events.connected, 0);
}

// Reports from the driver's thread wait for the poll; a removal and an error
// reported together are both acted on, the removal first.
TEST_F(BLEConnectionPollTest, RemovalAndErrorOfOnePollAreBothReported)
{
    ASSERT_NE(Connect(), nullptr);
    wireless->OnInterfaceRestored();
    std::thread transport([this] {
        wireless->OnInterfaceRemoved();
        wireless->OnError(7);
    });
    transport.join();
    wireless->PollForConnections();
    EXPECT_EQ(events.disconnected, 1);
    // The driver's 7 arrives as code 2, as in the OtherError case, and the removal before it has
    // not swallowed it.
    EXPECT_EQ(events.errors, std::vector<int>{2});
    EXPECT_EQ(wireless->GetBLEDriver(), nullptr);
}
