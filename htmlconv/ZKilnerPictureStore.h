#pragma once

#include "IKilnerEditor.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QSize>
#include <QVector>

// The pictures, image maps and embedded objects of one in-memory editor
// document: what the editor keeps of each picture beside its image (name,
// alternative text, alignment, float, size, map, field), the named image
// maps with their areas, and the class ids and properties of embedded
// objects. Picture and object ids are given by the document (one id space
// with its other pictures); map ids start at 1.
class ZKilnerPictureStore
{
public:
    struct Picture
    {
        QImage image;
        QByteArray name;
        QByteArray alt;
        int flags = 0;
        int verticalAlign = 0;
        int mapKind = 0;
        int floatSide = 0;
        int offset = 0;
        // Size set in pixels; -1 where the image's own size holds.
        int width = -1;
        int height = -1;
        int widthPercent = 0;
        int heightPercent = 0;
        int map = 0;
        KilnerColor background = 0xFDFDFD;
        int fieldType = 0;
        QVector<quint16> fieldData;
        // A drawing object behind the picture (a rule), 0 for none.
        int drawingObject = 0;
    };
    struct Area
    {
        QByteArray alt;
        QByteArray href;
        QByteArray target;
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
    struct Property
    {
        int type = 2; // 1 boolean, 2 integer, 3 text
        QByteArray name;
        int value = 0;
        QByteArray text;
    };
    struct EmbeddedObject
    {
        QByteArray classId; // in braces
        QVector<Property> properties;
    };

    // A picture of this id drawn on the current picture background.
    void AddPicture(int id, const QImage& image, int verticalAlign);
    Picture* PictureById(int id);
    const Picture* PictureById(int id) const;
    bool IsPicture(int id) const { return m_pictures.contains(id); }
    // The size the picture is shown at in pixels at 100 % zoom.
    QSize ShownSize(int id) const;

    void SetPictureBackground(KilnerColor color) { m_background = color; }
    KilnerColor PictureBackground() const { return m_background; }

    // Maps are found by name without regard to case; a second map of a
    // name replaces nothing: the first stays the one found.
    int CreateMap(const QByteArray& name);
    int FindMap(const QByteArray& name) const;
    bool AddArea(int map, const Area& area);
    const ImageMap* MapById(int map) const;

    // An embedded object behind the picture of this id.
    void SetObject(int id, const EmbeddedObject& object) { m_objects.insert(id, object); }
    const EmbeddedObject* Object(int id) const;

private:
    QHash<int, Picture> m_pictures;
    QVector<ImageMap> m_maps;
    QHash<int, EmbeddedObject> m_objects;
    KilnerColor m_background = 0xFDFDFD;
};
