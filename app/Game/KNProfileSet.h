#pragma once

#include "Game/KNProfile.h"

#include <QPair>
#include <QString>
#include <QUuid>
#include <QVector>

#include <vector>

// The profiles of one kind of motion sensor: its position and velocity
// profiles, which of the two the player plays and the index of the current
// profile (one index serves both lists, so switching keeps the number). A
// plain value copied into and out of the game controller; the operations
// that reach the data repository and the hardware manager use the
// process-wide ones and skip every step whose object they do not find.
// GUI thread.
class KNProfileSet
{
public:
    // The empty set: null ids, no profiles, position chosen, index -1.
    KNProfileSet() = default;
    // The set of the sensor with the given EUID, position chosen, index 0;
    // its measurement ids come from the sensor when the hardware manager
    // holds it (null otherwise), then the unplayed measurements are hidden.
    KNProfileSet(const QUuid& sensorId, std::vector<KNProfile> positionProfiles,
                 std::vector<KNProfile> velocityProfiles);

    QUuid GetId() const { return m_id; }
    QUuid GetPositionId() const { return m_positionId; }
    QUuid GetVelocityId() const { return m_velocityId; }
    QUuid GetAccelerationId() const { return m_accelerationId; }
    // The sensor id (kind) of the sensor the set was built for; 0 when the
    // hardware manager did not hold it.
    int GetSensorKind() const { return m_sensorKind; }
    const std::vector<KNProfile>& GetPositionProfiles() const { return m_positionProfiles; }
    const std::vector<KNProfile>& GetVelocityProfiles() const { return m_velocityProfiles; }
    bool IsPositionChosen() const { return m_positionChosen; }
    int GetCurrentIndex() const { return m_currentIndex; }

    // The current profile of the chosen list; the default one outside it.
    KNProfile CurrentProfile() const;
    KNProfile PositionProfileAt(int index) const;
    KNProfile VelocityProfileAt(int index) const;

    // Both change the current profile only while the current index and the
    // new one are valid in both lists, and then re-target the score
    // formulas from the targets of the old index.
    void SelectProfileByIndex(int index);
    // Looks the target up in the chosen list only.
    void SelectProfileById(const QUuid& targetId);
    // A saved choice taken back without re-targeting the formulas (the
    // caller binds them from the targets they read): the profile of the
    // target in the chosen list, else in the other one, whose measurement is
    // then chosen. False, and nothing changes, when neither list holds it or
    // the current index is not valid in both lists.
    bool RestoreProfileById(const QUuid& targetId);
    // The same by index, which must be valid in both lists.
    bool RestoreProfileByIndex(int index);
    // Replaces, in the repository, each given target that differs from the
    // current profile's target of the same kind by that target.
    void ApplyProfileTargets(const QUuid& previousPositionTarget, const QUuid& previousVelocityTarget);

    // The set for another sensor of the same kind (the same device plugged
    // again comes back as a new sensor with new columns): its measurement
    // ids from that sensor, and every profile that measured one of this
    // set's columns measures the new sensor's column of the same kind.
    // Position chosen, index 0, as a set built for its sensor.
    KNProfileSet ForSensor(const QUuid& sensorId) const;

    // Acceleration always hidden; of position and velocity the unplayed one.
    void ApplyMeasurementVisibility();
    // Position chosen, index 0 (-1 without position profiles).
    void SelectPosition();
    void ToggleMeasurement();

    // (target id, "qrc:/Resources/Images/" + icon name) per profile of the
    // chosen list, in order.
    QVector<QPair<QUuid, QString>> CollectProfileIcons() const;
    // "Position 1" ... and "Velocity 1" ... by list position, skipping
    // (but counting) targets the repository does not hold.
    void NameTargetSources();
    // The sample window 7 for the velocity measurement of the connected
    // sensor, when the set has velocity profiles.
    void SetVelocityWindow();

private:
    const std::vector<KNProfile>& ChosenList() const;
    bool IsValidInBoth(int index) const;

    QUuid m_id;
    QUuid m_positionId;
    QUuid m_velocityId;
    QUuid m_accelerationId;
    int m_sensorKind = 0;
    std::vector<KNProfile> m_positionProfiles;
    std::vector<KNProfile> m_velocityProfiles;
    bool m_positionChosen = true;
    int m_currentIndex = -1;
};
