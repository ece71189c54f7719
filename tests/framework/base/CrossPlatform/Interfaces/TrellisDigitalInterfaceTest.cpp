// The digital adapter: ports for the adapters plugged into host interfaces,
// the adapters' streams turned into edge events, counter samples or, for a
// motion sensor behind a 1129, the sensor's own records, the gate spacing a
// photogate keeps, and the saved "Adapter" elements.
#include "TrellisDigitalFixture.h"

#include "Foundation/Numbers/NameUnitLabels.h"
#include "Hardware/NorvaDigitalEvent.h"
#include "Hardware/NorvaInterfaceChannel.h"
#include "support/MessageCapture.h"

#include <QDomDocument>
#include <QtEndian>

#include <cmath>

TEST_F(DigitalAdapterTest, AdaptersGetPortsOfTheirSizeAndReuseEmptyOnes)
{
    FakeNorvaSensor& first = MakeAdapter(kMotionAdapterId);
    FakeNorvaSensor& second = MakeAdapter(1128);
    FakeNorvaSensor& gate = MakeAdapter(kDeftGate);
    FakeNorvaSensor& later = MakeAdapter(kMotionAdapterId);
    FakeNorvaSensor& other = MakeAdapter(kDigitalMotionSensor);

    EXPECT_FALSE(adapter->IsConnected());
    ASSERT_TRUE(adapter->AddDigitalSensor(&first, 0));
    ASSERT_TRUE(adapter->AddDigitalSensor(&second, 1));
    EXPECT_FALSE(adapter->AddDigitalSensor(&second, 1)) << "a sensor has one port";
    EXPECT_FALSE(adapter->AddDigitalSensor(&other, 2)) << "not an adapter";
    ASSERT_TRUE(adapter->AddDigitalSensor(&gate, 2));
    EXPECT_TRUE(adapter->IsConnected());

    // The ports lie end to end in the order the adapters came: channels 0-1 for the 1129, 2-3 for
    // the 1128 and 4-7 for the gate. The two refused calls must leave no port behind, or the count
    // would not be 8.
    ASSERT_EQ(adapter->GetChannelCount(), 8);
    EXPECT_EQ(adapter->GetChannel(2)->GetIdTag(), QStringLiteral("Digital 3"));
    EXPECT_EQ(adapter->GetChannel(3)->GetIdTag(), QStringLiteral("Digital 4"));
    EXPECT_EQ(adapter->GetChannel(3)->GetChannelType(), int(NorvaInterfaceChannel::ClassicDigital));
    EXPECT_EQ(adapter->GetPorts()[2].firstChannel, 4);
    // The offset is the channel's place inside its port: channel 6 less the first channel 4 is 2.
    // Starting from -1 shows that the call really writes it.
    int offset = -1;
    EXPECT_EQ(adapter->FindSensorForChannel(6, &offset), &gate);
    EXPECT_EQ(offset, 2);
    EXPECT_EQ(adapter->FindSensorForChannel(8, &offset), nullptr);
    EXPECT_EQ(adapter->GetAdapterChannels(&second).size(), 2);
    EXPECT_EQ(adapter->GetAdapterChannels(&second).front(), adapter->GetChannel(2));

    // Unplugged, its port waits for the next adapter of its size.
    adapter->ClearSensorEntry(&first);
    // The sensor is forgotten at once, but its port and channels stay. If they went too, the ports
    // behind would move and channel 2 would no longer belong to the second adapter.
    EXPECT_EQ(adapter->IndexOfSensor(&first), -1);
    // Host channel 3 has no say in the choice: the adapter takes port 0, the empty one with two
    // channels, instead of a new port at the end.
    ASSERT_TRUE(adapter->AddDigitalSensor(&later, 3));
    EXPECT_EQ(adapter->IndexOfSensor(&later), 0);
    EXPECT_EQ(adapter->GetChannelCount(), 8) << "its channels keep their indexes";
}

