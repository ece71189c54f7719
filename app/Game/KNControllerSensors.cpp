// The game controller's side of the hardware: motion sensors and their
// interfaces coming and going, the measurements the game binds to them, and
// firmware upgrades.
#include "Game/KNController.h"

#include "Game/KNScoreFormulaReads.h"

#include "DataStore/Contracts/IDataMeasurement.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "Firmware/IFirmwareRegistry.h"
#include "HardwareInterfaces/IInterface.h"
#include "HardwareInterfaces/IInterfaceAccess.h"
#include "HardwareInterfaces/IInterfaceChannel.h"
#include "HardwareInterfaces/IMeasurement.h"
#include "HardwareInterfaces/ISensor.h"
#include "HardwareInterfaces/ISensorChannels.h"
#include "HardwareInterfaces/InterfaceEventArgs.h"
#include "HardwareInterfaces/SensorEventArgs.h"

#include <QAction>
#include <QSignalBlocker>

#include <algorithm>
#include <optional>

namespace {

constexpr int kDigitalMotionSensor = 21130;
constexpr int kMotionSensors[] = {1130, 2027, 2048, kDigitalMotionSensor};
constexpr int kDigitalPlugInterfaces[] = {9, 10, 13, 22};
constexpr int kClassicDigitalChannel = 1;

bool IsMotionSensorId(int id)
{
    return std::find(std::begin(kMotionSensors), std::end(kMotionSensors), id) != std::end(kMotionSensors);
}

} // namespace

// ---- motion sensors ----

void KNController::OnInterfaceAdded(Zuzer::IZuzer&, Zuzer::InterfaceEventArgs& args)
{
    Zuzer::IInterface* added = args.GetInterface();
    if (!added || std::find(std::begin(kDigitalPlugInterfaces), std::end(kDigitalPlugInterfaces),
                            added->GetInterfaceType()) == std::end(kDigitalPlugInterfaces))
        return;
    // These interfaces cannot detect the digital-plug motion sensor.
    auto* device = dynamic_cast<Zuzer::IInterfaceAccess*>(added);
    if (!device)
        return;
    for (Zuzer::IInterfaceChannel* channel : added->GetChannels()) {
        if (channel && channel->GetChannelType() == kClassicDigitalChannel) {
            device->PlaceSensorOnChannel(channel, kDigitalMotionSensor);
            return;
        }
    }
}

void KNController::OnSensorAdded(Zuzer::IZuzer&, Zuzer::SensorEventArgs& args)
{
    Zuzer::ISensor* sensor = args.GetSensor();
    // A sensor on no interface is one a document remembers, not a device
    // that is there: taking it would lock the game onto it.
    if (!sensor || !sensor->GetInterface() || !IsMotionSensorId(sensor->GetSensorId()))
        return;
    if (sensor->GetSensorId() == kDigitalMotionSensor) {
        // Only the sensor placed by hand on its two undetecting channels.
        const auto* placed = dynamic_cast<const Zuzer::ISensorChannels*>(sensor);
        if (!placed)
            return;
        const Zuzer::InterfaceChannelCollection channels = placed->GetChannels();
        const auto undetecting =
            std::count_if(channels.begin(), channels.end(),
                          [](Zuzer::IInterfaceChannel* c) { return c && c->HasNoPlugDetect(); });
        if (undetecting != 2)
            return;
    }
    SelectProfileSetForSensor(sensor);
}

void KNController::OnSensorConnected(Zuzer::IZuzer& hardware, Zuzer::SensorEventArgs& args)
{
    Zuzer::ISensor* sensor = args.GetSensor();
    if (!sensor || !sensor->GetInterface() || !IsMotionSensorId(sensor->GetSensorId()))
        return;
    if (m_hasMotionSensor && sensor->GetEUID() == GetMotionSensorId()) {
        m_motionSensorLost = false;
        BindMeasurements();
        GetAction(RecordAction)->setEnabled(true);
        // The run shown while the sensor was away is drawn once its columns
        // are there again.
        Refresh();
        emit MotionSensorConnected(Braced(GetMotionSensorId()));
        return;
    }
    OnSensorAdded(hardware, args);
}

QUuid KNController::BoundTarget(bool position) const
{
    const int index = m_currentSet.GetCurrentIndex();
    const KNProfile profile =
        position ? m_currentSet.PositionProfileAt(index) : m_currentSet.VelocityProfileAt(index);
    if (!profile.UedId.isNull() && index >= 0 && index < int(m_currentSet.GetPositionProfiles().size()) &&
        index < int(m_currentSet.GetVelocityProfiles().size()))
        return profile.UedId;
    return position ? m_initialPositionUed : m_initialVelocityUed;
}

