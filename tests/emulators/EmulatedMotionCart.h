#pragma once

#include "emulators/EmulatedTrajectory.h"
#include "emulators/TrellisEmulator.h"

// A cart swinging 0.25 m either side of 1 m every two seconds in front of an
// emulated motion sensor, whose pings travel at the speed of sound in air.
class EmulatedMotionCart
{
public:
    EmulatedMotionCart() = delete;

    static constexpr double kSpeedOfSound = 343.0;
    static constexpr int kMotionSensor = 21130;
    // The cart's own position sensor: its wheel counts 0.5 mm of travel.
    static constexpr int kCartPositionSensor = 2027;
    static constexpr double kMetresPerCount = 0.0005;

    // The cart's distance from the sensor in metres, and its velocity, at t seconds.
    static double Distance(double t);
    static double Velocity(double t);
    // The echo of a ping at t in microseconds: the sound meets the moving cart
    // half-way through its round trip, at t + e / 2, so e = 2 D(t + e / 2) / c.
    static double EchoMicroseconds(double t);
    // The same for any cart's path of distances in metres.
    static double EchoMicrosecondsOver(const EmulatedTrajectory::Quantity& distance, double t);
    // The motion sensor over the cart, streaming little-endian echo times.
    static EmulatedSensor MotionSensor();
    // A motion sensor of the datasheet id over any path, streaming
    // little-endian echo times in whole microseconds.
    static EmulatedSensor MotionSensor(int sensorId, EmulatedTrajectory::Quantity distance);
    // The cart's position sensor over a path of positions in metres,
    // streaming its wheel's count as a little-endian 32-bit integer.
    static EmulatedSensor CartPositionSensor(EmulatedTrajectory::Quantity position);
    // The sensor of the datasheet id over the path: the cart's position
    // sensor for its id, else a motion sensor.
    static EmulatedSensor SensorOver(int sensorId, EmulatedTrajectory::Quantity distance);
};
