// The sensor's measurement set: which of its measurements are shown, which
// deliver data, and whether the sensor may leave its place.
#include "Datasheets/DatasheetManager.h"
#include "Hardware/INorvaDigitalAdapter.h"
#include "Hardware/INorvaInterface.h"
#include "Hardware/Macros/INorvaMacroOwner.h"
#include "Hardware/NorvaHardware.h"
#include "Hardware/NorvaInterfaceChannel.h"
#include "Hardware/NorvaMeasurement.h"
#include "Hardware/NorvaSensor.h"

#include <QDomElement>

namespace {

constexpr int kGroup6 = 6;

void RaiseMeasurementEvent(ZEvent<Zuzer::IZuzer&, Zuzer::MeasurementEventArgs&> Zuzer::IZuzer::*event,
                           Zuzer::IMeasurement* measurement)
{
    NorvaHardware* hardware = NorvaHardware::Instance();
    if (!hardware)
        return;
    Zuzer::MeasurementEventArgs args(measurement);
    (hardware->*event).Raise(*hardware, args);
}

void RaiseMeasurementAdded(Zuzer::IMeasurement* measurement, bool flag)
{
    NorvaHardware* hardware = NorvaHardware::Instance();
    if (!hardware)
        return;
    Zuzer::MeasurementAddedEventArgs args(measurement, flag);
    hardware->MeasurementAdded.Raise(*hardware, args);
}

void RaiseMeasurementRemoved(Zuzer::IMeasurement* measurement, bool keep)
{
    NorvaHardware* hardware = NorvaHardware::Instance();
    if (!hardware)
        return;
    Zuzer::MeasurementRemovedEventArgs args(measurement, keep);
    hardware->MeasurementRemoved.Raise(*hardware, args);
}

// Which measurements of a timing configuration a mask bit shows.
int TimingKind(const QString& measType)
{
    if (measType == QLatin1String("Time"))
        return 1;
    if (measType == QLatin1String("Speed") || measType == QLatin1String("Velocity"))
        return 2;
    if (measType == QLatin1String("Acceleration"))
        return 4;
    return 0;
}

} // namespace

bool NorvaSensor::QueryUse()
{
    if (m_queryBlocked)
        return false;
    bool answer = false;
    if (NorvaHardware* hardware = NorvaHardware::Instance()) {
        Zuzer::SensorQueryEventArgs args(this, false);
        hardware->SensorInUseQuery.Raise(*hardware, args);
        answer = args.GetAnswer();
        if (answer && IsDigitalAdapterSensor()) {
            // The adapter keeps a sensor whose port still carries sensors.
            auto* adapter = dynamic_cast<INorvaDigitalAdapter*>(hardware->GetDigitalAdapterInterface(false));
            if (adapter && adapter->IndexOfSensor(this) >= 0) {
                for (Zuzer::IInterfaceChannel* channel : adapter->GetAdapterChannels(this)) {
                    auto* own = dynamic_cast<NorvaInterfaceChannel*>(channel);
                    if (own && (own->GetSensor() || own->GetDetectedSensorId() != 0))
                        answer = false;
                }
            }
        }
    }
    if (m_isPhotogateTimer) {
        const NorvaInterfaceChannel* first = m_channels.isEmpty() ? nullptr : m_channels.first();
        if (!first || !first->IsQuartzClassicChannel())
            return false;
    }
    return answer;
}

bool NorvaSensor::CheckGroup6Channel() const
{
    if (m_typeId == 221)
        return true;
    if (!m_interface || !m_interface->IsTrellisFamilyType() || !InGroup(kGroup6))
        return false;
    const NorvaInterfaceChannel* first = m_channels.isEmpty() ? nullptr : m_channels.first();
    return first && !first->IsQuartzClassicAnalogChannel();
}

void NorvaSensor::RefreshMeasurementSet()
{
    if (m_maskSize == 0 || !m_interface)
        return;
    // Every bit counts as changed: each measurement is announced anew.
    m_activeMask = ~m_interface->GetSensorHardwareState(this);
    UpdateMeasurementSet();
}

