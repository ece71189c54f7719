/*
 * Turns the edited output settings into numbered vendor requests and turns two status reads into
 * events. Settings pass through the scaling and splitting helpers and out through the driver;
 * attaching a driver or enabling the output resends the whole set for the first channel's output.
 * The idle poll and the data poll share one time-gated status check, which caches the last
 * overcurrent flag and RMS value. GetOutputReading answers from that cache without touching the
 * device.
 */
#include "Interfaces/DFGInterface.h"

#include "Hardware/NorvaInterfaceChannel.h"
#include "Hardware/NorvaInterfaceFactory.h"
#include "Hardware/NorvaOutput.h"
#include "Hardware/NorvaPollContext.h"
#include "HardwareInterfaces/InterfaceType.h"
#include "Platform/ZMonotonicClock.h"
#include "Transports/UsbDriver.h"

#include <QtEndian>

#include <cmath>

namespace {

// Output wave types and the device's codes for them.
constexpr int kDfgWaveCodes[][2] = {{2, 1},  {3, 2},  {4, 3},  {5, 4},  {9, 5},
                                    {10, 6}, {11, 7}, {12, 8}, {13, 9}, {14, 10}};
constexpr int kDfgCurrentLimits[] = {550, 1100, 1500};
constexpr int kDfgDefaultCurrentLimit = 550;
// A product this close below a whole number is that number.
constexpr double kDfgWholeSlack = 1e-6;

qint64 DfgNowMs(const IMonotonicClock& clock)
{
    // A clock that reports no usable frequency is treated as one tick per second, which keeps the
    // division defined.
    const qint64 frequency = clock.GetFrequency() > 0 ? clock.GetFrequency() : 1;
    // The product is formed in double because a large 64-bit counter times 1000 could overflow. A
    // counter of 25,000,000 at 10,000,000 ticks per second gives 2500 ms.
    return qint64(double(clock.GetCounter()) * 1000.0 / double(frequency));
}

} // namespace

DFGInterface::DFGInterface(DatasheetManager* datasheets, INorvaInterfaceHost* host,
                           const IMonotonicClock* clock)
    : NorvaInterface(datasheets, host), m_clock(clock ? clock : &ZMonotonicClock::Instance())
{
    SetInterfaceType(ZData::DigitalFunctionGenerator);
    SetNameTag(QStringLiteral("DFG"));
    ReadInterfaceDatasheet(ZData::DigitalFunctionGenerator);
}

DFGInterface::~DFGInterface()
{
    // The outputs go off while this class's requests can still be sent.
    Shutdown();
}

void DFGInterface::RegisterCreator(DatasheetManager* datasheets)
{
    NorvaInterfaceFactory::Register(
        ZData::DigitalFunctionGenerator,
        [datasheets](int, int, INorvaInterfaceHost* host) -> std::unique_ptr<INorvaInterface> {
            return std::make_unique<DFGInterface>(datasheets, host);
        });
}

int DFGInterface::WaveTypeCode(int waveType)
{
    // Wave types are not contiguous, so the code is looked up rather than computed: 9 gives 5,
    // while 6 to 8 have no row and give 0.
    for (const auto& pair : kDfgWaveCodes) {
        if (pair[0] == waveType)
            return pair[1];
    }
    return 0;
}

int DFGInterface::CurrentLimitValue(int limitType)
{
    // An index outside the table, negative ones included, falls back to 550 instead of reading
    // past the array.
    if (limitType >= 0 && limitType < int(std::size(kDfgCurrentLimits)))
        return kDfgCurrentLimits[limitType];
    return kDfgDefaultCurrentLimit;
}

qint32 DFGInterface::ScaledValue(double value, double scale)
{
    // 0.29 × 100 is 28.999999999999996 in binary; the nudge away from zero lifts it past 29 so
    // truncation yields 29, while 1234.5 still becomes 1234. The clamp must precede the cast,
    // since converting an out-of-range double to an integer is undefined. Infinities and NaN
    // become 0.
    const double product = value * scale;
    if (!std::isfinite(product))
        return 0;
    const double nudged = product + (product < 0 ? -kDfgWholeSlack : kDfgWholeSlack);
    const double whole = std::trunc(std::clamp(nudged, -2147483648.0, 2147483647.0));
    return qint32(whole);
}

QVector<Zuzer::IOutput*> DFGInterface::GetOutputs() const
{
    QVector<Zuzer::IOutput*> outputs;
    for (int i = 0; i < GetChannelCount(); ++i) {
        if (NorvaOutput* output = GetChannel(i)->GetNorvaOutput())
            outputs.append(output);
    }
    return outputs;
}

NorvaOutput* DFGInterface::FirstOutput() const
{
    return GetChannelCount() > 0 ? GetChannel(0)->GetNorvaOutput() : nullptr;
}

