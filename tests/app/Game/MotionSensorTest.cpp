// The motion sensor in use: which sensors are plugged motion sensors the
// game may take, and the loss of the sensor told once until it is back.
#include "Game/KNMotionSensor.h"
#include "fakes/FakeNorvaInterface.h"

#include <gtest/gtest.h>

TEST(MotionSensor, OnlyMotionSensorsOnAnInterfaceMayBeTaken)
{
    FakeNorvaInterface device(4, 1);
    const struct
    {
        int sensorId;
        bool onInterface;
        bool plugged;
        bool takeable;
    } cases[] = {
        {1130, true, true, true},
        {2027, true, true, true},
        {2048, true, true, true},
        // Remembered by a document, not there.
        {1130, false, false, false},
        {1131, true, false, false},
        // The digital-plug sensor only when placed by hand on two channels.
        {21130, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sensorId << " " << c.onInterface);
        FakeNorvaSensor sensor(c.sensorId);
        sensor.hardwareInterface = c.onInterface ? &device : nullptr;
        EXPECT_EQ(KNMotionSensor::IsPluggedMotionSensor(&sensor), c.plugged);
        EXPECT_EQ(KNMotionSensor::IsTakeable(&sensor), c.takeable);
    }
    EXPECT_FALSE(KNMotionSensor::IsTakeable(nullptr));
}

TEST(MotionSensor, TheLossIsToldOnceUntilTheSensorIsFound)
{
    KNMotionSensor sensor;
    sensor.SetTaken(true);
    EXPECT_TRUE(sensor.MarkLost());
    EXPECT_FALSE(sensor.MarkLost()) << "disconnected, then removed: one loss";
    EXPECT_TRUE(sensor.IsLost());
    sensor.MarkFound();
    EXPECT_TRUE(sensor.MarkLost());

    const QUuid waiting = QUuid::createUuid();
    sensor.AwaitColumns(waiting);
    EXPECT_TRUE(sensor.IsAwaitingColumns(waiting));
    EXPECT_FALSE(sensor.IsAwaitingColumns(QUuid::createUuid()));
    sensor.Reset();
    EXPECT_FALSE(sensor.IsTaken());
    EXPECT_FALSE(sensor.IsLost());
    sensor.StopAwaitingColumns();
    EXPECT_FALSE(sensor.IsAwaitingColumns(QUuid()));
    EXPECT_FALSE(sensor.IsAwaitingColumns(waiting));
}
