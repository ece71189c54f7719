/*
 * Builds a profile from an element's attributes and has no failure result: each attribute is read
 * on its own with a fallback, and afterwards the two ends of each axis are checked together. The
 * order matters, because a missing scale first becomes 0.0 and only the pair shows whether a range
 * is left.
 */
#include "Game/KNProfileReader.h"

#include "Foundation/Xml/ZXmlHelpers.h"

#include <QDebug>
#include <QDomElement>

#include <cmath>

namespace {

double ReadScale(const QDomElement& element, const QString& name)
{
    double value = 0.0;
    return StoredTextToDouble(element.attribute(name), value) ? value : 0.0;
}

int ReadInt(const QDomElement& element, const QString& name)
{
    qint32 value = 0;
    return StoredTextToInt(element.attribute(name), value) ? value : 0;
}

// Keeps the axis when both ends are finite and ordered, else takes the
// default range.
void CheckAxis(double& low, double& high, double defaultLow, double defaultHigh, const char* axis)
{
    if (std::isfinite(low) && std::isfinite(high) && low < high)
        return;
    qWarning("A profile's %s axis %g..%g is not a range; it shows %g..%g", axis, low, high, defaultLow,
             defaultHigh);
    low = defaultLow;
    high = defaultHigh;
}

} // namespace

KNProfile KNProfileReader::Read(const QDomElement& element, int& type)
{
    // Supplies only the fallback ranges. Every field of the profile itself is overwritten below,
    // so a missing startCondition gives 0 and not the default 3.
    const KNProfile defaults;
    KNProfile profile;
    profile.DependentAxisId = QUuid(element.attribute(QStringLiteral("DependentAxisId")));
    profile.UedId = QUuid(element.attribute(QStringLiteral("UedId")));
    profile.TimeId = QUuid(element.attribute(QStringLiteral("TimeId")));
    profile.scaleXMin = ReadScale(element, QStringLiteral("scaleXMin"));
    profile.scaleXMax = ReadScale(element, QStringLiteral("scaleXMax"));
    profile.scaleYMin = ReadScale(element, QStringLiteral("scaleYMin"));
    profile.scaleYMax = ReadScale(element, QStringLiteral("scaleYMax"));
    // Both ends are replaced together or not at all. With scaleXMax missing, -3 gives the range
    // -3..0, which is kept, while 2 gives 2..0, which becomes -3..10.
    CheckAxis(profile.scaleXMin, profile.scaleXMax, defaults.scaleXMin, defaults.scaleXMax, "time");
    CheckAxis(profile.scaleYMin, profile.scaleYMax, defaults.scaleYMin, defaults.scaleYMax, "measurement");
    profile.IconName = element.attribute(QStringLiteral("IconName"));
    profile.startCondition = ReadInt(element, QStringLiteral("startCondition"));
    profile.stopCondition = ReadInt(element, QStringLiteral("stopCondition"));
    type = ReadInt(element, QStringLiteral("ProfileType"));
    return profile;
}
