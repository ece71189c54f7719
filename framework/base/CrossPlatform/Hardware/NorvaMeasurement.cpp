/*
 * Keeps one measurement of a sensor: the names, units, limits and flags read from its datasheet
 * element, and a macro that does the arithmetic and holds the current value. LoadDatasheet builds
 * that macro and sets the flags Load relies on, so it comes first and Load then lays the saved
 * state over it. Until a macro exists, the value, timing and buffer methods do nothing or return a
 * default. Constants pass through SetValue and GetValue, which may also talk to the device, while
 * sampled data leaves through RaiseNewData. The pause flag and two texts are shared by all
 * measurements of the process.
 */
#include "Hardware/NorvaMeasurement.h"

#include "Datasheets/DatasheetManager.h"
#include "Datasheets/ZHWResourceInfo.h"
#include "Foundation/Process/ZExperimentUIDManager.h"
#include "Foundation/Settings/ZLocaleSettings.h"
#include "Foundation/Xml/ZXmlHelpers.h"
#include "Hardware/INorvaMeasurementSensor.h"
#include "Hardware/INorvaSensorDevice.h"
#include "Hardware/INorvaSensorHost.h"
#include "Hardware/Macros/LinearCalibration.h"
#include "Hardware/Macros/NorvaMacroConstant.h"
#include "Hardware/Macros/NorvaMacroSimpleCal.h"
#include "Hardware/Macros/NorvaMeasurementMacro.h"
#include "Hardware/Macros/PolynomialCalibrationSet.h"
#include "Hardware/NorvaPollContext.h"
#include "HardwareInterfaces/MeasurementEventArgs.h"

#include <QDebug>
#include <QDomElement>
#include <QtEndian>

#include <cmath>

namespace {

// Sensors whose measurements reach into their own memory.
constexpr int kOpticalOxygenSensor = 236;
constexpr int kOpticalOxygenSensor2 = 267;
// This sensor and the measurement below are tested together: SetValue and ResetValueFromDatasheet
// touch the device's stored value only when both numbers match.
constexpr int kStoredValueSensor = 2033;
constexpr int kStoredValueMeasurement = 102;
// A sensor whose sample period is the value of its first data measurement.
constexpr int kDataPeriodSensor = 23008;
// Digital-adapter sensors that measure no photogate spacing.
constexpr int kSpacingFreeAdapterSensor = 266;
constexpr int kSpacingFreeAdapterSensor2 = 2055;

// One copy serves the whole process, so a text or a pause set once applies to every measurement,
// whichever sensor or host it belongs to.
struct ProcessTexts
{
    QString noUnit;
    QString sensorSlotName;
    bool newDataPaused = false;
};

ProcessTexts& Process()
{
    // A static inside the function is built at the first call, so callers do not depend on the
    // order in which globals are initialised.
    static ProcessTexts texts;
    return texts;
}

// A datasheet number; 0 when the text is no number.
int IntegerOf(const QString& text)
{
    qint32 value = 0;
    // A missing attribute and the text "0" both come back as 0. Where the difference matters,
    // LoadDatasheet asks for the attribute itself first.
    return StoredTextToInt(text.trimmed(), value) ? value : 0;
}

// A datasheet number; 0 when the text is no finite number.
double DoubleOf(const QString& text)
{
    double value = 0.0;
    // The finite test keeps NaN out of the limits and the value list, where any comparison with it
    // would fail.
    return StoredTextToDouble(text.trimmed(), value) && std::isfinite(value) ? value : 0.0;
}

// A datasheet flag: its integer value is not 0.
bool FlagOf(const QDomElement& element, const QString& name)
{
    // An absent attribute reads as 0, so a flag is off unless the datasheet turns it on; "2"
    // counts as on just like "1".
    return IntegerOf(element.attribute(name)) != 0;
}

// The match is exact and case-sensitive; an absent or unknown keyword gives ConstNone.
int ConstTypeOf(const QString& keyword)
{
    if (keyword == QLatin1String("SpeedOfSound"))
        return NorvaMeasurement::ConstSpeedOfSound;
    if (keyword == QLatin1String("Declination"))
        return NorvaMeasurement::ConstDeclination;
    if (keyword == QLatin1String("RMSLinear"))
        return NorvaMeasurement::ConstRMSLinear;
    if (keyword == QLatin1String("RMSResolution"))
        return NorvaMeasurement::ConstRMSResolution;
    if (keyword == QLatin1String("TDSConst"))
        return NorvaMeasurement::ConstTDS;
    return NorvaMeasurement::ConstNone;
}

// Replaces every placeholder in the text in place and leaves a text without one alone: with
// ordinal 2, "Gate %1" becomes "Gate 2".
void ReplaceOrdinal(QString& text, int ordinal)
{
    if (text.contains(QLatin1String("%1")))
        text.replace(QLatin1String("%1"), QString::number(ordinal));
}

// Narrows the value to single precision and puts the lowest byte first whatever the host's byte
// order, matching the way GetValue reads it back: 1.0 becomes 00 00 80 3F.
QByteArray FloatBytes(double value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian<float>(float(value), bytes.data());
    return bytes;
}

} // namespace

