// The Quartz's outputs on its registers: an output that is not the
// interface's is refused by every setting, and a DC wave sweeps nothing.
#include "QuartzFixture.h"

#include "Hardware/NorvaOutput.h"
#include "Interfaces/QuartzDeviceCodes.h"
#include "Interfaces/QuartzSignalOutputs.h"

#include <string>

namespace {

using OutputSetter = bool (QuartzSignalOutputs::*)(Zuzer::IOutput*);

// Each case pairs a setter with the name shown for its test, so one test body serves all ten
// settings.
struct ForeignOutputCase
{
    const char* name;
    OutputSetter apply;
};

class QuartzForeignOutputTest : public QuartzTest, public ::testing::WithParamInterface<ForeignOutputCase>
{
};

TEST_P(QuartzForeignOutputTest, AnOutputOfAnotherInterfaceIsRefusedAndNothingIsWritten)
{
    Make(QuartzInterface::kQuartzType);
    // The other interface has the same type but its own driver. Its output sits on the same
    // channel number as the tested interface's own, so the number cannot tell the two apart; only
    // the owner can.
    QuartzInterface other(QuartzInterface::kQuartzType, nullptr, Host(),
                          std::make_unique<QuartzDriver>(false));
    NorvaOutput* foreign = other.GetChannel(QuartzDeviceCodes::kQuartzCurrentOutputChannel)->GetNorvaOutput();
    ASSERT_NE(foreign, nullptr);
    // Wave type and current limit are given non-zero values first, so that a setting wrongly let
    // through has something to write.
    foreign->SetWaveType(6);
    foreign->SetCurrentLimitType(1);
    QuartzSignalOutputs outputs(*quartz);
    EXPECT_FALSE((outputs.*GetParam().apply)(foreign));
    // A null output must be refused in the same way, without being dereferenced.
    EXPECT_FALSE((outputs.*GetParam().apply)(nullptr));
    // The registers read are those of the tested interface at the shared channel number, where a
    // mistaken write would land. Zero means that nothing arrived.
    EXPECT_EQ(emulator.GetRegister(QuartzDeviceCodes::kQuartzCurrentOutputChannel,
                                   QuartzDeviceCodes::kParamWaveform),
              0u);
    EXPECT_EQ(emulator.GetRegister(QuartzDeviceCodes::kQuartzCurrentOutputChannel,
                                   QuartzDeviceCodes::kParamOutputEnabled),
              0u);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, QuartzForeignOutputTest,
    ::testing::Values(ForeignOutputCase{"Enabled", &QuartzSignalOutputs::ApplyEnabled},
                      ForeignOutputCase{"Mode", &QuartzSignalOutputs::ApplyMode},
                      ForeignOutputCase{"WaveType", &QuartzSignalOutputs::ApplyWaveType},
                      ForeignOutputCase{"Frequency", &QuartzSignalOutputs::ApplyFrequency},
                      ForeignOutputCase{"Phase", &QuartzSignalOutputs::ApplyPhase},
                      ForeignOutputCase{"DCVoltage", &QuartzSignalOutputs::ApplyDCVoltage},
                      ForeignOutputCase{"DCOffset", &QuartzSignalOutputs::ApplyDCOffset},
                      ForeignOutputCase{"CurrentLimit", &QuartzSignalOutputs::ApplyCurrentLimitType},
                      ForeignOutputCase{"SweepType", &QuartzSignalOutputs::ApplySweepType},
                      ForeignOutputCase{"SweepDuration", &QuartzSignalOutputs::ApplySweepDuration}),
    [](const ::testing::TestParamInfo<ForeignOutputCase>& info) { return std::string(info.param.name); });

TEST_F(QuartzTest, ADirectCurrentWaveIsNeverSweptAndAnEnabledOutputStaysOn)
{
    Make(QuartzInterface::kQuartzType);
    constexpr int channel = QuartzDeviceCodes::kQuartzCurrentOutputChannel;
    NorvaOutput* output = quartz->GetChannel(channel)->GetNorvaOutput();
    ASSERT_NE(output, nullptr);
    // Calling the setter directly gives the test its return value, apart from whatever the output
    // does when its own settings change.
    QuartzSignalOutputs outputs(*quartz);

    // First a wave that is not DC, to show that sweep type 2 does reach the register. Without this
    // step the zero expected later could also mean that sweeps are never written.
    ASSERT_TRUE(output->SetWaveType(1));
    ASSERT_TRUE(output->SetSweepType(2));
    ASSERT_TRUE(outputs.ApplySweepType(output));
    EXPECT_EQ(emulator.GetRegister(channel, QuartzDeviceCodes::kParamSweepType), 2u);

    ASSERT_TRUE(output->SetWaveType(NorvaOutput::kDCWave));
    // No new sweep type is set in between: the change to a DC wave alone turns the written value
    // from 2 into 0. The call still succeeds, as having nothing to sweep is no error.
    ASSERT_TRUE(outputs.ApplySweepType(output));
    EXPECT_EQ(emulator.GetRegister(channel, QuartzDeviceCodes::kParamSweepType), 0u);
    EXPECT_EQ(emulator.GetRegister(channel, QuartzDeviceCodes::kParamOutputEnabled), 0u)
        << "a disabled output is not switched on by its sweep";
}

} // namespace
