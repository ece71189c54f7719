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
        // Given by the reader on top of the attributes: the direction (1
        // left to right, 2 right to left), the block value and height, the
        // rule colour and height, the block box the paragraph lies in.
        int direction = 0;
        int blockValue = 0;
        int blockHeight = 0;
        KilnerColor ruleColor = 0;
        int ruleHeight = 0;
        int blockBox = 0;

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
