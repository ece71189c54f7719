/*
 * Checks what a set of connected sensors offers a run: whether there are active sources, whether
 * the hardware is ready and whether there are sensors at all. Each case describes its sensors by
 * flags, connects them to a fake device and asks the readiness object built on it. The three
 * answers are independent, so the cases include mixtures in which they differ.
 */
#include "ExperimentControl/ZSensorReadiness.h"
#include "fakes/FakeZuzer.h"

#include <gtest/gtest.h>

namespace {

// The defaults describe a good sensor. The cases fill the fields by position, so reordering them
// would silently change what the cases mean.
struct SensorState
{
    bool measured = true; // has a (switched-on) measurement
    bool active = true;
    bool ready = true;
    bool digitalAdapter = false;
};

void ConnectAll(FakeZuzer& hardware, const std::vector<SensorState>& sensors)
{
    // Counts up so that the sensors of one case get different ids.
    int id = 1000;
    for (const SensorState& state : sensors) {
        FakeSensor* sensor = hardware.Connect(id++, 0.05);
        if (state.measured)
            sensor->AddMeasurement(QStringLiteral("Position"));
        sensor->m_active = state.active;
        sensor->m_ready = state.ready;
        sensor->m_digitalAdapter = state.digitalAdapter;
    }
}

} // namespace

TEST(SensorReadinessTest, WhatTheSensorsOfferARun)
{
    const SensorState good;
    const SensorState unmeasured{false};
    const SensorState inactive{true, false};
    const SensorState unready{true, true, false};
    const SensorState adapter{true, true, true, true};
    // One good sensor is enough for active sources, but one inactive sensor makes the hardware not
    // ready. A sensor that is merely not ready yet does the opposite: no active source, hardware
    // still ready. A digital adapter's sensor counts as a source but does not make the hardware
    // ready on its own.
    const struct
    {
        const char* name;
        std::vector<SensorState> sensors;
        bool activeSources;
        bool hardwareReady;
        bool hasSensors;
    } cases[] = {
        {"no sensor", {}, false, false, false},
        {"one good sensor", {good}, true, true, true},
        {"sensor without a measurement", {unmeasured}, false, false, true},
        {"inactive sensor", {inactive}, false, false, true},
        {"sensor not ready yet", {unready}, false, true, true},
        {"good one after a bad one", {inactive, good}, true, false, true},
        {"adapter's sensor after a good one", {good, adapter}, true, true, true},
        {"adapter's sensor alone", {adapter}, true, false, true},
    };
    for (const auto& c : cases) {
        FakeZuzer hardware;
        ConnectAll(hardware, c.sensors);
        const ZSensorReadiness readiness(&hardware);
        EXPECT_EQ(readiness.HasActiveSources(true), c.activeSources) << c.name;
        EXPECT_EQ(readiness.HasActiveSources(false), c.activeSources) << c.name;
        EXPECT_EQ(readiness.IsHardwareReady(), c.hardwareReady) << c.name;
        EXPECT_EQ(readiness.HasSensors(), c.hasSensors) << c.name;
    }
}

TEST(SensorReadinessTest, NoHardwareOffersNothing)
{
    // Null hardware is a permitted argument and answers like a device without sensors.
    const ZSensorReadiness readiness(nullptr);
    EXPECT_FALSE(readiness.HasActiveSources(true));
    EXPECT_FALSE(readiness.IsHardwareReady());
    EXPECT_FALSE(readiness.HasSensors());
}
