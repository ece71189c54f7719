/*
 * Builds measurement macros from datasheet elements and runs the steps they share. A step first
 * computes a raw pair from the timer test, the equation or the type's CalcProc, then FinishStep
 * applies sign, calibrations, averaging and limits and hands the pair to the sample buffer.
 * ProcessBlock does the same for many records, evaluating an equation over whole columns where it
 * can. The current pair and its has-value flag are the state through which macros read each other,
 * so an input has to be processed before the macros that use it.
 */
#include "Hardware/Macros/NorvaMeasurementMacro.h"

#include "Foundation/Xml/ZXmlHelpers.h"
#include "Hardware/Macros/Equation/NorvaMacroCalc.h"
#include "Hardware/Macros/INorvaMacroEquation.h"
#include "Hardware/Macros/INorvaMacroOwner.h"
#include "Hardware/Macros/INorvaTimerTest.h"
#include "Hardware/Macros/LinearCalibration.h"
#include "Hardware/Macros/MacroDecodeContext.h"
#include "Hardware/Macros/NorvaMacro2InCombo.h"
#include "Hardware/Macros/NorvaMacro2InVector.h"
#include "Hardware/Macros/NorvaMacro3InVector.h"
#include "Hardware/Macros/NorvaMacroAbsorbance.h"
#include "Hardware/Macros/NorvaMacroClassicTemperature.h"
#include "Hardware/Macros/NorvaMacroConstant.h"
#include "Hardware/Macros/NorvaMacroDerivative.h"
#include "Hardware/Macros/NorvaMacroLinearConv.h"
#include "Hardware/Macros/NorvaMacroNone.h"
#include "Hardware/Macros/NorvaMacroPeriod.h"
#include "Hardware/Macros/NorvaMacroRate.h"
#include "Hardware/Macros/NorvaMacroReader.h"
#include "Hardware/Macros/NorvaMacroRotaryPos.h"
#include "Hardware/Macros/NorvaMacroSelect.h"
#include "Hardware/Macros/NorvaMacroSimpleCal.h"
#include "Hardware/Macros/NorvaMacroTemperature.h"
#include "Hardware/Macros/NorvaMacroUSoundPos.h"
#include "Hardware/Macros/PolynomialCalibrationSet.h"
#include "Hardware/Macros/Timer/DigitalEventDetector.h"
#include "Hardware/Macros/Timer/NorvaMacroCustomTimer.h"
#include "HardwareInterfaces/ISensor.h"

#include <QDebug>
#include <QDomElement>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

// A list item or attribute as a decimal integer; 0 when it is not one.
int IntegerOf(const QString& text)
{
    qint32 value = 0;
    return StoredTextToInt(text.trimmed(), value) ? value : 0;
}

double DoubleOf(const QString& text)
{
    double value = 0.0;
    return StoredTextToDouble(text.trimmed(), value) ? value : 0.0;
}

// The missing value stands in only for an absent attribute. One that is present but not a number
// still gives 0, so such a "Visible" reads as hidden.
int IntegerAttribute(const QDomElement& element, const QString& name, int missing = 0)
{
    return element.hasAttribute(name) ? IntegerOf(element.attribute(name)) : missing;
}

// Splitting an empty text would give one empty item, hence the test. Empty items between commas
// are kept, so later items hold their positions.
QStringList Items(const QDomElement& element, const QString& name)
{
    const QString text = element.attribute(name);
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char(','));
}

// The sensor type ids whose macros behave apart: a two-point calibration one
// sample late, and rotary counts reported every sample whether they moved.
bool ReportsPreviousSample(int sensorTypeId)
{
    return sensorTypeId == 207 || sensorTypeId == 21013;
}

bool RepeatsRotaryCounts(int sensorTypeId)
{
    return sensorTypeId == 207 || sensorTypeId == 21013 || sensorTypeId == 2050;
}

// What a type's builder decides. BuildMacroFromDatasheet copies the size and kind into the macro,
// after checking the size.
struct BuiltMacro
{
    std::unique_ptr<NorvaMeasurementMacro> macro;
    int dataSize = 0;
    int kind = NorvaMeasurementMacro::DerivedKind;
};

