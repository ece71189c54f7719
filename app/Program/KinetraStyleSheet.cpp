#include "Program/KinetraStyleSheet.h"

#include <QFile>
#include <QStringList>
#include <QTextStream>

#include <cmath>
#include <limits>

namespace {

const QLatin1String kFontSize("font-size:");
const QLatin1String kPaddingMarker("PAD_FIX");

// Scales the value that follows "font-size:" in the line; a value that is not
// an integer followed by a two-letter unit and ";" is left as it is.
QString ScaleFontSize(const QString& line, double factor)
{
    const int key = line.indexOf(kFontSize);
    if (key < 0)
        return line;
    int start = key + kFontSize.size();
    while (start < line.size() && line.at(start).isSpace())
        ++start;
    int end = start;
    while (end < line.size() && line.at(end).isDigit())
        ++end;
    if (end == start)
        return line;
    // The unit and ";" follow the number ("12pt;").
    const int semicolon = line.indexOf(QLatin1Char(';'), end);
    if (semicolon != end + 2)
        return line;
    bool ok = false;
    const int size = line.mid(start, end - start).toInt(&ok);
    if (!ok)
        return line;
    // A size the factor takes past what a size can be stays as it is.
    const double product = std::trunc(size * factor);
    if (!(product <= double(std::numeric_limits<int>::max())) || product < 0.0)
        return line;
    const int scaled = int(product);
    if (scaled == size)
        return line;
    QString result = line;
    result.replace(start, end - start, QString::number(scaled));
    return result;
}

} // namespace

QString KinetraStyleSheet::GetResourcePath(int displayScale)
{
    return displayScale < 2 ? QStringLiteral(":/Resources/FlintStyleSheet.css")
                            : QStringLiteral(":/Resources/FlintStyleSheetHighDPI.css");
}

bool KinetraStyleSheet::NeedsScaling(const QString& languageAbbreviation)
{
    static const char* const prefixes[] = {"ar", "ch", "th", "jp"};
    for (const char* prefix : prefixes) {
        if (languageAbbreviation.startsWith(QLatin1String(prefix)))
            return true;
    }
    return false;
}

QString KinetraStyleSheet::Load(const QString& path, const QString& languageAbbreviation, bool rightToLeft)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // Every line end becomes "\n": "\r\n", and a lone "\r" too, which a read
    // in text mode would delete, joining the lines around it.
    QByteArray bytes = file.readAll();
    bytes.replace("\r\n", "\n");
    bytes.replace('\r', '\n');
    const QString sheet = QString::fromUtf8(bytes);
    if (!NeedsScaling(languageAbbreviation))
        return sheet;
    return Scale(sheet, kLargeScriptFactor, rightToLeft);
}

QString KinetraStyleSheet::Scale(const QString& sheet, double factor, bool rightToLeft)
{
    QStringList lines = sheet.split(QLatin1Char('\n'));
    // A sheet ending in a line feed has no further line after it.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    QString result;
    for (int i = 0; i < lines.size(); ++i) {
        QString line = ScaleFontSize(lines.at(i), factor);
        if (rightToLeft && line.contains(kPaddingMarker)) {
            // The marker stands above the line that pads menu items on the
            // right; in a right-to-left layout that padding belongs on the left.
            if (++i >= lines.size())
                break;
            line = lines.at(i);
            line.replace(QLatin1String("right"), QLatin1String("left"));
        }
        result += line;
        result += QLatin1Char('\n');
    }
    return result;
}