bool DFGInterface::SetDriver(UsbDriver* driver)
{
    m_driver = driver;
    // A null driver just detaches: nothing is sent, and later requests return false until another
    // driver is set.
    if (driver)
        SendAllSettings(true);
    return true;
}

// ---- requests ----

bool DFGInterface::SendCommand(int request, qint32 value)
{
    if (!m_driver)
        return false;
    // Masking after the shift keeps negative values intact as two's complement halves. For
    // example, -5000 is 0xFFFFEC78 and travels as 0xEC78 and 0xFFFF.
    return m_driver->VendorRequestOut(request, value & 0xFFFF, (value >> 16) & 0xFFFF, nullptr, 0);
}

bool DFGInterface::SendScaled(int request, double value, double scale)
{
    return SendCommand(request, ScaledValue(value, scale));
}

bool DFGInterface::ReadOvercurrent()
{
    if (!m_driver)
        return false;
    uchar bytes[4] = {};
    int received = 0;
    // A short answer counts as a failed read, so a partly filled buffer is not interpreted; the
    // result is then false.
    if (!m_driver->VendorRequestIn(kReadOvercurrent, 0, 0, bytes, 4, &received) || received != 4)
        return false;
    return qFromLittleEndian<quint32>(bytes) != 0;
}

qint32 DFGInterface::ReadRMSRaw()
{
    if (!m_driver)
        return 0;
    uchar bytes[4] = {};
    int received = 0;
    if (!m_driver->VendorRequestIn(kReadRMS, 0, 0, bytes, 4, &received) || received != 4)
        return 0;
    return qFromLittleEndian<qint32>(bytes);
}

// ---- output settings ----

bool DFGInterface::ApplyOutputEnabled(Zuzer::IOutput* output)
{
    if (!output)
        return false;
    const bool enabled = output->IsEnabled();
    // The waveform settings go out before the enable request, so the output does not start on old
    // ones. Passing false here is also what stops SendAllSettings from calling back into this
    // method without end.
    if (enabled)
        SendAllSettings(false);
    // The device's flag is inverted: 0 switches the output on and 1 switches it off.
    return SendCommand(kEnabled, enabled ? 0 : 1);
}

bool DFGInterface::ApplyOutputWaveType(Zuzer::IOutput* output)
{
    auto* own = dynamic_cast<NorvaOutput*>(output);
    return own && SendCommand(kWaveType, WaveTypeCode(own->GetWaveType()));
}

bool DFGInterface::ApplyOutputFrequency(Zuzer::IOutput* output)
{
    auto* own = dynamic_cast<NorvaOutput*>(output);
    return own && SendScaled(kFrequency, own->GetFrequency(), 1000.0);
}

bool DFGInterface::ApplyOutputScale(Zuzer::IOutput* output)
{
    auto* own = dynamic_cast<NorvaOutput*>(output);
    // The same scaled number goes to both requests, and the second is skipped if the first fails.
    // A scale of 0.5 sends 50 twice.
    return own && SendScaled(kScale, own->GetScale(), 100.0) &&
           SendScaled(kScaleAgain, own->GetScale(), 100.0);
}

bool DFGInterface::ApplyOutputDCVoltage(Zuzer::IOutput* output)
{
    auto* own = dynamic_cast<NorvaOutput*>(output);
    // The signed value goes first and its magnitude second: -2.5 sends -2500, then 2500.
    return own && SendScaled(kDCVoltage, own->GetDCVoltage(), 1000.0) &&
           SendScaled(kDCVoltageMagnitude, std::fabs(own->GetDCVoltage()), 1000.0);
}

bool DFGInterface::ApplyOutputDCOffset(Zuzer::IOutput* output)
{
    auto* own = dynamic_cast<NorvaOutput*>(output);
    return own && SendScaled(kDCOffset, own->GetDCOffset(), 1000.0);
}

bool DFGInterface::ApplyOutputDCLimit(Zuzer::IOutput* output)
{
    auto* own = dynamic_cast<NorvaOutput*>(output);
    return own && SendScaled(kDCLimit, own->GetDCLimit(), 1000.0);
}

bool DFGInterface::ApplyOutputCurrentLimitType(Zuzer::IOutput* output)
{
    auto* own = dynamic_cast<NorvaOutput*>(output);
    // The limit type is an index, so the table value is sent as it is, without scaling.
    return own && SendCommand(kCurrentLimit, CurrentLimitValue(own->GetCurrentLimitType()));
}

bool DFGInterface::ApplyOutputSweepType(Zuzer::IOutput* output)
{
    auto* own = dynamic_cast<NorvaOutput*>(output);
    return own && SendCommand(kSweepType, own->GetSweepType());
}

