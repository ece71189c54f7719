/*
 * Changes which measurements a sensor has, shows and offers, and reports the changes through the
 * sensor. Adding or removing a measurement alters the owned list, after which RebindMacros must
 * run; hiding and showing only flip flags on measurements that stay in the list. Availability is
 * separate from both: it follows the channels' plug detection or the hardware's state mask, whose
 * last value is kept in the sensor so that Update can announce just the differences.
 */
#include "Hardware/NorvaSensorMeasurementSet.h"

#include "Datasheets/DatasheetManager.h"
#include "Hardware/INorvaInterface.h"
#include "Hardware/Macros/NorvaMeasurementMacro.h"
#include "Hardware/Macros/Timer/NorvaMacroCustomTimer.h"
#include "Hardware/NorvaInterfaceChannel.h"
#include "Hardware/NorvaMeasurement.h"
#include "Hardware/NorvaPollContext.h"
#include "Hardware/NorvaSensor.h"
#include "HardwareInterfaces/IZuzer.h"

#include <QDomDocument>
#include <QDomElement>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Which measurements of a timing configuration a mask bit shows.
int TimingKind(const QString& measType)
{
    // The kinds are separate bits so that a mask can combine them: mask 5 covers Time (1) and
    // Acceleration (4), but not Speed (2).
    if (measType == QLatin1String("Time"))
        return 1;
    if (measType == QLatin1String("Speed") || measType == QLatin1String("Velocity"))
        return 2;
    if (measType == QLatin1String("Acceleration"))
        return 4;
    // No mask contains kind 0, so a mask never brings such a measurement into view.
    return 0;
}

} // namespace

NorvaSensorMeasurementSet::NorvaSensorMeasurementSet(NorvaSensor& sensor) : m_sensor(sensor) {}

// Binds the inputs of all macros anew from the current list and refreshes the record size. Needed
// after each change of the list, as macros read other measurements and could otherwise stay bound
// to one that has left. Measurements without a macro are skipped.
void NorvaSensorMeasurementSet::RebindMacros()
{
    std::vector<NorvaMeasurementMacro*> macros;
    for (const auto& owned : m_sensor.m_measurements) {
        if (owned->GetMacro())
            macros.push_back(owned->GetMacro());
    }
    m_sensor.m_macros.ResolveMacroInputs(macros);
    m_sensor.m_recordSize = m_sensor.m_macros.RecordSize();
}

bool NorvaSensorMeasurementSet::Remove(NorvaMeasurement* measurement, bool hideOnly)
{
    auto& measurements = m_sensor.m_measurements;
    // Compares addresses only, so a pointer that is not in the list is never dereferenced.
    auto found = std::find_if(measurements.begin(), measurements.end(),
                              [measurement](const auto& owned) { return owned.get() == measurement; });
    if (found == measurements.end())
        return false;
    if (hideOnly) {
        // Hiding keeps the measurement, and its macro stays usable as an input. Hiding it twice
        // succeeds, but only the first time is reported.
        if (!measurement->IsInternal()) {
            measurement->SetInternal(true);
            m_sensor.ReportRemoved(measurement, true);
        }
        return true;
    }
    // Reported while the measurement is still in the list, so handlers that run at once can find
    // it there.
    m_sensor.ReportRemoved(measurement, false);
    // Ownership is taken out before the erase, which would otherwise destroy the object while it
    // is still needed.
    std::unique_ptr<NorvaMeasurement> removed = std::move(*found);
    measurements.erase(found);
    RebindMacros();
    // Held reports may still carry this pointer, so the deletion is left to NorvaPollContext. It
    // comes after RebindMacros, when the remaining macros no longer count it among their
    // measurements.
    NorvaPollContext::DeleteWhenRaised(removed.release());
    return true;
}

// Undoes a hide-only Remove. False means the measurement is not this sensor's; one already shown
// gives true without a report.
bool NorvaSensorMeasurementSet::Show(NorvaMeasurement* measurement)
{
    const auto& measurements = m_sensor.m_measurements;
    const bool own = std::any_of(measurements.begin(), measurements.end(),
                                 [measurement](const auto& owned) { return owned.get() == measurement; });
    if (!own)
        return false;
    if (measurement->IsInternal()) {
        measurement->SetInternal(false);
        m_sensor.ReportMeasurement(&Zuzer::IZuzer::MeasurementRestored, measurement);
    }
    return true;
}

