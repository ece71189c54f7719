/*
 * Stores a colour as four integer attributes of an XML element and reads it back. Both functions
 * first settle on a target element and give up with false when there is none; after that, writing
 * cannot report a failure, while reading can still fail on each attribute. Attribute names and
 * order must match between the two.
 */
#include "Plot/ColorElement.h"

#include "Foundation/Xml/ZXmlHelpers.h"

#include <QColor>
#include <QDomDocument>
#include <QDomElement>

bool WriteColorElement(QDomElement parent, const QString& name, const QColor& color)
{
    QDomElement target = CreateChildElement(parent, name);
    if (target.isNull())
        return false;
    WriteIntAttribute(target, QStringLiteral("R"), color.red());
    WriteIntAttribute(target, QStringLiteral("G"), color.green());
    WriteIntAttribute(target, QStringLiteral("B"), color.blue());
    WriteIntAttribute(target, QStringLiteral("A"), color.alpha());
    return true;
}

bool ReadColorElement(const QDomNode& parent, const QString& name, QColor& color)
{
    if (name.isEmpty())
        return false;
    const QDomElement element = parent.firstChildElement(name);
    if (element.isNull())
        return false;
    const QString names[4] = {QStringLiteral("R"), QStringLiteral("G"), QStringLiteral("B"),
                              QStringLiteral("A")};
    // The colour is changed in place, so a failure midway leaves it mixed: with R="10" and
    // G="300", red becomes 10 and the other three channels keep the caller's values.
    for (int i = 0; i < 4; ++i) {
        qint32 value = 0;
        // Out of 0..255 is refused as well: QColor would warn and go invalid.
        if (!StoredTextToInt(element.attribute(names[i]), value) || value < 0 || value > 255)
            return false;
        switch (i) {
        case 0:
            color.setRed(value);
            break;
        case 1:
            color.setGreen(value);
            break;
        case 2:
            color.setBlue(value);
            break;
        default:
            color.setAlpha(value);
            break;
        }
    }
    return true;
}
