/*
 * Turns the state of the scale values into attributes of one XML element and back. Write stores
 * the fields as they stand. Read fills a fresh state from the attributes, passes it through
 * Sanitize and only then copies it over the caller's, so a missing element leaves the caller's
 * state as it was. The range ends, unit range, mantissa, first division and division size pass
 * through without any check here.
 */
#include "Plot/ZLinearScaleValuesPersistence.h"

#include "Foundation/Xml/ZXmlHelpers.h"
#include "Plot/ZLinearScaleValues.h"

#include <QDomDocument>
#include <QDomElement>
#include <algorithm>
#include <cmath>

namespace {

// These names are the saved format. After renaming one, a file written earlier would read as 0 for
// that value, or as the plain range end for the two last commanded ones.
const QString kScaleElement = QStringLiteral("ZLinearAxisScaleValueController");
const QString kLockEndPoints = QStringLiteral("ZLASVCLockEndPoints");
const QString kManualScale = QStringLiteral("ZLASVCManuallyControlScaleSettings");
const QString kTickIndex = QStringLiteral("ZLASVCCurrentlySelectedTickSettingsIndex");
const QString kManualMinor = QStringLiteral("ZLASVCManuallyControlMinorDivisionCount");
const QString kMinorIndex = QStringLiteral("ZLASVCCurrentlySelectedMinorDivisionIndex");
const QString kMinimum = QStringLiteral("ZLASVCMinimumUnitValue");
const QString kMaximum = QStringLiteral("ZLASVCMaximumUnitValue");
const QString kUnitRange = QStringLiteral("ZLASVCUnitRange");
const QString kDesired = QStringLiteral("ZLASVCDesiredNumberOfMajorDivisions");
const QString kMajorCount = QStringLiteral("ZLASVCNumberOfMajorDivisions");
const QString kMinorCount = QStringLiteral("ZLASVCNumberOfMinorDivisions");
const QString kFirst = QStringLiteral("ZLASVCFirstMajorDivisionValue");
const QString kSize = QStringLiteral("ZLASVCMajorDivisionSize");
const QString kMantissa = QStringLiteral("ZLASVCUnitRangeMantissa");
const QString kExponent = QStringLiteral("ZLASVCUnitRangeExponent");
const QString kLastMinimum = QStringLiteral("ZLASVCLastCommandedMinimum");
const QString kLastMaximum = QStringLiteral("ZLASVCLastCommandedMaximum");

// A missing or unreadable attribute reads as 0.
int ReadScaleInt(const QDomElement& element, const QString& name)
{
    // The converted value counts only when the conversion reports success, so text it rejects
    // gives 0 as well.
    qint32 value = 0;
    return StoredTextToInt(element.attribute(name), value) ? value : 0;
}

double ReadScaleDouble(const QDomElement& element, const QString& name)
{
    double value = 0.0;
    return StoredTextToDouble(element.attribute(name), value) ? value : 0.0;
}

} // namespace

// The new element is created by the document the node belongs to and appended only once its
// attributes are set. Calling this twice on one node leaves two elements, of which Read takes the
// first.
void ZLinearScaleValuesPersistence::Write(const ZScaleState& state, QDomNode& node)
{
    QDomDocument document = node.isDocument() ? node.toDocument() : node.ownerDocument();
    QDomElement element = document.createElement(kScaleElement);
    if (element.isNull())
        return;
    // Flags are stored as 1 or 0; on reading, any number other than 0 counts as true.
    WriteIntAttribute(element, kLockEndPoints, state.lockEndPoints ? 1 : 0);
    WriteIntAttribute(element, kManualScale, state.manualScaleControl ? 1 : 0);
    WriteIntAttribute(element, kTickIndex, state.tickSettingsIndex);
    WriteIntAttribute(element, kManualMinor, state.manualMinorControl ? 1 : 0);
    WriteIntAttribute(element, kMinorIndex, state.minorDivisionIndex);
    WriteDoubleAttribute(element, kMinimum, state.minimum);
    WriteDoubleAttribute(element, kMaximum, state.maximum);
    WriteDoubleAttribute(element, kUnitRange, state.unitRange);
    WriteDoubleAttribute(element, kDesired, state.desiredMajorCount);
    WriteDoubleAttribute(element, kMajorCount, state.majorCount);
    WriteDoubleAttribute(element, kMinorCount, state.minorCount);
    WriteDoubleAttribute(element, kFirst, state.firstMajorValue);
    WriteDoubleAttribute(element, kSize, state.divisionSize);
    WriteDoubleAttribute(element, kMantissa, state.mantissa);
    WriteDoubleAttribute(element, kExponent, state.exponent);
    WriteDoubleAttribute(element, kLastMinimum, state.lastCommandedMinimum);
    WriteDoubleAttribute(element, kLastMaximum, state.lastCommandedMaximum);
    node.appendChild(element);
}