// Builds the timer from a small datasheet element made here, so it is set up by LoadDatasheet like
// any other measurement. The sensor's datasheets must be set, since they are dereferenced. The
// sensor owns the result; the caller gets a plain pointer.
NorvaMeasurement* NorvaSensorMeasurementSet::AddCustomTimer(const QString& name, bool announce)
{
    // Ends one above the highest ID in use: IDs 0, 1 and 4 give 5, and an empty list gives 0.
    int id = 0;
    int timers = 0;
    for (const auto& measurement : m_sensor.m_measurements) {
        id = std::max(id, measurement->GetID() + 1);
        // A measurement without a macro is not counted, because the cast of a null pointer gives
        // null.
        if (dynamic_cast<const NorvaMacroCustomTimer*>(measurement->GetMacro()))
            ++timers;
    }
    QDomDocument document;
    QDomElement element = document.createElement(QStringLiteral("Measurement"));
    element.setAttribute(QStringLiteral("ID"), id);
    element.setAttribute(QStringLiteral("Type"), QStringLiteral("CustomTimer"));
    element.setAttribute(QStringLiteral("UnitType"), QStringLiteral("s"));
    element.setAttribute(QStringLiteral("MeasType"), QStringLiteral("Time"));
    element.setAttribute(QStringLiteral("Visible"), 1);
    auto measurement = std::make_unique<NorvaMeasurement>(*m_sensor.m_datasheets);
    measurement->SetSensor(&m_sensor);
    measurement->LoadDatasheet(element);
    // Set after LoadDatasheet so that the given name is the last word. With two custom timers
    // present, an empty name becomes "Custom Timer #3".
    measurement->SetName(name.isEmpty() ? QStringLiteral("Custom Timer #%1").arg(timers + 1) : name);
    // Taken before the move empties the unique_ptr. It stays valid afterwards because the object
    // itself does not move.
    NorvaMeasurement* added = measurement.get();
    m_sensor.m_measurements.push_back(std::move(measurement));
    RebindMacros();
    if (announce)
        m_sensor.AnnounceMeasurements();
    return added;
}

void NorvaSensorMeasurementSet::UpdateAvailability()
{
    // Stays true when no channel has plug detection. Otherwise each channel that has it must be a
    // manual choice; a single one that is not makes all measurements unavailable.
    bool ready = true;
    for (NorvaInterfaceChannel* channel : m_sensor.m_channels) {
        if (channel && channel->HasPlugDetection())
            ready = ready && channel->IsManualChoice();
    }
    for (const auto& measurement : m_sensor.m_measurements) {
        // Internal measurements are updated too, but silently. The others are reported on every
        // call, even when their availability has not changed.
        measurement->SetAvailable(ready);
        if (!measurement->IsInternal())
            m_sensor.ReportMeasurement(ready ? &Zuzer::IZuzer::MeasurementActivated
                                             : &Zuzer::IZuzer::MeasurementDeactivated,
                                       measurement.get());
    }
}

void NorvaSensorMeasurementSet::Refresh()
{
    NorvaSensor& s = m_sensor;
    // A digital adapter's state word holds its input bits, which the digital
    // adapter interface reads: it is no measurement mask.
    if (s.m_maskSize == 0 || !s.m_interface || s.IsDigitalAdapterSensor())
        return;
    // Every bit counts as changed: each measurement is announced anew.
    s.m_activeMask = ~s.m_interface->GetSensorHardwareState(&s);
    // A value always differs from its complement, so the unchanged test in Update cannot stop
    // this. With state 5 the stored mask is ~5: the bits outside 5 count as gone, and bits 0 and 2
    // as newly appeared.
    Update();
}

void NorvaSensorMeasurementSet::Update()
{
    NorvaSensor& s = m_sensor;
    if (!s.m_interface || s.m_maskSize == 0 || s.IsDigitalAdapterSensor() || !s.IsReady())
        return;
    const int mask = s.m_interface->GetSensorHardwareState(&s);
    if (mask == s.m_activeMask)
        return;
    std::vector<INorvaMacroOwner*> gone;
    // Bits set before and clear now. From mask 7 to mask 13 this is 7 & ~13 = 2, while the second
    // pass below gets 13 & ~7 = 8.
    s.m_macros.MarkMissing(quint32(s.m_activeMask & ~mask), gone);
    for (INorvaMacroOwner* owner : gone) {
        // The macros name their owners through an interface; an owner that is not a
        // NorvaMeasurement has no availability to set.
        auto* measurement = dynamic_cast<NorvaMeasurement*>(owner);
        if (!measurement)
            continue;
        measurement->SetAvailable(false);
        if (!measurement->IsInternal())
            s.ReportMeasurement(&Zuzer::IZuzer::MeasurementDeactivated, measurement);
    }
    std::vector<INorvaMacroOwner*> appeared;
    // The same call serves the opposite direction: the bits passed select the macros, and the
    // vector receives their owners.
    s.m_macros.MarkMissing(quint32(mask & ~s.m_activeMask), appeared);
    for (INorvaMacroOwner* owner : appeared) {
        auto* measurement = dynamic_cast<NorvaMeasurement*>(owner);
        if (!measurement)
            continue;
        measurement->SetAvailable(true);
        if (!measurement->IsInternal())
            s.ReportMeasurement(&Zuzer::IZuzer::MeasurementActivated, measurement);
    }
    // Stored last, since both passes compare against the previous mask.
    s.m_activeMask = mask;
}