TEST_F(DigitalAdapterTest, AnAdapterPlacedOnItsOwnPortIsNotReady)
{
    // An adapter attached to one of its own port's channels: asking whether
    // it is ready must not go round forever.
    NorvaSensor& motionAdapter = Make(kMotionAdapterId);
    ASSERT_TRUE(adapter->AddDigitalSensor(&motionAdapter, 0));
    ASSERT_TRUE(Place(motionAdapter, 0));
    // Manual choice is how an input shows that something is plugged into it. With it set, the
    // answer can't stop at an empty input and has to come from the sensor on the channel, which
    // here is the adapter itself.
    adapter->GetChannel(0)->SetManualChoice(true);
    EXPECT_FALSE(motionAdapter.IsReady());
    EXPECT_FALSE(adapter->IsChannelReady(adapter->GetChannel(0)));
    // Place gave the interface ownership of a sensor that its own port also names, so the port
    // entry is dropped before teardown destroys the interface.
    adapter->ClearSensorEntry(&motionAdapter);
}

TEST_F(DigitalAdapterTest, AdaptersAreNotPlacedOnTheAdaptersPorts)
{
    // A document naming an adapter as the sensor of a port's channel (its own
    // port or another's) gets nothing there: once placed, the port's probes
    // were named before the adapter had its name, and saved differently on
    // the next save.
    NorvaSensor::RegisterCreator(nullptr);
    FakeNorvaSensor& motionAdapter = MakeAdapter(kMotionAdapterId);
    FakeNorvaSensor& gate = MakeAdapter(kDeftGate);
    ASSERT_TRUE(adapter->AddDigitalSensor(&motionAdapter, 0));
    ASSERT_TRUE(adapter->AddDigitalSensor(&gate, 1));
    for (const int adapterId : {kMotionAdapterId, 1128, kDeftGate, kDeftGate2055}) {
        // Channel 1 lies on the 1129's port (0-1) and channel 3 on the gate's (2-5). Trying each
        // id on both covers an adapter on its own port as well as on another's.
        for (const int channel : {1, 3}) {
            EXPECT_EQ(adapter->AddSensor({adapter->GetChannel(channel)}, adapterId, false, true), nullptr)
                << adapterId << " on " << channel;
            EXPECT_EQ(adapter->GetChannel(channel)->GetSensor(), nullptr) << adapterId << " on " << channel;
        }
    }
    // What belongs behind an adapter still goes there.
    NorvaSensor* sensor = adapter->AddSensor({adapter->GetChannel(0)}, kDigitalMotionSensor, false, true);
    ASSERT_NE(sensor, nullptr);
    EXPECT_EQ(adapter->GetChannel(0)->GetSensor(), sensor);
    adapter->ClearSensorEntry(&motionAdapter);
    adapter->ClearSensorEntry(&gate);
}

