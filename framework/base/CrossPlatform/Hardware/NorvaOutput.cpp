/*
 * Keeps the settings of one output, the ranges its datasheet allows, and the path by which a
 * change reaches the interface. The constructor loads the datasheet first and then picks starting
 * values from the ranges and waveforms found. A setter stores its value, clamps the voltage
 * settings where they are affected, and goes through Apply, which calls the interface only while
 * the output is enabled. Without an interface the value is still stored, but the setter reports
 * failure. Name and state changes are reported to the host when there is one. Save and Load carry
 * the settings through an XML element, and Load changes the stored state without calling the
 * interface.
 */
#include "Hardware/NorvaOutput.h"

#include "Datasheets/DatasheetManager.h"
#include "Datasheets/ZHWResourceInfo.h"
#include "Foundation/Process/ZExperimentUIDManager.h"
#include "Foundation/Xml/ZXmlHelpers.h"
#include "Hardware/INorvaInterface.h"
#include "Hardware/INorvaSensorHost.h"
#include "HardwareInterfaces/OutputChangedEventArgs.h"
#include "HardwareInterfaces/OutputNameChangedEventArgs.h"

#include <QDomElement>

#include <cmath>

namespace {

// The position in this table is the setting kind under which LoadDatasheet files a range, so the
// order must match the kinds used for lookups. The names are also the element names looked for in
// the datasheet.
const char* const kSettingNames[NorvaOutput::SettingKindCount] = {
    "Waveform",       "Frequency",     "DCVoltage",     "Amplitude", "Percent",
    "Offset",         "VoltageLimit",  "CurrentLimit",  "SweepType", "SweepInitFreq",
    "SweepFinalFreq", "SweepDuration", "SweepStepFreq", "Phase"};

// WaveformCode returns the position plus one, so Sine is 1, DC is 9 and ModRampDown is 14.
// Documents store the wave type as a number, so reordering or inserting names would change what a
// saved number means.
const char* const kWaveformNames[] = {"Sine",      "Square",      "Triangle",    "RampUp",     "RampDown",
                                      "PosSquare", "PosRampUp",   "PosRampDown", "DC",         "External",
                                      "ModSine",   "ModTriangle", "ModRampUp",   "ModRampDown"};

// A datasheet number; absent or malformed reads as 0.
double DatasheetDouble(const QDomElement& element, const char* name)
{
    double value = 0.0;
    if (!ReadDoubleAttribute(element, QLatin1String(name), value) || !std::isfinite(value))
        return 0.0;
    return value;
}

// A saved number; absent, malformed or not finite reads as the fallback.
double SavedDouble(const QDomElement& element, const char* name, double fallback = 0.0)
{
    double value = fallback;
    // The finite check matters for the clamping after a load: comparisons with a NaN are false, so
    // ClampVoltageSettings would let one through.
    if (!ReadDoubleAttribute(element, QLatin1String(name), value) || !std::isfinite(value))
        return fallback;
    return value;
}

int SavedInt(const QDomElement& element, const char* name)
{
    qint32 value = 0;
    return ReadIntAttribute(element, QLatin1String(name), value) ? value : 0;
}

} // namespace

NorvaOutput::NorvaOutput(int outputType, DatasheetManager* datasheets, INorvaSensorHost* host)
    : m_datasheets(datasheets ? datasheets : DatasheetManager::Instance()), m_host(host),
      m_outputType(outputType)
{
    m_settableType =
        outputType == 1 || outputType == 2 || outputType == 3 || outputType == 4 || outputType == 6;
    // This must come before the tests below, which look at the ranges and waveforms it fills.
    // Without a datasheet both stay empty and none of those starting values is chosen.
    LoadDatasheet(outputType);
    m_euid = ZExperimentUIDManager::Instance().CreateUID();
    if (m_waveforms.contains(kSineWave))
        m_waveType = kSineWave;
    // Starting at the highest allowed limit leaves the whole voltage range usable until SetDCLimit
    // lowers it.
    if (m_ranges.contains(VoltageLimit))
        m_dcLimit = m_ranges.value(VoltageLimit).max;
    // One volt is chosen only if the amplitude range contains it: a range of 0 to 5 takes it, a
    // range of 2 to 10 leaves the member's initial value.
    if (m_ranges.contains(Amplitude)) {
        const Range amplitude = m_ranges.value(Amplitude);
        if (amplitude.min <= 1.0 && amplitude.max >= 1.0)
            m_dcVoltage = 1.0;
    }
    if (m_ranges.contains(CurrentLimit))
        m_currentLimitType = 2;
}

