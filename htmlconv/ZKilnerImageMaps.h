#pragma once

#include <QByteArray>
#include <QRect>
#include <QVector>

// The image maps of one in-memory editor document as a read makes them:
// maps by id (from 1), each with its name and its areas in the order added.
class ZKilnerImageMaps
{
public:
    struct Area
    {
        QByteArray alt;
        QByteArray href;
        QByteArray target;
        // As given: left, top, right, bottom.
        int x1 = 0;
        int y1 = 0;
        int x2 = 0;
        int y2 = 0;
    };
    struct ImageMap
    {
        QByteArray name;
        QVector<Area> areas;
    };

    // A new empty map; its id, 0 for an empty name.
    int Create(const QByteArray& name);
    // False for an unknown map.
    bool AddArea(int mapId, const Area& area);
    const ImageMap* ById(int mapId) const;
    // The id of the last map made with that name (case ignored), 0 for none.
    int FindByName(const QByteArray& name) const;
    int Count() const { return m_maps.size(); }

private:
    QVector<ImageMap> m_maps;
};
