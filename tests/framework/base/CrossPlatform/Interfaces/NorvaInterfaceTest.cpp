// The interface base: channels and outputs from the interface datasheet, the
// sensors it lists, its "not supported" answers, the channels it calls ready,
// and its teardown, which switches outputs off through the model.
#include "NorvaInterfaceFixture.h"

#include "Hardware/NorvaInterfaceChannel.h"
#include "Hardware/NorvaOutput.h"
#include "support/MessageCapture.h"

#include <QDomDocument>
#include <QTextStream>

#include <algorithm>
#include <string>

namespace {

// Measurement events by name.
struct MeasurementEvents : ZEventHandlerHost
{
    // The activated and deactivated events are noted as "available" and "unavailable", the words
    // the expected lists use.
    explicit MeasurementEvents(NorvaHardware& hardware)
    {
        hardware.MeasurementAdded.AddHandler(MakeDelegate(this, &MeasurementEvents::OnAdded));
        hardware.MeasurementRemoved.AddHandler(MakeDelegate(this, &MeasurementEvents::OnRemoved));
        hardware.MeasurementActivated.AddHandler(MakeDelegate(this, &MeasurementEvents::OnAvailable));
        hardware.MeasurementDeactivated.AddHandler(MakeDelegate(this, &MeasurementEvents::OnUnavailable));
    }
    void OnAdded(Zuzer::IZuzer&, Zuzer::MeasurementAddedEventArgs& args)
    {
        Note("added", args.GetMeasurement());
    }
    void OnRemoved(Zuzer::IZuzer&, Zuzer::MeasurementRemovedEventArgs& args)
    {
        Note("removed", args.GetMeasurement());
    }
    void OnAvailable(Zuzer::IZuzer&, Zuzer::MeasurementEventArgs& args)
    {
        Note("available", args.GetMeasurement());
    }
    void OnUnavailable(Zuzer::IZuzer&, Zuzer::MeasurementEventArgs& args)
    {
        Note("unavailable", args.GetMeasurement());
    }
    // Builds entries such as "added 1", the event followed by the measurement's id, so a test can
    // compare order and ids in one vector.
    void Note(const char* name, Zuzer::IMeasurement* measurement)
    {
        names.push_back(std::string(name) + " " + std::to_string(measurement->GetID()));
    }
    std::vector<std::string> names;
};

// Keeps bare pointers, which serve only for comparison: a removed sensor may already be deleted
// when the test looks at the list.
struct RemovedSensors : ZEventHandlerHost
{
    void On(Zuzer::IZuzer&, Zuzer::SensorEventArgs& args) { sensors.push_back(args.GetSensor()); }
    std::vector<Zuzer::ISensor*> sensors;
};

} // namespace

// Tendril has plug detection, so its channels start without a manual choice. The last Basalt
// channel has none and starts as chosen, since nothing could ever report a sensor there.
TEST_F(InterfaceTest, ChannelsComeFromTheInterfaceDatasheet)
{
    ModelInterface tendril(3, &datasheets);
    ASSERT_TRUE(tendril.readDatasheet);
    EXPECT_EQ(tendril.GetName(), QStringLiteral("Tendril"));
    ASSERT_EQ(tendril.GetChannelCount(), 2);
    NorvaInterfaceChannel* second = tendril.GetChannel(1);
    EXPECT_EQ(second->GetName(), QStringLiteral("Port 2"));
    EXPECT_EQ(second->GetChannelID(), 2);
    EXPECT_EQ(second->GetChannelType(), NorvaInterfaceChannel::TrellisChannel);
    EXPECT_EQ(second->GetIdTag(), QStringLiteral("Port2"));
    EXPECT_TRUE(second->HasPlugDetection());
    EXPECT_FALSE(second->IsManualChoice());
    EXPECT_EQ(second->GetInterface(), &tendril);

    ModelInterface basalt(10, &datasheets);
    ASSERT_EQ(basalt.GetChannelCount(), 3);
    EXPECT_TRUE(basalt.IsMutuallyExclusive());
    EXPECT_EQ(basalt.GetChannel(0)->GetIdTag(), QStringLiteral("Low range"));
    EXPECT_TRUE(basalt.GetChannel(0)->GetQualifierFlag());
    EXPECT_EQ(basalt.GetChannel(2)->GetName(), QStringLiteral("Port %1"))
        << "ordinal 0 keeps the placeholder";
    EXPECT_FALSE(basalt.GetChannel(2)->GetFirstQualifierFlag()) << "no qualifier";
    EXPECT_TRUE(basalt.GetChannel(2)->IsManualChoice()) << "no plug detection";

    // A type without a datasheet still gives an interface object, only with no channels;
    // readDatasheet is how the test tells the two apart.
    ModelInterface unknown(99, &datasheets);
    EXPECT_FALSE(unknown.readDatasheet);
    EXPECT_EQ(unknown.GetChannelCount(), 0);
}