NorvaOutput::~NorvaOutput() = default;

// Compares the whole keyword, case included. 0 stands for an unknown one, which is why the codes
// start at 1.
int NorvaOutput::WaveformCode(const QString& keyword)
{
    for (int i = 0; i < int(sizeof(kWaveformNames) / sizeof(kWaveformNames[0])); ++i) {
        if (keyword == QLatin1String(kWaveformNames[i]))
            return i + 1;
    }
    return 0;
}

bool NorvaOutput::LoadDatasheet(int outputType)
{
    QDomElement datasheet;
    if (!m_datasheets || !m_datasheets->GetOutputDatasheet(outputType, datasheet))
        return false;
    m_name = m_datasheets->GetResourceInfo().GetSensorString(datasheet.attribute(QStringLiteral("NameTag")));
    qint32 ordinal = 0;
    ReadIntAttribute(datasheet, QStringLiteral("Ordinal"), ordinal);
    // An ordinal of 2 turns "Output %1" into "Output 2". An absent or zero ordinal leaves the text
    // as it is.
    if (!m_name.isEmpty() && ordinal != 0)
        m_name.replace(QStringLiteral("%1"), QString::number(ordinal));
    for (QDomElement child = datasheet.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement()) {
        // An element with one of the table's names makes that kind supported, even if its numbers
        // all read as 0, because later checks ask only whether the kind is present. Elements with
        // other names are ignored.
        for (int kind = 0; kind < SettingKindCount; ++kind) {
            if (child.tagName() != QLatin1String(kSettingNames[kind]))
                continue;
            Range range;
            range.min = DatasheetDouble(child, "Min");
            range.max = DatasheetDouble(child, "Max");
            range.step = DatasheetDouble(child, "Step");
            m_ranges.insert(kind, range);
        }
    }
    const QDomElement waveform = datasheet.firstChildElement(QStringLiteral("Waveform"));
    if (!waveform.isNull()) {
        // Unknown keywords are dropped: "Sine,Foo,DC" yields the codes 1 and 9. The parts are not
        // trimmed, so a blank after a comma makes a keyword unknown.
        for (const QString& item : waveform.attribute(QStringLiteral("Waveforms")).split(QLatin1Char(','))) {
            if (const int code = WaveformCode(item))
                m_waveforms.append(code);
        }
    }
    return true;
}

Zuzer::IInterface* NorvaOutput::GetInterface() const
{
    return m_interface;
}

void NorvaOutput::SetName(const QString& name)
{
    // The event is built before the assignment because it needs the old name as well as the new
    // one.
    Zuzer::OutputNameChangedEventArgs args(this, name, m_name);
    m_name = name;
    if (m_host)
        m_host->ReportOutputNameChanged(*this, args);
}

bool NorvaOutput::GetSettingRange(int kind, double* min, double* max, int* first, int* second) const
{
    // For an unsupported kind none of the results is written. Otherwise a caller may pass null for
    // those it does not need.
    if (!m_ranges.contains(kind))
        return false;
    const Range range = m_ranges.value(kind);
    if (min)
        *min = range.min;
    if (max)
        *max = range.max;
    if (first)
        *first = -3;
    if (second)
        *second = 5;
    return true;
}

