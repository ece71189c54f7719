/*
 * Holds the profile list with the chosen index and id, which SetCurrentProfileIndex changes
 * together.
 */
#include "Dialogs/KNProfilePickerData.h"

KNProfilePickerData::KNProfilePickerData(const QVector<Profile>& profiles, const QUuid& currentId,
                                         QObject* parent)
    : QObject(parent), m_profiles(profiles), m_chosenId(currentId)
{
    for (int i = 0; i < m_profiles.size(); ++i) {
        // The first match wins: for ids A, B, B and current B the index is 1. Without a match the
        // index stays -1, yet m_chosenId still holds the given id.
        if (m_profiles[i].first == currentId) {
            m_currentIndex = i;
            break;
        }
    }
}

QString KNProfilePickerData::GetProfileString(int index) const
{
    return IsInList(index) ? m_profiles[index].first.toString() : QString();
}

QString KNProfilePickerData::GetIconString(int index) const
{
    return IsInList(index) ? m_profiles[index].second : QString();
}

void KNProfilePickerData::SetCurrentProfileIndex(int index)
{
    if (!IsInList(index))
        return;
    m_currentIndex = index;
    m_chosenId = m_profiles[index].first;
}
