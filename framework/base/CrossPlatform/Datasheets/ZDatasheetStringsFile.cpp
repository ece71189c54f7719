/*
 * Reads a text file of key=value lines into one table per section. The overload with a path opens
 * the file and checks its size before it hands over to the one with a device, which goes line by
 * line and remembers the section of the last header. Tables are added to, not cleared, so several
 * files can be read in turn, with later entries winning.
 */
#include "Datasheets/ZDatasheetStringsFile.h"

#include <QDebug>
#include <QFile>
#include <QTextStream>

namespace {

// The index is the Section value and also the index of the table, so the order must match the
// enum.
const char* const kHeaders[ZDatasheetStringsFile::SectionCount] = {
    "[UnitStrings]",   "[SensorStrings]",    "[MeasurementStrings]", "[GenericMeasurementStrings]",
    "[SymbolStrings]", "[InterfaceStrings]", "[DescriptionStrings]",
};

// The section a header line names, or -1 for any other line.
int SectionOfHeader(const QString& line)
{
    if (!line.startsWith(QLatin1Char('[')))
        return -1;
    for (int i = 0; i < ZDatasheetStringsFile::SectionCount; ++i) {
        if (line == QLatin1String(kHeaders[i]))
            return i;
    }
    return -1;
}

} // namespace

QString ZDatasheetStringsFile::GetSectionHeader(Section section)
{
    if (section < 0 || section >= SectionCount)
        return QString();
    return QString::fromLatin1(kHeaders[section]);
}

bool ZDatasheetStringsFile::Read(const QString& path, Tables& tables)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    if (file.size() > kMaxFileSize) {
        qDebug().noquote() << QStringLiteral("%1 is too large for a string table (%2 bytes); it is not read")
                                  .arg(path)
                                  .arg(file.size());
        return false;
    }
    Read(file, tables);
    return true;
}

void ZDatasheetStringsFile::Read(QIODevice& device, Tables& tables)
{
    QTextStream stream(&device);
    // UTF-8 unless a byte-order mark says otherwise.
    stream.setCodec("UTF-8");
    stream.setAutoDetectUnicode(true);
    int current = -1;
    QString line;
    bool first = true;
    while (stream.readLineInto(&line)) {
        if (first) {
            first = false;
            if (line.startsWith(QChar(0xFEFF)))
                line.remove(0, 1);
        }
        const int header = SectionOfHeader(line);
        if (header >= 0) {
            current = header;
            continue;
        }
        // A key needs at least one character before the first "=".
        const int equals = line.indexOf(QLatin1Char('='));
        // Entries before the first header belong to no table and are skipped.
        if (current < 0 || equals < 1)
            continue;
        // Only the first "=" divides the line: "a=b=c" stores "b=c" under "a". Blanks around it
        // are kept.
        tables[size_t(current)].insert(line.left(equals), line.mid(equals + 1));
    }
}
