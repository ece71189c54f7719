/*
 * Turns the raw bytes of a string table into lines, fields and numbers. Reading decodes the whole
 * file first and splits it afterwards, so line ends are found among characters, not bytes. The
 * ignore test, field split and number parsers then work on single lines or fields. No state is
 * kept between calls.
 */
#include "Foundation/Settings/ZStringTableFile.h"

#include <QFile>

bool ZStringTableFile::ReadLines(const QString& path, QStringList& lines, Fallback fallback)
{
    lines.clear();
    // Binary mode: text mode would drop 0x0D bytes, which are half of many UTF-16
    // characters (U+010D, the Czech c with caron, is 0D 01).
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    // readAll has no failure result of its own, so a broken read shows only in the error state;
    // the list is then left empty.
    if (file.error() != QFileDevice::NoError)
        return false;
    lines = SplitLines(Decode(bytes, fallback));
    return true;
}

QString ZStringTableFile::Decode(const QByteArray& bytes, Fallback fallback)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const int size = bytes.size();
    if (size >= 2 && ((data[0] == 0xFF && data[1] == 0xFE) || (data[0] == 0xFE && data[1] == 0xFF))) {
        const bool littleEndian = data[0] == 0xFF;
        // The division drops an odd last byte: FF FE 0D 01 41 gives (5 - 2) / 2 = 1 unit, U+010D.
        const int units = (size - 2) / 2;
        QString text(units, Qt::Uninitialized);
        QChar* out = text.data();
        for (int i = 0; i < units; ++i) {
            const unsigned char a = data[2 + 2 * i];
            const unsigned char b = data[3 + 2 * i];
            out[i] =
                QChar(littleEndian ? static_cast<ushort>(a | (b << 8)) : static_cast<ushort>(b | (a << 8)));
        }
        return text;
    }
    if (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF)
        return QString::fromUtf8(bytes.constData() + 3, size - 3);
    if (fallback == Fallback::Local8Bit)
        return QString::fromLocal8Bit(bytes);
    return QString::fromUtf8(bytes);
}

QStringList ZStringTableFile::SplitLines(const QString& text)
{
    // "a\r\nb\n" splits into "a\r", "b" and "", and ends as "a" and "b".
    QStringList lines = text.split(QLatin1Char('\n'));
    // A final line end does not start another line.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    return lines;
}

bool ZStringTableFile::IsIgnored(const QString& line)
{
    return line.isEmpty() || line.at(0) == QLatin1Char('/');
}

QStringList ZStringTableFile::SplitFields(const QString& line)
{
    return line.split(QLatin1Char('\t'), Qt::KeepEmptyParts);
}

int ZStringTableFile::ParseDecimalId(const QString& field)
{
    bool ok = false;
    const int id = field.trimmed().toInt(&ok, 10);
    // A field "0" and an unreadable or overflowing one both give 0.
    return ok ? id : 0;
}

int ZStringTableFile::ParseHexadecimal(const QString& field)
{
    bool ok = false;
    // Base 16 accepts an optional "0x" prefix.
    const int value = field.trimmed().toInt(&ok, 16);
    // "0x1F" gives 31; "80000000" does not fit an int and gives 0.
    return ok ? value : 0;
}
