#pragma once

namespace Zuzer {
class IZuzer;
} // namespace Zuzer

// What the hardware manager's sensors offer the experiment control before a
// run: whether some sensor delivers data now, whether the hardware as a whole
// can sample, whether there are sensors at all. It reads the manager it is
// given each time it is asked (none: no hardware, every answer false).
// GUI thread.
class ZSensorReadiness
{
public:
    explicit ZSensorReadiness(const Zuzer::IZuzer* hardware) : m_hardware(hardware) {}

    // Some sensor has a switched-on measurement, is enabled and turned on,
    // and is ready: among the connected channel sensors when samplingOnly is
    // set, else among all channel sensors.
    bool HasActiveSources(bool samplingOnly) const;
    // The sensors, in the manager's order, up to the first one that cannot
    // take part in a run (no active measurement, or a digital adapter's
    // sensor that does not sample on its own): there is at least one.
    bool IsHardwareReady() const;
    // The manager lists channel sensors.
    bool HasSensors() const;

private:
    const Zuzer::IZuzer* m_hardware;
};