bool NorvaOutput::GetSettingValue(int kind, double* value) const
{
    // An unsupported kind still writes 1.0 to value, so the return value is what tells whether the
    // number is a real setting.
    double result = 1.0;
    const bool supported = m_ranges.contains(kind);
    if (supported) {
        switch (kind) {
        case Waveform:
            result = m_waveType;
            break;
        case Frequency:
            result = m_frequency;
            break;
        // DC voltage and amplitude share one field; the wave type decides how ClampVoltageSettings
        // treats it.
        case DCVoltage:
        case Amplitude:
            result = m_dcVoltage;
            break;
        case Percent:
            result = m_scale;
            break;
        case Offset:
            result = m_dcOffset;
            break;
        case VoltageLimit:
            result = m_dcLimit;
            break;
        case CurrentLimit:
            result = m_currentLimitType;
            break;
        case SweepType:
            result = m_sweepType;
            break;
        case SweepInitFreq:
            result = m_sweepInitFrequency;
            break;
        case SweepFinalFreq:
            result = m_sweepFinalFrequency;
            break;
        case SweepDuration:
            result = m_sweepDuration;
            break;
        case SweepStepFreq:
            result = m_sweepStepFrequency;
            break;
        case Phase:
            result = m_phase;
            break;
        default:
            break;
        }
    }
    if (value)
        *value = result;
    return supported;
}

bool NorvaOutput::GetAuxiliaryInt(int, int* value) const
{
    if (value)
        *value = 0;
    return true;
}

bool NorvaOutput::GetAuxiliaryPair(int, double* value, int* flag) const
{
    if (value)
        *value = 1.0;
    if (flag)
        *flag = 0;
    return true;
}

bool NorvaOutput::GetReading(int kind, double* value) const
{
    // The interface takes a non-const output, hence the cast in this const method. Without an
    // interface the result is false and value is not written.
    return m_interface && m_interface->GetOutputReading(const_cast<NorvaOutput*>(this), kind, value);
}

// The event carries m_enabled as it stands, so callers update the flag first.
void NorvaOutput::RaiseStateChanged()
{
    Zuzer::OutputChangedEventArgs args(m_interface, m_enabled);
    if (m_host)
        m_host->ReportOutputStateChanged(*this, args);
}

bool NorvaOutput::SetEnabled(bool enabled)
{
    if (!m_interface)
        return false;
    // The flag is set before the call because the interface is handed only this object, with no
    // separate on or off argument.
    m_enabled = enabled;
    const bool applied = m_interface->ApplyOutputEnabled(this);
    // The output counts as on only if switching on was asked for and succeeded; a failed
    // switch-off also ends as off here. The event below is raised in either case, while the result
    // tells the caller whether the interface accepted the change.
    m_enabled = enabled && applied;
    RaiseStateChanged();
    return applied;
}

bool NorvaOutput::SetEnableMode(int mode)
{
    // The old mode is kept because the move to kModeDuringRuns depends on it. The new mode is
    // stored at once and stays stored even when this method returns false.
    const int previous = m_enableMode;
    m_enableMode = mode;
    switch (mode) {
    case kModeOn:
        return SetEnabled(true);
    case kModeOff:
        return SetEnabled(false);
    case kModeDuringRuns:
        if (previous == kModeOff)
            return SetEnabled(false);
        if (previous == kModeOn) {
            // A running output stays on until the run it serves ends.
            if (m_host && m_host->IsSampling())
                return false;
            return SetEnabled(false);
        }
        // Reached when the previous mode was neither on nor off, for example when kModeDuringRuns
        // is set twice; the output is left alone.
        return false;
    default:
        return false;
    }
}

bool NorvaOutput::Apply(bool (INorvaInterface::*apply)(Zuzer::IOutput*))
{
    if (!m_interface)
        return false;
    // While the output is off, storing the value counts as success. Callers must store and clamp
    // first, since the interface gets this object and not the new value.
    return m_enabled ? (m_interface->*apply)(this) : true;
}

bool NorvaOutput::SetWaveType(int waveType)
{
    m_waveType = waveType;
    // The two kinds of wave have different limits, so a change of type can make stored values too
    // large. With a limit of 5, a voltage of 4 and an offset of 3 are left alone for DC, but for a
    // sine the offset drops to 1. Going back to DC does not restore the 3.
    ClampVoltageSettings();
    return Apply(&INorvaInterface::ApplyOutputWaveType);
}

bool NorvaOutput::SetFrequency(double hertz)
{
    // Stored as given: only the voltage, offset and limit are clamped in this class.
    m_frequency = hertz;
    return Apply(&INorvaInterface::ApplyOutputFrequency);
}

