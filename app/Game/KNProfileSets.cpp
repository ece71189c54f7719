/*
 * Keeps the profile sets as a list of values and one further copy as the set in play, so a choice
 * made in the copy does not reach the list. Read fills the list from the configuration. For a
 * connecting sensor, Match only works out an answer, MovedColumns turns that answer into pairs of
 * old and new columns, and Take carries it out. Take overwrites the list entry with the moved set,
 * so MovedColumns must run before it, or both halves of each pair would be equal. A match refers
 * to its set by index and so holds only until the next Read.
 */
#include "Game/KNProfileSets.h"

#include "Game/KNProfileReader.h"

#include <QDomElement>

#include <algorithm>

namespace {

QUuid IdOf(const QDomElement& element, const QString& name)
{
    return QUuid(element.attribute(name));
}

} // namespace

bool KNProfileSets::SensorMatch::LacksColumns() const
{
    return moved && moved->GetPositionId().isNull() && moved->GetVelocityId().isNull();
}

void KNProfileSets::Read(const QDomElement& root)
{
    m_sets.clear();
    for (QDomElement set = root.firstChildElement(QStringLiteral("ProfileSet")); !set.isNull();
         set = set.nextSiblingElement(QStringLiteral("ProfileSet"))) {
        std::vector<KNProfile> positionProfiles;
        std::vector<KNProfile> velocityProfiles;
        for (QDomElement element = set.firstChildElement(QStringLiteral("Profile")); !element.isNull();
             element = element.nextSiblingElement(QStringLiteral("Profile"))) {
            int type = 0;
            const KNProfile profile = KNProfileReader::Read(element, type);
            (type == KNProfileReader::kPositionProfileType ? positionProfiles : velocityProfiles)
                .push_back(profile);
        }
        m_sets.emplace_back(IdOf(set, QStringLiteral("ProfileSetId")), std::move(positionProfiles),
                            std::move(velocityProfiles));
    }
    if (!m_sets.empty())
        m_current = m_sets.front();
}

void KNProfileSets::ChooseMeasurement(const QUuid& measurementId)
{
    // A set whose sensor was not found has null measurement ids, so a null id would match such a
    // set below.
    if (measurementId.isNull())
        return;
    for (const KNProfileSet& set : m_sets) {
        if (set.GetPositionId() == measurementId || set.GetVelocityId() == measurementId) {
            m_current = set;
            // The toggle below flips whatever is chosen, so position has to be chosen first for it
            // to end on velocity.
            m_current.SelectPosition();
            if (set.GetPositionId() != measurementId)
                m_current.ToggleMeasurement();
            return;
        }
    }
}

void KNProfileSets::PrepareSources()
{
    for (KNProfileSet& set : m_sets) {
        set.NameTargetSources();
        set.SetVelocityWindow();
    }
}

KNProfileSets::SensorMatch KNProfileSets::Match(const QUuid& sensorId, int sensorKind) const
{
    SensorMatch match;
    // A set built for this very sensor wins over one of the same kind; among several of one kind
    // the first in document order is taken.
    auto found = std::find_if(m_sets.begin(), m_sets.end(),
                              [&](const KNProfileSet& set) { return set.GetId() == sensorId; });
    if (found == m_sets.end()) {
        // A device plugged again after its sensor was let go brings a new
        // sensor of the same kind: the set of that kind moves onto it.
        found = std::find_if(m_sets.begin(), m_sets.end(),
                             [&](const KNProfileSet& set) { return set.GetSensorKind() == sensorKind; });
        if (found != m_sets.end())
            match.moved = found->ForSensor(sensorId);
    }
    if (found != m_sets.end())
        match.index = int(found - m_sets.begin());
    return match;
}

QList<QPair<QUuid, QUuid>> KNProfileSets::MovedColumns(const SensorMatch& match) const
{
    if (!match.IsFound() || !match.moved || match.index >= int(m_sets.size()))
        return {};
    const KNProfileSet& old = m_sets[size_t(match.index)];
    return {{old.GetPositionId(), match.moved->GetPositionId()},
            {old.GetVelocityId(), match.moved->GetVelocityId()},
            {old.GetAccelerationId(), match.moved->GetAccelerationId()}};
}

void KNProfileSets::Take(const SensorMatch& match, bool keepChoice)
{
    if (!match.IsFound() || match.index >= int(m_sets.size()))
        return;
    // Both are read before m_current is replaced below.
    const bool positionChosen = m_current.IsPositionChosen();
    const int chosenIndex = m_current.GetCurrentIndex();
    KNProfileSet& set = m_sets[size_t(match.index)];
    if (match.moved) {
        set = *match.moved;
        set.SetVelocityWindow();
        m_current = set;
    } else {
        // Built again: the sensor is there now, so its measurements are found.
        m_current = KNProfileSet(set.GetId(), set.GetPositionProfiles(), set.GetVelocityProfiles());
    }
    // The fresh set stands at position, index 0. With velocity at index 2 chosen before, the index
    // goes to 2 first and the toggle then gives velocity 2. If the index does not fit the new
    // lists, position 0 stays.
    if (keepChoice && m_current.RestoreProfileByIndex(chosenIndex) && !positionChosen)
        m_current.ToggleMeasurement();
}
