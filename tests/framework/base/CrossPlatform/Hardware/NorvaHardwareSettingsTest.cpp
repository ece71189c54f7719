// The "Hardware" element of a document: what the hardware manager saves, and
// how a load replaces the configuration, step by step, whatever the element
// holds.
#include "HardwareFixture.h"

#include "fakes/FakeSerialBridge.h"
#include "fakes/ScopedDatasheetSet.h"

#include <QDomDocument>

#include <stdexcept>

namespace {

class SettingsTest : public HardwareTest
{
protected:
    // The "Hardware" element of the text.
    QDomElement Parse(const QString& text)
    {
        m_document = QDomDocument();
        EXPECT_TRUE(m_document.setContent(text)) << text.toStdString();
        return m_document.documentElement();
    }
    int Load(const QString& text) { return hardware->LoadSettings(Parse(text)); }
    QString Save()
    {
        QDomDocument document;
        QDomElement element = document.createElement(QStringLiteral("Hardware"));
        document.appendChild(element);
        EXPECT_EQ(hardware->SaveSettings(element), 0);
        return document.toString();
    }
    QVector<int> ListedTypes() const
    {
        QVector<int> types;
        for (const Zuzer::IInterface* hardwareInterface : hardware->GetInterfaces())
            types.append(hardwareInterface->GetInterfaceType());
        return types;
    }
    QVector<int> UnattachedIds() const
    {
        QVector<int> ids;
        for (const Zuzer::ISensor* sensor : hardware->GetUnattachedSensors())
            ids.append(sensor->GetSensorId());
        return ids;
    }
    FakeNorvaSensor* Made(Zuzer::ISensor* sensor) { return dynamic_cast<FakeNorvaSensor*>(sensor); }
    // Every sensor made from a datasheet is somewhere in the manager or was
    // deleted once; testOwned sensors the test made itself are there too.
    void ExpectEverySensorAccountedFor(int testOwned = 0)
    {
        EXPECT_EQ(int(sensorsMade.size()) + testOwned, hardware->GetAllSensors().size() + sensorsDestroyed);
    }

