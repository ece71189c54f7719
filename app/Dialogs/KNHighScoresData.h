#pragma once

#include <QMultiMap>
#include <QObject>
#include <QStringList>

// The rows of the high-score table: at most the ten best, best first, the
// scores with two decimals in the language's number format.
class KNHighScoresData : public QObject
{
    Q_OBJECT

public:
    static constexpr int kMaxRows = 10;

    // `scores` maps each score to a player's name, ascending; equal scores
    // are all kept.
    KNHighScoresData(const QMultiMap<double, QString>& scores, QObject* parent);

    Q_INVOKABLE QStringList GetNames() const { return m_names; }
    Q_INVOKABLE QStringList GetScores() const { return m_scores; }
    Q_INVOKABLE QString GetNameColumnLabel() const;
    Q_INVOKABLE QString GetScoreColumnLabel() const;
    Q_INVOKABLE QString GetResetScoresLabel() const;

private:
    QStringList m_names;
    QStringList m_scores;
};