// The output is made while the datasheet is read, so it is already bound to the interface and
// named after its channel when the constructor returns.
TEST_F(InterfaceTest, OutputTypeMakesAnOutputBoundToTheInterface)
{
    ModelInterface generator(11, &datasheets);
    ASSERT_EQ(generator.GetChannelCount(), 2);
    NorvaOutput* wave = generator.GetChannel(0)->GetNorvaOutput();
    ASSERT_NE(wave, nullptr);
    EXPECT_EQ(wave->GetOutputType(), 1);
    EXPECT_EQ(wave->GetName(), QStringLiteral("Wave 1")) << "the channel's name";
    EXPECT_EQ(wave->GetInterface(), &generator);
    // The lookup leads back from an output to its channel, and null leads to no channel.
    EXPECT_EQ(generator.FindChannelByOutput(wave), generator.GetChannel(0));
    EXPECT_EQ(generator.FindChannelByOutput(nullptr), nullptr);
}

TEST_F(InterfaceTest, SensorsAreListedOnceInChannelOrderOrByDisplayPosition)
{
    ModelInterface tendril(3, &datasheets);
    NorvaSensor* pair = Place(tendril, 5003, {0, 1});
    // The sensor sits on both channels, yet the list names it once.
    EXPECT_EQ(tendril.GetSensors(), QVector<INorvaSensor*>{pair});
    EXPECT_EQ(pair->GetChannels().size(), 2);
    // Measurement 2 belongs to the second input, so its label is the name of the second channel
    // and not that of the first.
    EXPECT_EQ(pair->GetMeasurementChannelLabel(*pair->FindMeasurementById(2)), QStringLiteral("Port 2"));

    ModelInterface onBoard(23, &datasheets);
    ASSERT_TRUE(onBoard.HasSensorDisplayOrder());
    NorvaSensor* first = Place(onBoard, 5001, {0});
    // This sensor and the one on channel 3 are not kept in variables because they must not show
    // up: four are placed and two are listed.
    Place(onBoard, 5001, {1});
    NorvaSensor* third = Place(onBoard, 5002, {2});
    Place(onBoard, 5002, {3});
    EXPECT_EQ(onBoard.GetSensors(), (QVector<INorvaSensor*>{third, first}))
        << "position 0, then the first channel naming position 1; position 7 is past the channels";
}

// The model overrides only a few calls, so the answers here come from the base. Most decline;
// PrepareSampling is the exception and answers true.
TEST_F(InterfaceTest, BaseAnswersNotSupported)
{
    ModelInterface tendril(3, &datasheets);
    // Both flags start as true so that a write of false would be noticed: the base leaves them
    // untouched.
    bool charging = true, low = true;
    EXPECT_EQ(tendril.GetBatteryPercent(&charging, &low), -1);
    EXPECT_TRUE(charging);
    EXPECT_TRUE(low);
    EXPECT_TRUE(tendril.GetOutputs().isEmpty());
    EXPECT_FALSE(tendril.IsConnected());
    EXPECT_FALSE(tendril.IsIdentified());
    EXPECT_EQ(tendril.GetTransportKind(), 0);
    EXPECT_FALSE(tendril.ConnectToHardware(QString()));
    EXPECT_TRUE(tendril.PrepareSampling());
    EXPECT_FALSE(tendril.SendSensorControlByte(1));
    QByteArray bytes;
    EXPECT_FALSE(tendril.ReadSensorMemory(1, 4, bytes));
    // Starts at 5 to show that this call, unlike the battery one, does write its out parameter: it
    // becomes 0 even though the answer is false.
    int colour = 5;
    EXPECT_FALSE(tendril.GetPreferredColor(&colour));
    EXPECT_EQ(colour, 0);
}

