/*
 * Keeps a list of position profiles and one of velocity profiles, with one index into both and a
 * flag for the list in use. The constructor finds the sensor's motion columns, and
 * ApplyMeasurementVisibility switches them on or off to match the flag. SelectProfileByIndex and
 * SelectProfileById move the index and have the repository replace the old targets by the new
 * ones; the Restore methods move it and leave the repository's formulas alone. These moves start
 * only from an index that is valid in both lists.
 */
#include "Game/KNProfileSet.h"

#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/Contracts/ISensorMeasurement.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "Foundation/Settings/ZResourceManager.h"
#include "HardwareInterfaces/IMeasurement.h"
#include "HardwareInterfaces/ISensor.h"
#include "HardwareInterfaces/IZuzer.h"
#include "HardwareInterfaces/ZuzerInstance.h"

#include <utility>

namespace {

constexpr int kPositionType = 6;
constexpr int kVelocityType = 13;
constexpr int kAccelerationType = 10;
constexpr int kPositionNameText = 11006;
constexpr int kVelocityNameText = 11007;
constexpr int kVelocitySampleWindow = 7;

const QString kIconFolderUrl = QStringLiteral("qrc:/Resources/Images/");

Zuzer::ISensor* FindSensor(const QUuid& id)
{
    Zuzer::IZuzer* zuzer = Zuzer::GetZuzer();
    return zuzer && !id.isNull() ? zuzer->FindSensorByEUID(id) : nullptr;
}

KNProfile ProfileAt(const std::vector<KNProfile>& list, int index)
{
    // The -1 that SelectPosition sets for an empty list is caught here too.
    if (index < 0 || index >= int(list.size()))
        return KNProfile();
    return list[size_t(index)];
}

// The hardware side of the repository's sensor measurement with the EUID.
Zuzer::IMeasurement* HardwareMeasurement(const QUuid& id)
{
    ZData::IRepository* repository = ZDataRepository::Instance();
    if (!repository || id.isNull())
        return nullptr;
    // The cast gives null both for an id the repository does not know and for an object of another
    // type, so one test covers both.
    auto* measurement = dynamic_cast<ZData::ISensorMeasurement*>(repository->FindSensorMeasurement(id));
    return measurement ? measurement->GetHardwareMeasurement() : nullptr;
}

// Does nothing for a column the sensor does not have, as its id is still null.
void SetHidden(const QUuid& id, bool hidden)
{
    if (Zuzer::IMeasurement* measurement = HardwareMeasurement(id))
        measurement->SetSwitchedOff(hidden);
}

void NameSources(const std::vector<KNProfile>& profiles, int textId)
{
    ZData::IRepository* repository = ZDataRepository::Instance();
    if (!repository)
        return;
    const QString format = ZResourceManager::GetInstance().GetString(textId);
    int number = 0;
    for (const KNProfile& profile : profiles) {
        // Counted before the test for a target, so the number is the profile's place in the list:
        // with no target at the second place, the names carry 1 and 3.
        ++number;
        if (profile.UedId.isNull())
            continue;
        if (ZData::IDataSource* source = repository->FindDataSource(profile.UedId))
            source->SetLongName(format.arg(number));
    }
}

// The formulas read the new target in place of the old one. A replacing
// source takes over the names of the one it replaces; a target keeps its own,
// since runs are named after the profile they were played against.
void ReplaceTarget(ZData::IRepository& repository, const QUuid& previous, const QUuid& target)
{
    ZData::IDataSource* source = repository.FindDataSource(target);
    // The names are copied before the replacement, which overwrites them, and put back after it.
    // When the target is not found the replacement is still made, only without names to put back.
    const QString longName = source ? source->GetLongName() : QString();
    const QString shortName = source ? source->GetShortName() : QString();
    repository.ReplaceDataSource(previous, target, false);
    if (source) {
        source->SetLongName(longName);
        source->SetShortName(shortName);
    }
}

} // namespace

