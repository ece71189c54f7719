#include "ZKilnerPictureStore.h"

void ZKilnerPictureStore::AddPicture(int id, const QImage& image, int verticalAlign)
{
    Picture picture;
    picture.image = image;
    picture.verticalAlign = verticalAlign;
    picture.background = m_background;
    m_pictures.insert(id, picture);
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
    return {picture->width >= 0 ? picture->width : picture->image.width(),
            picture->height >= 0 ? picture->height : picture->image.height()};
}

int ZKilnerPictureStore::CreateMap(const QByteArray& name)
{
    if (name.isEmpty())
        return 0;
    m_maps.append(ImageMap{name, {}});
    return m_maps.size();
}

int ZKilnerPictureStore::FindMap(const QByteArray& name) const
{
    const QByteArray wanted = name.toLower();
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

const ZKilnerPictureStore::ImageMap* ZKilnerPictureStore::MapById(int map) const
{
    return map >= 1 && map <= m_maps.size() ? &m_maps[map - 1] : nullptr;
}

const ZKilnerPictureStore::EmbeddedObject* ZKilnerPictureStore::Object(int id) const
{
    auto it = m_objects.constFind(id);
    return it == m_objects.constEnd() ? nullptr : &it.value();
}
