/*
 * Keeps lists, overrides and references in vectors that only grow, so an id is a position plus
 * one, stays good as the table fills, and leaves 0 free to mean none. A reference leads to an
 * override and the override to its list, so they have to be made in the opposite order: list,
 * override, reference.
 */
#include "ZKilnerListTable.h"

int ZKilnerListTable::Find(const QByteArray& name) const
{
    return m_byName.value(name.toLower(), 0);
}

int ZKilnerListTable::Create(const QByteArray& name)
{
    if (name.isEmpty() || Find(name) != 0)
        return 0;
    List list;
    list.name = name;
    m_lists.append(list);
    // Read after the append, the size is the new list's id: the first list gets 1.
    m_byName.insert(name.toLower(), m_lists.size());
    return m_lists.size();
}

int ZKilnerListTable::CreateOverride(int listId)
{
    if (!ListById(listId))
        return 0;
    m_overrides.append(listId);
    return m_overrides.size();
}

bool ZKilnerListTable::SetLevel(int listId, int level, const Level& value)
{
    if (!ListById(listId) || level < 0 || level >= LevelCount)
        return false;
    m_lists[listId - 1].levels[level] = value;
    return true;
}

int ZKilnerListTable::Reference(int overrideId, int level, int style)
{
    if (ListOfOverride(overrideId) == 0 || level < 0 || level >= LevelCount)
        return 0;
    // The override sits above bit 32, the level in bits 24 to 31, the style below: 1, 2 and 3 give
    // 0x102000003.
    const qint64 key = (qint64(overrideId) << 32) | (qint64(level & 0xFF) << 24) | qint64(style & 0xFFFFFF);
    if (const int id = m_referenceIndex.value(key, 0))
        return id;
    m_references.append({overrideId, level, style});
    m_referenceIndex.insert(key, m_references.size());
    return m_references.size();
}

const ZKilnerListTable::List* ZKilnerListTable::ListById(int listId) const
{
    return listId >= 1 && listId <= m_lists.size() ? &m_lists[listId - 1] : nullptr;
}

const ZKilnerListTable::ListReference* ZKilnerListTable::ReferenceById(int referenceId) const
{
    return referenceId >= 1 && referenceId <= m_references.size() ? &m_references[referenceId - 1] : nullptr;
}
