/*
 * Stores spectrum settings as attributes of one XML element and restores them from it. Write and
 * Read share the attribute names, so a name changed in one must change in the other. Numbers are
 * formatted and parsed independently of the user's locale. Missing or unreadable numbers become 0,
 * except the unit type, whose absence and damage are reported separately through flags.
 */
#include "DataBundles/ZFFTProperties.h"

#include "DataStore/Values/ZUnitType.h"

#include <QDomDocument>
#include <QLocale>

namespace {

// Seventeen significant digits let any finite double survive the round trip: 0.1 is written as
// 0.10000000000000001 and parses back to the same value. The C locale keeps the decimal point a
// dot.
QString SpectrumNumber(double value)
{
    return QLocale::c().toString(value, 'g', 17);
}

double ReadSpectrumDouble(const QDomElement& element, const QString& name)
{
    bool ok = false;
    const double value = QLocale::c().toDouble(element.attribute(name), &ok);
    return ok ? value : 0.0;
}

// Text that is absent, negative or too large for unsigned fails to parse and gives 0, so the
// caller cannot tell it from a stored 0.
unsigned ReadSpectrumUnsigned(const QDomElement& element, const QString& name)
{
    bool ok = false;
    const unsigned value = element.attribute(name).toUInt(&ok, 10);
    return ok ? value : 0u;
}

const QString kUnitTypeAttribute = QStringLiteral("BundleFFTIndependentAxisUnitType");

// The highest unit code: the last of the special codes.
constexpr int kLastUnitCode = ZData::UserDefinedUnit + 0xFF;

} // namespace

// The element is created by the document but not inserted in its tree; the caller has to append
// it.
QDomElement ZFFTProperties::Write(QDomDocument& document) const
{
    QDomElement properties = document.createElement(ElementName());
    properties.setAttribute(QStringLiteral("BundleFFTNormalization"), normalization ? 1 : 0);
    properties.setAttribute(QStringLiteral("BundleFFTIdealSampleRequired"), idealSampleRequired);
    properties.setAttribute(QStringLiteral("BundleFFTCurrentSampleRequired"), currentSampleRequired);
    properties.setAttribute(QStringLiteral("BundleFFTBuffPosSize"), buffPosSize);
    properties.setAttribute(QStringLiteral("BundleFFTLastBuffPos"), lastBuffPos);
    properties.setAttribute(QStringLiteral("BundleFFTMinimumXAxis"), SpectrumNumber(minimumXAxis));
    properties.setAttribute(QStringLiteral("BundleFFTMaximumXAxis"), SpectrumNumber(maximumXAxis));
    properties.setAttribute(QStringLiteral("BundleFFTSamplingFrequency"), SpectrumNumber(samplingFrequency));
    properties.setAttribute(QStringLiteral("BundleFFTMaximumSampleSize"), maximumSampleSize);
    properties.setAttribute(kUnitTypeAttribute, unitType);
    return properties;
}

ZFFTProperties ZFFTProperties::Read(const QDomElement& properties)
{
    ZFFTProperties read;
    read.maximumSampleSize = ReadSpectrumUnsigned(properties, QStringLiteral("BundleFFTMaximumSampleSize"));
    read.minimumXAxis = ReadSpectrumDouble(properties, QStringLiteral("BundleFFTMinimumXAxis"));
    read.maximumXAxis = ReadSpectrumDouble(properties, QStringLiteral("BundleFFTMaximumXAxis"));
    read.samplingFrequency = ReadSpectrumDouble(properties, QStringLiteral("BundleFFTSamplingFrequency"));
    // Write stores 1 or 0, but any nonzero number reads as true.
    read.normalization = ReadSpectrumUnsigned(properties, QStringLiteral("BundleFFTNormalization")) != 0;
    read.idealSampleRequired =
        ReadSpectrumUnsigned(properties, QStringLiteral("BundleFFTIdealSampleRequired"));
    read.currentSampleRequired =
        ReadSpectrumUnsigned(properties, QStringLiteral("BundleFFTCurrentSampleRequired"));
    read.buffPosSize = ReadSpectrumUnsigned(properties, QStringLiteral("BundleFFTBuffPosSize"));
    read.lastBuffPos = ReadSpectrumUnsigned(properties, QStringLiteral("BundleFFTLastBuffPos"));
    // There are three outcomes. Without the attribute, both flags and unitType keep their
    // defaults; a whole number from NoUnit to kLastUnitCode inclusive sets hasUnitType and the
    // value; anything else, such as "abc", sets only unitTypeDamaged and leaves unitType at its
    // default.
    if (properties.hasAttribute(kUnitTypeAttribute)) {
        bool ok = false;
        const int unitType = properties.attribute(kUnitTypeAttribute).toInt(&ok, 10);
        if (ok && unitType >= ZData::NoUnit && unitType <= kLastUnitCode) {
            read.hasUnitType = true;
            read.unitType = unitType;
        } else {
            read.unitTypeDamaged = true;
        }
    }
    return read;
}
