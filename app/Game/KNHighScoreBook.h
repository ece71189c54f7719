#pragma once

#include "Game/KNHighScoreTable.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

#include <map>

// The game's high-score tables, one per profile (measured column, target).
// A motion sensor that replaces a lost one brings columns of its own; the
// book keeps naming their tables by the columns of the set's first sensor,
// so a player's scores survive a replugged device. GUI thread.
class KNHighScoreBook
{
public:
    // The table of the profile, named by the column the profile measured
    // before its sensor was replaced.
    KNHighScoreTable Table(const QUuid& measurementId, const QUuid& targetId) const;

    // The column of a replacing sensor stands for the column it took over
    // from (itself standing for the first sensor's column, if it moved too).
    // Nothing when either is null.
    void NoteMovedColumn(const QUuid& previous, const QUuid& next);
    // The columns of replacing sensors noted so far.
    QList<QUuid> MovedColumns() const { return m_movedColumns.keys(); }

    // Adds the player's score to the profile's table (refused as the table
    // refuses it).
    bool Add(const QUuid& measurementId, const QUuid& targetId, const QString& name, const QUuid& userId,
             double score, const QString& unknownName) const;
    // The table's entries as score -> name (any size), added to out.
    void Read(std::multimap<double, QString>& out, const QUuid& measurementId, const QUuid& targetId) const;
    // Removes the profile's table only.
    void Clear(const QUuid& measurementId, const QUuid& targetId) const;
    // The player's new name in every entry of the player's id.
    void Rename(const QUuid& measurementId, const QUuid& targetId, const QUuid& userId,
                const QString& name) const;

private:
    // A column of a sensor that replaced a lost one -> the column of the
    // set's first sensor it stands for.
    QHash<QUuid, QUuid> m_movedColumns;
};
