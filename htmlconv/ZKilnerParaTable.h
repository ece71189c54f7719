#pragma once

#include "IKilnerEditor.h"

#include <QHash>
#include <QVector>

// The paragraph formats of one editor window: the twelve attributes, the list
// reference and the paragraph background. Format 0 is the plain paragraph;
// equal values always give the same id (a format is never stored twice).
class ZKilnerParaTable
{
public:
    struct Format
    {
        KilnerParaAttributes attributes;
        int listRef = 0;
        KilnerColor background = 0xFFFFFF;

        bool operator==(const Format& other) const;
    };

    ZKilnerParaTable();

    int Count() const { return m_formats.size(); }
    const Format* At(int id) const;
    // The id of a format with these values, added when there is none.
    int FindOrAdd(const Format& format);
    // The id of a format with these values, or -1.
    int Find(const Format& format) const;

private:
    QVector<Format> m_formats;
    QHash<Format, int> m_index;
};

uint qHash(const ZKilnerParaTable::Format& format, uint seed = 0);
