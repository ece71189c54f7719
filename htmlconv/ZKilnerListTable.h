#pragma once

#include <QByteArray>
#include <QHash>
#include <QVector>

// The list definitions of one editor window: named lists with up to nine
// levels (numbering code, start, level text), overrides that point at a
// list, and the references paragraphs carry for (override, level, style).
// Ids start at 1; names are compared without regard to case.
class ZKilnerListTable
{
public:
    static constexpr int LevelCount = 9;

    struct Level
    {
        int start = 1;
        int numbering = 0;
        QByteArray text;
    };
    struct List
    {
        QByteArray name;
        QVector<Level> levels = QVector<Level>(LevelCount);
    };
    struct ListReference
    {
        int overrideId = 0;
        int level = 0;
        int style = 0;
    };

    // 0 when there is no list of that name.
    int Find(const QByteArray& name) const;
    // 0 for an empty name or one the table has already.
    int Create(const QByteArray& name);
    // 0 for a list that does not exist.
    int CreateOverride(int listId);
    bool SetLevel(int listId, int level, const Level& value);
    // The reference of a paragraph at this level of an override, the same
    // id for the same values; 0 for an unknown override or a level outside 0-8.
    int Reference(int overrideId, int level, int style);

    const List* ListById(int listId) const;
    int ListOfOverride(int overrideId) const { return m_overrides.value(overrideId - 1, 0); }
    const ListReference* ReferenceById(int referenceId) const;
    int Count() const { return m_lists.size(); }

private:
    QVector<List> m_lists;
    QVector<int> m_overrides; // the list of each override
    QVector<ListReference> m_references;
    QHash<QByteArray, int> m_byName;
    QHash<qint64, int> m_referenceIndex;
};
