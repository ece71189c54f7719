/*
 * Keeps each font twice: in a list whose index is the font's id, and in a hash from the font's
 * values to its id. Define changes both together, so a search by value and a lookup by id agree.
 * Values are normalised when stored and again when searched for, so an overlong typeface still
 * finds its shortened entry.
 */
#include "ZKilnerFontTable.h"

#include <algorithm>

bool ZKilnerFontTable::Font::operator==(const Font& other) const
{
    return typeface.compare(other.typeface, Qt::CaseInsensitive) == 0 && points == other.points &&
           style == other.style && text == other.text && background == other.background &&
           auxiliaryId == other.auxiliaryId && scalable == other.scalable &&
           passThrough == other.passThrough && charSet == other.charSet && direction == other.direction &&
           fieldType == other.fieldType && fieldData == other.fieldData && htmlSize == other.htmlSize;
}

uint qHash(const ZKilnerFontTable::Font& font, uint seed)
{
    // Equality ignores the typeface's case, so the hash must too: "Arial" and "ARIAL" are equal
    // and have to hash alike.
    uint h = qHash(font.typeface.toLower(), seed);
    for (int v : {font.points, font.style, int(font.text), int(font.background), font.auxiliaryId,
                  font.scalable, font.passThrough, font.charSet, font.direction, font.fieldType, font.htmlSize})
        h = h * 31u + uint(v);
    h ^= qHash(font.fieldData);
    return h;
}

ZKilnerFontTable::ZKilnerFontTable()
{
    Font base;
    base.typeface = "Arial";
    base.points = 12;
    Define(0, base);
}

const ZKilnerFontTable::Font* ZKilnerFontTable::At(int id) const
{
    if (id < 0 || id >= m_fonts.size())
        return nullptr;
    return &m_fonts[id];
}

ZKilnerFontTable::Font ZKilnerFontTable::Normalised(Font font)
{
    font.typeface.truncate(TypefaceMax);
    font.points = std::max(font.points, 1);
    return font;
}

void ZKilnerFontTable::Unindex(int id)
{
    m_index.remove(m_fonts[id], id);
}

int ZKilnerFontTable::Define(int id, Font font)
{
    if (id < 0 || id > m_fonts.size())
        return -1;
    font = Normalised(font);
    if (id == m_fonts.size()) {
        m_fonts.append(font);
    } else {
        // Must come before the overwrite, as the old values still in the list are the key of the
        // entry to remove.
        Unindex(id);
        m_fonts[id] = font;
    }
    m_index.insert(font, id);
    return id;
}

int ZKilnerFontTable::Find(const Font& font) const
{
    const Font key = Normalised(font);
    int best = -1;
    // Redefining can give two ids the same values; the hash keeps such entries adjacent, and the
    // lowest id wins.
    for (auto it = m_index.constFind(key); it != m_index.constEnd() && it.key() == key; ++it) {
        if (best < 0 || it.value() < best)
            best = it.value();
    }
    return best;
}

int ZKilnerFontTable::FindOrAdd(const Font& font)
{
    const int found = Find(font);
    return found >= 0 ? found : Define(m_fonts.size(), font);
}