// A new measurement gets an identity of its own here; Load replaces it with the saved one.
NorvaMeasurement::NorvaMeasurement(DatasheetManager& datasheets)
    : m_datasheets(datasheets), m_euid(ZExperimentUIDManager::Instance().CreateUID()), m_calibration(*this)
{
}

NorvaMeasurement::~NorvaMeasurement() = default;

// ---- Names and identity ---------------------------------------------------------

QString NorvaMeasurement::GetChannelLabel() const
{
    return m_sensor ? m_sensor->GetMeasurementChannelLabel(*this) : QString();
}

bool NorvaMeasurement::GetChannelFlag() const
{
    return m_sensor && m_sensor->GetMeasurementChannelFlag(*this);
}

QString NorvaMeasurement::GetMeasTypeName() const
{
    // A custom type has its name from SetMeasType; the other types are looked up by number.
    if (m_measType == kCustomMeasType)
        return m_customTypeName;
    return m_datasheets.GetResourceInfo().GetGenericMeasurementName(m_measType);
}

void NorvaMeasurement::SetName(const QString& name)
{
    // An unchanged name is not reported to the host. LoadDatasheet and Load assign the name
    // directly, so they do not report it either.
    if (name == m_name)
        return;
    m_name = name;
    if (INorvaSensorHost* host = GetSensorHost())
        host->ReportMeasurementNameChanged(this);
}

// Null while there is no sensor, or when the sensor has no host; callers test the result before
// using it.
INorvaSensorHost* NorvaMeasurement::GetSensorHost() const
{
    return m_sensor ? m_sensor->GetSensorHost() : nullptr;
}

Zuzer::ISensor* NorvaMeasurement::GetSensor() const
{
    return m_sensor;
}

// Returns true even for an empty list, which is what an internal measurement that is no ISE has
// after LoadDatasheet.
bool NorvaMeasurement::GetUnitList(QVector<int>& units) const
{
    units = m_unitList;
    return true;
}

int NorvaMeasurement::GetSensorTypeId() const
{
    return m_sensor ? m_sensor->GetSensorId() : 0;
}

// Writes the channel number only when it returns a device. With no sensor, no device or a negative
// channel number it returns null, so callers test the device and not the number.
INorvaSensorDevice* NorvaMeasurement::GetFirstChannel(int* channel) const
{
    if (!m_sensor)
        return nullptr;
    INorvaSensorDevice* device = m_sensor->GetSensorDevice();
    const int first = m_sensor->GetFirstChannelNumber();
    if (!device || first < 0)
        return nullptr;
    *channel = first;
    return device;
}

// ---- Timing -------------------------------------------------------------------------

bool NorvaMeasurement::HasUniformTiming() const
{
    return m_macro && m_macro->HasUniformTiming();
}

double NorvaMeasurement::GetSamplePeriod() const
{
    if (!m_macro || !m_sensor)
        return 0.0;
    // Measurement 0 of this sensor takes its period from the value of the first data measurement,
    // whether or not the macro's timing is uniform. With no data measurement it falls through to
    // the ordinary rule.
    if (m_sensor->GetSensorId() == kDataPeriodSensor && m_id == 0) {
        const std::vector<NorvaMeasurement*> data = m_sensor->GetDataMeasurementList();
        if (!data.empty() && data.front())
            return data.front()->GetValue();
    }
    // 0 tells the caller that there is no fixed period.
    return m_macro->HasUniformTiming() ? m_sensor->GetSamplePeriod(true) : 0.0;
}

bool NorvaMeasurement::IsOnSampleGrid() const
{
    // A start time other than 0 shifts the samples off the grid, whatever the macro says, so this
    // is tested first.
    if (m_sensor && m_sensor->GetStartTime() != 0.0)
        return false;
    // With no macro nothing moves the time stamps, so the measurement counts as on the grid.
    if (!m_macro)
        return true;
    // A moving average stamps its values between the samples.
    if (m_macro->GetAveraging() > 0)
        return false;
    return m_macro->IsOnSampleGrid();
}

