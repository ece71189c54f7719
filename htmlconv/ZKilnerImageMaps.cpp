/*
 * Stores maps in a list that only grows, so an id is the index plus one and stays valid, leaving 0
 * free for failure.
 */
#include "ZKilnerImageMaps.h"

int ZKilnerImageMaps::Create(const QByteArray& name)
{
    if (name.isEmpty())
        return 0;
    m_maps.append(ImageMap{name, {}});
    return m_maps.size();
}

bool ZKilnerImageMaps::AddArea(int mapId, const Area& area)
{
    if (mapId < 1 || mapId > m_maps.size())
        return false;
    m_maps[mapId - 1].areas.append(area);
    return true;
}

const ZKilnerImageMaps::ImageMap* ZKilnerImageMaps::ById(int mapId) const
{
    return mapId >= 1 && mapId <= m_maps.size() ? &m_maps[mapId - 1] : nullptr;
}

int ZKilnerImageMaps::FindByName(const QByteArray& name) const
{
    // Runs from the newest down: with "nav" as 1 and "NAV" as 3, it answers 3.
    for (int i = m_maps.size(); i > 0; --i) {
        if (m_maps[i - 1].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return 0;
}
