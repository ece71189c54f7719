/*
 * Keeps the editor's records of pictures, image maps and embedded objects, all reached by integer
 * id. A picture enters through Insert, which normally takes its id from the document structure;
 * later calls look the record up with PictureById and return 0 when there is none. Maps are only
 * ever appended, and a map's id is its position plus one, so ids stay valid. Style and Param take
 * their sizes from ShownSize, where a set size overrides the image's own. An object must be
 * present before AddObjectProperty can extend it.
 */
#include "ZKilnerPictureStore.h"

#include "ZKilnerDocumentStructure.h"

#include <QFile>
#include <QImageReader>

#include <algorithm>
#include <cstring>

namespace {

// Copies a text into a buffer of the editor's text size.
void CopyStoreText(char* buffer, const QByteArray& text)
{
    // MapInfo, MapArea and ObjectProperty rely on this to let a caller pass null for a text it
    // does not want.
    if (!buffer)
        return;
    // One byte is kept for the terminator, so longer texts are cut: with a text size of 10, at
    // most nine bytes and the zero would be written.
    const int n = std::min(int(text.size()), IKilnerEditor::KilnerTextSize - 1);
    std::memcpy(buffer, text.constData(), size_t(n));
    buffer[n] = 0;
}

// Null gives an empty text. At most the text size less one is read, so CopyStoreText can later
// return the stored text whole.
QByteArray StoreTextOf(const char* text)
{
    return text ? QByteArray(text, int(qstrnlen(text, IKilnerEditor::KilnerTextSize - 1))) : QByteArray();
}

} // namespace

QImage ZKilnerPictureStore::ReadFile(const char* file, const char* format)
{
    if (!file || !file[0])
        return {};
    QImageReader reader(QFile::decodeName(file), format ? QByteArray(format) : QByteArray());
    // With no format named, the content decides and the file's suffix is ignored. A failed read
    // gives a null image, which Insert answers with 0.
    reader.setDecideFormatFromContent(format == nullptr);
    return reader.read();
}

int ZKilnerPictureStore::Insert(ZKilnerDocumentStructure& structure, const QImage& image, int verticalAlign)
{
    if (image.isNull())
        return 0;
    // No picture is stored under id 0, so this branch runs only after a Release, and for one
    // Insert. The record keeps its name, alternative text, map and background, while the set size
    // returns to -1 so that the new image's own size shows.
    if (Picture* released = PictureById(m_released)) {
        const int id = m_released;
        m_released = 0;
        released->image = image;
        released->verticalAlign = verticalAlign;
        released->width = released->height = -1;
        return id;
    }
    const int id = structure.AddPicture(image);
    // An id of 0 stores no record, which keeps 0 free to mean "no picture" in m_released and in
    // the results.
    if (id) {
        Picture picture;
        picture.image = image;
        picture.verticalAlign = verticalAlign;
        picture.background = m_background;
        m_pictures.insert(id, picture);
    }
    return id;
}

int ZKilnerPictureStore::Release(int id)
{
    Picture* picture = PictureById(id);
    if (!picture)
        return 0;
    // The record and its id stay, so lookups still find the picture, now with a null image. A
    // single released id is remembered; another Release before the next Insert replaces it.
    picture->image = QImage();
    m_released = id;
    return 1;
}

ZKilnerPictureStore::Picture* ZKilnerPictureStore::PictureById(int id)
{
    auto it = m_pictures.find(id);
    return it == m_pictures.end() ? nullptr : &it.value();
}

const ZKilnerPictureStore::Picture* ZKilnerPictureStore::PictureById(int id) const
{
    auto it = m_pictures.constFind(id);
    return it == m_pictures.constEnd() ? nullptr : &it.value();
}

QSize ZKilnerPictureStore::ShownSize(int id) const
{
    const Picture* picture = PictureById(id);
    if (!picture)
        return {};
    // Each side is decided alone: a 200 by 100 image with only its width set to 50 shows at 50 by
    // 100. A set size of 0 counts as set.
    return {picture->width >= 0 ? picture->width : picture->image.width(),
            picture->height >= 0 ? picture->height : picture->image.height()};
}

