/*
 * Supplies simulated sensors whose records follow a distance over time, either as the echo time of
 * a sound pulse or as a signed position count. SensorOver picks between the two by sensor number.
 */
#include "emulators/EmulatedMotionCart.h"

#include "emulators/EmulatedTrajectory.h"

#include <algorithm>
#include <cmath>
#include <utility>

double EmulatedMotionCart::Distance(double t)
{
    // Swings between 0.75 and 1.25 with a period of 2 s; Velocity is its exact derivative and must
    // change with it.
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
    // The pulse meets the target at t + echo / 2, so the echo depends on itself. Each round
    // shrinks the error by roughly the target's speed over that of sound; a still target is exact
    // from the start.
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

EmulatedSensor EmulatedMotionCart::CartPositionSensor(EmulatedTrajectory::Quantity position)
{
    EmulatedSensor sensor;
    sensor.memory = EmulatedSensor::MakeMemory(kCartPositionSensor, QByteArray("DS"));
    sensor.records = [position](qint64, double seconds, int recordSize) {
        // Two's complement, so that a cart behind its start counts down.
        const qint64 count = std::llround(position(seconds) / kMetresPerCount);
        QByteArray bytes(std::max(recordSize, 0), '\0');
        quint64 raw = quint64(count);
        // Low byte first, so -1 in a two-byte record is FF FF. Bytes past the eighth stay zero.
        for (int i = 0; i < bytes.size() && i < 8; ++i) {
            bytes[i] = char(raw & 0xFF);
            raw >>= 8;
        }
        return bytes;
    };
    return sensor;
}

EmulatedSensor EmulatedMotionCart::SensorOver(int sensorId, EmulatedTrajectory::Quantity distance)
{
    if (sensorId == kCartPositionSensor)
        return CartPositionSensor(std::move(distance));
    return MotionSensor(sensorId, std::move(distance));
}
