/*
 * Rewrites point sizes in style sheets as pixels, filters text down to identifier characters, and
 * answers two simple questions about a string. The functions are independent of each other and
 * keep no state between calls beyond one compiled pattern.
 */
#include "Foundation/Bytes/TextHelpers.h"

#include <QRegularExpression>
#include <QVector>

#include <climits>
#include <cmath>

namespace {

bool IsSubscript(uint c)
{
    // Subscript digits need this test of their own because QChar::isDigit accepts decimal digits
    // only.
    return (c >= 0x2080 && c <= 0x2094) || (c >= 0x1D62 && c <= 0x1D6A);
}

bool IsIdentifierPart(uint c)
{
    return QChar::isLetter(c) || QChar::isDigit(c) || c == '_' || c == '.' || IsSubscript(c);
}

int PointsToPixels(double points, int dpi)
{
    // Rounds down: 10 points at 96 dpi are 13.33, so 13. The range tests below must precede the
    // cast, since converting an out-of-range double to int is undefined.
    const double pixels = std::floor(points / 72.0 * dpi);
    if (!std::isfinite(pixels))
        return 0;
    if (pixels >= double(INT_MAX))
        return INT_MAX;
    if (pixels <= double(INT_MIN))
        return INT_MIN;
    return int(pixels);
}

} // namespace

void ConvertHtmlFontSizesToPixels(QString& styleSheet, int dpi)
{
    if (dpi == 72)
        return;
    static const QRegularExpression fontSize(QStringLiteral("(font-size:)(\\d*\\.\\d+|\\d*)(pt;)"));
    int from = 0;
    for (;;) {
        const QRegularExpressionMatch match = fontSize.match(styleSheet, from);
        if (!match.hasMatch())
            break;
        // QString::toDouble reads the C locale's form; an empty size reads 0.
        const double points = match.captured(2).toDouble();
        const QString replacement = QStringLiteral("font-size:%1px;").arg(PointsToPixels(points, dpi));
        styleSheet.replace(match.capturedStart(), match.capturedLength(), replacement);
        // The search resumes behind the new text, whose length may differ from the old.
        from = match.capturedStart() + replacement.size();
    }
}

bool SanitiseIdentifier(const QString& text, QString& out)
{
    if (text.isEmpty())
        return false;
    // Whole code points are judged, so a surrogate pair is kept or dropped as one character.
    const QVector<uint> codePoints = text.toUcs4();
    bool dropped = false;
    for (int i = 0; i < codePoints.size(); ++i) {
        const uint c = codePoints.at(i);
        const bool keep = i == 0 ? QChar::isLetter(c) : IsIdentifierPart(c);
        if (keep)
            out += QString::fromUcs4(&c, 1);
        else
            dropped = true;
    }
    return dropped;
}

qint64 TextByteSize(const QString& text)
{
    // Widened before doubling, so the product cannot overflow an int.
    return qint64(text.size()) * 2;
}

bool ContainsDigit(const QString& text)
{
    for (QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            return true;
    return false;
}
