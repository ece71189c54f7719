#pragma once

#include "Game/KNProfile.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <vector>

class KNHighScoreBook;
class KNProfileSet;
class QDomElement;

// How the game scores a run. Each measurement kind (position, velocity) has
// a calculated score column whose formula compares the measured column with
// the profile's target; the last row of the score over a run is the run's
// score (100 = perfect). A run counts for the high scores when it was ended
// by the stop condition and covered its target (at least the target's
// count of values less one: the sample at the stop edge may fall on either
// side of it), and the player is not the unknown player. A run stopped
// short of that is cut short: its score covers only part of the profile.
// The formulas are bound to the columns of the motion sensor in use and
// back to the reference sensor's when it is lost. The score ids come from
// the "PositionScore" and "VelocityScore" elements of the game's
// configuration. GUI thread.
class KNScoreRules
{
public:
    // What a finished run is scored with, taken when it ends: the poll and
    // the high scores must not read a profile or player chosen afterwards.
    struct FinishedRun
    {
        int run = 0;
        QString userName;
        QUuid userId;
        KNProfile profile;
        QUuid scoreId;
        // Ended by the stop condition, not by a release of Record.
        bool endedByStop = false;
    };

    // The score and reference ids of the configuration's "PositionScore"
    // and "VelocityScore" elements (missing ones null); the formulas are
    // taken to read the reference sensor's columns.
    void ReadConfiguration(const QDomElement& root);

    QUuid GetPositionScoreId() const { return m_positionScoreId; }
    QUuid GetInitialPositionId() const { return m_initialPositionId; }
    QUuid GetInitialPositionUed() const { return m_initialPositionUed; }
    QUuid GetVelocityScoreId() const { return m_velocityScoreId; }
    QUuid GetInitialVelocityId() const { return m_initialVelocityId; }
    QUuid GetInitialVelocityUed() const { return m_initialVelocityUed; }
    // The score column of the measurement kind.
    QUuid ScoreSourceId(bool position) const { return position ? m_positionScoreId : m_velocityScoreId; }

    // ---- the rules over a run's data ----
    // Whether the score column holds a row for every row both the
    // measurement and the target hold.
    static bool IsScoreCaughtUp(const FinishedRun& finished);
    // Ended with at least the target's count less one value.
    static bool IsRunComplete(int run, const QUuid& measurementId, const QUuid& targetId);
    // Ended short of its target by more than the stop edge's value.
    static bool IsRunCutShort(int run, const QUuid& measurementId, const QUuid& targetId);
    // A finished run whose score goes into the high scores (the player
    // aside): ended by the stop condition and complete.
    static bool CountsForHighScores(const FinishedRun& finished);
    // Why a finished run does not count for the high scores, for the log;
    // empty when it counts.
    static QString WhyNotCounted(const FinishedRun& finished);
    // The last value of the score over the run; 0 when there is none.
    static double ReadScore(int run, const QUuid& scoreId);
    // Enters the run's score into the profile's table of the book when the
    // player is known and the run complete; false when nothing was entered.
    static bool AddHighScore(KNHighScoreBook& book, int run, const QString& name, const QUuid& userId,
                             const QUuid& measurementId, const QUuid& targetId, const QUuid& scoreId);

    // ---- the columns the formulas read ----
    // The target the score formula of the kind reads now: the current
    // profile's of the kind while its index is valid in both lists, else
    // the reference target.
    QUuid BoundTarget(bool position, const KNProfileSet& current) const;
    // The target, of the set's profiles of the kind (or the reference
    // target), that the kind's score formula reads; BoundTarget when it
    // reads none of them.
    QUuid FormulaTarget(bool position, const KNProfileSet& current) const;
    // The measurement of the kind that the kind's score formula reads, of
    // the reference sensor's, the sets' and the moved columns; the reference
    // sensor's when it reads none of them.
    QUuid FormulaMeasurement(bool position, const std::vector<KNProfileSet>& sets,
                             const QList<QUuid>& movedColumns) const;
    // The formulas are taken to read these columns (a document's formulas
    // read what was chosen when it was saved).
    void SetBoundMeasurements(const QUuid& position, const QUuid& velocity);
    QUuid GetBoundPositionId() const { return m_boundPositionId; }
    QUuid GetBoundVelocityId() const { return m_boundVelocityId; }
    // Re-binds the formulas from the columns they read to the set's.
    void BindMeasurements(const KNProfileSet& current);
    // Re-binds the formulas back to the reference sensor's columns, when
    // both ends still exist.
    void BindReferenceMeasurements();

private:
    QUuid m_positionScoreId;
    QUuid m_initialPositionId;
    QUuid m_initialPositionUed;
    QUuid m_velocityScoreId;
    QUuid m_initialVelocityId;
    QUuid m_initialVelocityUed;
    // The measurements the score formulas read now.
    QUuid m_boundPositionId;
    QUuid m_boundVelocityId;
};