// Checks both directions of the mapping between interface types and product ids, and which types
// count as removable.
TEST_F(InterfaceTest, TypeTablesHold)
{
    struct Case
    {
        int type;
        int productId;
        bool removable;
    };
    const Case cases[] = {{3, 2, false},    {6, 6, false},   {9, 257, false}, {16, 13, true},
                          {19, 128, false}, {21, 33, true},  {22, 14, true},  {23, 0, false},
                          {25, 15, false},  {1024, 0, true}, {1, 0, false}};
    for (const Case& c : cases) {
        ModelInterface model(c.type, &datasheets);
        EXPECT_EQ(NorvaInterface::ProductIdFromInterfaceType(c.type), c.productId) << c.type;
        // Types 1, 23 and 1024 all map to product id 0, so 0 cannot be traced back to a single
        // type and the reverse check is left out for them.
        if (c.productId) {
            EXPECT_EQ(NorvaInterface::InterfaceTypeFromProductId(c.productId), c.type) << c.type;
        }
        EXPECT_EQ(model.IsRemovableType(), c.removable) << c.type;
    }
    // An unknown product id gives type 0.
    EXPECT_EQ(NorvaInterface::InterfaceTypeFromProductId(999), 0);
}

// A channel needs two things to be ready: a connected interface and, where it has plug detection,
// a manual choice. They are added one at a time to show that neither is enough alone.
TEST_F(InterfaceTest, ChannelIsReadyOnlyWhenConnectedAndChosen)
{
    ModelInterface tendril(3, &datasheets);
    NorvaInterfaceChannel* port = tendril.GetChannel(0);
    EXPECT_FALSE(port->IsReady()) << "not connected";
    // The model's GetUsbDriver returns this pointer, and a handle that is not null makes the
    // interface count as connected.
    tendril.device = FakeDriverHandle<UsbDriver>(1);
    EXPECT_FALSE(port->IsReady()) << "plug detection without a manual choice";
    port->SetManualChoice(true);
    EXPECT_TRUE(port->IsReady());
    EXPECT_TRUE(tendril.IsChannelConfigurable(port));

    // A sensor is ready only when every channel it sits on is. Channel 0 is chosen at this point
    // and channel 1 is not.
    NorvaSensor* pair = Place(tendril, 5003, {0, 1});
    EXPECT_FALSE(pair->IsReady()) << "the second input's channel is not chosen";
    tendril.GetChannel(1)->SetManualChoice(true);
    EXPECT_TRUE(pair->IsReady());
    // Position 0 is ready on tendril, so the refusal shows that the channel object itself is
    // checked, not its index.
    ModelInterface other(3, &datasheets);
    EXPECT_FALSE(tendril.IsChannelReady(other.GetChannel(0)));
}

// A colour set on the interface is handed to the measurements of its sensors, but an internal one
// is passed over and keeps having none.
TEST_F(InterfaceTest, PreferredColourSkipsInternalMeasurements)
{
    ModelInterface tendril(3, &datasheets);
    NorvaSensor* sensor = Place(tendril, 5005, {0});
    tendril.SetPreferredColor(int(0xFF00FF00));
    int colour = 0;
    EXPECT_TRUE(tendril.GetPreferredColor(&colour));
    EXPECT_FALSE(sensor->FindMeasurementById(1)->HasPreferredColor()) << "internal";
    EXPECT_TRUE(sensor->FindMeasurementById(2)->HasPreferredColor());
    // The top bit of 0xFF00FF00 is set, so as a signed 32-bit number it is -16711936. The expected
    // value is converted to the same signed type before the comparison.
    EXPECT_EQ(sensor->FindMeasurementById(2)->GetPreferredColor(), qint32(0xFF00FF00));
}

// Each sensor has its own channel, so it is the interface's mutual exclusion that links them:
// switching one on switches the other off.
TEST_F(InterfaceTest, SwitchingOnASensorOfAMutuallyExclusiveInterfaceSwitchesTheOthersOff)
{
    ModelInterface basalt(10, &datasheets);
    NorvaSensor* first = Place(basalt, 5001, {0});
    NorvaSensor* second = Place(basalt, 5002, {1});
    // Switched off first, so that the next call is a real change from off to on.
    first->SetUserTurnedOn(false);
    first->SetUserTurnedOn(true);
    EXPECT_TRUE(first->IsUserTurnedOn());
    EXPECT_FALSE(second->IsUserTurnedOn());
}

TEST_F(InterfaceTest, TeardownDeletesSensorsAndSendsZeroVoltsThroughTheModel)
{
    // Declared outside the block because the model writes to it through a pointer, up to and
    // including its destructor.
    std::vector<double> sent;
    RemovedSensors removed;
    hardware->SensorRemoved.AddHandler(MakeDelegate(&removed, &RemovedSensors::On));
    {
        // The block ends the generator's life before sent is checked. Its destructor calls
        // Shutdown a second time, so the single entry also shows that a repeated shutdown sends
        // nothing more.
        ModelInterface generator(11, &datasheets, &sent);
        // Channel 0 is at 1.0 V and channel 1 at 0 V, so the teardown has one output to bring down
        // and should make one call with 0.0.
        ASSERT_EQ(generator.GetChannel(0)->GetNorvaOutput()->GetDCVoltage(), 1.0);
        ASSERT_EQ(generator.GetChannel(1)->GetNorvaOutput()->GetDCVoltage(), 0.0);
        NorvaSensor* sensor = Place(generator, 5001, {1});
        generator.Shutdown();
        EXPECT_EQ(generator.GetChannelCount(), 0);
        // The sensor is gone by now; its address is only compared, never followed.
        EXPECT_EQ(removed.sensors, std::vector<Zuzer::ISensor*>{sensor});
    }
    EXPECT_EQ(sent, std::vector<double>{0.0}) << "one call, for the output that was not at 0 V";
}