QUuid KNController::FormulaTarget(bool position) const
{
    const KNScoreFormulaReads reads(position ? m_positionScoreId : m_velocityScoreId);
    const QUuid read =
        reads.TargetAmong(position ? m_currentSet.GetPositionProfiles() : m_currentSet.GetVelocityProfiles());
    if (!read.isNull())
        return read;
    const QUuid reference = position ? m_initialPositionUed : m_initialVelocityUed;
    return reads.Reads(reference) ? reference : BoundTarget(position);
}

QUuid KNController::FormulaMeasurement(bool position) const
{
    const KNScoreFormulaReads reads(position ? m_positionScoreId : m_velocityScoreId);
    std::vector<QUuid> columns{position ? m_initialPositionId : m_initialVelocityId};
    for (const KNProfileSet& set : m_profileSets)
        columns.push_back(position ? set.GetPositionId() : set.GetVelocityId());
    for (auto moved = m_movedColumns.cbegin(); moved != m_movedColumns.cend(); ++moved)
        columns.push_back(moved.key());
    const QUuid read = reads.FirstReadOf(columns);
    return read.isNull() ? columns.front() : read;
}

void KNController::BindMeasurements()
{
    ZData::IRepository* repository = ZDataRepository::Instance();
    if (!repository)
        return;
    const QUuid position = m_currentSet.GetPositionId();
    const QUuid velocity = m_currentSet.GetVelocityId();
    if (!position.isNull() && position != m_boundPositionId) {
        repository->ReplaceDataSource(m_boundPositionId, position, false);
        m_boundPositionId = position;
    }
    if (!velocity.isNull() && velocity != m_boundVelocityId) {
        repository->ReplaceDataSource(m_boundVelocityId, velocity, false);
        m_boundVelocityId = velocity;
    }
}

void KNController::BindReferenceMeasurements()
{
    ZData::IRepository* repository = ZDataRepository::Instance();
    if (!repository)
        return;
    const std::pair<QUuid*, QUuid> kinds[] = {{&m_boundPositionId, m_initialPositionId},
                                              {&m_boundVelocityId, m_initialVelocityId}};
    for (const auto& [bound, reference] : kinds) {
        if (reference.isNull() || *bound == reference || !repository->FindDataSource(*bound) ||
            !repository->FindDataSource(reference))
            continue;
        repository->ReplaceDataSource(*bound, reference, false);
        *bound = reference;
    }
}

void KNController::SelectProfileSetForSensor(Zuzer::ISensor* sensor)
{
    if (!sensor)
        return;
    const QUuid euid = sensor->GetEUID();
    if (m_hasMotionSensor && euid != GetMotionSensorId())
        return;
    auto found = std::find_if(m_profileSets.begin(), m_profileSets.end(),
                              [&](const KNProfileSet& set) { return set.GetId() == euid; });
    std::optional<KNProfileSet> moved;
    if (found == m_profileSets.end()) {
        // A device plugged again after its sensor was let go brings a new
        // sensor of the same kind: the set of that kind moves onto it.
        const int kind = sensor->GetSensorId();
        found = std::find_if(m_profileSets.begin(), m_profileSets.end(),
                             [&](const KNProfileSet& set) { return set.GetSensorKind() == kind; });
        if (found != m_profileSets.end()) {
            moved = found->ForSensor(euid);
            // A new sensor's columns are announced after the sensor: it is
            // taken once they are there (OnSensorMeasurementsAdded).
            if (moved->GetPositionId().isNull() && moved->GetVelocityId().isNull() &&
                !sensor->GetMeasurements().empty() && m_sensorAwaitingColumns != euid) {
                m_sensorAwaitingColumns = euid;
                return;
            }
        }
    }
    m_sensorAwaitingColumns = QUuid();
    // The sensor in use found again (a game opened while it is plugged): the
    // player's measurement and profile stay.
    const bool sameSensor = m_hasMotionSensor && euid == GetMotionSensorId() && !moved;
    const bool positionChosen = m_currentSet.IsPositionChosen();
    const int chosenIndex = m_currentSet.GetCurrentIndex();
    m_hasMotionSensor = true;
    if (found == m_profileSets.end())
        return;
    if (moved) {
        // The tables stay those of the set's first sensor's columns.
        const std::pair<QUuid, QUuid> columns[] = {{found->GetPositionId(), moved->GetPositionId()},
                                                   {found->GetVelocityId(), moved->GetVelocityId()},
                                                   {found->GetAccelerationId(), moved->GetAccelerationId()}};
        for (const auto& [previous, next] : columns) {
            if (!previous.isNull() && !next.isNull())
                m_movedColumns.insert(next, m_movedColumns.value(previous, previous));
        }
        *found = *moved;
        found->SetVelocityWindow();
    }
    m_motionSensorLost = false;
    // The formulas read the targets chosen last, not the document's.
    const QUuid oldPosition = BoundTarget(true);
    const QUuid oldVelocity = BoundTarget(false);
    // Built again: the sensor is there now, so its measurements are found.
    m_currentSet = moved ? *found
                         : KNProfileSet(found->GetId(), found->GetPositionProfiles(), found->GetVelocityProfiles());
    if (sameSensor && m_currentSet.RestoreProfileByIndex(chosenIndex) && !positionChosen)
        m_currentSet.ToggleMeasurement();
    GetAction(RecordAction)->setEnabled(true);
    BindMeasurements();
    m_currentSet.ApplyProfileTargets(oldPosition, oldVelocity);
    {
        const QSignalBlocker blocker(GetAction(MeasurementAction));
        GetAction(MeasurementAction)->setChecked(m_currentSet.IsPositionChosen());
    }
    Refresh();
    emit MotionSensorConnected(Braced(m_currentSet.GetId()));
}

