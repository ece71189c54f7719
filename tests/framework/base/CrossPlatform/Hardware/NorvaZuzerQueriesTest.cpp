// The manager's answers about its interfaces, channels and sensors, each
// from the part that keeps it: the lists of sensors by kind, the values they
// list, and the interfaces found in the list.
#include "HardwareFixture.h"

namespace {

TEST_F(HardwareTest, SeveralWirelessSensorsCountOnlyWithTheirDriver)
{
    FakeNorvaInterface* first = Add(ZData::Rollerkit);
    FakeNorvaInterface* second = Add(ZData::WirelessMotion);
    FakeNorvaInterface* wired = Add(ZData::Tendril);
    // Gives a wired interface a driver too. With the first wireless one that makes two drivers but
    // only one wireless sensor, so the answer must still be false.
    wired->bleDriver = FakeDriverHandle<NorvaBLEDriver>(1);
    first->bleDriver = FakeDriverHandle<NorvaBLEDriver>(2);
    EXPECT_FALSE(hardware->HasMultipleBluetoothSensors());
    second->bleDriver = FakeDriverHandle<NorvaBLEDriver>(3);
    EXPECT_TRUE(hardware->HasMultipleBluetoothSensors());
}

// Sets up one sensor for each way the lists differ: analog, digital, switched off, unattached and
// digital, and the digital event interface's own. Each query is then compared with the subset it
// should give.
TEST_F(HardwareTest, SensorQueriesCoverTheUnattachedTheChannelAndTheTimerSensors)
{
    FakeNorvaInterface* hardwareInterface = Add(ZData::Tendril);
    FakeNorvaSensor* analog = hardwareInterface->AddChannelSensor(21130);
    FakeNorvaSensor* gate = hardwareInterface->AddChannelSensor(1129);
    gate->digital = true;
    FakeNorvaSensor* off = hardwareInterface->AddChannelSensor(1130);
    off->active = false;
    off->turnedOn = false;
    FakeNorvaSensor* loose = Unattached(2055);
    loose->digital = true;
    hardware->GetDigitalEventInterface();
    digitalEvents->sensor = std::make_unique<FakeNorvaSensor>(21000);
    FakeNorvaSensor* timers = digitalEvents->sensor.get();

    using Sensors = QVector<Zuzer::ISensor*>;
    // The order is part of the check: unattached sensors first, then the channels' in the order
    // they were added, then the timer sensor.
    EXPECT_EQ(hardware->GetAllSensors(), (Sensors{loose, analog, gate, off, timers}));
    EXPECT_EQ(hardware->GetChannelSensors(), (Sensors{analog, gate, off}));
    // The switched-off sensor is missing only from this channel list; the other channel queries
    // still return it.
    EXPECT_EQ(hardware->GetAvailableChannelSensors(), (Sensors{analog, gate}));
    EXPECT_EQ(hardware->GetNonDigitalChannelSensors(), (Sensors{analog, off}));
    // The unattached sensor drops out because it is digital, not because it has no channel.
    EXPECT_EQ(hardware->GetNonDigitalSensors(), (Sensors{analog, off, timers}));
    EXPECT_EQ(hardware->GetAnalogSensors(), (Sensors{analog, off, timers}));
    EXPECT_EQ(hardware->GetUnattachedSensors(), Sensors{loose});
    EXPECT_EQ(hardware->FindSensorById(1129), gate);
    EXPECT_EQ(hardware->FindSensorById(21000), timers);
    EXPECT_EQ(hardware->FindSensorById(4), nullptr);
    EXPECT_EQ(hardware->FindSensorByEUID(off->GetEUID()), off);
    EXPECT_EQ(hardware->GetAllMeasurements().size(), 0);
    analog->AddMeasurement(QStringLiteral("Position"));
    loose->AddMeasurement(QStringLiteral("Gate"));
    // Measurements follow the order of the sensors, not the order they were added in: the loose
    // sensor's comes first although it was added second.
    EXPECT_EQ(hardware->GetAllMeasurements(),
              (QVector<Zuzer::IMeasurement*>{loose->GetMeasurement(0), analog->GetMeasurement(0)}));

    EXPECT_FALSE(hardware->AreAllSensorsOff());
    // The remaining sensor was switched off at the start. The unattached and the timer sensor have
    // to be off as well before the answer turns true.
    for (FakeNorvaSensor* sensor : {analog, gate, loose, timers})
        sensor->turnedOn = false;
    EXPECT_TRUE(hardware->AreAllSensorsOff());
}

TEST_F(HardwareTest, SensorValuesComeSortedWithoutDuplicatesAndPeriodsReachEverySensor)
{
    FakeNorvaInterface* hardwareInterface = Add(ZData::Tendril);
    FakeNorvaSensor* onChannel = hardwareInterface->AddChannelSensor(1);
    onChannel->auxiliary = {3.0, 1.0};
    FakeNorvaSensor* loose = Unattached(2);
    loose->auxiliary = {2.0, 3.0, -1.0};
    // 3.0 is listed by both sensors and appears once; {3, 1} and {2, 3, -1} merge to -1, 1, 2, 3.
    EXPECT_EQ(hardware->GetSensorValueList(), (QList<double>{-1.0, 1.0, 2.0, 3.0}));

    EXPECT_TRUE(hardware->SetAllSensorPeriods(0.2));
    EXPECT_EQ(onChannel->GetSamplePeriod(true), 0.2);
    EXPECT_EQ(loose->GetSamplePeriod(true), 0.2);
}

TEST_F(HardwareTest, OnBoardAndStandardProfileInterfacesAreFoundInTheList)
{
    // Starts with a stale null entry to show that the query empties the caller's list even when it
    // finds nothing.
    QVector<Zuzer::IInterface*> list{nullptr};
    EXPECT_EQ(hardware->GetOnBoardInterface(list), nullptr);
    EXPECT_TRUE(list.isEmpty());
    EXPECT_FALSE(hardware->HasStandardBLEInterface());
    FakeNorvaInterface* onBoard = Add(ZData::OnBoard);
    Add(ZData::WirelessHeartRate);
    EXPECT_EQ(hardware->GetOnBoardInterface(list), onBoard);
    EXPECT_TRUE(hardware->HasStandardBLEInterface());
}

TEST_F(HardwareTest, InterfaceListIsAssignedAndEachPartIsReachedThroughTheQueries)
{
    FakeNorvaInterface* first = Add(ZData::Tendril);
    FakeNorvaInterface* second = Add(ZData::Dynamo);
    // Three stale entries against two interfaces: appending would give five, and overwriting in
    // place would leave a null at the end.
    QVector<Zuzer::IInterface*> list{nullptr, nullptr, nullptr};
    EXPECT_TRUE(hardware->GetInterfaceList(list));
    EXPECT_EQ(list, (QVector<Zuzer::IInterface*>{first, second})) << "assigned, not appended";

    // The manager seen through its query base. Comparing addresses shows that both views reach the
    // same parts and not copies of them.
    const NorvaZuzerQueries& queries = *hardware;
    EXPECT_EQ(&queries.Roster(), &hardware->Roster());
    EXPECT_EQ(&queries.Placement(), &hardware->Placement());
    EXPECT_EQ(&queries.Run(), &hardware->Run());
    EXPECT_EQ(queries.GetInterfaces(), list);
    EXPECT_FALSE(queries.IsSampling());
    ASSERT_EQ(hardware->StartSampling(false), Zuzer::ZuzerError::Ok);
    // The same reference answered false before the start, so the answer is read from the run each
    // time and not kept.
    EXPECT_TRUE(queries.IsSampling());
    hardware->StopSampling(false, false);
}

} // namespace
