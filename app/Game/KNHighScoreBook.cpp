/*
 * Finds the column that names a profile's score table and passes each request on to a
 * KNHighScoreTable built for that one call. The map of moved columns is the only state, so a
 * replacing sensor's column must be noted before its scores are added or read.
 */
#include "Game/KNHighScoreBook.h"

KNHighScoreTable KNHighScoreBook::Table(const QUuid& measurementId, const QUuid& targetId) const
{
    return KNHighScoreTable(m_movedColumns.value(measurementId, measurementId), targetId);
}

void KNHighScoreBook::NoteMovedColumn(const QUuid& previous, const QUuid& next)
{
    // Resolving previous first keeps the map one step deep: after A to B and B to C, it holds B ->
    // A and C -> A, so Table needs a single lookup.
    if (!previous.isNull() && !next.isNull())
        m_movedColumns.insert(next, m_movedColumns.value(previous, previous));
}

bool KNHighScoreBook::Add(const QUuid& measurementId, const QUuid& targetId, const QString& name,
                          const QUuid& userId, double score, const QString& unknownName) const
{
    return Table(measurementId, targetId).Add(name, userId, score, unknownName);
}

void KNHighScoreBook::Read(std::multimap<double, QString>& out, const QUuid& measurementId,
                           const QUuid& targetId) const
{
    for (const KNHighScoreTable::Entry& entry : Table(measurementId, targetId).Read())
        out.emplace(entry.score, entry.name);
}

void KNHighScoreBook::Clear(const QUuid& measurementId, const QUuid& targetId) const
{
    Table(measurementId, targetId).Clear();
}

void KNHighScoreBook::Rename(const QUuid& measurementId, const QUuid& targetId, const QUuid& userId,
                             const QString& name) const
{
    Table(measurementId, targetId).Rename(userId, name);
}