// Once a derived destructor has finished, a virtual call from the base no longer reaches the
// derived override. The shutdown must therefore happen while the model is still whole, and here
// only the manager can see to it.
TEST_F(InterfaceTest, ManagerShutsAnInterfaceDownBeforeDeletingIt)
{
    std::vector<double> sent;
    // The factory runs when the manager is asked for type 11 below, so it has to be registered
    // first. It hands the model the address of sent, which is how the test sees the voltage.
    NorvaInterfaceFactory::Register(11, [this, &sent](int, int) -> std::unique_ptr<INorvaInterface> {
        // A model whose own destructor forgets to shut down: the manager's
        // call must still reach its ApplyOutputDCVoltage.
        auto careless = std::make_unique<ModelInterface>(11, &datasheets, &sent);
        careless->shutDownOnDestruction = false;
        return careless;
    });
    Zuzer::IInterface* added = hardware->AddInterfaceOfType(11, 0);
    ASSERT_NE(added, nullptr);
    // An idle interface is deleted by the manager.
    hardware->Roster().RemoveIdleInterfaces();
    EXPECT_TRUE(hardware->GetInterfaces().isEmpty());
    EXPECT_EQ(sent, std::vector<double>{0.0});
}

// Covers three things in turn: a sensor on two channels, outputs that go through a save and a
// load, and an element with unusable parts.
TEST_F(InterfaceTest, SavedElementNamesASensorOnceAndKeepsOutputs)
{
    ModelInterface tendril(3, &datasheets);
    NorvaSensor* pair = Place(tendril, 5003, {0, 1});
    QDomDocument document;
    QDomElement element = document.createElement(QStringLiteral("Interface"));
    document.appendChild(element);
    ASSERT_TRUE(tendril.Save(element));
    const QDomNodeList channels = element.elementsByTagName(QStringLiteral("Channel"));
    ASSERT_EQ(channels.size(), 2);
    EXPECT_EQ(channels.at(0).toElement().elementsByTagName(QStringLiteral("Sensor")).size(), 1);
    // The second channel refers to the first by its index, 0, instead of repeating the Sensor
    // element, so a load can tell one shared sensor from two.
    EXPECT_EQ(channels.at(1).toElement().attribute(QStringLiteral("DuplicateSensorIndex")),
              QStringLiteral("0"));
    EXPECT_EQ(channels.at(0).firstChildElement(QStringLiteral("Sensor")).attribute(QStringLiteral("EUID")),
              pair->GetEUID().toString());

    ModelInterface generator(11, &datasheets);
    generator.GetChannel(0)->GetNorvaOutput()->SetFrequency(42.0);
    QDomElement outputs = document.createElement(QStringLiteral("Interface"));
    ASSERT_TRUE(generator.Save(outputs));
    ModelInterface reloaded(11, &datasheets);
    ASSERT_TRUE(reloaded.Load(outputs));
    // Each interface has an identity of its own until it loads one; after that it carries the
    // saved one.
    EXPECT_EQ(reloaded.GetEUID(), generator.GetEUID());
    EXPECT_EQ(reloaded.GetChannel(0)->GetNorvaOutput()->GetFrequency(), 42.0);

    // Four flaws in one element: an identity that cannot be parsed, an index past the two
    // channels, a channel without an index, and an output of a type that channel 1 does not have.
    // Load still answers true and steps over each of them.
    QDomDocument hostile;
    ASSERT_TRUE(hostile.setContent(QStringLiteral(
        "<Interface EUID=\"junk\"><Channel Index=\"9\"/><Channel/><Channel Index=\"1\"><Output ID=\"1\" "
        "Frequency=\"7\"/></Channel></Interface>")));
    ASSERT_TRUE(reloaded.Load(hostile.documentElement()));
    EXPECT_EQ(reloaded.GetEUID(), generator.GetEUID()) << "an unreadable identity keeps the interface's";
    EXPECT_EQ(reloaded.GetChannel(1)->GetNorvaOutput()->GetFrequency(), 1000.0)
        << "an output element of another type is not read";
}

