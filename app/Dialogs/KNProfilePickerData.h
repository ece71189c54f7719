#pragma once

#include <QObject>
#include <QPair>
#include <QUuid>
#include <QVector>

// The profiles the picker offers (target id and icon URL) and the chosen one.
class KNProfilePickerData : public QObject
{
    Q_OBJECT

public:
    using Profile = QPair<QUuid, QString>;

    // The current index is the first entry with `currentId`, -1 when none has it.
    KNProfilePickerData(const QVector<Profile>& profiles, const QUuid& currentId, QObject* parent);

    Q_INVOKABLE int GetNumberOfProfiles() const { return m_profiles.size(); }
    // The target id as braced text; empty outside the list.
    Q_INVOKABLE QString GetProfileString(int index) const;
    // Empty outside the list.
    Q_INVOKABLE QString GetIconString(int index) const;
    Q_INVOKABLE int GetCurrentProfileIndex() const { return m_currentIndex; }
    // Ignored outside the list; else makes that entry the chosen one.
    Q_INVOKABLE void SetCurrentProfileIndex(int index);

    QUuid GetChosenProfileId() const { return m_chosenId; }

private:
    bool IsInList(int index) const { return index >= 0 && index < m_profiles.size(); }

    QVector<Profile> m_profiles;
    QUuid m_chosenId;
    int m_currentIndex = -1;
};