bool NorvaOutput::SetScale(double scale)
{
    m_scale = scale;
    return Apply(&INorvaInterface::ApplyOutputScale);
}

bool NorvaOutput::SetPhase(double phase)
{
    m_phase = phase;
    return Apply(&INorvaInterface::ApplyOutputPhase);
}

bool NorvaOutput::SetDCVoltage(double volts)
{
    m_dcVoltage = volts;
    // Clamping comes before Apply, so that the interface finds the limited value in this object.
    ClampVoltageSettings();
    return Apply(&INorvaInterface::ApplyOutputDCVoltage);
}

bool NorvaOutput::SetDCOffset(double volts)
{
    m_dcOffset = volts;
    ClampVoltageSettings();
    return Apply(&INorvaInterface::ApplyOutputDCOffset);
}

bool NorvaOutput::SetDCLimit(double volts)
{
    m_dcLimit = volts;
    // A lower limit pulls stored values down with it: a DC voltage of 5 becomes 3 when the limit
    // is set to 3. Raising the limit later does not bring the 5 back.
    ClampVoltageSettings();
    return Apply(&INorvaInterface::ApplyOutputDCLimit);
}

bool NorvaOutput::SetCurrentLimitType(int type)
{
    m_currentLimitType = type;
    return Apply(&INorvaInterface::ApplyOutputCurrentLimitType);
}

bool NorvaOutput::SetSweepType(int type)
{
    m_sweepType = type;
    return Apply(&INorvaInterface::ApplyOutputSweepType);
}

bool NorvaOutput::SetSweepInitFrequency(double hertz)
{
    m_sweepInitFrequency = hertz;
    return Apply(&INorvaInterface::ApplyOutputSweepInitFrequency);
}

bool NorvaOutput::SetSweepFinalFrequency(double hertz)
{
    m_sweepFinalFrequency = hertz;
    return Apply(&INorvaInterface::ApplyOutputSweepFinalFrequency);
}

bool NorvaOutput::SetSweepStepFrequency(double hertz)
{
    m_sweepStepFrequency = hertz;
    return Apply(&INorvaInterface::ApplyOutputSweepStepFrequency);
}

bool NorvaOutput::SetSweepDuration(double seconds)
{
    m_sweepDuration = seconds;
    return Apply(&INorvaInterface::ApplyOutputSweepDuration);
}

void NorvaOutput::ClampVoltageSettings()
{
    // Without a voltage limit the output has nothing to clamp against: a
    // limit of 0 would silence every voltage.
    if (!m_ranges.contains(VoltageLimit))
        return;
    // The limit itself stays within what the output allows.
    const Range range = m_ranges.value(VoltageLimit);
    // The limit is settled first because everything below is measured against it. With a range
    // maximum of 10, a limit of 12 becomes 10 and one of -1 becomes 0.
    if (m_dcLimit > range.max)
        m_dcLimit = range.max;
    if (m_dcLimit < 0.0)
        m_dcLimit = 0.0;
    const double limit = m_dcLimit;
    // These are references, so the assignments below change the stored settings themselves.
    double& volts = m_dcVoltage;
    double& offset = m_dcOffset;
    // A constant voltage keeps its sign: with a limit of 5, 7 becomes 5 and -7 becomes -5. The
    // offset plays no part here and keeps its value.
    if (m_waveType == kDCWave) {
        if (volts > 0.0 && volts > limit)
            volts = limit;
        else if (volts < 0.0 && -volts > limit)
            volts = -limit;
        return;
    }
    // A wave swings by its amplitude both ways, so a negative amplitude (an
    // inverted wave) reaches as far as a positive one: the offset and the
    // amplitude's size together stay within the limit.
    const double amplitude = std::fabs(volts);
    // The offset gives way before the amplitude does. With a limit of 5 and an amplitude of 2, an
    // offset of 4 becomes 3 and one of -4 becomes -3. An amplitude of 6 leaves no room, so the
    // offset becomes 0 and the amplitude is cut to 5 below.
    if (offset >= 0.0 && offset + amplitude > limit)
        offset = amplitude >= limit ? 0.0 : limit - amplitude;
    else if (offset < 0.0 && amplitude - offset > limit)
        offset = amplitude >= limit ? 0.0 : -(limit - amplitude);
    // The limit is at least 0 here, so an amplitude above it cannot be zero and the sign test
    // picks the right side.
    if (amplitude > limit)
        volts = volts > 0.0 ? limit : -limit;
}

