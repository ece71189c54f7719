#pragma once

// The character format the reference converter carries between RTF and
// HTML: bold, italic and underline.
struct CharacterFormat
{
    bool bold = false;
    bool italic = false;
    bool underline = false;

    bool operator==(const CharacterFormat& other) const
    {
        return bold == other.bold && italic == other.italic && underline == other.underline;
    }
    bool operator!=(const CharacterFormat& other) const { return !(*this == other); }
};
