#include "emulators/EmulatedMotionCart.h"

#include "emulators/EmulatedTrajectory.h"

#include <cmath>

double EmulatedMotionCart::Distance(double t)
{
    return 1.0 + 0.25 * std::sin(M_PI * t);
}

double EmulatedMotionCart::Velocity(double t)
{
    return 0.25 * M_PI * std::cos(M_PI * t);
}

double EmulatedMotionCart::EchoMicroseconds(double t)
{
    return EchoMicrosecondsOver(Distance, t);
}

double EmulatedMotionCart::EchoMicrosecondsOver(const EmulatedTrajectory::Quantity& distance, double t)
{
    double echo = 2 * distance(t) / kSpeedOfSound;
    for (int i = 0; i < 5; ++i)
        echo = 2 * distance(t + echo / 2) / kSpeedOfSound;
    return echo * 1e6;
}

EmulatedSensor EmulatedMotionCart::MotionSensor()
{
    return MotionSensor(kMotionSensor, Distance);
}

EmulatedSensor EmulatedMotionCart::MotionSensor(int sensorId, EmulatedTrajectory::Quantity distance)
{
    EmulatedSensor sensor;
    sensor.memory = EmulatedSensor::MakeMemory(sensorId, QByteArray("DS"));
    sensor.records = EmulatedTrajectory::Records(
        [distance](double t) { return EchoMicrosecondsOver(distance, t); }, EmulatedTrajectory::LittleEndian);
    return sensor;
}