double NorvaMeasurement::GetHundredthSamplePeriod() const
{
    // A period of 0.5 gives 0.005. Unlike GetSamplePeriod, this does not ask whether the timing is
    // uniform.
    return m_sensor ? m_sensor->GetSamplePeriod(true) / 100.0 : 0.0;
}

void NorvaMeasurement::SetMacroUniformTiming(bool uniform)
{
    if (m_macro)
        m_macro->SetUniformTiming(uniform);
}

// ---- Constant values --------------------------------------------------------------

void NorvaMeasurement::SetValue(double value)
{
    // Without a sensor or a macro the value is dropped; it is not kept for later.
    if (!m_sensor || !m_macro)
        return;
    // The macro comes first because the stored value below is read back from it.
    m_macro->SetY(value);
    const int type = m_sensor->GetSensorId();
    int channel = -1;
    INorvaSensorDevice* device = GetFirstChannel(&channel);
    // The character '3' goes out in a write of its own before the four bytes of the value;
    // GetValue uses '6' in the same place before it reads.
    if (device && (type == kOpticalOxygenSensor || type == kOpticalOxygenSensor2)) {
        device->WriteSensorMemory(channel, QByteArray(1, '3'));
        device->WriteSensorMemory(channel, FloatBytes(value));
    }
    // Sends what the macro now holds rather than the argument.
    if (device && type == kStoredValueSensor && m_id == kStoredValueMeasurement)
        device->WriteStoredValue(channel, m_macro->GetY());
    // The inverse of the division in GetValue: with parameter 3 at 10 and a value of 4, parameter
    // 2 becomes 2.5, and GetValue then returns 10 / 2.5 = 4. A value of 0 is left out because it
    // would be the divisor.
    if (m_calibrationSourceId != 0 && value != 0.0) {
        NorvaMeasurement* source = m_sensor->FindMeasurementById(m_calibrationSourceId);
        if (NorvaMeasurementMacro* sourceMacro = source ? source->GetMacro() : nullptr)
            sourceMacro->SetParameter(2, sourceMacro->GetParameter(3) / value);
    }
    // Runs last, when the macro, the device and the source measurement have already been given the
    // new value.
    m_sensor->ApplySensorConstant(*this);
}

double NorvaMeasurement::GetValue()
{
    // The value has one of three sources: the sensor's own memory, the parameters of the
    // calibration source, or the macro. The first makes this more than a plain read, since it
    // talks to the device and updates the macro.
    if (!m_sensor || !m_macro)
        return 0.0;
    const int type = m_sensor->GetSensorId();
    int channel = -1;
    INorvaSensorDevice* device = GetFirstChannel(&channel);
    if (device && (type == kOpticalOxygenSensor || type == kOpticalOxygenSensor2)) {
        QByteArray answer;
        // The read is tried only after the request was written, and the size is checked because
        // the conversion below takes four bytes from the answer.
        if (device->WriteSensorMemory(channel, QByteArray(1, '6')) &&
            device->ReadSensorMemory(channel, 4, answer) && answer.size() >= 4) {
            const double value = qFromLittleEndian<float>(answer.constData());
            if (std::isfinite(value)) {
                // Kept in the macro so that a later reading that fails can fall back on it.
                m_macro->SetY(value);
                return value;
            }
        }
        // A reading that did not come is no reason to report 0: the sensor's
        // value is what it was last known to be.
        qDebug("Measurement %d: the sensor's value could not be read; it keeps %g", m_id, m_macro->GetY());
        return m_macro->GetY();
    }
    if (m_calibrationSourceId != 0) {
        const NorvaMeasurement* source = m_sensor->FindMeasurementById(m_calibrationSourceId);
        const NorvaMeasurementMacro* sourceMacro = source ? source->GetMacro() : nullptr;
        // A missing source, or a divisor of 0, gives 0 instead of an infinite or undefined result.
        if (!sourceMacro || sourceMacro->GetParameter(2) == 0.0)
            return 0.0;
        return sourceMacro->GetParameter(3) / sourceMacro->GetParameter(2);
    }
    return m_macro->GetY();
}

void NorvaMeasurement::ResetValueFromDatasheet()
{
    if (!m_sensor || !m_macro)
        return;
    QDomElement datasheet;
    // When no datasheet is found for the sensor, the macro and the device keep the values they
    // have.
    if (!m_datasheets.GetSensorDatasheet(m_sensor->GetSensorId(), datasheet))
        return;
    m_macro->UpdateConstantFromDatasheet(DatasheetManager::FindMeasurementElement(datasheet, m_id));
    int channel = -1;
    INorvaSensorDevice* device = GetFirstChannel(&channel);
    // The value SetValue stored on the device has to go too, or it would outlive the reset.
    if (device && m_sensor->GetSensorId() == kStoredValueSensor && m_id == kStoredValueMeasurement)
        device->EraseStoredValue(channel);
}