// A size with no reader still travels with the result: a "DataSize" of 3 gives a NorvaMacroNone
// that takes 3 bytes, so the next reader starts at the right place.
BuiltMacro BuildRawAnalog(int dataSize)
{
    BuiltMacro built{nullptr, dataSize, NorvaMeasurementMacro::RawAnalogKind};
    switch (dataSize) {
    case 1:
        built.macro = std::make_unique<NorvaMacroRawAnalog1>();
        break;
    case 2:
        built.macro = std::make_unique<NorvaMacroRawAnalog2>();
        break;
    case 4:
        built.macro = std::make_unique<NorvaMacroRawAnalog4>();
        break;
    default:
        built.macro = std::make_unique<NorvaMacroNone>();
        break;
    }
    return built;
}

// The size selects the format as well as the byte count, and twosComplement matters only for 2
// bytes: the bytes FF FF read as -1 with it and as 65535 without.
BuiltMacro BuildRawDigital(int dataSize, bool twosComplement)
{
    BuiltMacro built{nullptr, dataSize, NorvaMeasurementMacro::RawDigitalKind};
    switch (dataSize) {
    case 0:
        built.macro = std::make_unique<NorvaMacroRawDigital0>();
        break;
    case 1:
        built.macro = std::make_unique<NorvaMacroRawDigital1>();
        break;
    case 2:
        if (twosComplement)
            built.macro = std::make_unique<NorvaMacroRaw2sComp2>();
        else
            built.macro = std::make_unique<NorvaMacroRawDigital2>();
        break;
    case 4:
        built.macro = std::make_unique<NorvaMacroRawDigital4>();
        break;
    case 5:
        // A single-precision float in 4 bytes.
        built.macro = std::make_unique<NorvaMacroRawFloat4>();
        // Here 5 names a format, not a byte count; the stored size has to match the 4 bytes the
        // reader takes.
        built.dataSize = 4;
        break;
    case 8:
        built.macro = std::make_unique<NorvaMacroRawFloat8>();
        break;
    default:
        built.macro = std::make_unique<NorvaMacroNone>();
        break;
    }
    return built;
}