void NorvaSensor::UpdateMeasurementSet()
{
    if (!m_interface || m_maskSize == 0 || !IsReady())
        return;
    const int mask = m_interface->GetSensorHardwareState(this);
    if (mask == m_activeMask)
        return;
    std::vector<INorvaMacroOwner*> gone;
    m_macros.MarkMissing(quint32(m_activeMask & ~mask), gone);
    for (INorvaMacroOwner* owner : gone) {
        auto* measurement = dynamic_cast<NorvaMeasurement*>(owner);
        if (!measurement)
            continue;
        measurement->SetAvailable(false);
        if (!measurement->IsInternal())
            RaiseMeasurementEvent(&Zuzer::IZuzer::MeasurementDeactivated, measurement);
    }
    std::vector<INorvaMacroOwner*> appeared;
    m_macros.MarkMissing(quint32(mask & ~m_activeMask), appeared);
    for (INorvaMacroOwner* owner : appeared) {
        auto* measurement = dynamic_cast<NorvaMeasurement*>(owner);
        if (!measurement)
            continue;
        measurement->SetAvailable(true);
        if (!measurement->IsInternal())
            RaiseMeasurementEvent(&Zuzer::IZuzer::MeasurementActivated, measurement);
    }
    m_activeMask = mask;
}

bool NorvaSensor::SetMeasurementState(int id, bool shown, bool visible, bool announce, bool keep)
{
    NorvaMeasurement* measurement = FindMeasurementById(id);
    if (!measurement)
        return false;
    const bool wasInternal = measurement->IsInternal();
    measurement->SetInternal(!visible);
    measurement->SetVisible(visible);
    measurement->SetSwitchedOff(!shown);
    if (measurement->IsISE())
        measurement->SetDefaultMeas(visible);
    if (shown && visible) {
        if (announce)
            RaiseMeasurementEvent(&Zuzer::IZuzer::MeasurementRestored, measurement);
        else if (wasInternal)
            RaiseMeasurementAdded(measurement, true);
    } else if (!shown && !visible) {
        RaiseMeasurementRemoved(measurement, keep);
    }
    return true;
}

void NorvaSensor::SetTimingConfiguration(int type, int mask)
{
    m_timingType = type;
    m_timingMask = mask;
    QDomElement datasheet;
    if (!m_datasheets || !m_datasheets->GetSensorDatasheet(m_typeId, datasheet))
        return;
    NorvaHardware* hardware = NorvaHardware::Instance();
    const bool loading = hardware && hardware->IsLoadingSettings();
    for (QDomElement element = datasheet.firstChildElement(QStringLiteral("Measurement")); !element.isNull();
         element = element.nextSiblingElement(QStringLiteral("Measurement"))) {
        if (!element.hasAttribute(QStringLiteral("UKTimingMask")))
            continue;
        bool idRead = false;
        bool maskRead = false;
        const int position = element.attribute(QStringLiteral("ID")).toInt(&idRead);
        const int timingMask = element.attribute(QStringLiteral("UKTimingMask")).toInt(&maskRead);
        // The ids of such sensors are their positions in the list.
        if (!idRead || position < 0 || position >= int(m_measurements.size()) || type < 0 || type >= 32)
            continue;
        NorvaMeasurement* measurement = m_measurements[size_t(position)].get();
        const int kind = TimingKind(element.attribute(QStringLiteral("MeasType")));
        if (maskRead && (timingMask >> type) & 1) {
            if (measurement->IsInternal() && (mask & kind) != 0) {
                measurement->SetInternal(false);
                measurement->SetVisible(true);
                if (!loading)
                    RaiseMeasurementAdded(measurement, false);
            }
        } else if (!measurement->IsInternal()) {
            measurement->SetInternal(true);
            measurement->SetVisible(false);
            RaiseMeasurementRemoved(measurement, false);
        }
    }
}