bool NorvaMeasurement::GetValues(QVector<double>& values, QStringList& labels, bool& hasCustom) const
{
    // The three outputs are filled even when the result is false; the result only says whether
    // there are numbers in the list.
    values = m_values;
    labels = m_valueLabels;
    hasCustom = m_hasCustom;
    return !m_values.isEmpty();
}

bool NorvaMeasurement::IsUsable() const
{
    // Only a photogate spacing can be unusable, and only when its sensor sits on an adapter port
    // with one of the two sensors that measure no spacing.
    if (!m_isPhotogateSpacing || !m_sensor)
        return true;
    const int portSensor = m_sensor->GetAdapterPortSensorId();
    return portSensor != kSpacingFreeAdapterSensor && portSensor != kSpacingFreeAdapterSensor2;
}

bool NorvaMeasurement::SetAveragingCount(int count)
{
    if (!m_macro)
        return false;
    m_macro->SetAveraging(count);
    return true;
}

int NorvaMeasurement::GetMacroKind() const
{
    return m_macro ? m_macro->GetKind() : -1;
}

double NorvaMeasurement::GetCurrentValue()
{
    // While the host samples, the macro's value is returned and the sensor is not asked; otherwise
    // the sensor does the reading. With no sensor the result is 0.
    const INorvaSensorHost* host = GetSensorHost();
    if (m_macro && host && host->IsSampling())
        return m_macro->GetY();
    return m_sensor ? m_sensor->ReadCurrentValue(*this) : 0.0;
}

Zuzer::IMeasurement* NorvaMeasurement::GetFirstInputMeasurement() const
{
    // The emptiness test protects front(), which is undefined on an empty list.
    if (!m_macro || m_macro->GetInputs().empty())
        return nullptr;
    return m_macro->GetInputs().front()->GetOwner();
}

// ---- The decode path ------------------------------------------------------------------

void NorvaMeasurement::ConfigureSampleBuffer(int capacity, bool batch)
{
    if (m_macro)
        m_macro->ConfigureSampleBuffer(capacity, batch);
}

void NorvaMeasurement::ApplyTriggerWindow()
{
    if (m_macro)
        m_macro->GetSampleBuffer().ApplyTriggerWindow();
}

void NorvaMeasurement::RaiseNewData(const double* pairs, int count)
{
    // Data that meets one of these conditions is dropped, not queued: lifting the pause or
    // switching the measurement on again does not bring it back. The handler count spares building
    // an event nobody receives.
    if (m_internal || !m_available || Process().newDataPaused || m_switchedOff || count < 1 ||
        NewData.GetHandlerCount() == 0)
        return;
    // During a poll the event waits until the manager's lock is released.
    if (NorvaPollContext* poll = NorvaPollContext::Current()) {
        poll->RaiseNewData(*this, pairs, count);
        return;
    }
    Zuzer::ZNewDataEventArgs args(pairs, count);
    NewData.Raise(*this, args);
}

void NorvaMeasurement::MarkFrameComplete()
{
    if (m_sensor)
        m_sensor->SetFrameComplete();
}

// ---- The datasheet ----------------------------------------------------------------------

