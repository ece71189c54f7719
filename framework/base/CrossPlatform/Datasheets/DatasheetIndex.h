#pragma once

// How the datasheet set's index file is read: attributes as the format
// writes them, unit codes, and walks over a container's children. Shared by
// the datasheet manager and its collaborators.

#include "Foundation/Xml/ZXmlHelpers.h"

#include <QDomDocument>
#include <QDomElement>
#include <QStringList>

#include <cmath>
#include <limits>

namespace DatasheetIndex {

// An int attribute of the datasheet format: blanks allowed; absent reads as
// the given default, unparsable as 0.
inline int ReadInt(const QDomElement& element, const QString& name, int absent = 0)
{
    if (!element.hasAttribute(name))
        return absent;
    qint32 value = 0;
    return StoredTextToInt(element.attribute(name), value) ? value : 0;
}

// A real attribute: C locale; absent, unparsable or not finite reads as 0.
inline double ReadReal(const QDomElement& element, const QString& name)
{
    double value = 0.0;
    if (!StoredTextToDouble(element.attribute(name), value) || !std::isfinite(value))
        return 0.0;
    return value;
}

inline bool ReadFlag(const QDomElement& element, const QString& name)
{
    return ReadInt(element, name) != 0;
}

// "major.minor" from the first four characters: major x 65536 + minor; any
// character other than a digit or the first "." is skipped.
inline int PackVersion(const QString& text)
{
    int major = 0;
    int minor = 0;
    bool afterDot = false;
    for (const QChar c : text.left(4)) {
        if (c == QLatin1Char('.') && !afterDot) {
            afterDot = true;
        } else if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            int& part = afterDot ? minor : major;
            part = part * 10 + (c.unicode() - '0');
        }
    }
    return major * 65536 + minor;
}

// Group ID x 256 + unit ID. Unit IDs belong in 0 to 255; a file that breaks
// that rule still gets the sum (so ID 300 in group 2 reads as 812), but a sum
// beyond the range of a code is no unit.
inline int UnitCode(int groupId, int unitId)
{
    const qint64 code = qint64(groupId) * 256 + unitId;
    if (code < std::numeric_limits<int>::min() || code > std::numeric_limits<int>::max())
        return -1;
    return int(code);
}

inline int UnitCode(int groupId, const QDomElement& unit)
{
    return UnitCode(groupId, ReadInt(unit, QStringLiteral("ID")));
}

// A list attribute: items at "," with empty items dropped.
inline QStringList ReadList(const QDomElement& element, const QString& name)
{
    return element.attribute(name).split(QLatin1Char(','), Qt::SkipEmptyParts);
}

inline QDomElement Container(const QDomDocument& document, const QString& name)
{
    return document.documentElement().firstChildElement(name);
}

// Walks the children of a container element with one tag name, in order.
template <typename Visit>
inline void ForEachChild(const QDomElement& parent, const QString& name, Visit visit)
{
    for (QDomElement child = parent.firstChildElement(name); !child.isNull();
         child = child.nextSiblingElement(name)) {
        if (!visit(child))
            return;
    }
}

} // namespace DatasheetIndex