// Each path returns a macro, if need be a NorvaMacroNone, because the caller dereferences the
// result without a test. A new type has to keep to that.
BuiltMacro BuildByType(const QDomElement& element, const QString& type, bool visible, int sensorTypeId,
                       const QStringList& parameters)
{
    using Macro = NorvaMeasurementMacro;
    // Derived macros work from their inputs and take no bytes of the record, hence the size of 0.
    const auto derived = [](std::unique_ptr<Macro> macro, int kind = Macro::DerivedKind) {
        return BuiltMacro{std::move(macro), 0, kind};
    };
    if (type == QLatin1String("Direct"))
        return BuiltMacro{std::make_unique<NorvaMacroDirect4>(), 4, Macro::DirectKind};
    if (type == QLatin1String("RawAnalog"))
        return BuildRawAnalog(IntegerAttribute(element, QStringLiteral("DataSize")));
    if (type == QLatin1String("RawDigital"))
        return BuildRawDigital(IntegerAttribute(element, QStringLiteral("DataSize")),
                               IntegerAttribute(element, QStringLiteral("TwosComp")) != 0);
    if (type == QLatin1String("UserCal")) {
        auto calibration = std::make_unique<NorvaMacroSimpleCal>(false);
        const QStringList flags = Items(element, QStringLiteral("CalFlags"));
        // The flags count only as a full set of four; with any other number of items all four stay
        // false.
        if (flags.size() == 4)
            calibration->SetCalibrationFlags({IntegerOf(flags[0]) != 0, IntegerOf(flags[1]) != 0,
                                              IntegerOf(flags[2]) != 0, IntegerOf(flags[3]) != 0});
        calibration->SetPreviousSampleMode(ReportsPreviousSample(sensorTypeId));
        return derived(std::move(calibration), Macro::UserCalKind);
    }
    if (type == QLatin1String("FactoryCal"))
        return derived(std::make_unique<NorvaMacroSimpleCal>(true), Macro::FactoryCalKind);
    if (type == QLatin1String("Rate"))
        return derived(std::make_unique<NorvaMacroRate>());
    if (type == QLatin1String("USoundPos"))
        return derived(std::make_unique<NorvaMacroUSoundPos>());
    if (type == QLatin1String("RotaryPos")) {
        auto rotary = std::make_unique<NorvaMacroRotaryPos>();
        rotary->SetSkipRepeats(RepeatsRotaryCounts(sensorTypeId));
        return derived(std::move(rotary));
    }
    if (type == QLatin1String("Derivative")) {
        // A hidden derivative is not computed at all, so a macro that takes it as input finds no
        // value there.
        if (!visible)
            return derived(std::make_unique<NorvaMacroNone>());
        const bool acceleration =
            element.attribute(QStringLiteral("MeasType")).contains(QLatin1String("Acceleration"));
        return derived(std::make_unique<NorvaMacroDerivative>(acceleration));
    }
    if (type == QLatin1String("Absorbance"))
        return derived(std::make_unique<NorvaMacroAbsorbance>());
    if (type == QLatin1String("LinearConv"))
        return derived(std::make_unique<NorvaMacroLinearConv>());
    // The first parameter goes in through the constructor because the thresholds are worked out
    // there, before the caller fills in the parameters.
    if (type == QLatin1String("Temperature"))
        return derived(
            std::make_unique<NorvaMacroTemperature>(parameters.isEmpty() ? 0.0 : DoubleOf(parameters[0])));
    if (type == QLatin1String("ClassicTemperature"))
        return derived(std::make_unique<NorvaMacroClassicTemperature>());
    if (type == QLatin1String("Period"))
        return derived(std::make_unique<NorvaMacroPeriod>());
    if (type == QLatin1String("TwoInputCombo"))
        return derived(std::make_unique<NorvaMacro2InCombo>(), Macro::CombinationKind);
    if (type == QLatin1String("TwoInputVector"))
        return derived(std::make_unique<NorvaMacro2InVector>(), Macro::CombinationKind);
    if (type == QLatin1String("ThreeInputVector"))
        return derived(std::make_unique<NorvaMacro3InVector>(), Macro::CombinationKind);
    if (type == QLatin1String("CustomTimer")) {
        // Custom timers take their tests from the user; without any they
        // have no value.
        return derived(std::make_unique<NorvaMacroCustomTimer>());
    }
    if (type == QLatin1String("Select"))
        return derived(std::make_unique<NorvaMacroSelect>());
    if (type == QLatin1String("Constant")) {
        auto constant = std::make_unique<NorvaMacroConstant>();
        constant->SetY(DoubleOf(element.attribute(QStringLiteral("Value"))));
        return derived(std::move(constant));
    }
    // An unknown type is logged and replaced by a macro without values, so the rest of the
    // datasheet can still be built.
    qDebug("Unrecognized measurement type '%s'", qUtf8Printable(type));
    return derived(std::make_unique<NorvaMacroNone>());
}

} // namespace

NorvaMeasurementMacro::NorvaMeasurementMacro() = default;

NorvaMeasurementMacro::NorvaMeasurementMacro(int requiredInputs) : m_requiredInputs(requiredInputs) {}

NorvaMeasurementMacro::~NorvaMeasurementMacro() = default;

// Restarts what the attached equation and timer test have gathered. An override that needs this as
// well has to call it, as NorvaMacroSimpleCal does.
void NorvaMeasurementMacro::ResetMacro()
{
    if (m_equation)
        m_equation->Reset();
    if (m_timerTest) {
        m_timerTest->Restart();
        m_timerTest->BindChannels(true);
    }
}

// Reached for a plain macro with neither equation nor timer test, such as one whose equation text
// did not parse.
void NorvaMeasurementMacro::CalcProc(MacroDecodeContext&)
{
    m_hasValue = false;
}

void NorvaMeasurementMacro::SetUniformTiming(bool uniform)
{
    m_nonUniform = !uniform;
}

// The timing is uniform only if nothing on the way breaks it: the macro's own flag, a timer test,
// an input or the equation. With no inputs and no equation the flag and the timer test alone
// decide.
bool NorvaMeasurementMacro::HasUniformTiming() const
{
    if (m_nonUniform || m_timerTest || !AllInputsAnswer(&NorvaMeasurementMacro::HasUniformTiming))
        return false;
    return m_equation ? m_equation->HasUniformTiming() : true;
}

// Works like HasUniformTiming, but the flag set by SetUniformTiming plays no part here.
bool NorvaMeasurementMacro::IsOnSampleGrid() const
{
    if (m_timerTest || !AllInputsAnswer(&NorvaMeasurementMacro::IsOnSampleGrid))
        return false;
    return m_equation ? m_equation->IsOnSampleGrid() : true;
}