bool NorvaSensorMeasurementSet::SetState(int id, bool shown, bool visible, bool announce, bool keep)
{
    NorvaMeasurement* measurement = m_sensor.FindMeasurementById(id);
    if (!measurement)
        return false;
    // Read before SetInternal overwrites it: the quiet path below reports an addition only for a
    // measurement that was hidden.
    const bool wasInternal = measurement->IsInternal();
    measurement->SetInternal(!visible);
    measurement->SetVisible(visible);
    measurement->SetSwitchedOff(!shown);
    // For an ISE measurement the default mark follows its visibility.
    if (measurement->IsISE())
        measurement->SetDefaultMeas(visible);
    // Only the two matching combinations are reported. Shown but not visible, or visible but not
    // shown, changes the flags without a report.
    if (shown && visible) {
        if (announce)
            m_sensor.ReportMeasurement(&Zuzer::IZuzer::MeasurementRestored, measurement);
        else if (wasInternal)
            m_sensor.ReportAdded(measurement, true);
    } else if (!shown && !visible) {
        m_sensor.ReportRemoved(measurement, keep);
    }
    return true;
}

void NorvaSensorMeasurementSet::SetTimingConfiguration(int type, int mask)
{
    NorvaSensor& s = m_sensor;
    // Stored before the datasheet is looked up, so the choice is kept for saving even when there
    // is no datasheet to apply it from.
    s.m_timingType = type;
    s.m_timingMask = mask;
    QDomElement datasheet;
    if (!s.m_datasheets || !s.m_datasheets->GetSensorDatasheet(s.m_typeId, datasheet))
        return;
    const INorvaSensorHost* host = s.GetSensorHost();
    // While settings load, measurements that come into view are not reported as added; the hiding
    // below is reported either way.
    const bool loading = host && host->IsLoadingSettings();
    for (QDomElement element = datasheet.firstChildElement(QStringLiteral("Measurement")); !element.isNull();
         element = element.nextSiblingElement(QStringLiteral("Measurement"))) {
        // Measurements without this attribute do not depend on the timing configuration and stay
        // as they are.
        if (!element.hasAttribute(QStringLiteral("UKTimingMask")))
            continue;
        bool idRead = false;
        bool maskRead = false;
        const int position = element.attribute(QStringLiteral("ID")).toInt(&idRead);
        const int timingMask = element.attribute(QStringLiteral("UKTimingMask")).toInt(&maskRead);
        // The ids of such sensors are their positions in the list.
        if (!idRead || position < 0 || position >= int(s.m_measurements.size()) || type < 0 || type >= 32)
            continue;
        NorvaMeasurement* measurement = s.m_measurements[size_t(position)].get();
        const int kind = TimingKind(element.attribute(QStringLiteral("MeasType")));
        // Bit number type of UKTimingMask says whether the measurement belongs to the
        // configuration: a mask of 6 (binary 110) belongs to types 1 and 2, not to 0. The check
        // above keeps type within 0 to 31, so the shift is defined.
        if (maskRead && (timingMask >> type) & 1) {
            if (measurement->IsInternal() && (mask & kind) != 0) {
                measurement->SetInternal(false);
                measurement->SetVisible(true);
                if (!loading)
                    s.ReportAdded(measurement, false);
            }
        } else if (!measurement->IsInternal()) {
            // Reached when the measurement is not part of the chosen configuration or its mask is
            // not a number. It stays in the list, which keeps the positions used as IDs intact.
            measurement->SetInternal(true);
            measurement->SetVisible(false);
            s.ReportRemoved(measurement, false);
        }
    }
}
