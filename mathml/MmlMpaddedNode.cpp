/*
 * Computes a padded box from the child's rectangle and the node's own attributes, while the child
 * stays at the origin. Each attribute is read against the child's matching measure, which also
 * stands in when the attribute is absent or unreadable.
 */
#include "MmlMpaddedNode.h"

#include "MmlAttributeValues.h"

void MmlMpaddedNode::layoutSymbol()
{
    if (MmlNode* child = firstChild())
        child->setRelativeOrigin(QPoint(0, 0));
}

int MmlMpaddedNode::interpretSpacing(QString value, int base, bool* ok) const
{
    const QString original = value;
    const auto fail = [&] {
        qWarning("MmlMpaddedNode::interpretSpacing(): could not parse \"%s\"",
                 original.toLatin1().constData());
        if (ok)
            *ok = false;
        return 0;
    };
    // With spaces gone, "0.5 height" and "0.5height" read alike.
    value.remove(QLatin1Char(' '));

    QChar sign;
    int at = 0;
    if (value.startsWith(QLatin1Char('+')) || value.startsWith(QLatin1Char('-')))
        sign = value[at++];
    const int factorStart = at;
    while (at < value.size() && (value[at].isDigit() || value[at] == QLatin1Char('.')))
        ++at;
    bool read = false;
    float factor = value.mid(factorStart, at - factorStart).toFloat(&read);
    // A value without digits, such as "+em", fails here because an empty number cannot be read.
    if (!read || !(factor >= 0.0f))
        return fail();
    if (at < value.size() && value[at] == QLatin1Char('%')) {
        factor /= 100.0f;
        ++at;
    }

    const QString unit = value.mid(at);
    const QRect cr = firstChild() ? firstChild()->ownRect() : QRect(0, 0, 0, 0);
    double unitSize = 0;
    if (unit.isEmpty()) {
        // Without a unit the number multiplies the base: for a base of 20, "150%" gives 30 and "2"
        // gives 40.
        unitSize = base;
    } else if (unit == QLatin1String("width")) {
        unitSize = cr.width();
    } else if (unit == QLatin1String("height")) {
        // Tops above the baseline are negative, so the sign is turned to get a height.
        unitSize = -cr.top();
    } else if (unit == QLatin1String("depth")) {
        unitSize = cr.bottom();
    } else {
        bool unitRead = false;
        // Any other unit is measured by having the base class read one of it, such as "1em".
        unitSize = MmlNode::interpretSpacing(QLatin1Char('1') + unit, &unitRead);
        if (!unitRead)
            return fail();
    }

    const double amount = double(factor) * unitSize;
    if (ok)
        *ok = true;
    // A sign makes the amount a change to the base: for a base of 20, "+50%" gives 30, "-50%"
    // gives 10, and a plain "50%" also gives 10.
    if (sign == QLatin1Char('+'))
        return MmlAttributeValues::clampLength(base + amount);
    if (sign == QLatin1Char('-'))
        return MmlAttributeValues::clampLength(base - amount);
    return MmlAttributeValues::clampLength(amount);
}

int MmlMpaddedNode::attributeValue(const char* name, int base) const
{
    const QString value = ownAttribute(QLatin1String(name));
    if (value.isNull())
        return base;
    bool ok = false;
    const int result = interpretSpacing(value, base, &ok);
    return ok ? result : base;
}

QRect MmlMpaddedNode::symbolRect() const
{
    const QRect cr = firstChild() ? firstChild()->ownRect() : QRect(0, 0, 0, 0);
    // The base is 0 here, so "1em" and "+1em" mean the same.
    const int lspace = attributeValue("lspace", 0);
    const int width = attributeValue("width", cr.width());
    const int height = attributeValue("height", -cr.top());
    const int depth = attributeValue("depth", cr.bottom());
    // A box never has a negative size.
    return QRect(-lspace, -height, qMax(0, MmlAttributeValues::clampLength(double(lspace) + width)),
                 qMax(0, MmlAttributeValues::clampLength(double(height) + depth)));
}