bool NorvaOutput::Save(QDomElement& element) const
{
    // Load does not read this id back: the type is fixed by the constructor, so whoever recreates
    // the output needs it beforehand.
    WriteIntAttribute(element, QStringLiteral("ID"), m_outputType);
    element.setAttribute(QStringLiteral("EUID"), m_euid.toString());
    element.setAttribute(QStringLiteral("OutputName"), m_name);
    // Written for every output type, although Load takes it up only for type 5. The enable mode is
    // not saved.
    WriteIntAttribute(element, QStringLiteral("Enabled"), m_enabled ? 1 : 0);
    WriteIntAttribute(element, QStringLiteral("WaveType"), m_waveType);
    WriteDoubleAttribute(element, QStringLiteral("Frequency"), m_frequency);
    WriteDoubleAttribute(element, QStringLiteral("Phase"), m_phase);
    WriteDoubleAttribute(element, QStringLiteral("Scale"), m_scale);
    WriteDoubleAttribute(element, QStringLiteral("DCVoltage"), m_dcVoltage);
    WriteDoubleAttribute(element, QStringLiteral("DCOffset"), m_dcOffset);
    WriteDoubleAttribute(element, QStringLiteral("DCLimit"), m_dcLimit);
    WriteIntAttribute(element, QStringLiteral("CurrentLimitType"), m_currentLimitType);
    WriteIntAttribute(element, QStringLiteral("SweepType"), m_sweepType);
    WriteDoubleAttribute(element, QStringLiteral("SweepInitFrequency"), m_sweepInitFrequency);
    WriteDoubleAttribute(element, QStringLiteral("SweepFinalFrequency"), m_sweepFinalFrequency);
    WriteDoubleAttribute(element, QStringLiteral("SweepStepFrequency"), m_sweepStepFrequency);
    WriteDoubleAttribute(element, QStringLiteral("SweepDuration"), m_sweepDuration);
    return true;
}

bool NorvaOutput::Load(const QDomElement& element)
{
    // The saved id replaces the one the constructor created, so the output keeps its identity
    // through a save and load.
    m_euid = QUuid(element.attribute(QStringLiteral("EUID")));
    // Without the attribute the present name stays; an attribute that is there but empty clears
    // it.
    if (element.hasAttribute(QStringLiteral("OutputName")))
        m_name = element.attribute(QStringLiteral("OutputName"));
    // Only the accessory outputs of type 5 come back switched on.
    m_enabled = m_outputType == 5 && SavedInt(element, "Enabled") != 0;
    m_waveType = SavedInt(element, "WaveType");
    // An absent frequency becomes 1, whereas one that is present but unreadable becomes 0. The
    // other numbers read as 0 in both cases.
    m_frequency =
        SavedDouble(element, "Frequency", element.hasAttribute(QStringLiteral("Frequency")) ? 0.0 : 1.0);
    m_phase = SavedDouble(element, "Phase");
    m_scale = SavedDouble(element, "Scale");
    m_dcVoltage = SavedDouble(element, "DCVoltage");
    m_dcOffset = SavedDouble(element, "DCOffset");
    m_dcLimit = SavedDouble(element, "DCLimit");
    m_currentLimitType = SavedInt(element, "CurrentLimitType");
    m_sweepType = SavedInt(element, "SweepType");
    m_sweepInitFrequency = SavedDouble(element, "SweepInitFrequency");
    m_sweepFinalFrequency = SavedDouble(element, "SweepFinalFrequency");
    m_sweepStepFrequency = SavedDouble(element, "SweepStepFrequency");
    m_sweepDuration = SavedDouble(element, "SweepDuration");
    // The next enable sends every setting: a document must not take the
    // output past its limit.
    ClampVoltageSettings();
    // Raised after the clamping, so a listener that reads the settings sees their final values.
    // For a type 5 output loaded as enabled, only the flag has been set at this point; the
    // interface has not been called.
    RaiseStateChanged();
    return true;
}