// Placing by hand: a sensor of two inputs takes the channel after the one
// asked for, which must exist and be digital.
TEST_F(InterfaceTest, SensorOfTwoInputsTakesTheNextDigitalChannelOrNothing)
{
    // AddSensor creates its sensors from the registered datasheets, so this must come before the
    // first placement.
    NorvaSensor::RegisterCreator(&datasheets);
    struct Case
    {
        int position;
        std::vector<int> taken; // empty: nothing placed
        // Null means that no log line is looked for, not that none may appear.
        const char* logged;
    };
    // Channel positions count from 0 but the logged number is one higher: a sensor asked for at
    // position 2 needs position 3 as well, and the message calls that one 4.
    const Case cases[] = {
        {0, {0, 1}, nullptr},
        {1, {1, 2}, nullptr},
        {2, {}, "AddSensor: channel index 4 is not digital"},
        {4, {}, nullptr}, // the last channel has no partner
    };
    for (const Case& c : cases) {
        // A new interface for each row, so its channels are free whatever the row before placed.
        ModelInterface classic(9, &datasheets);
        ASSERT_EQ(classic.GetChannelCount(), 5);
        MessageCapture capture;
        NorvaSensor* placed = classic.AddSensor({classic.GetChannel(c.position)}, 5003, false, false);
        std::vector<int> taken;
        // Walks all the channels, not just the expected ones, so a sensor left on a wrong channel
        // or after a refusal is caught too.
        for (int i = 0; i < classic.GetChannelCount(); ++i) {
            if (classic.GetChannel(i)->GetSensor()) {
                EXPECT_EQ(classic.GetChannel(i)->GetSensor(), placed) << c.position;
                taken.push_back(i);
            }
        }
        EXPECT_EQ(taken, c.taken) << c.position;
        EXPECT_EQ(placed != nullptr, !c.taken.empty()) << c.position;
        if (placed) {
            EXPECT_EQ(placed->GetChannels().size(), 2);
        }
        if (c.logged) {
            EXPECT_TRUE(capture.GetLines().contains(QString::fromLatin1(c.logged))) << c.position;
        }
    }
}

// Follows one sensor of two inputs from its channels to the manager's list and back, checking by
// pointer that it stays the same object.
TEST_F(InterfaceTest, AddSensorReusesAListedSensorAndMakesRoomOnTheChannel)
{
    NorvaSensor::RegisterCreator(&datasheets);
    ModelInterface classic(9, &datasheets);
    // A sensor of two inputs on 0 and 1, still in use, gives way to a
    // sensor placed on channel 0 alone: it leaves both channels for the
    // manager's list, with its measurements.
    NorvaSensor* pair = classic.AddSensor({classic.GetChannel(0)}, 5003, false, false);
    ASSERT_NE(pair, nullptr);
    // Created after the pair is placed, so the first event noted belongs to the displacement. Its
    // removable flag stays false, which tells the manager that the pair is still wanted.
    SensorEvents events(*hardware);
    NorvaSensor* single = classic.AddSensor({classic.GetChannel(0)}, 5001, false, false);
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(classic.GetChannel(0)->GetSensor(), single);
    // Only channel 0 was asked for, but the pair cannot stay on half of its channels, so channel 1
    // is freed as well.
    EXPECT_EQ(classic.GetChannel(1)->GetSensor(), nullptr);
    EXPECT_TRUE(pair->GetChannels().isEmpty());
    EXPECT_EQ(hardware->Placement().IndexOfSensor(pair), 0);
    EXPECT_FALSE(pair->GetAllMeasurements().empty());
    EXPECT_EQ(events.names.front(), "disconnected");

    // Placed again, the listed sensor comes back as the same object.
    NorvaSensor* again = classic.AddSensor({classic.GetChannel(2)}, 5003, false, false);
    EXPECT_EQ(again, nullptr) << "channel 3 is analog";
    // The refused attempt before this has not used up the listed sensor. On channels 1 and 2, both
    // digital and free, the same object is placed and leaves the manager's list.
    again = classic.AddSensor({classic.GetChannel(1)}, 5003, false, false);
    EXPECT_EQ(again, pair);
    EXPECT_EQ(hardware->Placement().IndexOfSensor(pair), -1);
    EXPECT_EQ(pair->GetChannels(),
              (Zuzer::InterfaceChannelCollection{classic.GetChannel(1), classic.GetChannel(2)}));

    MessageCapture capture;
    EXPECT_EQ(classic.AddSensor({classic.GetChannel(3)}, 4242, false, false), nullptr);
    EXPECT_TRUE(
        capture.GetLines().contains(QStringLiteral("AddSensor: Could not find datasheet for sensor 4242")));
    ModelInterface other(9, &datasheets);
    EXPECT_EQ(classic.AddSensor({other.GetChannel(0)}, 5001, false, false), nullptr)
        << "another interface's channel";
}