bool NorvaMeasurement::LoadDatasheet(const QDomElement& element)
{
    // Run this once per object: values, labels and range digit counts are appended to their lists,
    // so a second load would add them again.
    const ZHWResourceInfo& texts = m_datasheets.GetResourceInfo();
    const QDomElement sensorElement = element.parentNode().toElement();
    // The plain name attributes stand in for failed lookups only when the sensor element above
    // this one has a name itself.
    const bool sensorNamed = !sensorElement.attribute(QStringLiteral("Name")).isEmpty();
    // A looked-up text that is empty or begins with a question mark counts as not found.
    const auto unresolved = [](const QString& text) {
        return text.isEmpty() || text.startsWith(QLatin1Char('?'));
    };

    // 1-5. Names.
    const QString symbolTag = element.attribute(QStringLiteral("SymbolTag"));
    const QString shortNameTag = element.attribute(QStringLiteral("ShortNameTag"));
    const QString nameTag = element.attribute(QStringLiteral("NameTag"));
    m_id = IntegerOf(element.attribute(QStringLiteral("ID")));
    m_name = texts.GetMeasurementString(nameTag);
    if (unresolved(m_name) && sensorNamed)
        m_name = element.attribute(QStringLiteral("Name"));
    m_shortName = texts.GetMeasurementString(shortNameTag);
    if (unresolved(m_shortName) && sensorNamed)
        m_shortName = element.attribute(QStringLiteral("ShortName"));
    // Comes after the name's own fallback, so that an empty short name takes over the final name.
    if (m_shortName.isEmpty())
        m_shortName = m_name;
    // Without a tag the symbol stays as it was.
    if (!symbolTag.isEmpty())
        m_symbol = texts.GetSymbolString(symbolTag);
    m_description = texts.GetDescriptionString(element.attribute(QStringLiteral("Description")));

    // 6-7. Types and units.
    const QString measType = element.attribute(QStringLiteral("MeasType"));
    const QString indMeasType = element.attribute(QStringLiteral("IndMeasType"));
    // Without a unit of its own, the independent quantity is taken to be time in seconds.
    QString indUnitTag = element.attribute(QStringLiteral("IndUnitType"));
    if (indUnitTag.isEmpty())
        indUnitTag = QStringLiteral("s");
    m_indUnitType = m_datasheets.GetUnitTypeFromTag(indUnitTag);
    const QString unitTag = element.attribute(QStringLiteral("UnitType"));
    m_unitType = m_datasheets.GetUnitTypeFromTag(unitTag);

    // 8-10. Flags.
    if (element.hasAttribute(QStringLiteral("IsISE")))
        m_isISE = FlagOf(element, QStringLiteral("IsISE"));
    // As with the flag before it and the one after it, an absent attribute leaves the member's
    // present value; the flags further down are turned off instead.
    if (element.hasAttribute(QStringLiteral("IsDefaultMeas")))
        m_isDefaultMeas = FlagOf(element, QStringLiteral("IsDefaultMeas"));
    if (element.hasAttribute(QStringLiteral("IsPreferredMeas")))
        m_isPreferredMeas = FlagOf(element, QStringLiteral("IsPreferredMeas"));
    // Either attribute makes the measurement internal, which silences RaiseNewData. For an ISE,
    // Load may change this again from the saved state.
    m_internal =
        FlagOf(element, QStringLiteral("Internal")) || FlagOf(element, QStringLiteral("InternalUnit"));
    m_visible = FlagOf(element, QStringLiteral("Visible"));
    m_hidden = FlagOf(element, QStringLiteral("Hidden"));
    m_isPhotogateSpacing = FlagOf(element, QStringLiteral("IsPhotogateSpacing"));
    m_storeValueOnSensor = FlagOf(element, QStringLiteral("StoreValueOnSensor"));
    m_offsetZero = FlagOf(element, QStringLiteral("OffsetZero"));
    m_ordinal = IntegerOf(element.attribute(QStringLiteral("Ordinal")));

    // 11-13. The macro and its calibrations.
    m_macro = NorvaMeasurementMacro::BuildMacroFromDatasheet(element, this);
    // The trigger state belongs to the host, so without a sensor or host at this moment the buffer
    // is given none here.
    if (INorvaSensorHost* host = GetSensorHost())
        m_macro->GetSampleBuffer().SetTriggerState(&host->GetNorvaTriggerState());
    m_macro->SetCanChangeSign(FlagOf(element, QStringLiteral("CanChangeSign")));
    // This calibration is where GetOffsetValue and SetOffsetValue keep the offset; without it the
    // one returns 0 and the other does nothing.
    if (m_offsetZero)
        m_macro->CreateLinearCalibration();
    const QStringList userCalType =
        element.attribute(QStringLiteral("UserCalType")).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    // "Polynomial:3" passes 3 to the calibration set, while "Polynomial" without a number selects
    // nothing. The branches below use value(0), which gives an empty string for an empty list, so
    // an absent attribute needs no test.
    if (userCalType.size() >= 2 && userCalType[0] == QLatin1String("Polynomial"))
        m_macro->SetPolynomialCalibration(
            std::make_unique<PolynomialCalibrationSet>(m_macro.get(), IntegerOf(userCalType[1])));
    else if (userCalType.value(0) == QLatin1String("Ysi"))
        m_ysiCalibration = true;
    else if (userCalType.value(0) == QLatin1String("Constant"))
        m_constantCalibration = true;

    // 14. The ordinal in the names.
    ReplaceOrdinal(m_name, m_ordinal);
    ReplaceOrdinal(m_shortName, m_ordinal);
    ReplaceOrdinal(m_symbol, m_ordinal);

    // 15-16. The units it may be shown in.
    if (!m_internal || m_isISE)
        m_datasheets.GetUnitChoices(unitTag, element.attribute(QStringLiteral("UnitGroup")), m_unitList,
                                    m_defaultUnit);
    // Has to follow GetUnitChoices, whose default unit it overrides. It also applies to internal
    // measurements, which skip that call.
    if (element.hasAttribute(QStringLiteral("DefaultUnit")))
        m_defaultUnit = m_datasheets.GetUnitTypeFromTag(element.attribute(QStringLiteral("DefaultUnit")));

    // 17. A two-point calibration keeps its datasheet points as its defaults.
    if (dynamic_cast<NorvaMacroSimpleCal*>(m_macro.get())) {
        // Parameters 0 to 3 are copied to 4 to 7, so parameter 2, for example, is also kept as
        // parameter 6.
        for (int i = 0; i < 4; ++i)
            m_macro->SetParameter(4 + i, m_macro->GetParameter(i));
    }

    // 18. Limits.
    m_minimum = DoubleOf(element.attribute(QStringLiteral("Minimum")));
    m_maximum = DoubleOf(element.attribute(QStringLiteral("Maximum")));
    // The typical limits fall back on the hard ones, which must therefore be read first. The
    // attribute's presence is tested, not its value, because 0 is a valid limit.
    m_typicalMin = element.hasAttribute(QStringLiteral("TypicalMin"))
                       ? DoubleOf(element.attribute(QStringLiteral("TypicalMin")))
                       : m_minimum;
    m_typicalMax = element.hasAttribute(QStringLiteral("TypicalMax"))
                       ? DoubleOf(element.attribute(QStringLiteral("TypicalMax")))
                       : m_maximum;

    // 19. Values, ranges, constants.
    const QString valuesText = element.attribute(QStringLiteral("Values"));
    if (!valuesText.isEmpty()) {
        // Labels and numbers alternate: "Low:0:High:1" gives the labels looked up for Low and High
        // and the values 0 and 1. Empty parts are kept, since dropping one would swap labels and
        // numbers from there on.
        const QStringList items = valuesText.split(QLatin1Char(':'));
        for (int i = 0; i < items.size(); ++i) {
            if (i % 2 == 0)
                m_valueLabels.append(texts.GetMeasurementString(items[i]));
            else
                m_values.append(DoubleOf(items[i]));
        }
    }
    const QString rangeText = element.attribute(QStringLiteral("RangeSettingsDigitsCounts"));
    if (!rangeText.isEmpty()) {
        // "12|2:1:0" means that measurement 12 selects the range and that its ranges 0, 1 and 2
        // show 2, 1 and 0 digits. A text without exactly two parts is ignored.
        const QStringList parts = rangeText.split(QLatin1Char('|'));
        if (parts.size() == 2) {
            m_rangeSourceId = IntegerOf(parts[0]);
            for (const QString& count : parts[1].split(QLatin1Char(':')))
                m_rangeDigitCounts.append(IntegerOf(count));
        }
    }
    m_hasCustom = FlagOf(element, QStringLiteral("HasCustom"));
    if (m_hasCustom && element.hasAttribute(QStringLiteral("CustomNameTag")))
        m_customName = texts.GetMeasurementString(element.attribute(QStringLiteral("CustomNameTag")));
    m_isRange = FlagOf(element, QStringLiteral("IsRange"));
    m_constType = ConstTypeOf(element.attribute(QStringLiteral("ConstType")));
    // 0, also the result of an absent attribute, means that no other measurement supplies the
    // value.
    m_calibrationSourceId = IntegerOf(element.attribute(QStringLiteral("CalibrationID")));

    // 20. Number format and types.
    if (!element.attribute(QStringLiteral("OutputFormatMode")).isEmpty())
        m_outputFormatMode = IntegerOf(element.attribute(QStringLiteral("OutputFormatMode")));
    // An absent or empty attribute leaves the present precision, where reading it as 0 would
    // remove the decimals.
    if (!element.attribute(QStringLiteral("Precision")).isEmpty())
        m_precision = IntegerOf(element.attribute(QStringLiteral("Precision")));
    m_accuracy = DoubleOf(element.attribute(QStringLiteral("Accuracy")));
    if (!measType.isEmpty())
        m_measType = m_datasheets.GetGenericMeasurementIDFromTag(measType);
    if (!indMeasType.isEmpty())
        m_indMeasType = m_datasheets.GetGenericMeasurementIDFromTag(indMeasType);

    // 21. The preferred colour: C notation ("0x" hexadecimal, a leading 0
    // octal); a text that is no number still marks a colour, of none.
    if (element.hasAttribute(QStringLiteral("PreferredColor"))) {
        m_hasPreferredColor = true;
        bool ok = false;
        // Base 0 makes Qt choose the base by the prefix: "0xFF" gives 255 and "010" gives 8.
        const uint color = element.attribute(QStringLiteral("PreferredColor")).trimmed().toUInt(&ok, 0);
        // The bits are kept as a signed number, so a colour with the top bit set turns negative:
        // 0xFF000000 is stored as -16777216.
        m_preferredColor = ok ? qint32(color) : kNoColor;
    }
    return true;
}