TEST_F(DigitalAdapterTest, AMotionAdapterStreamGivesTheMotionSensorItsRecordsInOrder)
{
    FakeNorvaSensor& motionAdapter = MakeAdapter(kMotionAdapterId);
    ASSERT_TRUE(adapter->AddDigitalSensor(&motionAdapter, 0));
    NorvaSensor& motion = Make(kDigitalMotionSensor);
    ASSERT_TRUE(Place(motion, 0));
    ASSERT_EQ(motion.SetSamplePeriod(0.05), 0);
    for (const auto& measurement : motion.GetAllMeasurements())
        measurement->ConfigureSampleBuffer(NorvaHardware::kSampleBufferPairs, true);
    PairListener position(*motion.FindMeasurementById(1));
    ASSERT_TRUE(adapter->PrepareSampling());
    ASSERT_EQ(host.writes.size(), 1u);
    EXPECT_EQ(host.writes[0].value, 2) << "the motion mode";
    EXPECT_EQ(host.writes[0].count, 1);

    // Echoes of 1 m + 1 mm a record; the adapter's own 3 bytes are noise.
    const auto echo = [](int k) { return quint32(std::lround(2.0 * (1.0 + 0.001 * k) / 343.0 * 1e6)); };
    // At k = 0 the echo is 2 × 1 m / 343 m/s, or 5831 µs when rounded. A millimetre more adds
    // about 5.8 µs, so rounding to whole microseconds costs less than 0.1 mm and neighbouring
    // records stay apart under the 0.2 mm tolerance below.
    QByteArray stream;
    for (int k = 0; k < 41; ++k)
        stream += TwoInputRecord(echo(k), 0x03, 0xAA, 0x55);
    // Delivered in uneven pieces, with a partial record at the end of one.
    ASSERT_TRUE(Process(*adapter, motionAdapter, stream.left(7 * 13)));
    // The pieces hold records 0-12, then 13-39, then record 40 with three stray bytes. Those three
    // bytes are too few for a record and must not yield a position.
    ASSERT_TRUE(Process(*adapter, motionAdapter, stream.mid(7 * 13, 7 * 27)));
    ASSERT_TRUE(Process(*adapter, motionAdapter, stream.mid(7 * 40) + QByteArray(3, '\x7F')));

    // Each position belongs to the ping before its record.
    ASSERT_EQ(position.values.size(), 40u);
    // The 41 records give 40 positions. Position k has to show the distance built into record k at
    // 0.05 k seconds; a slip by one record would be off by 1 mm and fail.
    for (size_t k = 0; k < position.values.size(); ++k) {
        EXPECT_NEAR(position.times[k], 0.05 * double(k), 1e-9);
        EXPECT_NEAR(position.values[k], 1.0 + 0.001 * double(k), 2e-4) << k;
    }
    // The records carry state byte 0x03, which would read as two inputs going high if they were
    // taken for edge records.
    EXPECT_TRUE(Events().empty()) << "the sensor's records are no edges";
}

TEST_F(DigitalAdapterTest, TwoInputRecordsMakeEdgeEventsAndCounterSamples)
{
    FakeNorvaSensor& twoInput = MakeAdapter(1128);
    ASSERT_TRUE(adapter->AddDigitalSensor(&twoInput, 1));
    NorvaSensor& counter = MakeCounter();
    ASSERT_TRUE(Place(counter, 1));
    ASSERT_EQ(counter.SetSamplePeriod(0.003), 0);
    for (const auto& measurement : counter.GetAllMeasurements())
        measurement->ConfigureSampleBuffer(NorvaHardware::kSampleBufferPairs, true);
    PairListener counts(*counter.FindMeasurementById(0));
    ASSERT_TRUE(adapter->PrepareSampling());
    // The ratio says how many adapter records make one counter sample. Counts are added up over
    // them, so a wrong ratio would change the values as well as their spacing.
    ASSERT_EQ(adapter->GetPorts()[0].channels[1].ratio, 3u) << "3 ms over the adapter's 1 ms";

    // Channel 0 goes high at 1 s and low at 1.5 s; channel 1 counts.
    QByteArray stream = TwoInputRecord(0, 0x00, 1) + TwoInputRecord(500000, 0x01, 2, 7) +
                        TwoInputRecord(750000, 0x03, 3) + TwoInputRecord(800000, 0x02, 4);
    // The first 27 bytes hold three whole records and six bytes of the fourth, so the low edge in
    // the fourth must not show up yet.
    ASSERT_TRUE(Process(*adapter, twoInput, stream.left(27)));
    const std::vector<NorvaDigitalEvent>& events = Events();
    ASSERT_EQ(events.size(), 1u);
    // 500000 ticks of 2 µs are 1 s. The first record raised no event because its input bits are 0;
    // an event needs a bit that changes.
    EXPECT_EQ(events[0].time, 1.0);
    EXPECT_EQ(events[0].kind, 2) << "a set bit";
    EXPECT_EQ(events[0].value, 7) << "the channel's count byte";
    EXPECT_EQ(events[0].channel, adapter->GetChannel(0));
    ASSERT_EQ(counts.values, (std::vector<double>{6.0})) << "1 + 2 + 3 after three records";
    // Byte 21 is where the fourth record starts, so it now arrives whole. The third record had
    // also raised bit 1, but that channel belongs to the counter, whose samples come from the
    // count bytes.
    ASSERT_TRUE(Process(*adapter, twoInput, stream.mid(21)));
    ASSERT_EQ(Events().size(), 2u) << "the bit of the counter channel makes no event";
    // Kind 1 marks a cleared bit here, where kind 2 marked a set one. The time is 800000 ticks of
    // 2 µs, 1.6 s.
    EXPECT_EQ(Events()[1].kind, 1);
    EXPECT_EQ(Events()[1].time, 1.6);
}

