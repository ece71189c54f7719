// Interface channels: labels, the detected sensor and its probe name,
// attachments and moving them to another channel, and the answers of a
// channel without an interface.
#include "SensorModelFixture.h"

#include "Hardware/NorvaInterfaceChannel.h"

namespace {

// Keeps the events in the order they arrive, so the tests can check both how many came and what
// each one carried.
struct ProbeCounter : ZEventHandlerHost
{
    void OnProbe(Zuzer::IZuzer&, Zuzer::ProbeEventArgs& args) { ids.push_back(args.GetProbeId()); }
    void OnSwapped(Zuzer::IZuzer&, Zuzer::ChannelSwappedEventArgs& args)
    {
        swaps.push_back({args.GetFromChannel(), args.GetToChannel()});
    }
    std::vector<int> ids;
    std::vector<std::pair<Zuzer::IInterfaceChannel*, Zuzer::IInterfaceChannel*>> swaps;
};

} // namespace

TEST_F(SensorModelTest, ChannelWithoutInterfaceAnswersNotSupported)
{
    // With a null interface the channel has to answer by itself: -1 for a read, false for a write,
    // a null sensor, and its bare name as the label.
    NorvaInterfaceChannel channel(nullptr, &datasheets);
    channel.SetName(QStringLiteral("Port 1"));
    EXPECT_FALSE(channel.IsReady());
    EXPECT_EQ(channel.ReadChannelWord(), -1);
    EXPECT_FALSE(channel.WriteChannelWord(3));
    EXPECT_FALSE(channel.IsChannelInRange());
    EXPECT_EQ(channel.AddSensorById(5001), nullptr);
    EXPECT_EQ(channel.GetLabel(), QStringLiteral("Port 1"));
    EXPECT_FALSE(channel.StopOutput());
}

TEST_F(SensorModelTest, ChannelLabelJoinsTheInterfaceNameWhileItHasNoSubtype)
{
    FakeNorvaInterface plain(3, 0);
    plain.displayName = QStringLiteral("B");
    NorvaInterfaceChannel channel(&plain, &datasheets);
    channel.SetName(QStringLiteral("Port 2"));
    EXPECT_EQ(channel.GetLabel(), QStringLiteral("B: Port 2"));
    // Only the second argument differs from the interface above: 0 gives "B: Port 2", 4 gives
    // "Port 2" alone.
    FakeNorvaInterface typed(3, 4);
    typed.displayName = QStringLiteral("B");
    NorvaInterfaceChannel other(&typed, &datasheets);
    other.SetName(QStringLiteral("Port 2"));
    EXPECT_EQ(other.GetLabel(), QStringLiteral("Port 2"));
}

TEST_F(SensorModelTest, DetectedSensorNamesTheProbeAndIsAnnouncedOnce)
{
    FakeNorvaInterface owner(3, 0);
    // SensorHost() ties the channel to the manager, whose events this test listens to; the tests
    // that need no events leave it out.
    NorvaInterfaceChannel channel(&owner, &datasheets, SensorHost());
    channel.SetName(QStringLiteral("Port 1"));
    ProbeCounter probes;
    hardware->ProbeChanged.AddHandler(MakeDelegate(&probes, &ProbeCounter::OnProbe));
    channel.SetDetectedSensorId(5001);
    channel.SetDetectedSensorId(5001);
    EXPECT_EQ(probes.ids, std::vector<int>{5001});
    EXPECT_EQ(channel.GetDetectedSensorId(), 5001);
    EXPECT_EQ(channel.GetProbeName(), QStringLiteral("Counter (Port 1)"));
    // An id of 0 means that no sensor is detected. It empties the probe name and is announced like
    // any other change, whereas repeating 5001 above was not.
    channel.SetDetectedSensorId(0);
    EXPECT_TRUE(channel.GetProbeName().isEmpty());
    EXPECT_EQ(probes.ids, (std::vector<int>{5001, 0}));
}

TEST_F(SensorModelTest, SwapWithMovesTheProbeAndEveryAttachment)
{
    FakeNorvaInterface owner(3, 0);
    NorvaInterfaceChannel from(&owner, &datasheets, SensorHost());
    NorvaInterfaceChannel to(&owner, &datasheets, SensorHost());
    EXPECT_TRUE(from.AddAttachment(7));
    // Adding an id that is already attached succeeds but stores nothing new, so 7, 7, 9 leaves two
    // entries. Removing an unknown id returns false.
    EXPECT_TRUE(from.AddAttachment(7));
    EXPECT_TRUE(from.AddAttachment(9));
    EXPECT_EQ(from.GetAttachments().size(), 2);
    EXPECT_FALSE(from.RemoveAttachment(8));
    from.SetDetectedSensorId(5001);
    ProbeCounter events;
    hardware->ChannelSwapped.AddHandler(MakeDelegate(&events, &ProbeCounter::OnSwapped));

    // The call is made on the destination and takes the source. The probe and the attachments
    // leave the source empty, and the attachments keep their order.
    to.SwapWith(from);
    EXPECT_EQ(to.GetDetectedSensorId(), 5001);
    EXPECT_EQ(from.GetDetectedSensorId(), 0);
    EXPECT_EQ(to.GetAttachments(), (QVector<qint64>{7, 9}));
    EXPECT_FALSE(from.HasAttachments());
    ASSERT_EQ(events.swaps.size(), 2u);
    // The first event names the source before the destination, although the swap was called on the
    // destination.
    EXPECT_EQ(events.swaps[0].first, &from);
    EXPECT_EQ(events.swaps[0].second, &to);
}

TEST_F(SensorModelTest, QuartzClassicChannelsByTypeAndId)
{
    FakeNorvaInterface quartz(ZData::Quartz, 0);
    NorvaInterfaceChannel analog(&quartz, &datasheets);
    analog.SetChannelType(NorvaInterfaceChannel::ClassicAnalog);
    analog.SetChannelId(11);
    EXPECT_FALSE(analog.IsQuartzClassicAnalogChannel());
    // The type stays the same and only the id changes, so 45 is accepted where 11 was not. The
    // same type and id on an interface that is not a Quartz one are refused below: the interface
    // counts as well.
    analog.SetChannelId(45);
    EXPECT_TRUE(analog.IsQuartzClassicChannel());
    FakeNorvaInterface tendril(3, 0);
    NorvaInterfaceChannel elsewhere(&tendril, &datasheets);
    elsewhere.SetChannelType(NorvaInterfaceChannel::ClassicAnalog);
    elsewhere.SetChannelId(45);
    EXPECT_FALSE(elsewhere.IsQuartzClassicChannel());
}
