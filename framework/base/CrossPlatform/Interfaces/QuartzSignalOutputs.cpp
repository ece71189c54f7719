/*
 * Writes the settings of the interface's outputs to the device's registers. Each call finds the
 * output's channel position, checks it against the run state's channel layout or a fixed channel,
 * reads the setting from the output object, then scales or maps it to a register value.
 * ApplyEnabled drives the full sequence, while the other Apply methods push a single setting. The
 * driver is fetched anew on each call and may be null, in which case nothing is written and the
 * call returns false, except for gain inputs in ApplyEnabled.
 */
#include "Interfaces/QuartzSignalOutputs.h"

#include "Hardware/NorvaInterfaceChannel.h"
#include "Hardware/NorvaOutput.h"
#include "Interfaces/QuartzDeviceCodes.h"
#include "Interfaces/QuartzInterface.h"
#include "Transports/QuartzDriver.h"

#include <cmath>

using namespace QuartzDeviceCodes;

QuartzSignalOutputs::QuartzSignalOutputs(QuartzInterface& owner) : m_owner(owner) {}

int QuartzSignalOutputs::PositionOf(Zuzer::IOutput* output) const
{
    // A null output gives -1, which callers test for before they use the position or the output.
    return output ? m_owner.PositionOf(m_owner.FindChannelByOutput(output)) : -1;
}

double QuartzSignalOutputs::SettingOf(Zuzer::IOutput* output, int kind)
{
    // An output of another type, or an unknown kind, reads as 0.0. Callers cannot tell that from a
    // real zero, so their own range and layout checks decide whether it gets written.
    auto* own = dynamic_cast<NorvaOutput*>(output);
    if (!own)
        return 0.0;
    switch (kind) {
    case NorvaOutput::Waveform:
        return own->GetWaveType();
    case NorvaOutput::Frequency:
        return own->GetFrequency();
    case NorvaOutput::DCVoltage:
        return own->GetDCVoltage();
    case NorvaOutput::Offset:
        return own->GetDCOffset();
    case NorvaOutput::CurrentLimit:
        return own->GetCurrentLimitType();
    case NorvaOutput::SweepType:
        return own->GetSweepType();
    case NorvaOutput::SweepInitFreq:
        return own->GetSweepInitFrequency();
    case NorvaOutput::SweepFinalFreq:
        return own->GetSweepFinalFrequency();
    case NorvaOutput::SweepStepFreq:
        return own->GetSweepStepFrequency();
    case NorvaOutput::SweepDuration:
        return own->GetSweepDuration();
    case NorvaOutput::Phase:
        return own->GetPhase();
    default:
        return 0.0;
    }
}

bool QuartzSignalOutputs::HasActiveChannelDevice() const
{
    for (int c = 0; c < m_owner.GetChannelCount(); ++c) {
        if (Zuzer::IOutput* output = m_owner.GetChannel(c)->GetOutput(); output && output->IsEnabled())
            return true;
    }
    return false;
}

bool QuartzSignalOutputs::GetReading(Zuzer::IOutput* output, int kind, double* value)
{
    QuartzDriver* driver = m_owner.GetQuartzDriver();
    // Only reading kind 1 of an output of type 1 that belongs to this interface is answered.
    if (kind != 1 || !output || output->GetOutputType() != 1 || PositionOf(output) < 0)
        return false;
    if (!driver)
        return false;
    // Reads the fixed current-output channel rather than the output's own position, and reduces
    // any nonzero register to 1.0. With a null value pointer the register is not read, and the
    // call only tells that the reading is available.
    if (value)
        *value = driver->ReadRegister(kQuartzCurrentOutputChannel, kParamOutputReading) != 0 ? 1.0 : 0.0;
    return true;
}