bool DFGInterface::ApplyOutputSweepInitFrequency(Zuzer::IOutput* output)
{
    auto* own = dynamic_cast<NorvaOutput*>(output);
    return own && SendScaled(kSweepInitFrequency, own->GetSweepInitFrequency(), 1000.0);
}

bool DFGInterface::ApplyOutputSweepFinalFrequency(Zuzer::IOutput* output)
{
    auto* own = dynamic_cast<NorvaOutput*>(output);
    return own && SendScaled(kSweepFinalFrequency, own->GetSweepFinalFrequency(), 1000.0);
}

bool DFGInterface::ApplyOutputSweepStepFrequency(Zuzer::IOutput* output)
{
    auto* own = dynamic_cast<NorvaOutput*>(output);
    return own && SendScaled(kSweepStepFrequency, own->GetSweepStepFrequency(), 1000.0);
}

bool DFGInterface::ApplyOutputSweepDuration(Zuzer::IOutput* output)
{
    auto* own = dynamic_cast<NorvaOutput*>(output);
    // With a scale of 1 the fraction is dropped: a duration of 2.7 is sent as 2.
    return own && SendScaled(kSweepDuration, own->GetSweepDuration(), 1.0);
}

bool DFGInterface::SendAllSettings(bool withEnabled)
{
    // Having no output to configure counts as success, with nothing sent.
    NorvaOutput* output = FirstOutput();
    if (!output)
        return true;
    // The individual answers are ignored, so one refused setting does not keep the later ones from
    // being sent.
    if (withEnabled)
        ApplyOutputEnabled(output);
    ApplyOutputWaveType(output);
    ApplyOutputFrequency(output);
    ApplyOutputScale(output);
    ApplyOutputDCVoltage(output);
    ApplyOutputDCOffset(output);
    ApplyOutputDCLimit(output);
    ApplyOutputCurrentLimitType(output);
    ApplyOutputSweepType(output);
    ApplyOutputSweepInitFrequency(output);
    ApplyOutputSweepFinalFrequency(output);
    ApplyOutputSweepStepFrequency(output);
    ApplyOutputSweepDuration(output);
    return true;
}

bool DFGInterface::GetOutputReading(Zuzer::IOutput*, int kind, double* value)
{
    if (!value)
        return false;
    switch (kind) {
    // The cached raw value is in thousandths, so 1500 reads as 1.5. It is as old as the last
    // status check.
    case 0:
        *value = m_lastRms / 1000.0;
        return true;
    case 1:
        *value = m_overcurrent ? 1.0 : 0.0;
        return true;
    default:
        return false;
    }
}

// ---- runs and polls ----

bool DFGInterface::PrepareSampling()
{
    UpdateRunOutputs(0, GetChannelCount() - 1, true);
    return true;
}

bool DFGInterface::StopSampling()
{
    // The outputs are updated before the base class ends the run.
    UpdateRunOutputs(0, GetChannelCount() - 1, false);
    return NorvaInterface::StopSampling();
}

void DFGInterface::PollForConnections()
{
    CheckStatus();
}

void DFGInterface::PollForData(NorvaPollContext&)
{
    CheckStatus();
}

void DFGInterface::CheckStatus()
{
    NorvaOutput* output = FirstOutput();
    if (!output)
        return;
    // Elapsed time on a clock that neither wraps nor jumps.
    const qint64 now = DfgNowMs(*m_clock);
    // The first check runs at once because m_checked is still false. After that, strictly more
    // than 1000 ms must pass: exactly 1000 is still too early.
    if (m_checked && now - m_lastCheckMs <= kStatusIntervalMs)
        return;
    m_checked = true;
    // The time is stored before the reads, so failing reads also wait a full interval before the
    // next try.
    m_lastCheckMs = now;

    const bool overcurrent = ReadOvercurrent();
    if (overcurrent != m_overcurrent) {
        m_overcurrent = overcurrent;
        // The lambda takes copies of the pointer and the new state, so it does not depend on
        // m_overcurrent keeping its value until the event is raised. The output itself must still
        // exist then.
        NorvaPollContext::RaiseOrHold([output, overcurrent] {
            Zuzer::OvercurrentChangedEventArgs args(overcurrent);
            output->OvercurrentChanged.Raise(*output, args);
        });
    }
    const qint32 rms = ReadRMSRaw();
    // Comparing raw integers avoids raising events for rounding noise; the division by 1000 is
    // done when the event is built.
    if (rms != m_lastRms) {
        m_lastRms = rms;
        NorvaPollContext::RaiseOrHold([output, rms] {
            Zuzer::RMSChangedEventArgs args(rms / 1000.0);
            output->RMSChanged.Raise(*output, args);
        });
    }
}

bool DFGInterface::Save(QDomElement& element)
{
    NorvaInterface::Save(element);
    return true;
}