// Asks the same question of each input through a member pointer, which still calls the input's own
// override. No inputs counts as yes.
bool NorvaMeasurementMacro::AllInputsAnswer(bool (NorvaMeasurementMacro::*query)() const) const
{
    for (const NorvaMeasurementMacro* input : m_inputs) {
        // A macro may list itself as an input; asking it again would recurse without end.
        if (input != this && !(input->*query)())
            return false;
    }
    return true;
}

// Builds the macro an element describes. A "TimerTest" or "Equation" attribute takes precedence
// over "Type", and on that path "Inputs", "Params" and "Limits" are not read. With both attributes
// present both are built, and ComputeValue then lets the timer test decide.
std::unique_ptr<NorvaMeasurementMacro>
NorvaMeasurementMacro::BuildMacroFromDatasheet(const QDomElement& element, INorvaMacroOwner* owner)
{
    const QString type = element.attribute(QStringLiteral("Type"));
    const QString equation = element.attribute(QStringLiteral("Equation"));
    const bool visible = IntegerAttribute(element, QStringLiteral("Visible"), 1) != 0;
    const QString timerTest = element.attribute(QStringLiteral("TimerTest"));

    if (!timerTest.isEmpty() || !equation.isEmpty()) {
        auto macro = std::make_unique<NorvaMeasurementMacro>();
        macro->m_kind = EquationKind;
        // The owner has to be set before the timer test is built, as the detector is given it at
        // construction.
        macro->SetOwner(owner);
        if (!equation.isEmpty())
            macro->BuildFromEquation(equation);
        if (!timerTest.isEmpty())
            macro->BuildFromTimerTest(timerTest);
        return macro;
    }

    // Without an owner or a sensor the id is 0, which matches none of the types treated apart.
    const Zuzer::ISensor* sensor = owner ? owner->GetSensor() : nullptr;
    const int sensorTypeId = sensor ? sensor->GetSensorId() : 0;
    const QStringList parameters = Items(element, QStringLiteral("Params"));
    BuiltMacro built = BuildByType(element, type, visible, sensorTypeId, parameters);
    NorvaMeasurementMacro& macro = *built.macro;
    const int measurementId = owner ? owner->GetID() : 0;
    // A size outside the range can only come from "DataSize", and always with a NorvaMacroNone: -1
    // ends up as a macro that takes no bytes.
    if (built.dataSize < 0 || built.dataSize > kMaxDataSize) {
        qDebug("Measurement %d: a data size of %d bytes is out of range; it reads none", measurementId,
               built.dataSize);
        built.dataSize = 0;
    }
    macro.m_dataSize = built.dataSize;
    macro.m_kind = built.kind;
    macro.SetOwner(owner);

    for (const QString& item : Items(element, QStringLiteral("Inputs"))) {
        // A stray comma names no input.
        if (!item.trimmed().isEmpty())
            macro.m_inputIds.push_back(IntegerOf(item));
    }
    macro.m_datasheetInputCount = macro.m_inputIds.size();

    // Sensors describe their own datasheets in their memory: never trust the
    // count of what they list.
    if (parameters.size() > kParameterCount)
        qDebug("Measurement %d lists %d parameters; the first %d are kept", measurementId,
               int(parameters.size()), kParameterCount);
    // Parameters not listed stay as they were. An empty item counts as 0, so "2,,5" sets 2, 0 and
    // 5.
    for (int i = 0; i < parameters.size() && i < kParameterCount; ++i)
        macro.m_parameters[size_t(i)] = DoubleOf(parameters[i]);

    const QStringList limits = Items(element, QStringLiteral("Limits"));
    // Both limits are needed: a single number sets neither, and items after the second are
    // ignored.
    if (limits.size() > 1)
        macro.SetLimits(DoubleOf(limits[0]), DoubleOf(limits[1]));
    // A member of a local is not moved implicitly, and a unique_ptr cannot be copied, so the move
    // has to be spelled out.
    return std::move(built.macro);
}