void KNController::OnSensorRemoved(Zuzer::IZuzer&, Zuzer::SensorEventArgs& args)
{
    if (args.GetSensor() && IsMotionSensorId(args.GetSensor()->GetSensorId()))
        OnMotionSensorRemoved(args);
}

void KNController::OnSensorMeasurementsAdded(Zuzer::IZuzer&, Zuzer::SensorEventArgs& args)
{
    Zuzer::ISensor* sensor = args.GetSensor();
    if (sensor && !m_sensorAwaitingColumns.isNull() && sensor->GetEUID() == m_sensorAwaitingColumns)
        SelectProfileSetForSensor(sensor);
}

void KNController::OnSensorDisconnected(Zuzer::IZuzer&, Zuzer::SensorEventArgs& args)
{
    Zuzer::ISensor* sensor = args.GetSensor();
    if (sensor && IsMotionSensorId(sensor->GetSensorId()) && sensor->GetEUID() == GetMotionSensorId())
        ReportMotionSensorLost(sensor);
}

void KNController::OnMotionSensorRemoved(Zuzer::SensorEventArgs& args)
{
    Zuzer::ISensor* sensor = args.GetSensor();
    if (!sensor || sensor->GetEUID() != GetMotionSensorId())
        return;
    ReportMotionSensorLost(sensor);
    // The hardware deletes a sensor without recorded data and makes a new
    // one when the device is plugged again: holding on to this one would
    // keep the game waiting for a sensor that never comes back.
    m_hasMotionSensor = false;
}

void KNController::ReportMotionSensorLost(Zuzer::ISensor* sensor)
{
    // A sensor deleted after its device went is first disconnected, then
    // removed: the loss is told once.
    if (m_motionSensorLost)
        return;
    m_motionSensorLost = true;
    // While its columns still exist: a sensor deleted with them would leave
    // the formulas reading columns that nothing can replace any more.
    BindReferenceMeasurements();
    QString deviceId;
    QString interfaceName;
    if (Zuzer::IInterface* device = sensor->GetInterface()) {
        if (const auto* access = dynamic_cast<const Zuzer::IInterfaceAccess*>(device))
            deviceId = access->GetUsbDeviceName();
        interfaceName = device->GetName();
    }
    emit MotionSensorDisconnected(Braced(sensor->GetEUID()), deviceId, interfaceName);
    QAction* record = GetAction(RecordAction);
    if (record->isChecked())
        record->setChecked(false);
    record->setEnabled(false);
}

// ---- firmware ----

void KNController::OnFirmwareUpgradeRequest(IFirmwareRegistry&, NorvaFirmwareUpgradeRequestEventArgs& args)
{
    emit FirmwareUpdateRequest(args);
}

void KNController::OnFirmwareUpgradeStatus(IFirmwareRegistry&, NorvaFirmwareUpgradeStatusEventArgs& args)
{
    // The upgraded sensor, or another, may be taken afresh.
    if (args.done)
        m_hasMotionSensor = false;
    emit FirmwareUpdateStatus(args);
}
