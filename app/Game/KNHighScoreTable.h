#pragma once

#include <QString>
#include <QUuid>
#include <QVector>

// The ten best scores of one profile, kept in the user settings (ZSettings)
// under the group of the braced measured-source id, the group of the braced
// target id and the array "Scores" of "Name", "ID" (braced text) and
// "Score", highest first. Reading takes every sane entry of a table of any
// size (a finite score; an "ID" that is not an id reads as the null id);
// writing keeps the ten highest, equal scores in the order they were made.
// GUI thread.
class KNHighScoreTable
{
public:
    struct Entry
    {
        QString name;
        QUuid id;
        double score = 0.0;

        bool operator==(const Entry& other) const
        {
            return name == other.name && id == other.id && score == other.score;
        }
    };

    static constexpr int kMaxEntries = 10;
    // Entries beyond this in an edited file are not read.
    static constexpr int kMaxReadEntries = 1000;

    KNHighScoreTable(const QUuid& measurementId, const QUuid& targetId);

    // The stored entries, highest first.
    QVector<Entry> Read() const;
    // Adds the score of the player and writes the ten best back. Refused
    // (false, nothing written) for a score that is not a finite number, for
    // an empty name and for the name of the unknown player.
    bool Add(const QString& name, const QUuid& userId, double score, const QString& unknownName);
    // The player's new name in every entry of the player's id; ids and
    // order stay. Nothing for the null id.
    void Rename(const QUuid& userId, const QString& name);
    // Removes this table only.
    void Clear();

private:
    void Write(const QVector<Entry>& entries) const;

    QString m_measurementGroup;
    QString m_targetGroup;
};
