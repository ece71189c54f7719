// The interface base: channels and outputs from the interface datasheet, the
// sensors it lists, its "not supported" answers, the channels it calls ready,
// and its teardown, which switches outputs off through the model.
#include "SensorModelFixture.h"

#include "Hardware/NorvaInterfaceChannel.h"
#include "Hardware/NorvaOutput.h"
#include "Interfaces/NorvaInterface.h"

#include <QDomDocument>

namespace {

// A model of the type: it reads its datasheet, can be given a device, and
// records the voltages its outputs send.
class ModelInterface : public NorvaInterface
{
public:
    ModelInterface(int type, DatasheetManager* datasheets, std::vector<double>* sent = nullptr)
        : NorvaInterface(datasheets), m_sent(sent)
    {
        SetInterfaceType(type);
        readDatasheet = ReadInterfaceDatasheet(type);
    }
    ~ModelInterface() override
    {
        if (shutDownOnDestruction)
            Shutdown();
    }

    UsbDriver* GetUsbDriver() const override { return device; }
    bool ApplyOutputDCVoltage(Zuzer::IOutput* output) override
    {
        if (m_sent)
            m_sent->push_back(static_cast<NorvaOutput*>(output)->GetDCVoltage());
        return true;
    }
    bool ApplyOutputEnabled(Zuzer::IOutput*) override { return true; }

    UsbDriver* device = nullptr;
    bool readDatasheet = false;
    bool shutDownOnDestruction = true;

private:
    std::vector<double>* m_sent;
};

class InterfaceTest : public SensorModelTest
{
protected:
    // A sensor of the id placed by the interface on the channels at the
    // positions; the interface owns it.
    NorvaSensor* Place(NorvaInterface& owner, int sensorId, std::initializer_list<int> positions)
    {
        auto sensor = std::make_unique<NorvaSensor>(&datasheets);
        QDomElement datasheet;
        EXPECT_TRUE(datasheets.GetSensorDatasheet(sensorId, datasheet));
        sensor->LoadDatasheet(datasheet);
        sensor->SetInterface(&owner);
        Zuzer::InterfaceChannelCollection channels;
        for (int position : positions)
            channels.append(owner.GetChannel(position));
        EXPECT_TRUE(owner.AttachSensor(sensor.get(), channels));
        return sensor.release();
    }
};

struct RemovedSensors : ZEventHandlerHost
{
    void On(Zuzer::IZuzer&, Zuzer::SensorEventArgs& args) { sensors.push_back(args.GetSensor()); }
    std::vector<Zuzer::ISensor*> sensors;
};

} // namespace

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

    ModelInterface unknown(99, &datasheets);
    EXPECT_FALSE(unknown.readDatasheet);
    EXPECT_EQ(unknown.GetChannelCount(), 0);
}

TEST_F(InterfaceTest, OutputTypeMakesAnOutputBoundToTheInterface)
{
    ModelInterface generator(11, &datasheets);
    ASSERT_EQ(generator.GetChannelCount(), 2);
    NorvaOutput* wave = generator.GetChannel(0)->GetNorvaOutput();
    ASSERT_NE(wave, nullptr);
    EXPECT_EQ(wave->GetOutputType(), 1);
    EXPECT_EQ(wave->GetName(), QStringLiteral("Wave 1")) << "the channel's name";
    EXPECT_EQ(wave->GetInterface(), &generator);
    EXPECT_EQ(generator.FindChannelByOutput(wave), generator.GetChannel(0));
    EXPECT_EQ(generator.FindChannelByOutput(nullptr), nullptr);
}

TEST_F(InterfaceTest, SensorsAreListedOnceInChannelOrderOrByDisplayPosition)
{
    ModelInterface tendril(3, &datasheets);
    NorvaSensor* pair = Place(tendril, 5003, {0, 1});
    EXPECT_EQ(tendril.GetSensors(), QVector<INorvaSensor*>{pair});
    EXPECT_EQ(pair->GetChannels().size(), 2);
    EXPECT_EQ(pair->GetMeasurementChannelLabel(*pair->FindMeasurementById(2)), QStringLiteral("Port 2"));

    ModelInterface onBoard(23, &datasheets);
    ASSERT_TRUE(onBoard.HasSensorDisplayOrder());
    NorvaSensor* first = Place(onBoard, 5001, {0});
    Place(onBoard, 5001, {1});
    NorvaSensor* third = Place(onBoard, 5002, {2});
    Place(onBoard, 5002, {3});
    EXPECT_EQ(onBoard.GetSensors(), (QVector<INorvaSensor*>{third, first}))
        << "position 0, then the first channel naming position 1; position 7 is past the channels";
}

