#pragma once

#include <QSet>
#include <QUuid>

#include <vector>

struct KNProfile;

// What the score formula of a calculated column reads as the calculator
// holds it now: the data sources its references name. A game opened from a
// document brings back its formulas as they were saved, reading the targets
// and measurements chosen then; the game takes them from here rather than
// assuming its first profile. GUI thread.
class KNScoreFormulaReads
{
public:
    // The formula behind the calculated column scoreId; empty when the
    // calculator or the repository holds none.
    explicit KNScoreFormulaReads(const QUuid& scoreId);

    const QSet<QUuid>& GetSources() const { return m_sources; }
    bool Reads(const QUuid& id) const { return !id.isNull() && m_sources.contains(id); }
    // The first of the profiles' targets the formula reads; null when it
    // reads none of them.
    QUuid TargetAmong(const std::vector<KNProfile>& profiles) const;
    // The first of the ids the formula reads; null when it reads none.
    QUuid FirstReadOf(const std::vector<QUuid>& ids) const;

private:
    QSet<QUuid> m_sources;
};