// Parses into a new object and installs it only on success. A failure also drops the equation held
// before, so an old formula does not go on giving values under a new text.
bool NorvaMeasurementMacro::BuildFromEquation(const QString& text)
{
    auto equation = std::make_unique<NorvaMacroCalc>();
    if (!equation->BuildFromEquation(text)) {
        // Without an equation the macro never has a value.
        qDebug().noquote() << QStringLiteral("Failed to parse macro equation '") + text + QLatin1Char('\'');
        m_equation.reset();
        return false;
    }
    m_equation = std::move(equation);
    return true;
}

// Replaces any earlier timer test. The result is true whatever the text holds, so it says nothing
// about whether the tests could be read.
bool NorvaMeasurementMacro::BuildFromTimerTest(const QString& text)
{
    auto detector = std::make_unique<DigitalEventDetector>(m_owner);
    detector->SetTests(text);
    m_timerTest = std::move(detector);
    return true;
}

// Changes the value in place, leaving the macro, its inputs and its has-value flag as they are.
// Returns false, with nothing changed, for an element of another type.
bool NorvaMeasurementMacro::UpdateConstantFromDatasheet(const QDomElement& element)
{
    if (element.attribute(QStringLiteral("Type")) != QLatin1String("Constant"))
        return false;
    m_y = DoubleOf(element.attribute(QStringLiteral("Value")));
    return true;
}

void NorvaMeasurementMacro::AttachEquation(std::unique_ptr<INorvaMacroEquation> equation)
{
    m_equation = std::move(equation);
}

void NorvaMeasurementMacro::AttachTimerTest(std::unique_ptr<INorvaTimerTest> timerTest)
{
    m_timerTest = std::move(timerTest);
}

// Handles one record. Without an owner, or with an internal one, the value is still computed for
// the macros that read it, but it does not go to the sample buffer.
void NorvaMeasurementMacro::ProcessStep(MacroDecodeContext& context)
{
    ComputeValue(context);
    FinishStep(context.rawPass, m_owner && !m_owner->IsInternal());
}

// Tries the equation over the whole block first, but not with a timer test, which takes precedence
// over the equation. When EquationBlock declines, the block is run from its first record, so it
// must not have delivered anything by then.
void NorvaMeasurementMacro::ProcessBlock(MacroDecodeContext& context, int offset)
{
    if (m_equation && !m_timerTest && EquationBlock(context))
        return;
    RunBlock(context, offset, [this, &context] { ComputeValue(context); });
}

bool NorvaMeasurementMacro::EquationBlock(const MacroDecodeContext& context)
{
    // Hooks, and an equation that reads its own macro, go record by record.
    if (HasStepHooks() ||
        std::find(m_columnSources.begin(), m_columnSources.end(), this) != m_columnSources.end())
        return false;
    const qint64 records = context.blockRecords;
    // The scratch columns only grow and are reused from block to block, so a shorter block leaves
    // old entries past its end. The flags are chars because a vector of bool has no plain array to
    // point into.
    if (m_equationX.size() < size_t(records)) {
        m_equationX.resize(size_t(records));
        m_equationY.resize(size_t(records));
        m_equationHasValue.resize(size_t(records));
    }
    double* const x = m_equationX.data();
    double* const y = m_equationY.data();
    char* const hasValue = m_equationHasValue.data();
    // Each record's time as the record-by-record loop gives it.
    for (qint64 k = 0; k < records; ++k)
        x[k] = context.blockStart + double(k) * context.blockPeriod;
    // An equation that cannot work on columns declines here, before any pair is passed on, and the
    // caller goes record by record instead.
    if (!m_equation->EvaluateBlock(records, x, y, hasValue))
        return false;
    const bool deliver = BeginBlock(context);
    // The times in x went in as the records' own; the pair is read back from the same arrays, so
    // the equation may have replaced them.
    RunPlainBlock(records, deliver, [x, y, hasValue](qint64 k, double& pairX, double& pairY) {
        pairX = x[k];
        pairY = y[k];
        return hasValue[k] != 0;
    });
    return true;
}

// Makes room for a block's results when the macro keeps them as a column, and tells whether its
// pairs go to the sample buffer. The answer covers the whole block, combining the raw-pass test of
// FinishStep with the owner test of ProcessStep.
bool NorvaMeasurementMacro::BeginBlock(const MacroDecodeContext& context)
{
    if (m_keepsColumn && m_columnX.size() < size_t(context.blockRecords)) {
        m_columnX.resize(size_t(context.blockRecords));
        m_columnY.resize(size_t(context.blockRecords));
        m_columnHasValue.resize(size_t(context.blockRecords));
    }
    return !context.rawPass && m_owner && !m_owner->IsInternal();
}