bool QuartzSignalOutputs::ApplyMode(Zuzer::IOutput* output)
{
    QuartzDriver* driver = m_owner.GetQuartzDriver();
    auto* own = dynamic_cast<NorvaOutput*>(output);
    const int position = PositionOf(output);
    if (!own || !m_owner.GetRunState().layout.IsOutput(position))
        return false;
    // Enable mode 2 is written as 1, every other mode as 0.
    return driver && driver->WriteRegister(position, kParamOutputMode, own->GetEnableMode() == 2 ? 1 : 0);
}

bool QuartzSignalOutputs::ApplyEnabled(Zuzer::IOutput* output)
{
    QuartzDriver* driver = m_owner.GetQuartzDriver();
    const int position = PositionOf(output);
    if (position < 0)
        return false;
    // Gain inputs have nothing to switch on here, so they report success without a register write,
    // even when there is no driver.
    if (m_owner.GetRunState().layout.IsGainInput(position))
        return true;
    // The mode goes out whether the output is being enabled or disabled. The other settings are
    // sent only on enabling, so a disabled output gets just its mode and a 0.
    ApplyMode(output);
    if (output->IsEnabled()) {
        // Digital channels are enabled before their settings as well as after them; other channels
        // rely on the writes that follow.
        if (driver && m_owner.GetRunState().layout.IsDigital(position))
            driver->WriteRegister(position, kParamOutputEnabled, 1);
        ApplyWaveType(output);
        ApplyFrequency(output);
        ApplyPhase(output);
        ApplyDCVoltage(output);
        ApplyDCOffset(output);
        ApplyCurrentLimitType(output);
        ApplySweepType(output);
        ApplySweepInitFrequency(output);
        ApplySweepFinalFrequency(output);
        ApplySweepStepFrequency(output);
        ApplySweepDuration(output);
    }
    // Only this last write decides the result. Failures of the settings above are dropped, since
    // many of them are refused simply because the channel does not support them.
    return driver && driver->WriteRegister(position, kParamOutputEnabled, output->IsEnabled() ? 1 : 0);
}

bool QuartzSignalOutputs::ApplyWaveType(Zuzer::IOutput* output)
{
    QuartzDriver* driver = m_owner.GetQuartzDriver();
    // Indexed by wave type minus one, and not a plain sequence: type 6 writes 7, type 8 writes 10
    // and type 9 writes 5. The range check below must match the table's nine entries.
    static const int kCodes[] = {0, 1, 2, 3, 4, 7, 9, 10, 5};
    const int position = PositionOf(output);
    const int type = int(SettingOf(output, NorvaOutput::Waveform));
    if (!m_owner.GetRunState().layout.IsOutput(position) || type < 1 || type > 9)
        return false;
    return driver && driver->WriteRegister(position, kParamWaveform, quint32(kCodes[type - 1]));
}

bool QuartzSignalOutputs::WriteScaled(Zuzer::IOutput* output, int kind, int parameter, double scale,
                                      bool anyChannel)
{
    QuartzDriver* driver = m_owner.GetQuartzDriver();
    const int position = PositionOf(output);
    // With anyChannel set, any channel of the interface is accepted, not just the layout's
    // outputs; ApplyDCVoltage is the one caller that asks for this.
    if (position < 0 || (!anyChannel && !m_owner.GetRunState().layout.IsOutput(position)))
        return false;
    const double value = SettingOf(output, kind) * scale;
    // Keeps the cast below defined, since converting an out-of-range or non-finite double to an
    // integer is not. At a scale of 1000000 this refuses magnitudes above about 2147.48.
    if (!std::isfinite(value) || std::fabs(value) > 2147483647.0)
        return false;
    // Goes through a signed integer so that negative values keep their two's complement bits: -2.5
    // at scale 1000000 is -2500000, sent as 4292467296. Fractions are cut towards zero.
    return driver && driver->WriteRegister(position, parameter, quint32(qint32(value)));
}

bool QuartzSignalOutputs::ApplyFrequency(Zuzer::IOutput* output)
{
    return WriteScaled(output, NorvaOutput::Frequency, kParamFrequency, 1000.0, false);
}

