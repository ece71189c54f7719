/*
 * Formats a buffer as rows of hexadecimal fields and characters and sends each row to qDebug as
 * its own message.
 */
#include "Foundation/Bytes/HexDump.h"

#include <QDebug>
#include <QString>

namespace {

const char kHexDigits[] = "0123456789abcdef";

QString OffsetText(qint64 offset)
{
    // The padding is a minimum width: offset 16 gives "0010", while 0x12340 keeps all five digits.
    return QString::number(offset, 16).rightJustified(4, QLatin1Char('0'));
}

} // namespace

void HexDump(const void* bytes, qint64 count)
{
    const uchar* data = static_cast<const uchar*>(bytes);
    if (!data || count <= 0)
        return;
    for (qint64 offset = 0; offset < count; offset += 16) {
        QString fields;
        QString characters;
        fields.reserve(48);
        characters.reserve(16);
        for (int i = 0; i < 16; ++i) {
            if (offset + i < count) {
                const uchar byte = data[offset + i];
                fields += QLatin1Char(kHexDigits[byte >> 4]);
                fields += QLatin1Char(kHexDigits[byte & 0xF]);
                fields += QLatin1Char(' ');
                characters += (byte >= 0x20 && byte <= 0x7E) ? QLatin1Char(char(byte)) : QLatin1Char('.');
            } else {
                // Three spaces stand in for a missing byte so that the character column stays
                // aligned; 18 bytes leave 14 such gaps in the second row.
                fields += QLatin1String("   ");
                characters += QLatin1Char(' ');
            }
        }
        qDebug().noquote() << OffsetText(offset) + QLatin1String(": ") + fields + characters;
    }
}