// ---- The saved element ------------------------------------------------------------------

bool NorvaMeasurement::Save(QDomElement element)
{
    WriteIntAttribute(element, QStringLiteral("ID"), m_id);
    element.setAttribute(QStringLiteral("Name"), m_name);
    element.setAttribute(QStringLiteral("EUID"), m_euid.toString());
    // Bit 0 is set when the measurement is not internal, bit 1 when it is not switched off: 3 is
    // neither, 1 is switched off only, 2 is internal only. Load tests the same bits the other way
    // round.
    if (m_isISE)
        WriteIntAttribute(element, QStringLiteral("ConfiguredISEState"),
                          (m_internal ? 0 : 1) | (m_switchedOff ? 0 : 2));
    // Only constants are saved, and not those that are kept on the sensor. GetValue may ask the
    // device for the number.
    if (!m_storeValueOnSensor && dynamic_cast<const NorvaMacroConstant*>(m_macro.get()))
        WriteDoubleAttribute(element, QStringLiteral("Value"), GetValue());
    // Written only when the sign is changed; Load leaves the macro's setting alone when the
    // attribute is absent.
    if (m_macro && m_macro->CanChangeSign() && m_macro->GetChangeSign())
        WriteBoolAttribute(element, QStringLiteral("ChangeSign"), true);
    if (const PolynomialCalibrationSet* set = m_macro ? m_macro->GetPolynomialCalibration() : nullptr)
        set->Save(element);
    return true;
}