// True means only that the element was there. An element without attributes still succeeds and
// gives a range of 0 to 0, which the caller has to judge.
bool ZLinearScaleValuesPersistence::Read(const QDomNode& node, int tickSettingsCount, ZScaleState& state)
{
    const QDomElement element = node.firstChildElement(kScaleElement);
    if (element.isNull())
        return false;
    // The minor division index is written but not read back; Sanitize sets it to 0 in any case.
    ZScaleState read;
    read.lockEndPoints = ReadScaleInt(element, kLockEndPoints) != 0;
    read.manualScaleControl = ReadScaleInt(element, kManualScale) != 0;
    read.tickSettingsIndex = ReadScaleInt(element, kTickIndex);
    read.manualMinorControl = ReadScaleInt(element, kManualMinor) != 0;
    read.minimum = ReadScaleDouble(element, kMinimum);
    read.maximum = ReadScaleDouble(element, kMaximum);
    read.unitRange = ReadScaleDouble(element, kUnitRange);
    read.desiredMajorCount = ReadScaleDouble(element, kDesired);
    read.majorCount = ReadScaleDouble(element, kMajorCount);
    read.minorCount = ReadScaleDouble(element, kMinorCount);
    read.firstMajorValue = ReadScaleDouble(element, kFirst);
    read.divisionSize = ReadScaleDouble(element, kSize);
    read.mantissa = ReadScaleDouble(element, kMantissa);
    read.exponent = ReadScaleDouble(element, kExponent);
    // An element lacking these attributes takes its plain range as the last commanded one. The
    // test is for presence, because reading a missing attribute would give 0, which is also a
    // valid end.
    read.lastCommandedMinimum =
        element.hasAttribute(kLastMinimum) ? ReadScaleDouble(element, kLastMinimum) : read.minimum;
    read.lastCommandedMaximum =
        element.hasAttribute(kLastMaximum) ? ReadScaleDouble(element, kLastMaximum) : read.maximum;
    Sanitize(read, tickSettingsCount);
    state = read;
    return true;
}

void ZLinearScaleValuesPersistence::Sanitize(ZScaleState& state, int tickSettingsCount)
{
    // An empty table still gives the bounds 0 to 0, since clamp needs its lower bound not to
    // exceed the upper. With three settings, an index of 9 becomes 2 and -4 becomes 0.
    const int last = std::max(0, tickSettingsCount - 1);
    state.tickSettingsIndex = std::clamp(state.tickSettingsIndex, 0, last);
    state.minorDivisionIndex = 0;
    // Tested first because NaN would pass through both round and clamp unchanged.
    if (!std::isfinite(state.exponent))
        state.exponent = 0.0;
    // The exponent is kept whole, so 2.6 becomes 3. Ten to the power of either bound is still a
    // finite, nonzero double.
    state.exponent = std::clamp(std::round(state.exponent), -305.0, 306.0);
    if (!std::isfinite(state.majorCount) || state.majorCount < 1.0)
        state.majorCount = 1.0;
    // Cuts to a whole count within the limit: 7.9 becomes 7 and 45 becomes 30. A missing count
    // read as 0 has already become 1.
    state.majorCount = std::min(std::floor(state.majorCount), ZLinearScaleValues::kMajorCountLimit);
    if (!std::isfinite(state.minorCount) || state.minorCount < 1.0)
        state.minorCount = 1.0;
    // Bounded but not rounded: 250 becomes 100, while 2.5 stays.
    state.minorCount = std::min(state.minorCount, 100.0);
    // Only a value that is not finite is replaced; a missing attribute has been read as 0 and
    // stays 0.
    if (!std::isfinite(state.desiredMajorCount))
        state.desiredMajorCount = 8.0;
}
