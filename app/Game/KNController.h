#pragma once

#include "Game/KNProfileSet.h"

#include <QObject>
#include <QUuid>

#include <vector>

class QDomElement;

// The game: its configuration read from the built-in default document (the
// profile sets of the motion sensors, the score sources and the game
// timers) and the profile set of the sensor being played. The players,
// runs and scores build on this. GUI thread.
class KNController : public QObject
{
    Q_OBJECT

public:
    explicit KNController(QObject* parent = nullptr);
    ~KNController() override;

    // Reads the game elements of the built-in default document; nothing
    // changes when the resource, its main.xml or the document is unreadable.
    void LoadGameConfiguration();
    // The same from another archive (tests, the mini variant).
    bool LoadGameConfigurationFrom(const QString& archivePath);
    // Reads the game elements below the "SubSystems" element: the score and
    // timer ids (missing ones null), the game timers the repository lacks
    // (created), and the profile sets in document order, the first becoming
    // the current set.
    void ReadGameConfiguration(const QDomElement& root);
    // A clock-timer measurement "Kinetra Time" with the EUID, period 0.05 s,
    // one fixed-length data set "Set #1" of the seconds, added to the
    // repository. Nothing without a repository.
    void CreateGameTimer(const QUuid& id, double seconds);

    const std::vector<KNProfileSet>& GetProfileSets() const { return m_profileSets; }
    const KNProfileSet& GetCurrentSet() const { return m_currentSet; }
    KNProfileSet& GetCurrentSet() { return m_currentSet; }

    QUuid GetPositionScoreId() const { return m_positionScoreId; }
    QUuid GetInitialPositionId() const { return m_initialPositionId; }
    QUuid GetInitialPositionUed() const { return m_initialPositionUed; }
    QUuid GetVelocityScoreId() const { return m_velocityScoreId; }
    QUuid GetInitialVelocityId() const { return m_initialVelocityId; }
    QUuid GetInitialVelocityUed() const { return m_initialVelocityUed; }
    QUuid GetTime10SecondsId() const { return m_time10SecondsId; }
    QUuid GetTime5SecondsId() const { return m_time5SecondsId; }

private:
    std::vector<KNProfileSet> m_profileSets;
    KNProfileSet m_currentSet;
    QUuid m_positionScoreId;
    QUuid m_initialPositionId;
    QUuid m_initialPositionUed;
    QUuid m_velocityScoreId;
    QUuid m_initialVelocityId;
    QUuid m_initialVelocityUed;
    QUuid m_time10SecondsId;
    QUuid m_time5SecondsId;
};