// Starts on the first position profile even when the lists are empty; ProfileAt and IsValidInBoth
// catch that case. Without a sensor or a repository the column ids stay null.
KNProfileSet::KNProfileSet(const QUuid& sensorId, std::vector<KNProfile> positionProfiles,
                           std::vector<KNProfile> velocityProfiles)
    : m_id(sensorId), m_positionProfiles(std::move(positionProfiles)),
      m_velocityProfiles(std::move(velocityProfiles)), m_positionChosen(true), m_currentIndex(0)
{
    ZData::IRepository* repository = ZDataRepository::Instance();
    Zuzer::ISensor* sensor = FindSensor(m_id);
    if (sensor)
        m_sensorKind = sensor->GetSensorId();
    if (sensor && repository) {
        // A sensor constant (the speed of sound is a velocity) is no motion
        // column; of several columns of a kind the first counts.
        for (Zuzer::IMeasurement* measurement : sensor->GetMeasurements()) {
            if (!measurement || measurement->GetConstType() != 0)
                continue;
            const QUuid euid = measurement->GetEUID();
            const ZData::IDataSource* source = repository->FindMeasurement(euid);
            if (!source)
                continue;
            // Stays null for a column of another kind, which is then passed over.
            QUuid* slot = nullptr;
            switch (source->GetGenericType()) {
            case kPositionType:
                slot = &m_positionId;
                break;
            case kVelocityType:
                slot = &m_velocityId;
                break;
            case kAccelerationType:
                slot = &m_accelerationId;
                break;
            default:
                break;
            }
            if (slot && slot->isNull())
                *slot = euid;
        }
    }
    // Has to come after the search, since it works on the column ids found there.
    ApplyMeasurementVisibility();
}

// Makes a set with the same profiles for another sensor and leaves this one as it is. The new set
// starts on its first position profile; the index and the list in use are not carried over.
// Building it already switches the other sensor's columns.
KNProfileSet KNProfileSet::ForSensor(const QUuid& sensorId) const
{
    KNProfileSet moved(sensorId, m_positionProfiles, m_velocityProfiles);
    // Replaces the kind the constructor read from the other sensor by the one of this set.
    moved.m_sensorKind = m_sensorKind;
    const std::pair<QUuid, QUuid> columns[] = {{m_positionId, moved.m_positionId},
                                               {m_velocityId, moved.m_velocityId},
                                               {m_accelerationId, moved.m_accelerationId}};
    for (std::vector<KNProfile>* list : {&moved.m_positionProfiles, &moved.m_velocityProfiles}) {
        for (KNProfile& profile : *list) {
            for (const auto& [previous, next] : columns) {
                // A profile moves only when both sensors have a column of that kind, otherwise it
                // keeps its old id. Without the break, an id just replaced could match a later
                // pair and be moved a second time.
                if (!previous.isNull() && !next.isNull() && profile.DependentAxisId == previous) {
                    profile.DependentAxisId = next;
                    break;
                }
            }
        }
    }
    return moved;
}

const std::vector<KNProfile>& KNProfileSet::ChosenList() const
{
    return m_positionChosen ? m_positionProfiles : m_velocityProfiles;
}

// One index serves both lists, so it has to fit the shorter one: with four position and three
// velocity profiles, index 3 is refused.
bool KNProfileSet::IsValidInBoth(int index) const
{
    return index >= 0 && index < int(m_positionProfiles.size()) && index < int(m_velocityProfiles.size());
}

KNProfile KNProfileSet::CurrentProfile() const
{
    return ProfileAt(ChosenList(), m_currentIndex);
}

KNProfile KNProfileSet::PositionProfileAt(int index) const
{
    return ProfileAt(m_positionProfiles, index);
}

KNProfile KNProfileSet::VelocityProfileAt(int index) const
{
    return ProfileAt(m_velocityProfiles, index);
}

void KNProfileSet::SelectProfileByIndex(int index)
{
    if (!IsValidInBoth(m_currentIndex) || !IsValidInBoth(index))
        return;
    // Read before the index moves, because the replacement needs the ids of the targets used until
    // now; that is also why the current index must be valid.
    const QUuid oldPosition = m_positionProfiles[size_t(m_currentIndex)].UedId;
    const QUuid oldVelocity = m_velocityProfiles[size_t(m_currentIndex)].UedId;
    m_currentIndex = index;
    ApplyProfileTargets(oldPosition, oldVelocity);
}

void KNProfileSet::SelectProfileById(const QUuid& targetId)
{
    if (!IsValidInBoth(m_currentIndex))
        return;
    const QUuid oldPosition = m_positionProfiles[size_t(m_currentIndex)].UedId;
    const QUuid oldVelocity = m_velocityProfiles[size_t(m_currentIndex)].UedId;
    // Only the list in use is searched and the first match counts; an id that is not in it changes
    // nothing.
    const std::vector<KNProfile>& list = ChosenList();
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].UedId == targetId) {
            m_currentIndex = int(i);
            ApplyProfileTargets(oldPosition, oldVelocity);
            return;
        }
    }
}