bool NorvaMeasurement::Load(const QDomElement& element)
{
    // Replaces the identity made by the constructor; a text that is no UUID gives a null one.
    m_euid = QUuid(element.attribute(QStringLiteral("EUID")));
    // Unless the settings ask for stored names, the name from the datasheet stays.
    if (ZLocaleSettings::GetInstance().GetReadStoredNames() && element.hasAttribute(QStringLiteral("Name")))
        m_name = element.attribute(QStringLiteral("Name"));
    qint32 state = 0;
    // Whether this is an ISE comes from the datasheet, which must be loaded before the saved
    // state.
    if (m_isISE && ReadIntAttribute(element, QStringLiteral("ConfiguredISEState"), state)) {
        m_internal = (state & 1) == 0;
        m_switchedOff = (state & 2) == 0;
    }
    double value = 0.0;
    // Goes through SetValue so that the device, the calibration source and the sensor's constant
    // follow the restored value, not just the macro.
    if (!m_storeValueOnSensor && dynamic_cast<NorvaMacroConstant*>(m_macro.get()) &&
        ReadDoubleAttribute(element, QStringLiteral("Value"), value))
        SetValue(value);
    bool changeSign = false;
    if (m_macro && ReadBoolAttribute(element, QStringLiteral("ChangeSign"), changeSign) &&
        m_macro->CanChangeSign())
        m_macro->SetChangeSign(changeSign);
    PolynomialCalibrationSet* set = m_macro ? m_macro->GetPolynomialCalibration() : nullptr;
    // The set exists only if the datasheet asked for a polynomial calibration; a saved element
    // without the child leaves it unchanged.
    if (set && !element.firstChildElement(QStringLiteral("PolynomialCal")).isNull())
        set->Load(element, m_calibration.GetUnitConversion());
    return true;
}

// ---- Preferred colour ----------------------------------------------------------------

void NorvaMeasurement::SetHasPreferredColor(bool hasColor)
{
    const bool oldHas = m_hasPreferredColor;
    m_hasPreferredColor = hasColor;
    RaisePreferredColorChanged(oldHas, m_preferredColor);
}

void NorvaMeasurement::SetPreferredColor(qint32 color)
{
    const qint32 oldColor = m_preferredColor;
    m_preferredColor = color;
    RaisePreferredColorChanged(m_hasPreferredColor, oldColor);
}

// Changes both parts before raising one event, so handlers never see the new flag with the old
// colour, as two separate setter calls would show them.
void NorvaMeasurement::SetPreferredColorState(bool hasColor, qint32 color)
{
    const bool oldHas = m_hasPreferredColor;
    const qint32 oldColor = m_preferredColor;
    m_hasPreferredColor = hasColor;
    m_preferredColor = color;
    RaisePreferredColorChanged(oldHas, oldColor);
}