TEST_F(DigitalAdapterTest, DeftGateRecordsHoldTheCountersAndFiveEventSlots)
{
    FakeNorvaSensor& gate = MakeAdapter(kDeftGate);
    ASSERT_TRUE(adapter->AddDigitalSensor(&gate, 0));
    NorvaSensor& first = MakeCounter();
    NorvaSensor& third = MakeCounter();
    ASSERT_TRUE(Place(first, 0));
    ASSERT_TRUE(Place(third, 2));
    // Both counters have to be on their channels before this call, because the record size and the
    // mode value it sends are worked out from them.
    ASSERT_TRUE(adapter->PrepareSampling());
    EXPECT_EQ(adapter->GetPorts()[0].recordSize, 18) << "16 and a count byte per counter";
    // One command of two bytes covers the whole port. Its value is 0x155: 0x10 goes with the
    // counter on channel 0 and 0x40 with the one on channel 2, added to mode 5 and the 0x100 for
    // the unused second channel.
    ASSERT_EQ(host.writes.size(), 1u);
    // 5, the two counters, and the second channel unused.
    EXPECT_EQ(host.writes[0].value, 5 + 0x10 + 0x40 + 0x100);
    EXPECT_EQ(host.writes[0].count, 2);

    // One leading byte and the two count bytes come first, so the slots start at byte 3. Five
    // slots of three bytes fill the rest: 1 + 2 + 15 = 18.
    QByteArray record(18, '\0');
    // Slot 1: time base 2 × 0.065536 s; slot 2: an edge on channel 1 at 500 µs after it.
    const char slotBytes[] = {0x10, 2, 0, 0x02 | (1 << 2), char(500 & 0xFF), char(500 >> 8)};
    memcpy(record.data() + 3, slotBytes, sizeof(slotBytes));
    // 35 bytes hold one record; 17 are left over.
    ASSERT_TRUE(Process(*adapter, gate, record + record.left(17)));
    // The edge's time is the base plus its own offset: 2 × 0.065536 + 0.0005 = 0.131572 s. In its
    // first byte the low two bits give the kind, 2, and the bits above them the channel, 1. A
    // second event would mean that the 17 left-over bytes were read as a record.
    ASSERT_EQ(Events().size(), 1u);
    EXPECT_NEAR(Events()[0].time, 0.131572, 1e-12);
    EXPECT_EQ(Events()[0].kind, 2);
    EXPECT_EQ(Events()[0].channel, adapter->GetChannel(1));
}

TEST_F(DigitalAdapterTest, ADeftGateOverflowStopsTheRunWithErrorThree)
{
    ErrorCodes errors(*hardware);
    FakeNorvaSensor& gate = MakeAdapter(kDeftGate);
    ASSERT_TRUE(adapter->AddDigitalSensor(&gate, 0));
    ASSERT_TRUE(adapter->PrepareSampling());
    // Without counters the record is 16 bytes and its slots start at byte 1, so the 0x20 set below
    // lands in the first byte of the first slot, where it reports the overflow.
    QByteArray record(16, '\0');
    record[1] = char(0x20);
    MessageCapture capture;
    ASSERT_TRUE(Process(*adapter, gate, record));
    EXPECT_EQ(errors.codes, (std::vector<int>{3}));
    EXPECT_TRUE(capture.GetLines().contains(QStringLiteral("Deft Gate hardware overflow error")));
}