bool QuartzSignalOutputs::ApplyPhase(Zuzer::IOutput* output)
{
    QuartzDriver* driver = m_owner.GetQuartzDriver();
    const int position = PositionOf(output);
    if (!m_owner.GetRunState().layout.IsOutput(position))
        return false;
    const double phase = SettingOf(output, NorvaOutput::Phase) * 1000.0;
    // Phase has its own driver call taking a 64-bit value in thousandths, so it bypasses
    // WriteScaled and its 32-bit limit: 90 becomes 90000.
    return std::isfinite(phase) && driver && driver->WritePhase(position, qint64(phase));
}

bool QuartzSignalOutputs::ApplyDCVoltage(Zuzer::IOutput* output)
{
    return WriteScaled(output, NorvaOutput::DCVoltage, kParamDCVoltage, 1000000.0, true);
}

bool QuartzSignalOutputs::ApplyDCOffset(Zuzer::IOutput* output)
{
    return WriteScaled(output, NorvaOutput::Offset, kParamDCOffset, 1000000.0, false);
}

bool QuartzSignalOutputs::ApplyCurrentLimitType(Zuzer::IOutput* output)
{
    QuartzDriver* driver = m_owner.GetQuartzDriver();
    // Types 0, 1 and 2 select these register values, and only the current-output channel accepts
    // them.
    static const int kLimits[] = {550, 1100, 1500};
    const int position = PositionOf(output);
    const int type = int(SettingOf(output, NorvaOutput::CurrentLimit));
    if (position != kQuartzCurrentOutputChannel || type < 0 || type > 2)
        return false;
    return driver && driver->WriteRegister(position, kParamCurrentLimit, quint32(kLimits[type]));
}

bool QuartzSignalOutputs::ApplySweepType(Zuzer::IOutput* output)
{
    QuartzDriver* driver = m_owner.GetQuartzDriver();
    const int position = PositionOf(output);
    const int type = int(SettingOf(output, NorvaOutput::SweepType));
    if (!m_owner.GetRunState().layout.IsOutput(position) || type < 0 || type > 3)
        return false;
    // A DC wave has no frequency to sweep, so 0 is written whatever type is set. The type must
    // still be within 0 to 3 to get this far.
    const bool dc = int(SettingOf(output, NorvaOutput::Waveform)) == NorvaOutput::kDCWave;
    if (!driver || !driver->WriteRegister(position, kParamSweepType, quint32(dc ? 0 : type)))
        return false;
    // An output that is already on gets its enable register written again after the sweep type.
    // The result of that write does not affect the return value.
    if (output->IsEnabled())
        driver->WriteRegister(position, kParamOutputEnabled, 1);
    return true;
}

bool QuartzSignalOutputs::ApplySweepInitFrequency(Zuzer::IOutput* output)
{
    return WriteScaled(output, NorvaOutput::SweepInitFreq, kParamSweepInit, 1000.0, false);
}

bool QuartzSignalOutputs::ApplySweepFinalFrequency(Zuzer::IOutput* output)
{
    return WriteScaled(output, NorvaOutput::SweepFinalFreq, kParamSweepFinal, 1000.0, false);
}

bool QuartzSignalOutputs::ApplySweepStepFrequency(Zuzer::IOutput* output)
{
    return WriteScaled(output, NorvaOutput::SweepStepFreq, kParamSweepStep, 1000.0, false);
}

bool QuartzSignalOutputs::ApplySweepDuration(Zuzer::IOutput* output)
{
    return WriteScaled(output, NorvaOutput::SweepDuration, kParamSweepDuration, 1.0, false);
}

bool QuartzSignalOutputs::ZeroAll()
{
    // Channels without an output are skipped, and the result is true even if there were none.
    for (int c = 0; c < m_owner.GetChannelCount(); ++c) {
        auto* output = m_owner.GetChannel(c)->GetNorvaOutput();
        if (!output)
            continue;
        // Setting the voltage writes it to the device.
        output->SetDCVoltage(0.0);
    }
    return true;
}
