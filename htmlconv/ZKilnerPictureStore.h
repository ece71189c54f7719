#pragma once

#include "IKilnerEditor.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QSize>
#include <QVector>

class ZKilnerDocumentStructure;

// The pictures, image maps and embedded objects of one in-memory editor
// document: what the editor keeps of each picture beside its image (name,
// alternative text, alignment, float, size, map, field), the named image
// maps with their areas, and the class ids and properties of embedded
// objects, with the editor's picture operations over them. Picture and
// object ids are the document's picture ids (one id space with its other
// pictures); map ids start at 1. Text buffers are
// IKilnerEditor::KilnerTextSize bytes.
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

    // A picture file read as one format (null: any format Qt recognises by
    // content); a null image when it is not one.
    static QImage ReadFile(const char* file, const char* format);

    // A new picture of the document, drawn on the current picture
    // background; right after a Release it fills the released picture
    // instead. Its id, 0 for a null image.
    int Insert(ZKilnerDocumentStructure& structure, const QImage& image, int verticalAlign);
    // Drops a picture's image; the next Insert fills it. 1, 0 for no picture.
    int Release(int id);
    Picture* PictureById(int id);
    const Picture* PictureById(int id) const;
    bool IsPicture(int id) const { return m_pictures.contains(id); }
    // The size the picture is shown at in pixels at 100 % zoom.
    QSize ShownSize(int id) const;

    void SetPictureBackground(KilnerColor color) { m_background = color; }
    KilnerColor PictureBackground() const { return m_background; }
    void SetZoom(int percent) { m_zoom = percent > 0 ? percent : 100; }
    int Zoom() const { return m_zoom; }

    // The editor's picture operations (see IKilnerEditor); 0 for an id
    // that is no picture.
    int Name(int id, int get, char* buffer);
    int AltText(int id, int get, char* text);
    int SetAttributes(int id, int flags, int verticalAlign, int mapKind);
    int Style(int id, int* flags, int* rect, int* verticalAlign, int* mapKind) const;
    int SetSize(int id, int width, int height);
    int SetRelativeSize(int id, int widthPercent, int heightPercent);
    int SetFloat(int id, int side);
    // 4 the shown height in twips, 9 the drawing object.
    int Param(int id, int item) const;
    int WithField(int id, int type, const std::uint16_t* data);

    // Maps are found by name without regard to case; a second map of a
    // name replaces nothing: the first stays the one found.
    int CreateMap(const QByteArray& name);
    int FindMap(const QByteArray& name) const;
    bool AddArea(int map, const Area& area);
    const ImageMap* MapById(int map) const;
    int SetMap(int id, int map);
    int MapInfo(int map, char* name, int* areaCount) const;
    int MapArea(int map, int index, char* alt, char* href, char* target, int* x1, int* y1, int* x2,
                int* y2) const;

    // An embedded object behind the picture of this id.
    void SetObject(int id, const EmbeddedObject& object) { m_objects.insert(id, object); }
    const EmbeddedObject* Object(int id) const;
    int ClassId(int id, char* buffer) const;
    int ObjectProperty(int id, int index, int* type, char* name, int* value, char* text) const;
    // A property added to the object of this id (types 1-3). 1; 0 for no
    // object or another type.
    int AddObjectProperty(int id, const Property& property);

private:
    QHash<int, Picture> m_pictures;
    QVector<ImageMap> m_maps;
    QHash<int, EmbeddedObject> m_objects;
    KilnerColor m_background = 0xFDFDFD;
    int m_released = 0;
    int m_zoom = 100;
};