TEST_F(DigitalAdapterTest, TheNewerGateAddsItsTimeBaseBeforeTheRecordsTime)
{
    FakeNorvaSensor& gate = MakeAdapter(kDeftGate2055);
    ASSERT_TRUE(adapter->AddDigitalSensor(&gate, 0));
    ASSERT_TRUE(adapter->PrepareSampling());
    // State 0, then channel 2 set with a time-base step, 1000 × 3 µs in.
    const QByteArray stream = QByteArray("\x00\x00\x00", 3) + QByteArray("\x14\xE8\x03", 3);
    // Three bytes make a record. In 0x14 the 0x10 is the time-base step, worth 65536 × 3 µs =
    // 0.196608 s, and the 0x04 is the bit of channel 2; E8 03 is 1000. Adding the step after the
    // record's time was taken would put the edge at 0.003 s. The first record supplies the state
    // the second is compared with.
    ASSERT_TRUE(Process(*adapter, gate, stream));
    ASSERT_EQ(Events().size(), 1u);
    EXPECT_NEAR(Events()[0].time, 0.196608 + 0.003, 1e-12);
    // A set bit is kind 1 for this gate, while a two-input record reports a set bit as kind 2.
    EXPECT_EQ(Events()[0].kind, 1);
    EXPECT_EQ(Events()[0].channel, adapter->GetChannel(2));
}

TEST_F(DigitalAdapterTest, TheGateSpacingIsReadWithinItsBoundsOnly)
{
    FakeNorvaSensor& gate = MakeAdapter(kDeftGate);
    ASSERT_TRUE(adapter->AddDigitalSensor(&gate, 0));
    struct SpacingCase
    {
        QVector<double> stored;
        bool readable;
        bool accepted;
        const char* logLine;
    } cases[] = {{{0.0130}, true, false, "Invalid factory calibration value from the Deft Gate\n"},
                 {{0.0170}, true, false, "Invalid factory calibration value from the Deft Gate\n"},
                 {{std::nan("")}, true, false, "Invalid factory calibration value from the Deft Gate\n"},
                 {{}, true, false, "Failed to read factory calibration data from the Deft Gate\n"},
                 {{0.0152}, false, false, "Failed to read factory calibration data from the Deft Gate\n"},
                 {{0.0152}, true, true, nullptr}};
    // There are two ways to be refused, told apart by the log line. A value that was read but lies
    // outside the bounds, or is NaN, is invalid; an empty list or a failed read counts as not
    // read, even when a good 0.0152 is sitting in the list.
    for (const SpacingCase& c : cases) {
        MessageCapture capture;
        host.calibration = c.stored;
        host.readable = c.readable;
        // The caller's value is preset so that a refusal can be seen to leave it alone: it stays
        // 0.015 unless the stored 0.0152 is accepted.
        double spacing = 0.015;
        EXPECT_EQ(adapter->ReadDeftGateCal(&gate, &spacing), c.accepted);
        EXPECT_EQ(spacing, c.accepted ? 0.0152 : 0.015);
        if (c.logLine) {
            EXPECT_TRUE(capture.GetLines().contains(QString::fromUtf8(c.logLine)));
        }
    }
    FakeNorvaSensor& twoInput = MakeAdapter(kMotionAdapterId);
    ASSERT_TRUE(adapter->AddDigitalSensor(&twoInput, 1));
    double spacing = 0.015;
    EXPECT_FALSE(adapter->ReadDeftGateCal(&twoInput, &spacing)) << "only photogates keep a spacing";
}

