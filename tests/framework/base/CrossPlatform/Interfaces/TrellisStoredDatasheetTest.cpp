// A sensor the installed datasheet set does not know is built from the
// datasheet it keeps in its memory, read through the real Trellis interface
// and driver from the emulated device.
#include "SensorModelFixture.h"

#include "Foundation/Numbers/NameUnitLabels.h"
#include "Hardware/NorvaInterfaceChannel.h"
#include "Hardware/NorvaMeasurement.h"
#include "Interfaces/TrellisInterface.h"
#include "emulators/EmulatedMotionCart.h"
#include "emulators/EmulatedSensorDatasheet.h"
#include "emulators/TrellisEmulator.h"
#include "fakes/ScopedDatasheetSet.h"
#include "support/MessageCapture.h"

#include <QDomDocument>

namespace {

constexpr int kDynamoProductId = 5;
constexpr int kDynamoSensorType = 4;
constexpr int kPort = 1;
constexpr int kStoredSensor = 4321; // in no installed datasheet

class TrellisStoredDatasheetTest : public HardwareTest
{
protected:
    void SetUp() override
    {
        HardwareTest::SetUp();
        NorvaSensor::RegisterCreator(nullptr);
        trellis = std::make_unique<TrellisInterface>(kDynamoSensorType, nullptr, Host());
    }
    void TearDown() override
    {
        trellis.reset();
        HardwareTest::TearDown();
    }
    NorvaSensor* Plug(const QByteArray& memory)
    {
        EmulatedSensor sensor;
        sensor.memory = memory;
        emulator.AttachSensor(kPort, sensor);
        EXPECT_TRUE(trellis->SetDriver(&emulator));
        trellis->PollForConnections();
        return dynamic_cast<NorvaSensor*>(trellis->GetChannel(kPort)->GetSensor());
    }

    ScopedDatasheetSet products{QStringLiteral(KINETRA_PRODUCT_SENSORS_DIR)};
    TrellisEmulator emulator{kDynamoProductId, 2};
    std::unique_ptr<TrellisInterface> trellis;
};

} // namespace

TEST_F(TrellisStoredDatasheetTest, UnknownSensorIsBuiltFromTheDatasheetItKeeps)
{
    NorvaSensor* sensor = Plug(EmulatedSensorDatasheet::TwoMeasurementSensor().Build());
    ASSERT_NE(sensor, nullptr);
    EXPECT_EQ(sensor->GetSensorId(), kStoredSensor);
    EXPECT_EQ(sensor->GetInterface(), trellis.get());
    ASSERT_EQ(sensor->GetAllMeasurements().size(), 2u);
    const NorvaMeasurement* raw = sensor->GetAllMeasurements()[0].get();
    const NorvaMeasurement* distance = sensor->GetAllMeasurements()[1].get();
    EXPECT_TRUE(raw->IsInternal());
    EXPECT_FALSE(distance->IsInternal());
    EXPECT_TRUE(distance->IsVisible());
    // The string tables hold no tag made from its names: it shows the names
    // it keeps, never a marked missing text.
    EXPECT_EQ(sensor->GetName(), QStringLiteral("Stored Probe"));
    EXPECT_EQ(raw->GetName(), QStringLiteral("Raw Reading"));
    EXPECT_EQ(distance->GetName(), QStringLiteral("Distance"));
    EXPECT_EQ(distance->GetShortName(), QStringLiteral("Dist"));
    // The id until four reads agree, then the header, then the whole datasheet.
    QVector<int> lengths;
    for (const EmulatedRequest& request : emulator.GetRequests(0x01))
        lengths.append(request.length);
    EXPECT_EQ(lengths, QVector<int>({2, 2, 2, 2, 8,
                                     int(EmulatedSensorDatasheet::TwoMeasurementSensor().Build().size())}));
}

TEST_F(TrellisStoredDatasheetTest, InstalledDatasheetComesFirstAndAStoredOneThatFailsPlacesNothing)
{
    const QByteArray motion = EmulatedMotionCart::MotionSensor().memory;
    NorvaSensor* installed = Plug(motion);
    ASSERT_NE(installed, nullptr);
    for (const EmulatedRequest& request : emulator.GetRequests(0x01))
        EXPECT_EQ(request.length, 2) << "an installed datasheet is not read from the sensor";

    trellis.reset();
    emulator.ClearRequests();
    trellis = std::make_unique<TrellisInterface>(kDynamoSensorType, nullptr, Host());
    QByteArray corrupt = EmulatedSensorDatasheet::TwoMeasurementSensor().Build();
    corrupt[80] = char(corrupt[80] ^ 0x04);
    MessageCapture capture;
    EXPECT_EQ(Plug(corrupt), nullptr);
    EXPECT_TRUE(capture.GetLines().contains(
        QStringLiteral("Failed to read datasheet from the sensor (channel=%1, id=%2)\n")
            .arg(kPort)
            .arg(kStoredSensor)));
}

TEST_F(TrellisStoredDatasheetTest, ProbeOfAStoredDatasheetIsNamedAfterTheSensorAndSavedSo)
{
    NorvaSensor* sensor = Plug(EmulatedSensorDatasheet::TwoMeasurementSensor().Build());
    ASSERT_NE(sensor, nullptr);
    NorvaInterfaceChannel* channel = trellis->GetChannel(kPort);
    // The string tables have no name for the id: the probe shows the
    // sensor's own, as the sensor does, never the marked id.
    EXPECT_EQ(channel->GetProbeName(),
              JoinNameAndUnit(QStringLiteral("Stored Probe"), channel->GetLabel(), false));
    EXPECT_FALSE(channel->GetProbeName().contains(QLatin1Char('?'))) << channel->GetProbeName().toStdString();
    QDomDocument document;
    QDomElement element = document.createElement(QStringLiteral("Interface"));
    document.appendChild(element);
    trellis->Save(element);
    QDomElement saved = element.firstChildElement(QStringLiteral("Channel"));
    while (!saved.isNull() && saved.attribute(QStringLiteral("Index")) != QString::number(kPort))
        saved = saved.nextSiblingElement(QStringLiteral("Channel"));
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(saved.attribute(QStringLiteral("ProbeName")), channel->GetProbeName());
    EXPECT_EQ(saved.firstChildElement(QStringLiteral("Sensor")).attribute(QStringLiteral("Name")),
              QStringLiteral("Stored Probe"));

    // Only a sensor of the detected id lends its name.
    channel->ClearSensor();
    channel->RenameProbe();
    EXPECT_TRUE(channel->GetProbeName().startsWith(QLatin1Char('?'))) << "no sensor of the id to name it";
    channel->SetSensor(sensor);
    EXPECT_EQ(channel->GetProbeName(),
              JoinNameAndUnit(QStringLiteral("Stored Probe"), channel->GetLabel(), false));
}
