// Outputs: datasheet defaults, the voltage clamp, enabling through the
// interface, and the saved "Output" element.
#include "SensorModelFixture.h"

#include "Hardware/NorvaOutput.h"

#include <QDomDocument>

namespace {

// An interface that applies what its outputs ask, or refuses, and counts.
class OutputHost : public FakeNorvaInterface
{
public:
    // Stands in for the hardware side: the outputs under test call the two Apply methods, and a
    // test sets accept to choose the reply. Calls are counted even when refused.
    OutputHost() : FakeNorvaInterface(11, 0) {}
    bool ApplyOutputEnabled(Zuzer::IOutput*) override
    {
        ++enables;
        return accept;
    }
    bool ApplyOutputDCVoltage(Zuzer::IOutput*) override
    {
        ++voltages;
        return accept;
    }
    bool accept = true;
    int enables = 0;
    int voltages = 0;
};

// Voltage and offset as requested, and what must remain of them under a limit of 10.
struct ClampCase
{
    const char* name;
    int wave;
    double volts;
    double offset;
    double expectedVolts;
    double expectedOffset;
};

// SensorModelTest is already a test fixture, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class OutputClampTest : public SensorModelTest, public ::testing::WithParamInterface<ClampCase>
{
};

// The caller keeps the document, because the returned element belongs to it and must not outlive
// it.
QDomElement Parse(QDomDocument& document, const QString& text)
{
    EXPECT_TRUE(document.setContent(text));
    return document.documentElement();
}

} // namespace

TEST_F(SensorModelTest, OutputTakesItsDatasheetDefaults)
{
    NorvaOutput wave(1, &datasheets);
    EXPECT_EQ(wave.GetName(), QStringLiteral("Wave 2"));
    EXPECT_EQ(wave.GetWaveforms(), (QVector<int>{2, 1, 9})) << "empty and unknown keywords are skipped";
    EXPECT_EQ(wave.GetWaveType(), NorvaOutput::kSineWave);
    EXPECT_EQ(wave.GetDCLimit(), 10.0);
    EXPECT_EQ(wave.GetDCVoltage(), 1.0);
    EXPECT_EQ(wave.GetCurrentLimitType(), 2);
    EXPECT_EQ(wave.GetFrequency(), 1000.0);
    EXPECT_TRUE(wave.IsSettableType());
    double min = 0, max = 0;
    int first = 0, second = 0;
    ASSERT_TRUE(wave.GetSettingRange(NorvaOutput::Frequency, &min, &max, &first, &second));
    EXPECT_EQ(min, 0.1);
    EXPECT_EQ(max, 10000.0);
    EXPECT_EQ(first, -3);
    EXPECT_EQ(second, 5);
    double value = 0;
    // An unsupported setting returns false but still fills in a value, so callers must check the
    // result and not the number.
    EXPECT_FALSE(wave.GetSettingValue(NorvaOutput::SweepType, &value));
    EXPECT_EQ(value, 1.0);
    EXPECT_TRUE(wave.GetSettingValue(NorvaOutput::Amplitude, &value));
    EXPECT_EQ(value, 1.0);

    // An output the datasheets do not know can still be constructed; it has no waveforms, wave
    // type 0 and no supported settings.
    NorvaOutput missing(42, &datasheets);
    EXPECT_TRUE(missing.GetWaveforms().isEmpty());
    EXPECT_EQ(missing.GetWaveType(), 0);
    EXPECT_FALSE(missing.IsSettingSupported(NorvaOutput::Waveform));
    EXPECT_FALSE(NorvaOutput(5, &datasheets).IsSettableType());
}

TEST_P(OutputClampTest, KeepsVoltageAndOffsetWithinTheLimit)
{
    const ClampCase& c = GetParam();
    NorvaOutput output(1, &datasheets);
    // The expected values of all cases assume this limit, so a changed datasheet stops the test
    // here.
    ASSERT_EQ(output.GetDCLimit(), 10.0);
    output.SetWaveType(c.wave);
    // The offset goes in first, while the voltage is still at its default of 1, so the later
    // voltage call has to pull it back. With offset 3 and voltage 8 the peak would be 11, and the
    // offset drops to 2.
    output.SetDCOffset(c.offset);
    output.SetDCVoltage(c.volts);
    EXPECT_DOUBLE_EQ(output.GetDCVoltage(), c.expectedVolts);
    EXPECT_DOUBLE_EQ(output.GetDCOffset(), c.expectedOffset);
}

