#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QUuid>
#include <QVariant>

class QDomElement;

// The run parameters that tag each run of the game with its player
// ("KNUserName"), the measured column ("KNMeasurement") and the target
// ("KNProfile"), the two ids written braced; and the name the game gives a
// run's measured data set, "<player> - <target>" (a name the player typed
// stays). Before Define, or a document's ids, the game tags nothing. GUI
// thread.
class KNRunParameters
{
public:
    QUuid GetNameId() const { return m_nameId; }
    QUuid GetMeasurementId() const { return m_measurementId; }
    QUuid GetProfileId() const { return m_profileId; }

    // New ids for the three, defined in the experiment's parameter manager
    // when there is one.
    void Define();
    // The ids as "NameID", "MeasurementID" and "ProfileID" attributes.
    void Save(QDomElement& element) const;
    // A document's ids take the place of the ones defined for the emptied
    // game (whose definitions are removed), which would otherwise be saved
    // beside them at every save. A damaged id, or one the document does
    // not define, keeps the run parameter defined for this document.
    void Load(const QDomElement& element);

    // (MeasurementID, braced measurement), (ProfileID, braced target),
    // (NameID, name).
    QList<QPair<QUuid, QVariant>> Build(const QUuid& measurementId, const QUuid& targetId,
                                        const QString& name) const;
    // The player's runs of the profile, ascending.
    QList<uint32_t> FindPlayerRuns(const QUuid& measurementId, const QUuid& targetId,
                                   const QString& name) const;
    // The run tagged with the player and the profile; nothing for run 0.
    void Tag(int run, const QString& name, const QUuid& measurementId, const QUuid& targetId) const;
    // Every run tagged with the one name is tagged with the other.
    void GiveRuns(const QString& fromName, const QString& toName) const;
    // Every run of the player takes the new name; a run's data set named
    // after the player by the game follows it.
    void RenamePlayer(const QString& oldName, const QString& newName) const;
    // The run's measured data set named after the player and the target.
    static void NameRun(int run, const QString& name, const QUuid& measurementId, const QUuid& targetId);

private:
    QUuid m_nameId;
    QUuid m_measurementId;
    QUuid m_profileId;
};
