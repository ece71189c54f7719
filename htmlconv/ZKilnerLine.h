#pragma once

#include <QByteArray>
#include <QVector>

// One line of an in-memory editor document: its 8-bit characters (a
// character above 255 as placeholder 1), one font id and one UTF-16 value
// per character, and the paragraph format, table cell and text frame it
// lies in.
struct ZKilnerLine
{
    QByteArray text;
    QVector<quint16> fonts;
    QVector<quint16> unicode;
    int paraId = 0;
    int cellId = 0;
    int frameId = 0;
};