TEST_F(DigitalAdapterTest, SavedAdaptersComeBackAndHostileSizesAreBounded)
{
    FakeNorvaSensor& gate = MakeAdapter(kDeftGate);
    FakeNorvaSensor& motionAdapter = MakeAdapter(kMotionAdapterId);
    ASSERT_TRUE(adapter->AddDigitalSensor(&motionAdapter, 0));
    ASSERT_TRUE(adapter->AddDigitalSensor(&gate, 1));
    QDomDocument document;
    QDomElement saved = document.createElement(QStringLiteral("Interface"));
    document.appendChild(saved);
    ASSERT_TRUE(adapter->Save(saved));
    const QDomNodeList adapters = saved.elementsByTagName(QStringLiteral("Adapter"));
    ASSERT_EQ(adapters.size(), 2);
    // The gate is port 1 on host channel 1, yet its saved index is 2. With its size of 4 the ports
    // can be laid out again before an adapter is plugged in.
    EXPECT_EQ(adapters.at(1).toElement().attribute(QStringLiteral("Index")), QStringLiteral("2"));
    EXPECT_EQ(adapters.at(1).toElement().attribute(QStringLiteral("Size")), QStringLiteral("4"));

    // A fresh interface shows that the element alone is enough: two ports come back, the second
    // starting at channel 2, and 2 + 4 = 6 channels, with no AddDigitalSensor call.
    TrellisDigitalInterface loaded{nullptr, Host()};
    ASSERT_TRUE(loaded.Load(saved));
    ASSERT_EQ(loaded.GetPorts().size(), 2u);
    EXPECT_EQ(loaded.GetPorts()[1].firstChannel, 2);
    EXPECT_EQ(loaded.GetPorts()[1].channels.size(), 4u);
    EXPECT_EQ(loaded.GetChannelCount(), 6);

    struct LoadCase
    {
        const char* name;
        const char* children;
        size_t ports;
        int channels;
        std::vector<size_t> sizes;
    } cases[] = {
        {"FiveChannelsWithoutAdapters",
         "<Channel Index=\"0\"/><Channel Index=\"1\"/><Channel Index=\"2\"/><Channel Index=\"3\"/>"
         "<Channel Index=\"4\"/>",
         2,
         5,
         {2, 2}},
        {"HugeIndexIsIgnored", "<Channel Index=\"2000000000\"/><Channel Index=\"1\"/>", 1, 2, {2}},
        {"OddSizesAreTwo",
         "<Adapter Size=\"1000000\"/><Adapter Size=\"-4\"/><Adapter Size=\"4\"/>",
         3,
         0,
         {2, 2, 4}},
    };
    // Channels without adapter elements are grouped in pairs, so five channels give two ports and
    // one channel outside them. An index of 2000000000 is dropped before it can size a list. A
    // port size other than 2 or 4 falls back to 2, as 1000000 and -4 do, and adapter elements
    // alone create ports but no channels.
    for (const LoadCase& c : cases) {
        QDomDocument caseDocument;
        ASSERT_TRUE(caseDocument.setContent(
            QStringLiteral("<Interface Type=\"1\">%1</Interface>").arg(QString::fromUtf8(c.children))));
        TrellisDigitalInterface fresh{nullptr, Host()};
        EXPECT_TRUE(fresh.Load(caseDocument.documentElement()));
        ASSERT_EQ(fresh.GetPorts().size(), c.ports) << c.name;
        EXPECT_EQ(fresh.GetChannelCount(), c.channels) << c.name;
        for (size_t i = 0; i < c.sizes.size(); ++i)
            EXPECT_EQ(fresh.GetPorts()[i].channels.size(), c.sizes[i]) << c.name;
    }
    // Adapters beyond the limit are left out.
    QString many;
    for (int i = 0; i < TrellisDigitalInterface::kMaxPorts + 10; ++i)
        many += QStringLiteral("<Adapter Size=\"4\"/>");
    // The document asks for ten ports more than kMaxPorts, and loading stops at the limit.
    QDomDocument manyDocument;
    manyDocument.setContent(QStringLiteral("<Interface>%1</Interface>").arg(many));
    TrellisDigitalInterface bounded{nullptr, Host()};
    bounded.Load(manyDocument.documentElement());
    EXPECT_EQ(bounded.GetPorts().size(), size_t(TrellisDigitalInterface::kMaxPorts));
}