// Takes the old state as arguments and reads the new one from the members, so callers must assign
// the members first. It does not compare the two: setting the same colour again raises the event
// too.
void NorvaMeasurement::RaisePreferredColorChanged(bool oldHasColor, qint32 oldColor)
{
    if (PreferredColorChanged.GetHandlerCount() == 0)
        return;
    Zuzer::MeasurementPreferredColorChangedEventArgs args(this, oldHasColor, m_hasPreferredColor, oldColor,
                                                          m_preferredColor);
    PreferredColorChanged.Raise(*this, args);
}

// ---- Ranges and digits ------------------------------------------------------------------

int NorvaMeasurement::GetRangeIndex()
{
    // -1 means no range, either because this measurement selects none or because its value is not
    // in the list; ApplyRangeDigits ignores a negative index.
    if (!m_isRange)
        return -1;
    const double value = GetValue();
    for (int i = 0; i < m_values.size(); ++i) {
        // The comparison is exact, and the first match wins if a value is listed twice. With the
        // values 0, 1 and 2, a value of 1 gives index 1.
        if (m_values[i] == value)
            return i;
    }
    return -1;
}

void NorvaMeasurement::ApplyRangeDigits(NorvaMeasurement* rangeMeasurement, int index, double)
{
    // Only the measurement named in the datasheet as range source may change the digits, and only
    // with an index the list covers.
    if (!rangeMeasurement || m_rangeSourceId < 0 || m_rangeSourceId != rangeMeasurement->GetID() ||
        index < 0 || index >= m_rangeDigitCounts.size())
        return;
    // With the counts 2, 1 and 0, index 1 sets one digit. The new precision holds even when nobody
    // listens to the event.
    m_precision = m_rangeDigitCounts[index];
    if (NumFmtDigitsCountChanged.GetHandlerCount() == 0)
        return;
    Zuzer::MeasurementNumFmtDigitsCountChangedEventArgs args(this, m_outputFormatMode, m_precision);
    NumFmtDigitsCountChanged.Raise(*this, args);
}

// ---- Calibration fields ------------------------------------------------------------------

double NorvaMeasurement::GetOffsetValue() const
{
    const LinearCalibration* linear = m_macro ? m_macro->GetLinearCalibration() : nullptr;
    // An offset counts only for a measurement whose datasheet sets OffsetZero; any other reports
    // 0, even if its macro has a linear calibration.
    return m_offsetZero && linear ? linear->offset : 0.0;
}

void NorvaMeasurement::SetOffsetValue(double offset)
{
    LinearCalibration* linear = m_macro ? m_macro->GetLinearCalibration() : nullptr;
    if (!m_offsetZero || !linear)
        return;
    // The gain goes back to 1 so that the calibration only shifts the value and an earlier gain
    // has no part in it.
    linear->gain = 1.0;
    linear->offset = offset;
}

void NorvaMeasurement::SetMeasType(int type, const QString& customTypeName)
{
    m_measType = type;
    // For other types the old custom name stays behind unused, since GetMeasTypeName reads it only
    // for the custom type.
    if (type == kCustomMeasType)
        m_customTypeName = customTypeName;
}

void NorvaMeasurement::SetUnitType(int unitType)
{
    m_unitType = unitType;
    // The default unit follows, so that it does not go on naming the unit just replaced.
    m_defaultUnit = unitType;
}

void NorvaMeasurement::SetCustomUnit(const QString& name)
{
    m_unitType = kCustomUnit;
    m_defaultUnit = kCustomUnit;
    m_customUnitName = name;
}

// ---- Process-wide ------------------------------------------------------------------------

void NorvaMeasurement::SetNoUnitText(const QString& text)
{
    Process().noUnit = text;
}

QString NorvaMeasurement::GetNoUnitText()
{
    return Process().noUnit;
}

void NorvaMeasurement::SetSensorSlotNameTemplate(const QString& text)
{
    Process().sensorSlotName = text;
}

QString NorvaMeasurement::GetSensorSlotNameTemplate()
{
    return Process().sensorSlotName;
}

void NorvaMeasurement::CaptureNewDataPause(const INorvaSensorHost* host)
{
    // Takes a copy: a later change in the host has no effect on RaiseNewData until the next
    // capture. A null host ends the pause.
    Process().newDataPaused = host && host->IsNewDataPaused();
}

bool NorvaMeasurement::IsNewDataPaused()
{
    return Process().newDataPaused;
}