void NorvaMeasurementMacro::ComputeValue(MacroDecodeContext& context)
{
    // 1-3. The value: from the timer test, the equation or the type's own
    // computation.
    if (m_timerTest) {
        // Without a digital event in the context the test is not run and there is no value, though
        // the pair is still overwritten with what the timer test last reported.
        m_hasValue = context.digitalEvent && m_timerTest->Test(*context.digitalEvent);
        m_x = m_timerTest->ReportedTime();
        m_y = m_timerTest->ReportedValue();
    } else if (m_equation) {
        m_hasValue = m_equation->Evaluate(m_x, m_y, context);
    } else {
        CalcProc(context);
    }
}

// Turns the raw pair into the final one, and the order matters: with a changed sign, gain 3,
// offset 1 and limits -4 to 4, a raw 2 becomes -2, then -5, then -4. A raw pass gets sign,
// calibrations and limits, but leaves the average alone and delivers nothing.
void NorvaMeasurementMacro::FinishStep(bool rawPass, bool deliver)
{
    if (m_hasValue) {
        // 4-5. The sign, then the user's calibrations. A step without a
        // value leaves the value it kept as it was.
        if (m_changeSign)
            m_y = -m_y;
        if (m_linearCalibration)
            m_y = m_linearCalibration->gain * m_y + m_linearCalibration->offset;
        // Without a reference macro the polynomial calibration is left out and the value passes on
        // as it is.
        if (m_polynomialCalibration && m_polynomialCalibration->GetReferenceMacro())
            m_y = m_polynomialCalibration->Apply(m_y, m_polynomialCalibration->GetReferenceMacro()->GetY());
        // A division by zero or an unreadable reading is no value: it must
        // reach neither the average nor the limits, which would pass it off
        // as a reading.
        m_hasValue = std::isfinite(m_x) && std::isfinite(m_y);
    }
    // 6. The moving average.
    if (m_hasValue && !rawPass && m_averagingRing.size() > 1)
        ApplyAveraging();
    // 7. The limits. An endless limit or an average beyond the doubles' range
    // is no value either.
    if (m_limitsOn) {
        if (m_minimum > m_y)
            m_y = m_minimum;
        if (m_maximum < m_y)
            m_y = m_maximum;
    }
    // A flag already cleared stays cleared: an infinite reading that the limits have just pulled
    // to 10 is still no value.
    m_hasValue = m_hasValue && std::isfinite(m_x) && std::isfinite(m_y);
    // 8. The pair goes to the measurement unless it is internal or only primed.
    if (m_hasValue && !rawPass && deliver)
        m_sampleBuffer.Add(m_x, m_y);
}

// Replaces the pair with the mean of the last pairs, times included. With a length of 3, values 1,
// 2 and 6 at times 0, 1 and 2 yield nothing twice and then 3 at time 1; the next pair overwrites
// the oldest. The ring holds calibrated pairs from before averaging.
void NorvaMeasurementMacro::ApplyAveraging()
{
    // Must not be 0, as the position is taken modulo the length; FinishStep calls only with more
    // than one slot.
    const size_t length = m_averagingRing.size();
    m_averagingRing[m_averagingPosition] = {m_x, m_y};
    m_averagingPosition = (m_averagingPosition + 1) % length;
    if (m_averagingFilled < length)
        ++m_averagingFilled;
    if (m_averagingFilled < length) {
        m_hasValue = false;
        return;
    }
    // The sum is taken afresh at each step, so no rounding error carries over, and the order of
    // the slots does not matter.
    double sumX = 0.0;
    double sumY = 0.0;
    for (const std::array<double, 2>& pair : m_averagingRing) {
        sumX += pair[0];
        sumY += pair[1];
    }
    m_x = sumX / double(length);
    m_y = sumY / double(length);
}

// A count below 2 empties the ring, which is how FinishStep knows that averaging is off. Changing
// the count discards the pairs gathered so far.
void NorvaMeasurementMacro::SetAveraging(int count)
{
    m_averagingRing.assign(count < 2 ? 0 : size_t(count), {0.0, 0.0});
    ResetAveraging();
}