TEST_F(DigitalAdapterTest, AnElementLoadedAfterTheHostsKeepsTheirAdaptersOnPorts)
{
    // A document that brings the adapter's element again after the host
    // placed its adapter: the adapter keeps a port and its channels' names.
    FakeNorvaSensor& motionAdapter = MakeAdapter(kMotionAdapterId);
    motionAdapter.name = QStringLiteral("Motion Adapter");
    ASSERT_TRUE(adapter->AddDigitalSensor(&motionAdapter, 1));
    QDomDocument document;
    ASSERT_TRUE(document.setContent(QStringLiteral("<Interface Type=\"1\"><Channel Index=\"0\"/>"
                                                   "<Channel Index=\"1\"/><Adapter Index=\"0\" Size=\"2\"/>"
                                                   "<Adapter Index=\"1\" Size=\"4\"/></Interface>")));
    // The load rebuilds the ports from the element, so the adapter that was already there has to
    // be fitted in again. With two channels it suits the port of size 2, not the one of size 4.
    ASSERT_TRUE(adapter->Load(document.documentElement()));
    const int port = adapter->IndexOfSensor(&motionAdapter);
    ASSERT_EQ(port, 0) << "the empty port of its size takes it";
    // The port remembers the host's channel 1 through the load. The channel names are made afresh
    // from the adapter's name and the input counted from one, so channel 1 is "Motion Adapter /
    // 2".
    EXPECT_EQ(adapter->GetPorts()[0].hostChannel, 1);
    EXPECT_EQ(adapter->GetChannel(1)->GetName(), QStringLiteral("Motion Adapter / 2"));
    adapter->ClearSensorEntry(&motionAdapter);
}

TEST_F(DigitalAdapterTest, ProbesAreNamedAfterTheAdapterThatHoldsThePort)
{
    struct Added : ZEventHandlerHost
    {
        void On(Zuzer::IZuzer&, Zuzer::InterfaceEventArgs& args)
        {
            interfaces.push_back(args.GetInterface());
        }
        std::vector<Zuzer::IInterface*> interfaces;
    } added;
    hardware->InterfaceAdded.AddHandler(MakeDelegate(&added, &Added::On));
    hardware->SetString5(QStringLiteral("Gate: %1"));
    const QString sensorName =
        DatasheetManager::Instance()->GetResourceInfo().GetSensorName(kDigitalMotionSensor);
    // The probe of each input: the detected sensor and the channel's label;
    // the photogate timers' inputs but the third in the gate pattern too.
    const auto expectProbes = [&](const QString& adapterName) {
        // Input j carries the label j + 1. For j = 2 the joined name is expected bare, while 0, 1
        // and 3 are wrapped in the pattern set through SetString5.
        for (int j = 0; j < 4; ++j) {
            const QString label = QStringLiteral("%1 / %2").arg(adapterName).arg(j + 1);
            QString probe = JoinNameAndUnit(sensorName, label, false);
            if (j != 2)
                probe = QStringLiteral("Gate: %1").arg(probe);
            EXPECT_EQ(adapter->GetChannel(j)->GetProbeName(), probe) << adapterName.toStdString() << " " << j;
        }
    };

    FakeNorvaSensor& first = MakeAdapter(kDeftGate);
    first.name = QStringLiteral("Timer A");
    ASSERT_TRUE(adapter->AddDigitalSensor(&first, 0));
    for (int j = 0; j < 4; ++j)
        adapter->GetChannel(j)->SetDetectedSensorId(kDigitalMotionSensor);
    expectProbes(QStringLiteral("Timer A"));

    // The next timer takes the empty port: its channels and probes carry its
    // name, and the interface is announced again for them.
    adapter->ClearSensorEntry(&first);
    // The 2055 timer has four channels like the 266 before it, so the emptied port suits it. The
    // detected sensor ids set on the channels stay, and the probe names change with the adapter's
    // name alone.
    FakeNorvaSensor& second = MakeAdapter(kDeftGate2055);
    second.name = QStringLiteral("Timer B");
    ASSERT_TRUE(adapter->AddDigitalSensor(&second, 1));
    expectProbes(QStringLiteral("Timer B"));
    // The same interface is listed twice, once for each timer. Without the second announcement a
    // listener would go on showing the names of Timer A.
    EXPECT_EQ(added.interfaces, (std::vector<Zuzer::IInterface*>{adapter.get(), adapter.get()}));
}
