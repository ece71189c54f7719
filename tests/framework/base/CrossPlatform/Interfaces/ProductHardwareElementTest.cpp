// The document's "Hardware" element over the product's own interfaces and
// sensors, made as the program registers them: sensors that share an EUID
// (or have none) are each deleted with their interface, a saved sensor that
// no device could report is left out, and what is saved loads into a
// configuration that saves the same element again.
#include "Datasheets/DatasheetManager.h"
#include "Hardware/NorvaHardware.h"
#include "Hardware/NorvaInterfaceChannel.h"
#include "Hardware/NorvaInterfaceFactory.h"
#include "Hardware/NorvaSensor.h"
#include "Hardware/NorvaSensorFactory.h"
#include "Interfaces/NorvaDigitalInterface.h"
#include "Interfaces/PelicaInterface.h"
#include "Interfaces/TrellisDigitalInterface.h"
#include "Interfaces/TrellisInterface.h"
#include "Transports/UsbDriverMgrSet.h"
#include "fakes/FakeMonotonicClock.h"
#include "fakes/ScopedDatasheetSet.h"

#include <gtest/gtest.h>

#include <QDomDocument>

namespace {

constexpr int kDigitalMotionSensorId = 21130;
constexpr int kTwoInputMotionSensor = 1130;
constexpr int kPowerInterfaceType = 4;

// A hardware manager without USB devices whose interfaces and sensors are
// the product's, from its datasheets.
class ProductHardwareElementTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_GT(products.GetSensorCount(), 0);
        DatasheetManager* datasheets = DatasheetManager::Instance();
        NorvaSensor::RegisterCreator(datasheets);
        TrellisInterface::RegisterCreators(datasheets);
        PelicaInterface::RegisterCreator(datasheets);
        TrellisDigitalInterface::RegisterCreator(datasheets);
        NorvaDigitalInterface::RegisterCreator();
        NorvaHardware::CreateInstance(true, &clock, &noUsb);
        hardware = NorvaHardware::Instance();
    }
    void TearDown() override
    {
        NorvaHardware::DestroyInstance();
        NorvaInterfaceFactory::Unregister();
        NorvaSensorFactory::Unregister();
    }

    QString Save()
    {
        QDomDocument document;
        QDomElement element = document.createElement(QStringLiteral("Hardware"));
        document.appendChild(element);
        EXPECT_EQ(hardware->SaveSettings(element), 0);
        return document.toString();
    }
    void Load(const QString& text)
    {
        QDomDocument document;
        ASSERT_TRUE(document.setContent(text)) << qPrintable(text);
        ASSERT_EQ(hardware->LoadSettings(document.documentElement()), 0);
    }
    // Every sensor on a channel of the listed interfaces (the digital
    // adapter among them once loaded), once each.
    QVector<Zuzer::ISensor*> SensorsOnChannels() const
    {
        QVector<Zuzer::ISensor*> sensors;
        for (Zuzer::IInterface* listed : hardware->GetInterfaces()) {
            for (Zuzer::IInterfaceChannel* channel : listed->GetChannels()) {
                if (channel->GetSensor() && !sensors.contains(channel->GetSensor()))
                    sensors.append(channel->GetSensor());
            }
        }
        return sensors;
    }
    // Saved, opened over an emptied configuration and saved again: the
    // second save is the first.
    void ExpectSaveOpenSaveKeepsTheElement()
    {
        const QString first = Save();
        hardware->RemoveAllInterfaces();
        Load(first);
        EXPECT_EQ(Save(), first);
    }

    ScopedDatasheetSet products{QStringLiteral(KINETRA_PRODUCT_SENSORS_DIR)};
    FakeMonotonicClock clock;
    UsbDriverMgrSet noUsb{UsbDriverMgrCreators{}};
    NorvaHardware* hardware = nullptr;
};

struct RemovedSensorLog : ZEventHandlerHost
{
    void On(Zuzer::IZuzer&, Zuzer::SensorEventArgs& args) { sensors.append(args.GetSensor()); }
    QVector<Zuzer::ISensor*> sensors;
};

} // namespace