// The sensor is placed at position 1 and so takes 1 and 2. The element is saved, loaded into a
// second interface and saved again, and the two texts must match.
TEST_F(InterfaceTest, SavedSensorComesBackOnEveryChannelItHeld)
{
    NorvaSensor::RegisterCreator(&datasheets);
    ModelInterface classic(9, &datasheets);
    NorvaSensor* pair = classic.AddSensor({classic.GetChannel(1)}, 5003, false, false);
    ASSERT_NE(pair, nullptr);
    pair->SetName(QStringLiteral("Gates"));
    // A detected id is kept apart from a placed sensor: channel 3 has no sensor, yet its id is
    // saved as ProbeID and comes back on load.
    classic.GetChannel(3)->SetDetectedSensorId(5001);
    QDomDocument document;
    QDomElement element = document.createElement(QStringLiteral("Interface"));
    document.appendChild(element);
    ASSERT_TRUE(classic.Save(element));
    const QDomNodeList channels = element.elementsByTagName(QStringLiteral("Channel"));
    ASSERT_EQ(channels.size(), 5);
    EXPECT_FALSE(channels.at(1).firstChildElement(QStringLiteral("Sensor")).isNull());
    // Names channel 1, where the Sensor element is, so the load puts one sensor on both channels
    // instead of making a second.
    EXPECT_EQ(channels.at(2).toElement().attribute(QStringLiteral("DuplicateSensorIndex")),
              QStringLiteral("1"));
    EXPECT_TRUE(channels.at(2).firstChildElement(QStringLiteral("Sensor")).isNull());
    EXPECT_FALSE(channels.at(0).toElement().hasAttribute(QStringLiteral("ProbeID"))) << "no probe, no id";
    EXPECT_EQ(channels.at(3).toElement().attribute(QStringLiteral("ProbeID")), QStringLiteral("5001"));

    // Listens only from here on, so the announcement of the original pair is not counted along
    // with that of the loaded sensor.
    SensorEvents events(*hardware);
    ModelInterface reloaded(9, &datasheets);
    ASSERT_TRUE(reloaded.Load(element));
    auto* loaded = dynamic_cast<NorvaSensor*>(reloaded.GetChannel(1)->GetSensor());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(reloaded.GetChannel(2)->GetSensor(), loaded);
    EXPECT_EQ(reloaded.GetChannel(0)->GetSensor(), nullptr);
    EXPECT_EQ(loaded->GetChannels().size(), 2);
    // The first interface and its sensor still exist, so two sensor objects share this identity
    // for the rest of the test.
    EXPECT_EQ(loaded->GetEUID(), pair->GetEUID());
    EXPECT_EQ(loaded->GetName(), QStringLiteral("Gates"));
    EXPECT_EQ(reloaded.GetSensors().size(), 1);
    EXPECT_EQ(reloaded.GetChannel(3)->GetDetectedSensorId(), 5001);
    EXPECT_EQ(reloaded.GetChannel(3)->GetProbeName(), classic.GetChannel(3)->GetProbeName());
    EXPECT_EQ(std::count(events.names.begin(), events.names.end(), "added"), 1) << "announced once";

    // Saved again, the element is the same.
    QDomElement second = document.createElement(QStringLiteral("Interface"));
    ASSERT_TRUE(reloaded.Save(second));
    QString first, again;
    QTextStream firstText(&first), againText(&again);
    firstText << element;
    againText << second;
    // The streams may hold text back, so both are flushed before the strings are compared.
    firstText.flush();
    againText.flush();
    EXPECT_EQ(again, first);
}