TEST_F(InterfaceTest, BaseAnswersNotSupported)
{
    ModelInterface tendril(3, &datasheets);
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
    int colour = 5;
    EXPECT_FALSE(tendril.GetPreferredColor(&colour));
    EXPECT_EQ(colour, 0);
}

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
        if (c.productId)
            EXPECT_EQ(NorvaInterface::InterfaceTypeFromProductId(c.productId), c.type) << c.type;
        EXPECT_EQ(model.IsRemovableType(), c.removable) << c.type;
    }
    EXPECT_EQ(NorvaInterface::InterfaceTypeFromProductId(999), 0);
}

TEST_F(InterfaceTest, ChannelIsReadyOnlyWhenConnectedAndChosen)
{
    ModelInterface tendril(3, &datasheets);
    NorvaInterfaceChannel* port = tendril.GetChannel(0);
    EXPECT_FALSE(port->IsReady()) << "not connected";
    tendril.device = FakeDriverHandle<UsbDriver>(1);
    EXPECT_FALSE(port->IsReady()) << "plug detection without a manual choice";
    port->SetManualChoice(true);
    EXPECT_TRUE(port->IsReady());
    EXPECT_TRUE(tendril.IsChannelConfigurable(port));

    NorvaSensor* pair = Place(tendril, 5003, {0, 1});
    EXPECT_FALSE(pair->IsReady()) << "the second input's channel is not chosen";
    tendril.GetChannel(1)->SetManualChoice(true);
    EXPECT_TRUE(pair->IsReady());
    ModelInterface other(3, &datasheets);
    EXPECT_FALSE(tendril.IsChannelReady(other.GetChannel(0)));
}

TEST_F(InterfaceTest, PreferredColourSkipsInternalMeasurements)
{
    ModelInterface tendril(3, &datasheets);
    NorvaSensor* sensor = Place(tendril, 5005, {0});
    tendril.SetPreferredColor(int(0xFF00FF00));
    int colour = 0;
    EXPECT_TRUE(tendril.GetPreferredColor(&colour));
    EXPECT_FALSE(sensor->FindMeasurementById(1)->HasPreferredColor()) << "internal";
    EXPECT_TRUE(sensor->FindMeasurementById(2)->HasPreferredColor());
    EXPECT_EQ(sensor->FindMeasurementById(2)->GetPreferredColor(), qint32(0xFF00FF00));
}

TEST_F(InterfaceTest, SwitchingOnASensorOfAMutuallyExclusiveInterfaceSwitchesTheOthersOff)
{
    ModelInterface basalt(10, &datasheets);
    NorvaSensor* first = Place(basalt, 5001, {0});
    NorvaSensor* second = Place(basalt, 5002, {1});
    first->SetUserTurnedOn(false);
    first->SetUserTurnedOn(true);
    EXPECT_TRUE(first->IsUserTurnedOn());
    EXPECT_FALSE(second->IsUserTurnedOn());
}

TEST_F(InterfaceTest, TeardownDeletesSensorsAndSendsZeroVoltsThroughTheModel)
{
    std::vector<double> sent;
    RemovedSensors removed;
    hardware->SensorRemoved.AddHandler(MakeDelegate(&removed, &RemovedSensors::On));
    {
        ModelInterface generator(11, &datasheets, &sent);
        ASSERT_EQ(generator.GetChannel(0)->GetNorvaOutput()->GetDCVoltage(), 1.0);
        ASSERT_EQ(generator.GetChannel(1)->GetNorvaOutput()->GetDCVoltage(), 0.0);
        NorvaSensor* sensor = Place(generator, 5001, {1});
        generator.Shutdown();
        EXPECT_EQ(generator.GetChannelCount(), 0);
        EXPECT_EQ(removed.sensors, std::vector<Zuzer::ISensor*>{sensor});
    }
    EXPECT_EQ(sent, std::vector<double>{0.0}) << "one call, for the output that was not at 0 V";
}

TEST_F(InterfaceTest, ManagerShutsAnInterfaceDownBeforeDeletingIt)
{
    std::vector<double> sent;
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
    hardware->RemoveIdleInterfaces();
    EXPECT_TRUE(hardware->GetInterfaces().isEmpty());
    EXPECT_EQ(sent, std::vector<double>{0.0});
}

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
    EXPECT_EQ(reloaded.GetEUID(), generator.GetEUID());
    EXPECT_EQ(reloaded.GetChannel(0)->GetNorvaOutput()->GetFrequency(), 42.0);

    QDomDocument hostile;
    ASSERT_TRUE(hostile.setContent(QStringLiteral(
        "<Interface EUID=\"junk\"><Channel Index=\"9\"/><Channel/><Channel Index=\"1\"><Output ID=\"1\" "
        "Frequency=\"7\"/></Channel></Interface>")));
    ASSERT_TRUE(reloaded.Load(hostile.documentElement()));
    EXPECT_EQ(reloaded.GetEUID(), generator.GetEUID()) << "an unreadable identity keeps the interface's";
    EXPECT_EQ(reloaded.GetChannel(1)->GetNorvaOutput()->GetFrequency(), 1000.0)
        << "an output element of another type is not read";
}