// Wave type 9 limits the voltage alone and ignores the offset. For wave type 1 the voltage is cut
// to the limit first and the offset gets what is left, keeping its sign: 8 with -3 gives -2, and
// 12 with 1 gives 10 and 0.
INSTANTIATE_TEST_SUITE_P(Cases, OutputClampTest,
                         ::testing::Values(ClampCase{"DCAbove", 9, 12, 0, 10, 0},
                                           ClampCase{"DCBelow", 9, -12, 0, -10, 0},
                                           ClampCase{"DCOffsetUntouched", 9, 5, 30, 5, 30},
                                           ClampCase{"SineOffsetDown", 1, 8, 3, 8, 2},
                                           ClampCase{"SineNegativeOffset", 1, 8, -3, 8, -2},
                                           ClampCase{"SineAboveLimit", 1, 12, 1, 10, 0},
                                           ClampCase{"WithinLimit", 1, 4, 5, 4, 5},
                                           // An inverted wave swings as far as an upright one.
                                           ClampCase{"InvertedAboveLimit", 1, -95, 100, -10, 0},
                                           ClampCase{"InvertedOffsetDown", 1, -8, 3, -8, 2},
                                           ClampCase{"InvertedNegativeOffset", 1, -8, -3, -8, -2},
                                           ClampCase{"InvertedWithinLimit", 1, -4, 5, -4, 5}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SensorModelTest, OutputWithoutAVoltageLimitClampsNothing)
{
    // Output 2 has no voltage limit, so the value must pass unchanged instead of being clamped to
    // zero.
    NorvaOutput plain(2, &datasheets);
    plain.SetWaveType(NorvaOutput::kDCWave);
    plain.SetDCVoltage(4.5);
    EXPECT_EQ(plain.GetDCVoltage(), 4.5);
    NorvaOutput limited(1, &datasheets);
    limited.SetDCLimit(50.0);
    EXPECT_EQ(limited.GetDCLimit(), 10.0) << "the limit stays within the output's range";
}

TEST_F(SensorModelTest, OutputEnablesThroughItsInterfaceOnly)
{
    NorvaOutput output(1, &datasheets, SensorHost());
    // This interface does not switch the output on, so the request fails and the enabled state
    // must not change.
    EXPECT_FALSE(output.SetEnabled(true));
    EXPECT_FALSE(output.IsEnabled()) << "nothing switched it on";
    EXPECT_FALSE(output.SetDCVoltage(2.0));

    OutputHost host;
    output.SetInterface(&host);
    EXPECT_TRUE(output.SetDCVoltage(3.0)) << "a disabled output only keeps the value";
    // The voltage reaches the interface only while the output is enabled. The count stays 0 here
    // and becomes 1 after the change made once it is on.
    EXPECT_EQ(host.voltages, 0);
    host.accept = false;
    // A refusal by the interface must leave the output disabled; the state follows the reply, not
    // the request.
    EXPECT_FALSE(output.SetEnabled(true));
    EXPECT_FALSE(output.IsEnabled());
    host.accept = true;
    EXPECT_TRUE(output.SetEnabled(true));
    EXPECT_TRUE(output.IsEnabled());
    EXPECT_TRUE(output.SetDCVoltage(4.0));
    EXPECT_EQ(host.voltages, 1);

    EXPECT_TRUE(output.SetEnableMode(NorvaOutput::kModeOn));
    hardware->StartSampling(false);
    // Changing the mode during sampling returns false and leaves the output on. After sampling
    // stops the call returns false as well.
    EXPECT_FALSE(output.SetEnableMode(NorvaOutput::kModeDuringRuns)) << "a running output waits for the run";
    EXPECT_TRUE(output.IsEnabled());
    hardware->StopSampling(false, false);
    EXPECT_FALSE(output.SetEnableMode(NorvaOutput::kModeDuringRuns));
}

TEST_F(SensorModelTest, OutputElementRoundTripsWithEnabledAsANumber)
{
    OutputHost host;
    NorvaOutput saved(1, &datasheets);
    // Enabling needs an interface that accepts, otherwise the element would not be saved with
    // Enabled set to 1.
    saved.SetInterface(&host);
    saved.SetEnabled(true);
    // 250.5 and 3.25 are exact in binary, so the loaded values can be compared for equality.
    saved.SetFrequency(250.5);
    saved.SetDCVoltage(3.25);
    QDomDocument document;
    QDomElement element = document.createElement(QStringLiteral("Output"));
    ASSERT_TRUE(saved.Save(element));
    EXPECT_EQ(element.attribute(QStringLiteral("Enabled")), QStringLiteral("1"));
    EXPECT_EQ(element.attribute(QStringLiteral("Frequency")), QStringLiteral("250.5"));

    NorvaOutput loaded(1, &datasheets);
    ASSERT_TRUE(loaded.Load(element));
    EXPECT_EQ(loaded.GetEUID(), saved.GetEUID());
    EXPECT_FALSE(loaded.IsEnabled()) << "only accessory outputs come back on";
    EXPECT_EQ(loaded.GetFrequency(), 250.5);
    EXPECT_EQ(loaded.GetDCVoltage(), 3.25);

    // The same element gives a different result by output: output 5 takes over the enabled state,
    // although no interface has been set on it, while output 1 above stays off.
    NorvaOutput accessory(5, &datasheets);
    ASSERT_TRUE(accessory.Load(element));
    EXPECT_TRUE(accessory.IsEnabled());
}

TEST_F(SensorModelTest, OutputLoadedFromADocumentStaysWithinItsLimit)
{
    QDomDocument document;
    NorvaOutput output(1, &datasheets);
    // Loading applies the same limits as the setters: a DCLimit of 1e6 is held to 10, and the
    // voltage of 400 is then cut to 10 as well. Text that is not a finite number, such as abc or
    // inf, reads as 0.
    ASSERT_TRUE(
        output.Load(Parse(document, QStringLiteral("<Output WaveType=\"9\" DCVoltage=\"400\" "
                                                   "DCLimit=\"1e6\" Phase=\"abc\" Scale=\"inf\"/>"))));
    EXPECT_EQ(output.GetDCLimit(), 10.0);
    EXPECT_EQ(output.GetDCVoltage(), 10.0);
    EXPECT_EQ(output.GetPhase(), 0.0);
    EXPECT_EQ(output.GetScale(), 0.0);
    // The value 1 replaces the datasheet default of 1000 that a new output 1 starts with, so
    // loading does not simply keep what was there.
    EXPECT_EQ(output.GetFrequency(), 1.0) << "an absent frequency reads as 1";
    EXPECT_TRUE(output.GetEUID().isNull());
}