// One sensor goes through being detected, unplugged, plugged in again, seen on the other channel
// and finally removed. The events are cleared before each step, so each check covers that step
// alone.
TEST_F(InterfaceTest, ReplugOfTheSameSensorOnlyReconnectsIt)
{
    NorvaSensor::RegisterCreator(&datasheets);
    ModelInterface tendril(3, &datasheets);
    tendril.device = FakeDriverHandle<UsbDriver>(1);
    SensorEvents events(*hardware);
    bool asked = false;
    tendril.GetChannel(0)->SetManualChoice(true);
    tendril.OnAutoDetectSensorAdded(0, 5005, asked, false);
    auto* sensor = dynamic_cast<NorvaSensor*>(tendril.GetChannel(0)->GetSensor());
    ASSERT_NE(sensor, nullptr);
    EXPECT_EQ(tendril.calibrationReads, 1) << "the factory calibration is read from the sensor";
    EXPECT_EQ(events.names, std::vector<std::string>{"added"});

    // Unplugged while something holds it: it stays, disconnected.
    events.names.clear();
    // Clearing the choice makes the channel not ready, as it is after an unplug. The listener's
    // removable is still false, so the sensor is kept on its channel.
    tendril.GetChannel(0)->SetManualChoice(false);
    tendril.OnSensorUnplugged(0);
    EXPECT_EQ(tendril.GetChannel(0)->GetSensor(), sensor);
    EXPECT_EQ(events.names, std::vector<std::string>{"disconnected"});

    events.names.clear();
    tendril.GetChannel(0)->SetManualChoice(true);
    tendril.OnAutoDetectSensorAdded(0, 5005, asked, false);
    EXPECT_EQ(tendril.GetChannel(0)->GetSensor(), sensor);
    EXPECT_EQ(events.names, std::vector<std::string>{"reconnected"});
    // The calibration is read again on every plug-in, even though the sensor object is the same:
    // the count goes from 1 to 2.
    EXPECT_EQ(tendril.calibrationReads, 2);
    EXPECT_FALSE(asked);

    // The same id seen on the other channel: the sensor moves, same object.
    events.names.clear();
    tendril.GetChannel(1)->SetManualChoice(true);
    // Channel 0 still holds the sensor, disconnected, when the id turns up on channel 1. It is
    // moved rather than made anew, so channel 0 must end up empty.
    tendril.OnAutoDetectSensorAdded(1, 5005, asked, false);
    EXPECT_EQ(tendril.GetChannel(1)->GetSensor(), sensor);
    EXPECT_EQ(tendril.GetChannel(0)->GetSensor(), nullptr);
    EXPECT_EQ(sensor->GetChannels(), Zuzer::InterfaceChannelCollection{tendril.GetChannel(1)});

    // Unplugged when nothing holds it any more: it goes.
    events.names.clear();
    // The listener now answers that the sensor may go, which turns the same unplug call from a
    // disconnection into a removal.
    events.removable = true;
    tendril.OnSensorUnplugged(1);
    EXPECT_EQ(tendril.GetChannel(1)->GetSensor(), nullptr);
    EXPECT_EQ(events.names, std::vector<std::string>{"removed"});
}

// Answers the question whether a newly detected sensor may take a channel
// while the sensors of an opened game are being matched, noting each one.
struct ReplaceAnswers : ZEventHandlerHost
{
    explicit ReplaceAnswers(NorvaHardware& hardware)
    {
        hardware.SensorReplaceQuery.AddHandler(MakeDelegate(this, &ReplaceAnswers::OnQuery));
    }
    void OnQuery(Zuzer::IZuzer&, Zuzer::SensorQueryEventArgs& args)
    {
        // Notes -1 when the question comes without a sensor, so such a question would still show
        // up in the list.
        askedAbout.push_back(args.GetSensor() ? args.GetSensor()->GetSensorId() : -1);
        args.SetAnswer(answer);
    }
    std::vector<int> askedAbout;
    bool answer = true;
};

// One row: whether questions are asked, the answer given, and the sensor id expected on the
// channel afterwards.
struct ReplaceCase
{
    const char* name;
    bool askBeforeReplace;
    bool answer;
    int expectedOnChannel; // sensor id, 0 for none
};

// Sensor 5005 is configured on the channel and 5006 is then detected there. When the answer is no,
// the channel ends up empty: the new sensor is not placed and the old one does not stay.
TEST_F(InterfaceTest, AfterAnOpenADetectedSensorTakesAConfiguredChannelOnlyWhenTheAnswerAllowsIt)
{
    NorvaSensor::RegisterCreator(&datasheets);
    const ReplaceCase cases[] = {
        {"no question outside an open", false, false, 5006},
        {"allowed", true, true, 5006},
        {"refused", true, false, 0},
    };
    for (const ReplaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        ModelInterface tendril(3, &datasheets);
        tendril.device = FakeDriverHandle<UsbDriver>(1);
        tendril.GetChannel(0)->SetManualChoice(true);
        NorvaSensor* configured = Place(tendril, 5005, {0});
        ReplaceAnswers answers(*hardware);
        answers.answer = c.answer;

        // Switched on only around the detection and off again straight after, so the next row
        // starts from the normal state.
        hardware->SetAskBeforeReplace(c.askBeforeReplace);
        bool asked = false;
        tendril.OnAutoDetectSensorAdded(0, 5006, asked, false);
        hardware->SetAskBeforeReplace(false);

        EXPECT_EQ(answers.askedAbout, (c.askBeforeReplace ? std::vector<int>{5006} : std::vector<int>{}));
        // Reports that the question was put, not how it was answered, so it is true in the refused
        // row too.
        EXPECT_EQ(asked, c.askBeforeReplace);
        Zuzer::ISensor* onChannel = tendril.GetChannel(0)->GetSensor();
        EXPECT_EQ(onChannel ? onChannel->GetSensorId() : 0, c.expectedOnChannel);
        // The configured sensor, which nothing holds, goes back to the
        // manager's sensors on no channel, whatever the answer.
        EXPECT_TRUE(hardware->GetUnattachedSensors().contains(configured));
    }
}

