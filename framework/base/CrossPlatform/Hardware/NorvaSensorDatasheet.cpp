/*
 * Fills a sensor's fields from its datasheet's XML element. Load reads the plain attributes first,
 * then builds the measurements, reads the supported commands, resolves the macros, sets the gain
 * limits and finally makes sure a default and a preferred measurement are chosen where the rules
 * allow. The steps share no state but the sensor itself, which they write directly, and the list
 * of macros that ReadMeasurements hands back. Their order matters, because later steps read what
 * earlier ones stored, such as the type id and the measurements.
 */
#include "Hardware/NorvaSensorDatasheet.h"

#include "Datasheets/DatasheetManager.h"
#include "Datasheets/ZHWResourceInfo.h"
#include "Hardware/Macros/NorvaMeasurementMacro.h"
#include "Hardware/NorvaMeasurement.h"
#include "Hardware/NorvaSensor.h"
#include "Hardware/NorvaSensorElement.h"
#include "Hardware/NorvaSensorGain.h"
#include "Hardware/NorvaSensorProfiles.h"
#include "HardwareInterfaces/ICalibrationInfo.h"

#include <QDomElement>

#include <memory>
#include <vector>

namespace {

// Calibration kinds that make a sensor calibratable, and the polynomial one.
constexpr int kDatasheetCalibrationBits = 0x187;
// This bit is not part of 0x187, whose set bits are 0x100, 0x80, 0x04, 0x02 and 0x01. A
// measurement with only the polynomial kind therefore fails the first mask and needs its own test.
constexpr int kDatasheetPolynomialBit = 0x10;
// The command that reads the measurement mask, and the one that selects a
// measurement.
constexpr int kMaskCommand = 64;
constexpr int kSelectCommand = 65;

// Any number other than 0 counts as set, not just 1.
bool DatasheetFlag(const QDomElement& element, const char* name)
{
    return NorvaSensorElement::IntAttribute(element, name) != 0;
}

} // namespace

NorvaSensorDatasheet::NorvaSensorDatasheet(NorvaSensor& sensor) : m_sensor(sensor) {}

// False means that nothing was touched: the element was null or the sensor has no datasheets. Past
// that check the result is true, whatever attributes the sheet lacks.
bool NorvaSensorDatasheet::Load(const QDomElement& datasheet)
{
    NorvaSensor& s = m_sensor;
    if (datasheet.isNull() || !s.m_datasheets)
        return false;
    s.m_typeId = NorvaSensorElement::IntAttribute(datasheet, "ID");
    s.m_name = s.m_datasheets->GetResourceInfo().GetSensorName(s.m_typeId);
    const QString ownName = datasheet.attribute(QStringLiteral("Name"));
    // The resource name is preferred. The sheet's own name replaces it only when it is empty or
    // starts with a question mark, and only if the sheet has one.
    if ((s.m_name.isEmpty() || s.m_name.startsWith(QLatin1Char('?'))) && !ownName.isEmpty())
        s.m_name = ownName;
    s.m_iconPath = s.m_datasheets->GetResourceInfo().GetSensorIconPath(s.m_typeId);
    s.m_class = NorvaSensorElement::IntAttribute(datasheet, "Class");
    s.m_numInputs = NorvaSensorElement::IntAttribute(datasheet, "NumInputs", 1);
    s.m_isDigitalCounter = DatasheetFlag(datasheet, "IsDigitalCounter");
    s.m_supportsTareCmd = DatasheetFlag(datasheet, "SupportsTareCmd");
    s.m_isPhotogateTimer = DatasheetFlag(datasheet, "IsPhotogateTimer");
    s.m_group3AtLoad = s.IsGroup3();
    s.m_supportsZeroOnStart = DatasheetFlag(datasheet, "SupportsZeroOnStart");
    s.m_firstSampleAtT1 = DatasheetFlag(datasheet, "FirstSampleAtT1");
    s.m_supportsRange = DatasheetFlag(datasheet, "SupportsRange");

    // A rate text that gives no period keeps the period the field had.
    s.m_samplePeriod = s.m_defaultPeriod = NorvaSensor::PeriodFromRateText(
        datasheet.attribute(QStringLiteral("DefaultRate")), NorvaSensor::kDefaultRatePeriod);
    // The fallback is the field's own value, unlike the fixed fallbacks of the other rates, so an
    // unusable MaxRate leaves the earlier period standing.
    s.m_maxRatePeriod =
        NorvaSensor::PeriodFromRateText(datasheet.attribute(QStringLiteral("MaxRate")), s.m_maxRatePeriod);
    s.m_minRatePeriod = NorvaSensor::PeriodFromRateText(datasheet.attribute(QStringLiteral("MinRate")), 0.0);
    s.m_maxBurstPeriod =
        NorvaSensor::PeriodFromRateText(datasheet.attribute(QStringLiteral("MaxBurstRate")), 0.0);
    // Zero is the fallback passed just above and stands for no burst rate, so the burst limit then
    // equals the ordinary one. The maximum rate must have been read by now.
    if (s.m_maxBurstPeriod == 0.0)
        s.m_maxBurstPeriod = s.m_maxRatePeriod;
    s.m_requestedPeriod = s.m_samplePeriod;

    s.m_model = datasheet.attribute(QStringLiteral("Model"));
    s.m_gainIndex = NorvaSensorGain::IndexOfGain(NorvaSensorElement::IntAttribute(datasheet, "Gain"));
    s.m_sendResetCmd = DatasheetFlag(datasheet, "SendResetCmd");
    s.m_zeroOnRead = DatasheetFlag(datasheet, "ZeroOnRead");
    // Must be cleared before ReadMeasurements, which only ever sets it to true.
    s.m_hasOffsetZero = false;

    const std::vector<NorvaMeasurementMacro*> macros = ReadMeasurements(datasheet);
    s.m_zeroOnStart = DatasheetFlag(datasheet, "ZeroOnStart");
    s.m_supportsTrigger = DatasheetFlag(datasheet, "SupportsTrigger");
    ReadCommands(datasheet);
    // Waits until ReadMeasurements has finished, so that all the measurements are in place
    // whatever order the sheet lists them in.
    s.m_macros.ResolveMacroInputs(macros);
    s.m_recordSize = s.m_macros.RecordSize();
    SetGainLimits();
    if (s.IsGroup22())
        s.m_userTurnedOn = false;
    EnsureDefaultMeasurement(DatasheetFlag(datasheet, "NoDefaultMeas"));
    EnsurePreferredMeasurement();
    return true;
}