// Old pairs may stay in the ring: each slot is overwritten before the fill count reaches the
// length again.
void NorvaMeasurementMacro::ResetAveraging()
{
    m_averagingPosition = 0;
    m_averagingFilled = 0;
}

void NorvaMeasurementMacro::ConfigureSampleBuffer(int capacity, bool batch)
{
    m_sampleBuffer.Resize(capacity);
    m_sampleBuffer.SetBatchMode(batch);
}

// Walks down the first or selected inputs to a macro without inputs and gives the line that turns
// this macro's value back into that one's. For 2x + 3 the gain is 0.5 and the offset -1.5, so 7
// goes back to 2. Returns the bottom macro's owner; on failure it returns null and leaves both
// outputs untouched. Sign changes, user calibrations and limits along the way are not counted.
INorvaMacroOwner* NorvaMeasurementMacro::ComputeLinearTransform(double* gain, double* offset) const
{
    double totalGain = 1.0;
    double totalOffset = 0.0;
    const NorvaMeasurementMacro* macro = this;
    while (!macro->m_inputs.empty()) {
        double slope = 0.0;
        double intercept = 0.0;
        const NorvaMeasurementMacro* next = nullptr;
        if (dynamic_cast<const NorvaMacroSimpleCal*>(macro)) {
            const double x1 = macro->GetParameter(0);
            const double y1 = macro->GetParameter(1);
            // Points that share their raw value divide by zero here; the infinite or NaN slope is
            // caught by the test below.
            slope = (macro->GetParameter(3) - y1) / (macro->GetParameter(2) - x1);
            intercept = y1 - x1 * slope;
            next = macro->m_inputs.front();
        } else if (dynamic_cast<const NorvaMacroLinearConv*>(macro)) {
            slope = macro->GetParameter(0);
            intercept = macro->GetParameter(1);
            next = macro->m_inputs.front();
        } else if (const auto* select = dynamic_cast<const NorvaMacroSelect*>(macro)) {
            // A selection passes its input on unchanged, so the intercept stays 0. With nothing
            // picked, next is null and the walk fails.
            slope = 1.0;
            next = select->GetSelectedMacro();
        }
        // A step that cannot be inverted ends the walk with nothing.
        if (!next || slope == 0.0 || !std::isfinite(slope) || !std::isfinite(intercept))
            return nullptr;
        // This macro's value is slope × next + intercept, so next =
        // (gain × top + offset - intercept) / slope.
        totalOffset = (totalOffset - intercept) / slope;
        totalGain /= slope;
        macro = next;
    }
    if (gain)
        *gain = totalGain;
    if (offset)
        *offset = totalOffset;
    return macro->m_owner;
}

// The sample buffer keeps its own reference to the owner, so the two have to change together.
void NorvaMeasurementMacro::SetOwner(INorvaMacroOwner* owner)
{
    m_owner = owner;
    m_sampleBuffer.SetOwner(owner);
}

// Sets the ids alone; the bound input pointers do not follow until the inputs are bound again.
void NorvaMeasurementMacro::SetInputIds(const std::vector<int>& ids)
{
    m_inputIds = ids;
    m_datasheetInputCount = ids.size();
}

// An index outside the range is ignored without a message.
void NorvaMeasurementMacro::SetParameter(int index, double value)
{
    if (index >= 0 && index < kParameterCount)
        m_parameters[size_t(index)] = value;
}

// Also switches the limits on, so FinishStep clamps from the next step.
void NorvaMeasurementMacro::SetLimits(double minimum, double maximum)
{
    m_limitsOn = true;
    m_minimum = minimum;
    m_maximum = maximum;
}

// Destroys any calibration set before, so pointers to the old one must not be kept.
void NorvaMeasurementMacro::CreateLinearCalibration()
{
    m_linearCalibration = std::make_unique<LinearCalibration>();
}

// Takes ownership; passing null removes the calibration.
void NorvaMeasurementMacro::SetPolynomialCalibration(std::unique_ptr<PolynomialCalibrationSet> set)
{
    m_polynomialCalibration = std::move(set);
}

// Copies the pair but not whether the input has a value, which the caller has to settle itself.
void NorvaMeasurementMacro::CopyInput(int index)
{
    m_x = Input(index).m_x;
    m_y = Input(index).m_y;
}
