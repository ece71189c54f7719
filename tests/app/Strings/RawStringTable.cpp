/*
 * Reads a whole table in the constructor: the bytes are decoded to UTF-16 text, the text is cut at
 * CR LF, and each line is either counted as a comment or appended as an entry. The first failure
 * stores a message in m_error and ends the work, so validity rests on that message alone, and
 * entries parsed before the failure stay in the table. Lookups afterwards only read the finished
 * entries.
 */
#include "RawStringTable.h"

#include <QFile>
#include <QStringList>

RawStringTable::RawStringTable(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("cannot open ") + path;
        return;
    }
    QString text;
    if (!Decode(file.readAll(), text))
        return;
    if (!text.endsWith(QLatin1String("\r\n"))) {
        m_error = QStringLiteral("the last line does not end in CR LF");
        return;
    }
    // Without this, split() would return an empty element after the final CR LF, and ParseLine
    // would reject it as an empty line.
    text.chop(2);
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    for (int i = 0; i < lines.size(); ++i) {
        if (!ParseLine(lines[i], i + 1))
            return;
    }
}

const RawStringEntry* RawStringTable::Find(int id) const
{
    // Ids are not checked for duplicates while parsing, so the first entry in file order wins. The
    // pointer points into m_entries and lives no longer than the table.
    for (const RawStringEntry& entry : m_entries) {
        if (entry.id == id)
            return &entry;
    }
    return nullptr;
}

QString RawStringTable::GetText(int id) const
{
    const RawStringEntry* entry = Find(id);
    return entry ? entry->text : QString();
}

bool RawStringTable::Decode(const QByteArray& bytes, QString& text)
{
    if (bytes.size() < 2 || static_cast<unsigned char>(bytes[0]) != 0xFF ||
        static_cast<unsigned char>(bytes[1]) != 0xFE) {
        m_error = QStringLiteral("no UTF-16LE byte-order mark");
        return false;
    }
    if (bytes.size() % 2 != 0) {
        m_error = QStringLiteral("odd number of bytes");
        return false;
    }
    // The byte-order mark is left out of the text, so the code unit numbers in the messages below
    // count from the first unit after it.
    const int units = (bytes.size() - 2) / 2;
    text.resize(units);
    for (int i = 0; i < units; ++i) {
        const auto low = static_cast<unsigned char>(bytes[2 + 2 * i]);
        const auto high = static_cast<unsigned char>(bytes[3 + 2 * i]);
        text[i] = QChar(static_cast<ushort>(low | (high << 8)));
    }
    for (int i = 0; i < units; ++i) {
        const QChar c = text.at(i);
        // A valid pair is stepped over as a whole. A low half met on its own, or a high half
        // without a partner, falls to the next branch.
        if (c.isHighSurrogate() && i + 1 < units && QChar(text[i + 1]).isLowSurrogate()) {
            ++i;
        } else if (c.isSurrogate()) {
            m_error = QStringLiteral("unpaired surrogate at code unit %1").arg(i);
            return false;
        } else if (c == QChar(0xFEFF)) {
            m_error = QStringLiteral("stray byte-order mark at code unit %1").arg(i);
            return false;
        }
    }
    return true;
}

bool RawStringTable::ParseLine(const QString& line, int lineNumber)
{
    const QString where = QStringLiteral("line %1: ").arg(lineNumber);
    // Splitting has already removed each CR LF pair, so a CR or LF still in the line stands alone.
    if (line.contains(QLatin1Char('\r')) || line.contains(QLatin1Char('\n'))) {
        m_error = where + QStringLiteral("bare CR or LF");
        return false;
    }
    if (line.isEmpty()) {
        m_error = where + QStringLiteral("empty line");
        return false;
    }
    if (line.startsWith(QLatin1Char('/'))) {
        if (!line.startsWith(QLatin1String("//"))) {
            m_error = where + QStringLiteral("comment does not start with //");
            return false;
        }
        ++m_commentCount;
        return true;
    }
    const QStringList fields = line.split(QLatin1Char('\t'));
    if (fields.size() != 3) {
        m_error = where + QStringLiteral("%1 fields instead of 3").arg(fields.size());
        return false;
    }
    // The id field is a blank followed by a decimal number.
    const QString& idField = fields[1];
    bool ok = idField.size() > 1 && idField[0] == QLatin1Char(' ');
    int id = 0;
    if (ok) {
        // The digits are checked one by one because toInt() alone would also accept a sign, as in
        // " +5".
        for (int i = 1; i < idField.size() && ok; ++i)
            ok = idField[i] >= QLatin1Char('0') && idField[i] <= QLatin1Char('9');
        // " 5013" gives 5013; a number too large for int clears ok again and is refused below.
        if (ok)
            id = idField.mid(1).toInt(&ok);
    }
    if (!ok) {
        m_error = where + QStringLiteral("id field is not a blank and a decimal number");
        return false;
    }
    if (fields[0].isEmpty()) {
        m_error = where + QStringLiteral("empty symbolic name");
        return false;
    }
    m_entries.append({fields[0], id, fields[2]});
    return true;
}
