/*
 * Writes an axis's settings into a child element of a given XML node and reads them back. The data
 * bundle and the scale values store their own parts in that same element, between which the locks,
 * visibility flags and colours are handled here. Load restores the bundle first, then the display
 * settings, then the scale, and only afterwards recomputes what depends on the scale and notifies
 * the customers.
 */
#include "Plot/ZLinearAxisPersistence.h"

#include "Foundation/Xml/ZXmlHelpers.h"
#include "Plot/ColorElement.h"
#include "Plot/IAxisDataBundle.h"
#include "Plot/ZLinearAxis.h"

#include <QDomDocument>
#include <QDomElement>

namespace {

// These names are the stored format: if one is changed, values saved under the old name are no
// longer found.
const QString kAxisElement = QStringLiteral("ZLinearAxis");
const QString kScalingLocked = QStringLiteral("ZLAScalingLocked");
const QString kShowMinor = QStringLiteral("ZLAShowMinorDivisions");
const QString kShowMajor = QStringLiteral("ZLAShowMajorDivisions");
const QString kMajorGridColor = QStringLiteral("ZLAMajorGridColor");
const QString kMinorGridColor = QStringLiteral("ZLAMinorGridColor");
const QString kScaleValueColor = QStringLiteral("ZLAScaleValueColor");
const QString kShowScaleValues = QStringLiteral("ZLAShowScaleValues");
const QString kTranslationLocked = QStringLiteral("ZLATranslationLocked");
const QString kShowCustomName = QStringLiteral("ZLAShowCustomName");

// An attribute that is missing or is not a number reads as 0, so the three settings read this way
// are switched off in that case, not left as they are.
int ReadIntOrZero(const QDomElement& element, const QString& name)
{
    qint32 value = 0;
    return StoredTextToInt(element.attribute(name), value) ? value : 0;
}

} // namespace

void ZLinearAxisPersistence::Save(ZLinearAxis& axis, QDomNode& node)
{
    // ownerDocument() of a document node is null, so a node that is itself the document has to be
    // converted instead.
    QDomDocument document = node.isDocument() ? node.toDocument() : node.ownerDocument();
    QDomElement element = document.createElement(kAxisElement);
    if (element.isNull())
        return;
    if (axis.GetDataBundle())
        axis.GetDataBundle()->SaveInto(element);
    WriteIntAttribute(element, kScalingLocked, axis.GetScalingLocked() ? 1 : 0);
    WriteIntAttribute(element, kShowMinor, axis.GetShowMinorDivisions() ? 1 : 0);
    WriteIntAttribute(element, kShowMajor, axis.GetShowMajorDivisions() ? 1 : 0);
    WriteColorElement(element, kMajorGridColor, axis.GetMajorGridColor());
    WriteColorElement(element, kMinorGridColor, axis.GetMinorGridColor());
    WriteColorElement(element, kScaleValueColor, axis.GetScaleValueColor());
    WriteBoolAttribute(element, kShowScaleValues, axis.GetShowScaleValues());
    WriteBoolAttribute(element, kTranslationLocked, axis.GetTranslationLocked());
    WriteBoolAttribute(element, kShowCustomName, axis.GetShowCustomName());
    axis.GetScaleValues().Save(element);
    // Appended last, once complete; an earlier element of the same name is not removed, and Load
    // reads the first one it finds.
    node.appendChild(element);
}

void ZLinearAxisPersistence::Load(ZLinearAxis& axis, const QDomNode& node)
{
    const QDomElement element = node.firstChildElement(kAxisElement);
    if (element.isNull())
        return;
    if (axis.GetDataBundle()) {
        axis.GetDataBundle()->LoadFrom(element);
        // The date-time mode follows from the restored input, so it can be set only after the
        // bundle is loaded, and it is in place before the scale values are read below.
        axis.GetScaleValues().SetDateTimeMode(axis.GetDataBundle()->IsClockTimeInput(axis.GetChannel()));
        axis.NotifyAll(ZLinearAxis::MeasurementChangedType);
    }
    axis.SetScalingLocked(ReadIntOrZero(element, kScalingLocked) != 0);
    axis.SetShowMinorDivisions(ReadIntOrZero(element, kShowMinor) != 0);
    axis.SetShowMajorDivisions(ReadIntOrZero(element, kShowMajor) != 0);
    // The current colour is the starting value and the setter runs only after a successful read,
    // so a missing colour leaves the axis unchanged.
    QColor color = axis.GetMajorGridColor();
    if (ReadColorElement(element, kMajorGridColor, color))
        axis.SetMajorGridColor(color);
    color = axis.GetMinorGridColor();
    if (ReadColorElement(element, kMinorGridColor, color))
        axis.SetMinorGridColor(color);
    color = axis.GetScaleValueColor();
    if (ReadColorElement(element, kScaleValueColor, color))
        axis.SetScaleValueColor(color);
    // One variable serves three reads; a value left from an earlier read does no harm, as each
    // setter depends on its own read succeeding.
    bool flag = false;
    if (ReadBoolAttribute(element, kShowScaleValues, flag))
        axis.SetShowScaleValues(flag);
    if (ReadBoolAttribute(element, kTranslationLocked, flag))
        axis.SetTranslationLocked(flag);
    if (ReadBoolAttribute(element, kShowCustomName, flag))
        axis.SetShowCustomName(flag);
    axis.GetScaleValues().Load(element);
    // The pixel factor and the label decimals are brought up to date before the notification, so
    // customers that query the axis find it matching the loaded range. Being unforced, the
    // notification does not reach the peers of a vertical axis.
    axis.UpdateScaleFactor();
    axis.UpdateLabelDecimals();
    axis.NotifyCustomers(ZLinearAxis::RangeChangedType, false);
}
