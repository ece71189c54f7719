#pragma once

class QuartzInterface;

namespace Zuzer {
class IOutput;
} // namespace Zuzer

// The Quartz's outputs (the signal generator and the power output) on the
// device's registers: each setting of an output, scaled to the device's
// units and checked against its range, goes to the register of the output's
// channel; enabling an output sends all its settings first. Owned by its
// interface, whose driver and channel layout it uses; every write answers
// false without a driver, for an output not on the interface or a setting
// the device cannot take. Runs on the thread that drives the hardware
// manager.
class QuartzSignalOutputs
{
public:
    explicit QuartzSignalOutputs(QuartzInterface& owner);
    QuartzSignalOutputs(const QuartzSignalOutputs&) = delete;
    QuartzSignalOutputs& operator=(const QuartzSignalOutputs&) = delete;

    // Any channel's output is enabled.
    bool HasActiveChannelDevice() const;
    // Kind 1 of the power output: whether its current limit tripped.
    bool GetReading(Zuzer::IOutput* output, int kind, double* value);
    bool ApplyEnabled(Zuzer::IOutput* output);
    bool ApplyMode(Zuzer::IOutput* output);
    bool ApplyWaveType(Zuzer::IOutput* output);
    bool ApplyFrequency(Zuzer::IOutput* output);
    bool ApplyPhase(Zuzer::IOutput* output);
    bool ApplyDCVoltage(Zuzer::IOutput* output);
    bool ApplyDCOffset(Zuzer::IOutput* output);
    bool ApplyCurrentLimitType(Zuzer::IOutput* output);
    bool ApplySweepType(Zuzer::IOutput* output);
    bool ApplySweepInitFrequency(Zuzer::IOutput* output);
    bool ApplySweepFinalFrequency(Zuzer::IOutput* output);
    bool ApplySweepStepFrequency(Zuzer::IOutput* output);
    bool ApplySweepDuration(Zuzer::IOutput* output);
    // Every output's DC voltage back to 0 V (setting it writes it).
    bool ZeroAll();

private:
    // The output's channel among the interface's, or -1.
    int PositionOf(Zuzer::IOutput* output) const;
    static double SettingOf(Zuzer::IOutput* output, int kind);
    // The setting times scale, truncated, as the parameter; output channels
    // only unless anyChannel.
    bool WriteScaled(Zuzer::IOutput* output, int kind, int parameter, double scale, bool anyChannel);

    QuartzInterface& m_owner;
};