    ScopedDatasheetSet datasheets{QStringLiteral(KINETRA_FIXTURES_DIR "/HardwareManager")};

private:
    QDomDocument m_document;
};

QStringList ChildTags(const QDomElement& element)
{
    QStringList tags;
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
        tags.append(child.tagName() + (child.hasAttribute(QStringLiteral("Type"))
                                           ? QLatin1Char(' ') + child.attribute(QStringLiteral("Type"))
                                           : QString()));
    return tags;
}

// Version 1: the derivative settings, the sensors on no channel in list
// order, every interface in list order, the digital event interface last; a
// load of what was saved saves the same again.
TEST_F(SettingsTest, TheElementRoundTripsWithTheDigitalEventInterfaceLast)
{
    hardware->GetDerivativeSettings()->SetAlgorithm(2);
    hardware->GetDerivativeSettings()->SetSpan(7);
    hardware->GetDerivativeSettings()->SetAdaptive(true);
    Made(hardware->AddSensorById(21130))->name = QStringLiteral("Left");
    hardware->AddSensorById(1129);
    Add(ZData::Rollerkit, 2)->AddChannelSensor(21130)->name = QStringLiteral("On the cart");
    Add(ZData::Shale);
    Add(ZData::WirelessMotion, 4);
    static_cast<FakeNorvaDigitalInterface*>(hardware->GetDigitalEventInterface())->timers =
        QStringLiteral("gate");
    const QString saved = Save();

    QDomDocument document;
    ASSERT_TRUE(document.setContent(saved));
    const QDomElement root = document.documentElement();
    EXPECT_EQ(root.attribute(QStringLiteral("Version")), QStringLiteral("1"));
    EXPECT_EQ(ChildTags(root),
              (QStringList{"ZuzerSettings", "UnconnectedSensor", "Interface 1", "Interface 1029",
                           "Interface 22", "Interface 1042", "Interface 15"}));
    const QDomElement derivative = root.firstChildElement(QStringLiteral("ZuzerSettings"))
                                       .firstChildElement(QStringLiteral("Derivative"));
    EXPECT_EQ(derivative.attribute(QStringLiteral("Algorithm")), QStringLiteral("2"));
    EXPECT_EQ(derivative.attribute(QStringLiteral("Span")), QStringLiteral("7"));
    EXPECT_EQ(derivative.attribute(QStringLiteral("IsAdaptive")), QStringLiteral("TRUE"));
    const QDomElement unconnected = root.firstChildElement(QStringLiteral("UnconnectedSensor"));
    EXPECT_EQ(ChildTags(unconnected), (QStringList{"Sensor", "Sensor"}));
    EXPECT_EQ(unconnected.firstChildElement().attribute(QStringLiteral("ID")), QStringLiteral("21130"));

    // As a document is opened: everything goes, then the element is read.
    hardware->RemoveAllInterfaces();
    hardware->GetDerivativeSettings()->SetSpan(3);
    ASSERT_EQ(hardware->LoadSettings(root), 0);
    EXPECT_EQ(hardware->GetDerivativeSettings()->GetSpan(), 7);
    EXPECT_EQ(hardware->Roster().GetHardwareType(), ZData::WirelessMotion);
    EXPECT_EQ(Save(), saved);
    ExpectEverySensorAccountedFor();
}

// A load, in order: the channel sensors go (each once), the devices and
// detection ports are let go, the interfaces are retired, the adapter
// rebuilds its map; the sensors on no channel are made, the derivative
// settings read, the interfaces made in document order; then the end is
// announced and the sensors waiting for a place are offered.
TEST_F(SettingsTest, ALoadReplacesTheConfigurationInItsOrder)
{
    hardware->UsbArrivals().SetSerialBridgeCreator([] { return std::make_unique<FakeSerialBridge>(); });
    Plug(std::make_unique<FakeUsbDevice>(256));
    Plug(std::make_unique<FakeUsbDevice>(5));
    auto* plugged = dynamic_cast<FakeNorvaInterface*>(hardware->GetInterfaces()[0]);
    int channelSensorsDestroyed = 0;
    FakeNorvaSensor* twoChannels = plugged->AddChannelSensor(1130, 0.05, &channelSensorsDestroyed);
    plugged->PutOnNewChannel(twoChannels);
    plugged->AddChannelSensor(21130, 0.05, &channelSensorsDestroyed);
    FakeNorvaInterface* quartz = Add(ZData::Quartz);
    hardware->Roster().GetDigitalAdapterInterface(true);
    Unattached(1131);
    EventLog events(*hardware, log);
    TakeLog();

    ASSERT_EQ(Load(QStringLiteral(R"(<Hardware Version="3">
        <UnconnectedSensor>
          <Sensor ID="21130" Name="Left"/><Sensor ID="266"/><Sensor ID="abc"/><Sensor ID="4242"/><Sensor/>
        </UnconnectedSensor>
        <ZuzerSettings><Derivative Algorithm="3" Span="9" IsAdaptive="TRUE"/></ZuzerSettings>
        <Interface Type="1"/><Interface Type="22" SubType="0"/><Interface Type="x"/><Interface Type="2"/>
        <Interface Type="15"/><Interface Type="11"/><Interface Type="1042" SubType="5"/><Interface Type="15"/>
      </Hardware>)")),
              0);
    EXPECT_EQ(
        TakeLog(),
        (QStringList{
            // The channel sensors.
            "SensorRemoved 1130", "SensorRemoved 21130",
            // The devices: the plugged interface keeps nothing and goes.
            "4.SetSerialPort(null)", "4.SetDriver(null)", "InterfaceDisconnected 4", "InterfaceRemoved 4",
            // The rest is retired, the adapter stays.
            "13.ConnectToHardware(none)", "13.SetDriver(null)", "InterfaceRemoved 13", "1.RebuildChannelMap",
            // The sensors on no channel.
            "SensorAdded 21130", "1.AddDigitalSensor", "SensorAdded 266",
            // The interfaces.
            "1.Load", "InterfaceAdded 22", "22.Load", "InterfaceAdded 11", "11.Load", "InterfaceAdded 1042",
            "1042.Load", "SettingsLoaded", "SensorNeedsPlacement 266"}));
    EXPECT_EQ(hardware->Settings().GetVersion(), 3);
    EXPECT_FALSE(hardware->Settings().IsLoading());
    EXPECT_EQ(ListedTypes(), (QVector<int>{1, 22, 11, 1042}));
    EXPECT_EQ(hardware->GetInterfaces()[3]->GetSubType(), 5);
    EXPECT_EQ(hardware->Roster().GetRetiredInterfaces(), QVector<Zuzer::IInterface*>{quartz});
    EXPECT_EQ(hardware->Roster().GetHardwareType(), ZData::WirelessMotion)
        << "the generator is never the current hardware";
    EXPECT_EQ(UnattachedIds(), (QVector<int>{1131, 21130, 266})) << "the sensors from before stay";
    EXPECT_EQ(Made(hardware->GetUnattachedSensors()[1])->name, QStringLiteral("Left"));
    EXPECT_EQ(Made(hardware->GetUnattachedSensors()[1])->optionsApplied, 1);
    EXPECT_EQ(hardware->GetDerivativeSettings()->GetAlgorithm(), 3);
    EXPECT_EQ(hardware->GetDerivativeSettings()->GetSpan(), 9);
    EXPECT_EQ(hardware->UsbArrivals().GetDetectionPortCount(), 0);
    ASSERT_NE(digitalEvents, nullptr);
    EXPECT_EQ(digitalEvents->loads, 2);
    EXPECT_EQ(channelSensorsDestroyed, 2) << "each deleted once";
    ExpectEverySensorAccountedFor(1);
}

// While unplaced sensors are to be discarded, a sensor of the load that
// still wants a place is removed and deleted instead of being offered.
TEST_F(SettingsTest, UnplacedSensorsAreDiscardedWhenAsked)
{
    hardware->SetDiscardUnplaced(true);
    EventLog events(*hardware, log);
    ASSERT_EQ(Load(QStringLiteral(
                  R"(<Hardware><UnconnectedSensor><Sensor ID="266"/></UnconnectedSensor></Hardware>)")),
              0);
    EXPECT_EQ(TakeLog(),
              (QStringList{"1.AddDigitalSensor", "SensorAdded 266", "SettingsLoaded", "SensorRemoved 266"}));
    EXPECT_TRUE(hardware->GetUnattachedSensors().isEmpty());
    EXPECT_EQ(sensorsDestroyed, 1);
}

struct BadInputCase
{
    const char* name;
    const char* element;
    QVector<int> listed;
    QVector<int> unattached;
    int version;
};

class BadInputTest : public SettingsTest, public ::testing::WithParamInterface<BadInputCase>
{
};

// Whatever the element holds, the load reads what it can, skips the rest,
// answers 0 and leaves every sensor accounted for.
TEST_P(BadInputTest, WhatCannotBeReadIsSkipped)
{
    const BadInputCase& c = GetParam();
    // Something to replace: a configured interface with a sensor, and one on no channel.
    Add(ZData::Dynamo)->AddChannelSensor(21130);
    Unattached(1130);
    EventCounter loaded;
    hardware->SettingsLoaded.AddHandler(MakeDelegate(&loaded, &EventCounter::OnZuzer));

    EXPECT_EQ(Load(QString::fromUtf8(c.element)), 0);
    EXPECT_EQ(loaded.senderOnly, 1);
    EXPECT_FALSE(hardware->Settings().IsLoading());
    EXPECT_EQ(ListedTypes(), c.listed);
    EXPECT_EQ(UnattachedIds(), c.unattached);
    EXPECT_EQ(hardware->Settings().GetVersion(), c.version);
    EXPECT_EQ(hardware->Roster().GetRetiredInterfaces().size(), 1);
    ExpectEverySensorAccountedFor(1);
    // What was loaded saves as Version 1 and loads again.
    const QString saved = Save();
    EXPECT_EQ(Load(saved), 0);
    ExpectEverySensorAccountedFor(1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadInputTest,
    ::testing::Values(
        BadInputCase{"NoChildren", "<Hardware/>", {}, {1130}, 0},
        BadInputCase{"VersionNotANumber", R"(<Hardware Version="one"/>)", {}, {1130}, 0},
        BadInputCase{
            "TypesThatAreNoInterfaces",
            R"(<Hardware><Interface/><Interface Type=""/><Interface Type="12abc"/><Interface Type="-1"/>
                        <Interface Type="1e3"/><Interface Type="99999999999"/><Interface Type="0x16"/>
                        <Interface Type="2"/><Interface Type="14"/><Interface Type="19"/><Interface Type="1280"/>
                        <Interface Type=" 22"/></Hardware>)",
            {22},
            {1130},
            0},
        BadInputCase{"SubTypeNotANumber",
                     R"(<Hardware><Interface Type="1029" SubType="red"/></Hardware>)",
                     {1029},
                     {1130},
                     0},
        BadInputCase{"DuplicateAdapterAndDigitalEvents",
                     R"(<Hardware Version="1"><Interface Type="1"/><Interface Type="15"/><Interface Type="1"/>
                        <Interface Type="15"/></Hardware>)",
                     {1},
                     {1130},
                     1},
        BadInputCase{"SensorsWithoutDatasheetsOrIds",
                     R"(<Hardware><UnconnectedSensor><Sensor/><Sensor ID="4242"/><Sensor ID="9999"/>
                        <Sensor ID="21130.5"/><Sensor ID="21130"/></UnconnectedSensor>
                        <UnconnectedSensor><Sensor ID="21130"/></UnconnectedSensor></Hardware>)",
                     {},
                     {1130, 21130},
                     0},
        BadInputCase{"ElementsInTheWrongPlaces",
                     R"(<Hardware><Sensor ID="21130"/><ZuzerSettings/><UnconnectedSensor><Interface Type="3"/>
                        </UnconnectedSensor><Other><Interface Type="4"/></Other></Hardware>)",
                     {},
                     {1130},
                     0}),
    [](const ::testing::TestParamInfo<BadInputCase>& info) { return std::string(info.param.name); });

