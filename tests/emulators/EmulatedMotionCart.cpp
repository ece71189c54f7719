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
    double echo = 2 * Distance(t) / kSpeedOfSound;
    for (int i = 0; i < 5; ++i)
        echo = 2 * Distance(t + echo / 2) / kSpeedOfSound;
    return echo * 1e6;
}

EmulatedSensor EmulatedMotionCart::MotionSensor()
{
    EmulatedSensor sensor;
    sensor.memory = EmulatedSensor::MakeMemory(kMotionSensor, QByteArray("DS"));
    sensor.records = EmulatedTrajectory::Records(EchoMicroseconds, EmulatedTrajectory::LittleEndian);
    return sensor;
}
