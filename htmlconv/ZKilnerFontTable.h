#pragma once

#include "IKilnerEditor.h"

#include <QByteArray>
#include <QString>
#include <QHash>
#include <QVector>

// The fonts of one editor window. Font 0 is the window's default font; ids
// run from 0 without gaps. Fonts are also indexed by value, so finding a font
// of given values does not scan the table.
class ZKilnerFontTable
{
public:
    struct Font
    {
        QByteArray typeface;
        int points = 0;
        int style = 0;
        KilnerColor text = 0;
        KilnerColor background = 0xFFFFFF;
        int auxiliaryId = 0;
        int scalable = 0;
        int passThrough = 0;
        int charSet = 0;
        // The writing direction a run gives its font: 0 none, 1 left to
        // right, 2 right to left.
        int direction = 0;
        // The field a run of the font is (14 a hyperlink, 20 a picture's
        // source shown as its alternative text; 0 none) and its UTF-16 data.
        int fieldType = 0;
        QString fieldData;
        // The HTML size code the font was made with (0 none, 1-7 relative,
        // 101-107 absolute); fonts of different codes are different fonts.
        int htmlSize = 0;

        bool operator==(const Font& other) const;
    };

    // The longest typeface kept, without the terminator.
    static constexpr int TypefaceMax = 31;

    ZKilnerFontTable();

    int Count() const { return m_fonts.size(); }
    const Font* At(int id) const;
    // Redefines font `id`, or adds it when id is the count. Answers the id, -1
    // for an id past the end.
    int Define(int id, Font font);
    // The first font with these values, or -1.
    int Find(const Font& font) const;
    // Find, else add.
    int FindOrAdd(const Font& font);

private:
    static Font Normalised(Font font);
    void Unindex(int id);

    QVector<Font> m_fonts;
    QMultiHash<Font, int> m_index;
};

uint qHash(const ZKilnerFontTable::Font& font, uint seed = 0);
