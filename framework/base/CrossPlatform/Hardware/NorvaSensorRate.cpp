/*
 * Works out the sample periods a sensor may have and sets the one it gets. A request first meets
 * the sensors with a fixed pace, then the checks that can refuse it, and then the interface's
 * rounding. The rounded period is passed on to the sensors linked to the same rate, and a burst
 * trigger is reconfigured last. The results are written straight into the sensor's own fields;
 * this class keeps only a reference to the sensor.
 */
#include "Hardware/NorvaSensorRate.h"

#include "Hardware/INorvaDigitalAdapter.h"
#include "Hardware/INorvaInterface.h"
#include "Hardware/NorvaSensor.h"
#include "Hardware/NorvaSensorProfiles.h"
#include "Hardware/NorvaTriggerState.h"
#include "HardwareInterfaces/IZuzer.h"
#include "Transports/UsbDriver.h"

#include <cmath>

namespace {

// The period of a sensor without limits of its own.
constexpr double kUnlimitedPeriod = 1e-7;
// The longest period an interface rounds when the datasheet gives none.
constexpr double kNoMinimumRatePeriod = 1000000.0;
// The transport kind of a wireless link.
constexpr int kWirelessLinkTransport = 2;

} // namespace

NorvaSensorRate::NorvaSensorRate(NorvaSensor& sensor) : m_sensor(sensor) {}

// A datasheet value of 0 means no limit was given. Without an interface that 0 is returned as it
// is; with one, 1000000 s is rounded in its place.
double NorvaSensorRate::GetMinRatePeriod() const
{
    const NorvaSensor& s = m_sensor;
    if (!s.m_interface)
        return s.m_minRatePeriod;
    const double period = s.m_minRatePeriod == 0.0 ? kNoMinimumRatePeriod : s.m_minRatePeriod;
    return s.m_interface->RoundSamplePeriod(&s, period, false);
}

double NorvaSensorRate::GetMaxRatePeriod(bool adjusted, bool burst) const
{
    const NorvaSensor& s = m_sensor;
    double period = burst ? s.m_maxBurstPeriod : s.m_maxRatePeriod;
    // This replaces the burst period too, so these sensors have the same limit of 1e-7 s in and
    // out of a burst.
    if (s.IsGroup6() || NorvaSensorProfiles::Has(s.m_typeId, NorvaSensorProfiles::NoRateLimit))
        period = kUnlimitedPeriod;
    if (adjusted && s.m_interface)
        period = s.m_interface->RoundSamplePeriod(&s, period, burst);
    return period;
}

// The first match decides: 0 when a sensor that decodes the adapter's records is on one of this
// sensor's adapter channels, then the pace of the link to the interface. A link with only a BLE
// driver gives 0.02 s for a photogate timer and 0.01 s for others, a wireless USB link 0.005 s,
// and the rest, including a sensor without an interface, 0.001 s.
double NorvaSensorRate::AdapterPeriod()
{
    NorvaSensor& s = m_sensor;
    INorvaSensorHost* host = s.GetSensorHost();
    // A timer on the digital adapter reads at the adapter's own pace, unless
    // a motion or rotary sensor shares its port.
    auto* adapter =
        host ? dynamic_cast<INorvaDigitalAdapter*>(host->GetDigitalAdapterInterface(true)) : nullptr;
    if (adapter) {
        for (Zuzer::IInterfaceChannel* channel : adapter->GetAdapterChannels(&s)) {
            const Zuzer::ISensor* held = channel ? channel->GetSensor() : nullptr;
            if (held &&
                NorvaSensorProfiles::Has(held->GetSensorId(), NorvaSensorProfiles::ReadsAdapterRecords))
                return 0.0;
        }
    }
    const INorvaInterface* owner = s.m_interface;
    if (owner && !owner->GetUsbDriver() && owner->GetBLEDriver())
        return NorvaSensorProfiles::Has(s.m_typeId, NorvaSensorProfiles::PhotogateTimer) ? 0.02 : 0.01;
    if (owner && owner->GetUsbDriver() && owner->GetUsbDriver()->GetTransportKind() == kWirelessLinkTransport)
        return 0.005;
    return 0.001;
}

int NorvaSensorRate::SetSamplePeriod(double seconds)
{
    NorvaSensor& s = m_sensor;
    // The argument is not looked at here, so even a negative period is answered with 0 and one
    // second.
    if (NorvaSensorProfiles::Has(s.m_typeId, NorvaSensorProfiles::FixedOneSecond)) {
        s.m_samplePeriod = s.m_requestedPeriod = 1.0;
        return 0;
    }
    INorvaSensorHost* host = s.GetSensorHost();
    if (s.IsDigitalAdapterSensor()) {
        const double fixed = AdapterPeriod();
        // A pace of 0 falls through, and the requested period is handled as for an ordinary
        // sensor.
        if (fixed > 0.0) {
            s.m_samplePeriod = s.m_requestedPeriod = fixed;
            return 0;
        }
    }
    if (!std::isfinite(seconds) || seconds < 0.0)
        return 1;
    // In a burst the period may change during sampling, because the Reconfigure at the end
    // restarts the run with it.
    const bool burst = host && host->GetNorvaTriggerState().IsBurst();
    if (!burst && s.IsReady() && host && host->IsSampling())
        return 1;
    s.m_requestedPeriod = seconds;
    if (s.IsGroup3() && !burst && s.m_maxRatePeriod > s.m_requestedPeriod)
        s.m_samplePeriod = s.m_maxRatePeriod;
    if (s.m_interface) {
        s.m_samplePeriod = s.m_interface->RoundSamplePeriod(&s, s.m_requestedPeriod, burst);
        // A rounded period of 0 would leave a sensor the user turned on without a pace, so its
        // default period is used.
        if (s.m_samplePeriod == 0.0 && s.m_userTurnedOn)
            s.m_samplePeriod = s.m_defaultPeriod;
        s.ReportSensor(&Zuzer::IZuzer::SensorPeriodChanged, &s);
        for (Zuzer::ISensor* linked : s.GetRateLinkedSensors()) {
            auto* other = dynamic_cast<NorvaSensor*>(linked);
            if (!other || other == &s)
                continue;
            // Linked sensors take the rounded period as their requested one too. Their fields are
            // set directly, not through SetSamplePeriod, which would come back to this sensor
            // through the links.
            other->m_samplePeriod = other->m_requestedPeriod = s.m_samplePeriod;
            s.ReportSensor(&Zuzer::IZuzer::SensorPeriodChanged, other);
        }
    } else {
        s.m_samplePeriod = seconds;
    }
    // Must follow the assignments above, since a running measurement is restarted here and has to
    // start with the new periods.
    if (burst && host)
        host->GetNorvaTriggerState().Reconfigure();
    return 0;
}
