// The document's "Hardware" element over the real interface and sensor
// classes, as start-up registers them: what the hardware manager saves loads
// back into the same configuration (sensors on no channel, interfaces with
// the sensors of their channels), and the data store follows the sensors the
// load makes.
#include "StartupFixture.h"

#include "Foundation/Numerics/IDerivativeSettings.h"
#include "Hardware/NorvaInterfaceChannel.h"
#include "Hardware/NorvaSensor.h"
#include "HardwareInterfaces/IMeasurement.h"
#include "Interfaces/TrellisInterface.h"
#include "emulators/TrellisEmulator.h"

#include <gtest/gtest.h>

#include <QDomDocument>

namespace {

constexpr int kDigitalMotionSensor = 21130;
constexpr int kFlintLinkAirType = 16;

QStringList ChildTags(const QDomElement& element)
{
    QStringList tags;
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
        tags.append(child.tagName() + QLatin1Char(' ') + child.attribute(QStringLiteral("Type")));
    return tags;
}

} // namespace

class HardwareElementTest : public StartedProgramTest
{
protected:
    QString Save()
    {
        QDomDocument document;
        QDomElement element = document.createElement(QStringLiteral("Hardware"));
        document.appendChild(element);
        EXPECT_EQ(hardware->SaveSettings(element), 0);
        return document.toString();
    }
};

TEST_F(HardwareElementTest, RealInterfacesAndSensorsLoadAsTheyWereSaved)
{
    hardware->GetDerivativeSettings()->SetAlgorithm(2);
    hardware->GetDerivativeSettings()->SetSpan(7);
    ASSERT_NE(hardware->AddInterfaceOfType(kFlintLinkAirType, 0), nullptr);
    // A power interface whose motion sensor it found on its second port.
    auto device = std::make_unique<TrellisEmulator>(kDynamoProduct, 2);
    EmulatedSensor plugged;
    plugged.memory = EmulatedSensor::MakeMemory(kDigitalMotionSensor, QByteArray("DS"));
    device->AttachSensor(1, plugged);
    Plug(std::move(device));
    ASSERT_EQ(hardware->GetInterfaces().size(), 2);
    auto* dynamo = dynamic_cast<TrellisInterface*>(hardware->GetInterfaces()[1]);
    ASSERT_NE(dynamo, nullptr);
    auto* placed = dynamic_cast<NorvaSensor*>(dynamo->GetChannel(1)->GetSensor());
    ASSERT_NE(placed, nullptr);
    ASSERT_EQ(placed->SetSamplePeriod(0.2), 0);
    const QUuid placedId = placed->GetEUID();
    // A second motion sensor waits on no channel (made before the device was
    // plugged, the device would have taken it).
    Zuzer::ISensor* waiting = hardware->AddSensorById(kDigitalMotionSensor);
    ASSERT_NE(dynamic_cast<NorvaSensor*>(waiting), nullptr);
    ASSERT_EQ(waiting->SetSamplePeriod(0.1), 0);
    const QUuid sensorId = waiting->GetEUID();
    QVector<QUuid> interfaceIds;
    for (Zuzer::IInterface* listed : hardware->GetInterfaces())
        interfaceIds.append(dynamic_cast<TrellisInterface*>(listed)->GetEUID());
    const QString saved = Save();

    QDomDocument document;
    ASSERT_TRUE(document.setContent(saved));
    const QDomElement root = document.documentElement();
    EXPECT_EQ(root.attribute(QStringLiteral("Version")), QStringLiteral("1"));
    EXPECT_EQ(ChildTags(root),
              (QStringList{"ZuzerSettings ", "UnconnectedSensor ", "Interface 16", "Interface 4"}));

    // As a document is opened over a new experiment.
    hardware->RemoveAllInterfaces();
    hardware->GetDerivativeSettings()->SetSpan(3);
    ASSERT_TRUE(hardware->GetInterfaces().isEmpty());
    ASSERT_EQ(hardware->LoadSettings(root), 0);

    EXPECT_EQ(hardware->GetDerivativeSettings()->GetAlgorithm(), 2);
    EXPECT_EQ(hardware->GetDerivativeSettings()->GetSpan(), 7);
    const QVector<Zuzer::IInterface*> interfaces = hardware->GetInterfaces();
    ASSERT_EQ(interfaces.size(), 2);
    for (int i = 0; i < 2; ++i) {
        auto* trellis = dynamic_cast<TrellisInterface*>(interfaces[i]);
        ASSERT_NE(trellis, nullptr) << i;
        EXPECT_EQ(trellis->GetEUID(), interfaceIds[i]) << i;
    }
    EXPECT_EQ(hardware->Roster().GetHardwareType(), kDynamoType);
    // The sensor of the saved channel is back on it.
    auto* channelSensor = dynamic_cast<NorvaSensor*>(
        dynamic_cast<TrellisInterface*>(interfaces[1])->GetChannel(1)->GetSensor());
    ASSERT_NE(channelSensor, nullptr);
    EXPECT_EQ(channelSensor->GetSensorId(), kDigitalMotionSensor);
    EXPECT_EQ(channelSensor->GetEUID(), placedId);
    EXPECT_DOUBLE_EQ(channelSensor->GetSamplePeriod(true), 0.2);
    EXPECT_EQ(dynamic_cast<TrellisInterface*>(interfaces[1])->GetChannel(0)->GetSensor(), nullptr);
    const QVector<Zuzer::ISensor*> unattached = hardware->GetUnattachedSensors();
    ASSERT_EQ(unattached.size(), 1);
    auto* restored = dynamic_cast<NorvaSensor*>(unattached[0]);
    ASSERT_NE(restored, nullptr);
    EXPECT_NE(restored, waiting);
    EXPECT_EQ(restored->GetEUID(), sensorId);
    EXPECT_DOUBLE_EQ(restored->GetSamplePeriod(true), 0.1);
    // The data store follows the restored sensors.
    for (NorvaSensor* sensor : {restored, channelSensor}) {
        for (Zuzer::IMeasurement* measurement : sensor->GetMeasurements())
            EXPECT_NE(repository->FindLiveSource(measurement->GetEUID()), nullptr) << measurement->GetID();
    }

    EXPECT_EQ(Save(), saved);
}
