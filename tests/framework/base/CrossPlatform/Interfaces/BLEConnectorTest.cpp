// The wireless interface's connection: to a device by its name, again to
// another device, and through the sensor's cable.
#include "BLEInterfaceFixture.h"

namespace {

// A second emulated sensor beside the fixture's, both found by name.
class BLEConnectorTest : public BLEInterfaceTest
{
protected:
    void SetUp() override
    {
        BLEInterfaceTest::SetUp();
        wireless->SetDriverFactory([this] {
            return std::make_unique<NorvaBLEDriver>([this](const QString& name) -> IBLEDevice* {
                if (name == sensor.GetName())
                    return &sensor;
                return name == other.GetName() ? &other : nullptr;
            });
        });
    }

    WirelessSensorEmulator other{QStringLiteral("WSN 456"), kBLEMotionType};
};

} // namespace

TEST_F(BLEConnectorTest, ConnectingToAnotherDeviceLetsTheFirstGo)
{
    ASSERT_NE(Connect(), nullptr);
    ASSERT_TRUE(sensor.IsConnected());
    ASSERT_EQ(wireless->GetBLEDriver()->GetConnectName(), sensor.GetName());

    ASSERT_TRUE(wireless->ConnectToHardware(other.GetName()));
    EXPECT_FALSE(sensor.IsConnected()) << "the first device is disconnected";
    // A driver of its own for the new device (the old one's address may be
    // reused, so the name tells them apart).
    ASSERT_NE(wireless->GetBLEDriver(), nullptr);
    EXPECT_EQ(wireless->GetBLEDriver()->GetConnectName(), other.GetName());
    EXPECT_EQ(wireless->GetConnectionName(), other.GetName());

    wireless->PollForConnections();
    EXPECT_TRUE(other.IsConnected());
    EXPECT_EQ(events.connected, 2);
}

TEST_F(BLEConnectorTest, DeviceThatCannotBeReachedLeavesNoDriverBehind)
{
    ASSERT_NE(Connect(), nullptr);
    other.SetConnectResult(false);
    EXPECT_FALSE(wireless->ConnectToHardware(other.GetName()));
    EXPECT_EQ(wireless->GetBLEDriver(), nullptr);
    EXPECT_FALSE(wireless->IsConnected());
    EXPECT_FALSE(sensor.IsConnected());
    // Nothing is left for the next poll to complete.
    wireless->PollForConnections();
    EXPECT_EQ(events.connected, 1);
}

// A device that answers none of the sensor protocol's commands (some other
// device under a name of the kind) is no sensor: the connection fails and
// lets it go, as for one that cannot be reached. One that answers, even
// with an error, is a sensor.
TEST_F(BLEConnectorTest, ADeviceThatAnswersNoCommandIsNoConnection)
{
    other.SetCommandHandler(
        [](int, const QByteArray&, WirelessSensorEmulator::Reply* reply, QVector<QByteArray>*) {
            reply->silent = true;
            return true;
        });
    EXPECT_FALSE(wireless->ConnectToHardware(other.GetName()));
    EXPECT_EQ(wireless->GetBLEDriver(), nullptr);
    EXPECT_FALSE(wireless->IsConnected());
    EXPECT_FALSE(other.IsConnected()) << "let go";
    wireless->PollForConnections();
    EXPECT_EQ(events.connected, 0);
    EXPECT_TRUE(events.errors.empty());

    other.SetCommandHandler(nullptr);
    other.SetReply(24, {3, QByteArray()});
    EXPECT_TRUE(wireless->ConnectToHardware(other.GetName()));
    EXPECT_NE(wireless->GetBLEDriver(), nullptr);
}

// Over the cable the protocol runs through the USB device's tunnel; taking
// the cable away lets the driver and its tunnel go.
TEST_F(BLEConnectorTest, CableCarriesTheProtocolUntilItIsTakenAway)
{
    WirelessSensorUsbEmulator usb(kBLEMotionType);
    ASSERT_TRUE(wireless->SetDriver(&usb));
    ASSERT_NE(wireless->GetBLEDriver(), nullptr);
    EXPECT_EQ(wireless->GetUsbDriver(), &usb);
    EXPECT_TRUE(wireless->GetConnectionName().isEmpty()) << "no radio link";
    wireless->PollForConnections();
    ASSERT_NE(wireless->GetChannel(0)->GetNorvaSensor(), nullptr);
    EXPECT_EQ(events.harvestQuestions, 0);

    EXPECT_TRUE(wireless->SetDriver(nullptr));
    EXPECT_EQ(wireless->GetBLEDriver(), nullptr);
    EXPECT_EQ(wireless->GetUsbDriver(), nullptr);
}