// A nonzero `get` writes the stored name into the buffer, which must then hold the full text size;
// zero stores the buffer's text as the name.
int ZKilnerPictureStore::Name(int id, int get, char* buffer)
{
    Picture* picture = PictureById(id);
    if (!picture || !buffer)
        return 0;
    if (get)
        CopyStoreText(buffer, picture->name);
    else
        picture->name = StoreTextOf(buffer);
    return 1;
}

int ZKilnerPictureStore::AltText(int id, int get, char* text)
{
    Picture* picture = PictureById(id);
    if (!picture || !text)
        return 0;
    if (get)
        CopyStoreText(text, picture->alt);
    else
        picture->alt = StoreTextOf(text);
    return 1;
}

int ZKilnerPictureStore::SetAttributes(int id, int flags, int verticalAlign, int mapKind)
{
    Picture* picture = PictureById(id);
    if (!picture)
        return 0;
    picture->flags = flags;
    picture->verticalAlign = verticalAlign;
    picture->mapKind = mapKind;
    return 1;
}

int ZKilnerPictureStore::Style(int id, int* flags, int* rect, int* verticalAlign, int* mapKind) const
{
    const Picture* picture = PictureById(id);
    if (!picture)
        return 0;
    if (flags)
        *flags = picture->flags;
    // `rect` must have room for four ints. The origin is 0,0 and the zoomed size is rounded down:
    // 75 pixels at 50 % give 3750 / 100 = 37.
    if (rect) {
        const QSize size = ShownSize(id);
        rect[0] = rect[1] = 0;
        rect[2] = size.width() * m_zoom / 100;
        rect[3] = size.height() * m_zoom / 100;
    }
    if (verticalAlign)
        *verticalAlign = picture->verticalAlign;
    if (mapKind)
        *mapKind = picture->mapKind;
    return 1;
}

int ZKilnerPictureStore::SetSize(int id, int width, int height)
{
    Picture* picture = PictureById(id);
    if (!picture)
        return 0;
    // A negative side leaves the earlier value alone, so width and height can be set in separate
    // calls.
    if (width >= 0)
        picture->width = width;
    if (height >= 0)
        picture->height = height;
    return 1;
}

int ZKilnerPictureStore::SetRelativeSize(int id, int widthPercent, int heightPercent)
{
    Picture* picture = PictureById(id);
    if (!picture)
        return 0;
    picture->widthPercent = widthPercent;
    picture->heightPercent = heightPercent;
    return 1;
}

int ZKilnerPictureStore::SetFloat(int id, int side)
{
    Picture* picture = PictureById(id);
    if (!picture)
        return 0;
    picture->floatSide = side;
    return 1;
}

int ZKilnerPictureStore::Param(int id, int item) const
{
    const Picture* picture = PictureById(id);
    if (!picture)
        return 0;
    if (item == 9)
        return picture->drawingObject;
    // At 96 pixels and 1440 twips to the inch, a pixel is 15 twips: a height of 100 gives 1500.
    // The zoom plays no part here.
    return item == 4 ? ShownSize(id).height() * 15 : 0;
}

int ZKilnerPictureStore::WithField(int id, int type, const std::uint16_t* data)
{
    Picture* picture = PictureById(id);
    if (!picture)
        return 0;
    picture->fieldType = type;
    // Old data is dropped first, so null data leaves an empty field that still has the new type.
    // Success returns the picture's id, not 1.
    picture->fieldData.clear();
    for (int i = 0; data && data[i] && i < IKilnerEditor::KilnerTextSize; ++i)
        picture->fieldData.append(data[i]);
    return id;
}

int ZKilnerPictureStore::CreateMap(const QByteArray& name)
{
    if (name.isEmpty())
        return 0;
    m_maps.append(ImageMap{name, {}});
    // The size after appending is the new map's id, so the first map gets 1 and 0 can mean
    // failure.
    return m_maps.size();
}