// Loading the same element again and again replaces what the last load
// made: its channel sensors are deleted, its interfaces retired.
TEST_F(SettingsTest, RepeatedLoadsLoseNothingAndKeepNothingTwice)
{
    const QString element = QStringLiteral(R"(<Hardware Version="1">
        <Interface Type="4"><Sensor ID="21130"/><Sensor ID="1129"/></Interface>
        <Interface Type="15"/></Hardware>)");
    for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(Load(element), 0);
        EXPECT_EQ(ListedTypes(), QVector<int>{4});
        EXPECT_EQ(hardware->GetChannelSensors().size(), 2);
        EXPECT_EQ(hardware->Roster().GetRetiredInterfaces().size(), i - 1);
        EXPECT_EQ(sensorsDestroyed, 2 * (i - 1));
        ExpectEverySensorAccountedFor();
    }
}

// A load asked for by a handler of a running load is refused; the running
// one finishes.
TEST_F(SettingsTest, ALoadInsideALoadIsRefused)
{
    struct Reloader : ZEventHandlerHost
    {
        NorvaHardware* hardware = nullptr;
        QDomElement element;
        int answer = -1;
        void Reload(Zuzer::IZuzer&) { answer = hardware->LoadSettings(element); }
    } reloader;
    reloader.hardware = hardware;
    reloader.element = Parse(QStringLiteral(R"(<Hardware><Interface Type="3"/></Hardware>)"));
    hardware->SettingsLoaded.AddHandler(MakeDelegate(&reloader, &Reloader::Reload));
    EXPECT_EQ(hardware->LoadSettings(reloader.element), 0);
    EXPECT_EQ(reloader.answer, NorvaHardware::kSettingsLoadFailed);
    EXPECT_EQ(ListedTypes(), QVector<int>{3});
    EXPECT_FALSE(hardware->Settings().IsLoading());
}