std::vector<NorvaMeasurementMacro*> NorvaSensorDatasheet::ReadMeasurements(const QDomElement& datasheet)
{
    NorvaSensor& s = m_sensor;
    // The former measurements go first, so loading again replaces the list instead of adding to
    // it.
    s.RemoveAllMeasurements(false);
    std::vector<NorvaMeasurementMacro*> macros;
    for (QDomElement element = datasheet.firstChildElement(QStringLiteral("Measurement")); !element.isNull();
         element = element.nextSiblingElement(QStringLiteral("Measurement"))) {
        auto measurement = std::make_unique<NorvaMeasurement>(*s.m_datasheets);
        measurement->SetSensor(&s);
        measurement->LoadDatasheet(element);
        const int kinds = measurement->GetCalibrationInfo()->GetCalibrationType();
        if (kinds & kDatasheetCalibrationBits)
            s.m_hasCalibration = true;
        // The polynomial kind makes the sensor calibratable too, so both flags are set. Kinds of
        // 0x10 alone reach only this branch, and 0x11 passes both.
        if (kinds & kDatasheetPolynomialBit)
            s.m_hasCalibration = s.m_hasPolynomialCalibration = true;
        // On a digital adapter sensor without the PhotogateTimer profile every measurement becomes
        // internal, so EnsurePreferredMeasurement finds none to choose there.
        if (s.IsDigitalAdapterSensor() &&
            !NorvaSensorProfiles::Has(s.m_typeId, NorvaSensorProfiles::PhotogateTimer))
            measurement->SetInternal(true);
        if (measurement->IsOffsetZero())
            s.m_hasOffsetZero = true;
        if (measurement->GetMacro())
            macros.push_back(measurement->GetMacro());
        // The move leaves the local pointer null, so everything that reads the measurement has to
        // come before it.
        s.m_measurements.push_back(std::move(measurement));
    }
    return macros;
}

void NorvaSensorDatasheet::ReadCommands(const QDomElement& datasheet)
{
    NorvaSensor& s = m_sensor;
    // Both fields are reset because the loop sets them only for commands it finds; a sheet without
    // them must not keep the values of an earlier load.
    s.m_maskSize = 0;
    s.m_measurementSelect = false;
    for (QDomElement command = datasheet.firstChildElement(QStringLiteral("SupportedCmd")); !command.isNull();
         command = command.nextSiblingElement(QStringLiteral("SupportedCmd"))) {
        const int id = NorvaSensorElement::IntAttribute(command, "ID");
        if (id == kMaskCommand) {
            s.m_maskSize = NorvaSensorElement::IntAttribute(command, "Size");
            // The measurements wait for the first mask; an adapter's state
            // word holds its input bits instead, and its measurements stay.
            for (const auto& measurement : s.m_measurements)
                measurement->SetAvailable(s.IsDigitalAdapterSensor());
        } else if (id == kSelectCommand) {
            s.m_measurementSelect = true;
        }
    }
}

// Sensors that fit neither case keep the gain fields they had.
void NorvaSensorDatasheet::SetGainLimits()
{
    NorvaSensor& s = m_sensor;
    if (s.IsGroup6()) {
        s.m_gainInputs = 1;
        s.m_maxGain = 100;
        s.m_supportsGain = true;
    } else if (s.IsGroup3() && NorvaSensorProfiles::Has(s.m_typeId, NorvaSensorProfiles::TwoGainInputs)) {
        s.m_gainInputs = 2;
        s.m_maxGain = 100;
        s.m_supportsGain = true;
    }
}

// A measurement already marked as default settles the matter, even when noDefault is set; the flag
// only stops one from being picked here.
void NorvaSensorDatasheet::EnsureDefaultMeasurement(bool noDefault)
{
    NorvaSensor& s = m_sensor;
    for (const auto& measurement : s.m_measurements) {
        if (measurement->IsDefaultMeas())
            return;
    }
    if (noDefault)
        return;
    std::vector<NorvaMeasurement*> visible = s.GetVisibleMeasurements();
    if (visible.empty())
        return;
    const bool secondFirst =
        NorvaSensorProfiles::Has(s.m_typeId, NorvaSensorProfiles::SecondMeasurementDefault);
    // With the SecondMeasurementDefault profile and three visible measurements, index 1 is chosen;
    // with a single one the size check falls back to index 0.
    visible[secondFirst && visible.size() > 1 ? 1 : 0]->SetDefaultMeas(true);
}

// All measurements are checked for an existing mark before one is set, otherwise two could end up
// preferred. The choice is the first in sheet order that is not internal, and if all are internal
// none is marked.
void NorvaSensorDatasheet::EnsurePreferredMeasurement()
{
    for (const auto& measurement : m_sensor.m_measurements) {
        if (measurement->IsPreferredMeas())
            return;
    }
    for (const auto& measurement : m_sensor.m_measurements) {
        if (!measurement->IsInternal()) {
            measurement->SetPreferredMeas(true);
            return;
        }
    }
}