int ZKilnerPictureStore::FindMap(const QByteArray& name) const
{
    const QByteArray wanted = name.toLower();
    // The search runs from the oldest map, so of several with the same name the lowest id is
    // returned.
    for (int i = 0; i < m_maps.size(); ++i)
        if (m_maps[i].name.toLower() == wanted)
            return i + 1;
    return 0;
}

bool ZKilnerPictureStore::AddArea(int map, const Area& area)
{
    if (map < 1 || map > m_maps.size())
        return false;
    m_maps[map - 1].areas.append(area);
    return true;
}

// The pointer leads into the vector, so it should not be kept across a CreateMap, which may move
// the maps.
const ZKilnerPictureStore::ImageMap* ZKilnerPictureStore::MapById(int map) const
{
    return map >= 1 && map <= m_maps.size() ? &m_maps[map - 1] : nullptr;
}

int ZKilnerPictureStore::SetMap(int id, int map)
{
    Picture* picture = PictureById(id);
    // The map must exist already. As id 0 names none, this call cannot detach a map from a
    // picture.
    if (!picture || !MapById(map))
        return 0;
    picture->map = map;
    return 1;
}

int ZKilnerPictureStore::MapInfo(int map, char* name, int* areaCount) const
{
    const ImageMap* found = MapById(map);
    if (!found)
        return 0;
    CopyStoreText(name, found->name);
    if (areaCount)
        *areaCount = found->areas.size();
    return 1;
}

int ZKilnerPictureStore::MapArea(int map, int index, char* alt, char* href, char* target, int* x1, int* y1,
                                 int* x2, int* y2) const
{
    const ImageMap* found = MapById(map);
    if (!found || index < 0 || index >= found->areas.size())
        return 0;
    const Area& area = found->areas[index];
    CopyStoreText(alt, area.alt);
    CopyStoreText(href, area.href);
    CopyStoreText(target, area.target);
    for (auto [out, value] : {std::pair{x1, area.x1}, {y1, area.y1}, {x2, area.x2}, {y2, area.y2}})
        if (out)
            *out = value;
    return 1;
}

const ZKilnerPictureStore::EmbeddedObject* ZKilnerPictureStore::Object(int id) const
{
    auto it = m_objects.constFind(id);
    return it == m_objects.constEnd() ? nullptr : &it.value();
}

int ZKilnerPictureStore::ClassId(int id, char* buffer) const
{
    const EmbeddedObject* object = Object(id);
    if (!object || !buffer)
        return 0;
    CopyStoreText(buffer, object->classId);
    return 1;
}

int ZKilnerPictureStore::ObjectProperty(int id, int index, int* type, char* name, int* value,
                                        char* text) const
{
    const EmbeddedObject* object = Object(id);
    if (!object)
        return 0;
    // Index -1 asks for the number of properties; the other outputs are left untouched.
    if (index == -1)
        return object->properties.size();
    if (index < 0 || index >= object->properties.size())
        return 0;
    const Property& property = object->properties[index];
    if (type)
        *type = property.type;
    CopyStoreText(name, property.name);
    if (value)
        *value = property.value;
    // Boolean and integer properties return 1, while a text property returns its length, so an
    // empty text returns 0 as a failed lookup does.
    if (property.type != 3)
        return 1;
    // The text is copied whole, not cut to the editor's text size. A call with null `text` returns
    // the length, from which a caller can size the buffer with one byte more for the terminator.
    if (text) {
        std::memcpy(text, property.text.constData(), size_t(property.text.size()));
        text[property.text.size()] = 0;
    }
    return property.text.size();
}

int ZKilnerPictureStore::AddObjectProperty(int id, const Property& property)
{
    auto it = m_objects.find(id);
    // Types are checked on entry because ObjectProperty chooses its result by them.
    if (it == m_objects.end() || property.type < 1 || property.type > 3)
        return 0;
    it->properties.append(property);
    return 1;
}