// A load that fails part-way says so; what it read stays, and the manager
// is no longer loading.
TEST_F(SettingsTest, ALoadThatFailsPartWayReportsIt)
{
    NorvaInterfaceFactory::Register(
        ZData::Shale, [this](int type, int subtype) -> std::unique_ptr<INorvaInterface> {
            auto created = std::make_unique<FakeNorvaInterface>(type, subtype, &log, &interfacesDestroyed);
            created->onLoad = [] { throw std::runtime_error("unreadable channel"); };
            made.push_back(created.get());
            return created;
        });
    EventCounter loaded;
    hardware->SettingsLoaded.AddHandler(MakeDelegate(&loaded, &EventCounter::OnZuzer));
    EXPECT_EQ(
        Load(QStringLiteral(R"(<Hardware><Interface Type="3"/><Interface Type="22"/><Interface Type="4"/>
                                     </Hardware>)")),
        NorvaHardware::kSettingsLoadFailed);
    EXPECT_FALSE(hardware->Settings().IsLoading());
    EXPECT_EQ(ListedTypes(), (QVector<int>{3, 22}));
    EXPECT_EQ(loaded.senderOnly, 0);
    // The next load runs.
    EXPECT_EQ(Load(QStringLiteral("<Hardware/>")), 0);
    EXPECT_EQ(loaded.senderOnly, 1);
}

} // namespace