// Searches both lists, unlike SelectProfileById, and may therefore change which measurement is
// shown. When it answers false, nothing has changed.
bool KNProfileSet::RestoreProfileById(const QUuid& targetId)
{
    if (!IsValidInBoth(m_currentIndex) || targetId.isNull())
        return false;
    // The list in use comes first, so an id found in both keeps the present choice.
    for (const bool position : {m_positionChosen, !m_positionChosen}) {
        const std::vector<KNProfile>& list = position ? m_positionProfiles : m_velocityProfiles;
        for (size_t i = 0; i < list.size(); ++i) {
            if (list[i].UedId == targetId && IsValidInBoth(int(i))) {
                m_positionChosen = position;
                m_currentIndex = int(i);
                ApplyMeasurementVisibility();
                return true;
            }
        }
    }
    return false;
}

// The list in use stays the same, so the columns' visibility needs no update.
bool KNProfileSet::RestoreProfileByIndex(int index)
{
    if (!IsValidInBoth(m_currentIndex) || !IsValidInBoth(index))
        return false;
    m_currentIndex = index;
    return true;
}

// Both targets follow the index, whichever list is in use, so ToggleMeasurement can switch lists
// without replacing anything.
void KNProfileSet::ApplyProfileTargets(const QUuid& previousPositionTarget,
                                       const QUuid& previousVelocityTarget)
{
    if (!IsValidInBoth(m_currentIndex))
        return;
    ZData::IRepository* repository = ZDataRepository::Instance();
    if (!repository)
        return;
    const QUuid position = m_positionProfiles[size_t(m_currentIndex)].UedId;
    const QUuid velocity = m_velocityProfiles[size_t(m_currentIndex)].UedId;
    // Neighbouring profiles may share a target, and a source is not replaced by itself.
    if (position != previousPositionTarget)
        ReplaceTarget(*repository, previousPositionTarget, position);
    if (velocity != previousVelocityTarget)
        ReplaceTarget(*repository, previousVelocityTarget, velocity);
}

// Acceleration is hidden in either case; of position and velocity, the one in use is shown and the
// other hidden.
void KNProfileSet::ApplyMeasurementVisibility()
{
    SetHidden(m_accelerationId, true);
    SetHidden(m_positionId, !m_positionChosen);
    SetHidden(m_velocityId, m_positionChosen);
}

void KNProfileSet::SelectPosition()
{
    m_positionChosen = true;
    // For an empty list the -1 makes CurrentProfile give the default profile and IsValidInBoth
    // refuse later moves.
    m_currentIndex = m_positionProfiles.empty() ? -1 : 0;
    ApplyMeasurementVisibility();
}

// The index stays, so the profile at the same place in the other list becomes current: the third
// position profile gives way to the third velocity profile.
void KNProfileSet::ToggleMeasurement()
{
    m_positionChosen = !m_positionChosen;
    ApplyMeasurementVisibility();
}

// Each picture comes with its profile's target id, the key by which SelectProfileById finds the
// profile again.
QVector<QPair<QUuid, QString>> KNProfileSet::CollectProfileIcons() const
{
    QVector<QPair<QUuid, QString>> icons;
    for (const KNProfile& profile : ChosenList())
        icons.append(qMakePair(profile.UedId, kIconFolderUrl + profile.IconName));
    return icons;
}

// Each list is numbered on its own from 1.
void KNProfileSet::NameTargetSources()
{
    NameSources(m_positionProfiles, kPositionNameText);
    NameSources(m_velocityProfiles, kVelocityNameText);
}

void KNProfileSet::SetVelocityWindow()
{
    if (m_velocityProfiles.empty())
        return;
    // The first velocity profile decides which column gets the averaging count; the other profiles
    // are not looked at.
    const QUuid measured = m_velocityProfiles.front().DependentAxisId;
    Zuzer::ISensor* sensor = FindSensor(m_id);
    if (!sensor || measured.isNull())
        return;
    for (Zuzer::IMeasurement* measurement : sensor->GetMeasurements()) {
        // Matched by id among the sensor's own columns; when the sensor has no such column,
        // nothing is set.
        if (measurement && measurement->GetEUID() == measured) {
            measurement->SetAveragingCount(kVelocitySampleWindow);
            return;
        }
    }
}