// The first half drives the measurements through the mask the device reports, the second through
// the timing type and by direct calls. The last part checks who decides whether a sensor is in
// use.
TEST_F(InterfaceTest, MeasurementSetFollowsTheDeviceMaskAndTheTimingConfiguration)
{
    NorvaSensor::RegisterCreator(&datasheets);
    ModelInterface tendril(3, &datasheets);
    tendril.device = FakeDriverHandle<UsbDriver>(1);
    tendril.GetChannel(0)->SetManualChoice(true);
    NorvaSensor* masked = tendril.AddSensor({tendril.GetChannel(0)}, 5007, false, false);
    ASSERT_NE(masked, nullptr);
    ASSERT_TRUE(masked->IsReady());
    // Created after the sensor is added, so the events of its own placement are left out.
    MeasurementEvents events(*hardware);

    // The lowest bit stands for measurement 1 and the next for measurement 2, so 0b01 leaves the
    // first available and the second not.
    tendril.mask = 0b01;
    masked->RefreshMeasurementSet();
    // Every bit counts as changed: the near one appears, the far one goes.
    EXPECT_EQ(events.names, (std::vector<std::string>{"unavailable 2", "available 1"}));
    EXPECT_TRUE(masked->FindMeasurementById(1)->IsAvailable());
    EXPECT_FALSE(masked->FindMeasurementById(2)->IsAvailable());
    events.names.clear();
    // Unlike RefreshMeasurementSet, this acts only on bits that differ from the last mask, so the
    // same mask again raises nothing. Going from 0b01 to 0b10 changes both bits, and what
    // disappears is announced before what appears.
    masked->UpdateMeasurementSet();
    EXPECT_TRUE(events.names.empty()) << "an unchanged mask raises nothing";
    tendril.mask = 0b10;
    masked->UpdateMeasurementSet();
    EXPECT_EQ(events.names, (std::vector<std::string>{"unavailable 1", "available 2"}));

    // The timing type selects what a timer shows.
    NorvaSensor* timer = tendril.AddSensor({tendril.GetChannel(1)}, 5008, false, false);
    ASSERT_NE(timer, nullptr);
    events.names.clear();
    // Selecting type 1 hides measurement 0 and shows measurement 1. The hidden one is announced as
    // removed, but it can still be found by its id and is only marked internal.
    timer->SetTimingConfiguration(1, 2);
    EXPECT_EQ(events.names, (std::vector<std::string>{"removed 0", "added 1"}));
    EXPECT_TRUE(timer->FindMeasurementById(0)->IsInternal());
    EXPECT_FALSE(timer->FindMeasurementById(1)->IsInternal());
    EXPECT_EQ(timer->GetTimingConfigurationType(), 1);

    events.names.clear();
    // The timer has no measurement 7, so the call answers false; the exact list checked after the
    // next call shows that it raised no event either.
    EXPECT_FALSE(timer->SetMeasurementState(7, true, true, true, false));
    EXPECT_TRUE(timer->SetMeasurementState(0, true, true, false, false));
    EXPECT_EQ(events.names, std::vector<std::string>{"added 0"}) << "an internal one shown is added";
    EXPECT_TRUE(timer->SetMeasurementState(0, false, false, false, true));
    EXPECT_EQ(events.names.back(), "removed 0");

    // QueryUse passes on the listeners' answer, here true through removable. The block set below
    // takes precedence and gives false with the listener unchanged.
    SensorEvents asked(*hardware);
    asked.removable = true;
    EXPECT_TRUE(timer->QueryUse());
    timer->SetQueryBlocked(true);
    EXPECT_FALSE(timer->QueryUse()) << "blocked, whatever the listeners say";
}