TEST_F(ProductHardwareElementTest, SensorsSharingAnEuidAreEachDeletedWithTheirInterface)
{
    // Two sensors of one EUID, or of none (the null one), on one interface:
    // the teardown once deleted the channel of the second but not the sensor.
    const char* const cases[] = {
        // The power interface; the sensors without an EUID.
        R"(<Hardware><Interface Type="4"><Channel Index="0"><Sensor ID="21130"/></Channel>)"
        R"(<Channel Index="1"><Sensor ID="21130"/></Channel></Interface></Hardware>)",
        // The same EUID twice.
        R"(<Hardware><Interface Type="4"><Channel Index="0"><Sensor ID="21130" )"
        R"(EUID="{6f1d2a4e-58b0-4c3e-9a57-0d4c2b7e9a11}"/></Channel><Channel Index="1"><Sensor ID="21130" )"
        R"(EUID="{6f1d2a4e-58b0-4c3e-9a57-0d4c2b7e9a11}"/></Channel></Interface></Hardware>)",
        // The digital adapter.
        R"(<Hardware><Interface Type="1"><Channel Index="0"><Sensor ID="21130"/></Channel>)"
        R"(<Channel Index="1"><Sensor ID="21130"/></Channel></Interface></Hardware>)",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        Load(QString::fromLatin1(text));
        const QVector<Zuzer::ISensor*> loaded = SensorsOnChannels();
        ASSERT_EQ(loaded.size(), 2);
        EXPECT_EQ(loaded[0]->GetEUID(), loaded[1]->GetEUID());

        RemovedSensorLog removed;
        hardware->SensorRemoved.AddHandler(MakeDelegate(&removed, &RemovedSensorLog::On));
        hardware->RemoveAllInterfaces();
        for (Zuzer::ISensor* sensor : loaded)
            EXPECT_TRUE(removed.sensors.contains(sensor)) << "deleted with its interface";
        EXPECT_TRUE(SensorsOnChannels().isEmpty());
    }
}

TEST_F(ProductHardwareElementTest, ASavedSensorNoDeviceReportsIsLeftOutAndSavingAgainKeepsTheElement)
{
    // A sensor without an id on the digital adapter, then a motion sensor of
    // two channels on the next channel: the empty sensor was pushed off its
    // channel, saved as unconnected and dropped on the next open.
    Load(QStringLiteral(R"(<Hardware><Interface Type="1"><Channel Index="0"><Sensor/></Channel>)"
                        R"(<Channel Index="1"><Sensor ID="1130"/></Channel></Interface></Hardware>)"));
    EXPECT_TRUE(hardware->GetUnattachedSensors().isEmpty());
    const QVector<Zuzer::ISensor*> loaded = SensorsOnChannels();
    ASSERT_EQ(loaded.size(), 1);
    EXPECT_EQ(loaded[0]->GetSensorId(), kTwoInputMotionSensor);
    ExpectSaveOpenSaveKeepsTheElement();

    // Ids below 1 on a channel or on none are refused the same way.
    hardware->RemoveAllInterfaces();
    Load(
        QStringLiteral(R"(<Hardware><UnconnectedSensor><Sensor ID="0"/><Sensor ID="-2"/></UnconnectedSensor>)"
                       R"(<Interface Type="4"><Channel Index="0"><Sensor ID="0"/></Channel>)"
                       R"(<Channel Index="1"><Sensor ID="-7"/></Channel></Interface></Hardware>)"));
    EXPECT_TRUE(hardware->GetUnattachedSensors().isEmpty());
    EXPECT_TRUE(SensorsOnChannels().isEmpty());
}

TEST_F(ProductHardwareElementTest, ASensorPlacedByHandWithoutAnIdIsNotSaved)
{
    // Placed by hand a sensor of id 0 is an empty sensor without a
    // datasheet; a document could not make it again, so it keeps none.
    auto* power = dynamic_cast<TrellisInterface*>(hardware->AddInterfaceOfType(kPowerInterfaceType, 0));
    ASSERT_NE(power, nullptr);
    Zuzer::ISensor* empty = power->GetChannel(0)->AddSensorById(0);
    ASSERT_NE(empty, nullptr);
    ASSERT_NE(power->GetChannel(1)->AddSensorById(kDigitalMotionSensorId), nullptr);
    const QString first = Save();
    EXPECT_FALSE(first.contains(QStringLiteral("<Sensor ID=\"0\""))) << qPrintable(first);

    // Pushed off its channel it waits on none, and is not saved there either.
    ASSERT_NE(power->GetChannel(0)->AddSensorById(kDigitalMotionSensorId), nullptr);
    ASSERT_TRUE(hardware->GetUnattachedSensors().contains(empty));
    EXPECT_FALSE(Save().contains(QStringLiteral("<Sensor ID=\"0\""))) << qPrintable(Save());
    ExpectSaveOpenSaveKeepsTheElement();
}
