/*
 * Holds a data area's display settings and stores them in one child element, with colours written
 * through the colour helpers and flags as 0 or 1. The opacity value and the frame edges are not
 * part of that element, so a load leaves them as they were.
 */
#include "Render/PlotArea/ZDataAreaAppearanceSettings.h"

#include "Plot/ColorElement.h"

#include <QDomDocument>
#include <QDomElement>

#include <algorithm>

namespace {
const QString kAppearanceElement = QStringLiteral("ZDataAreaAppearanceSettings");
const QString kMajorColor = QStringLiteral("ZDAASMajorGridColor");
const QString kMinorColor = QStringLiteral("ZDAASMinorGridColor");
const QString kOriginColor = QStringLiteral("ZDAASOriginColor");
const QString kBorderColor = QStringLiteral("ZDAASBorderColor");
const QString kUseOpacity = QStringLiteral("ZDAASUseOpacity");
const QString kShowMajor = QStringLiteral("ZDAASShowMajorDivisions");
const QString kShowMinor = QStringLiteral("ZDAASShowMinorDivisions");
const QString kShowBorder = QStringLiteral("ZDAASShowBorder");
const QString kShowOriginLine = QStringLiteral("ZDAASShowHorizontalOriginLine");
constexpr int kDefaultAlpha = 166;

// A flag stored as a base-10 integer; missing or unparsable reads as false.
bool ReadIntFlag(const QDomElement& element, const QString& name)
{
    bool ok = false;
    // Any nonzero number counts as set: "2" reads as true, while the word "true" does not parse
    // and reads as false.
    const int value = element.attribute(name).toInt(&ok, 10);
    return ok && value != 0;
}
} // namespace

ZDataAreaAppearanceSettings::ZDataAreaAppearanceSettings()
    : m_majorGridColor(192, 192, 192, kDefaultAlpha), m_minorGridColor(240, 240, 240, kDefaultAlpha),
      m_originColor(0, 0, 0, kDefaultAlpha)
{
}

void ZDataAreaAppearanceSettings::SetOpacity(int opacity)
{
    // 300 becomes 255 and -5 becomes 0, which keeps the value valid as a colour's alpha.
    m_opacity = std::clamp(opacity, 0, 255);
    OnOpacityChanged();
}

void ZDataAreaAppearanceSettings::SetShowEdges(bool top, bool bottom, bool left, bool right)
{
    // No hook runs here, so a caller that changes the edges of a visible area has to request the
    // repaint.
    m_showTopEdge = top;
    m_showBottomEdge = bottom;
    m_showLeftEdge = left;
    m_showRightEdge = right;
}

QColor ZDataAreaAppearanceSettings::EffectiveColor(const QColor& color) const
{
    QColor result = color;
    // Use opacity starts on with an opacity of 255, so the default alpha of 166 shows only once
    // use opacity is turned off.
    if (m_useOpacity)
        result.setAlpha(m_opacity);
    return result;
}

void ZDataAreaAppearanceSettings::Save(QDomNode& node) const
{
    QDomDocument document = node.isDocument() ? node.toDocument() : node.ownerDocument();
    if (document.isNull())
        return;
    QDomElement element = document.createElement(kAppearanceElement);
    // QDomElement is a shared handle, so what is written after the append still ends up in the
    // tree.
    node.appendChild(element);
    WriteColorElement(element, kMajorColor, m_majorGridColor);
    WriteColorElement(element, kMinorColor, m_minorGridColor);
    WriteColorElement(element, kOriginColor, m_originColor);
    WriteColorElement(element, kBorderColor, m_borderColor);
    element.setAttribute(kUseOpacity, m_useOpacity ? 1 : 0);
    element.setAttribute(kShowMajor, m_showMajor ? 1 : 0);
    element.setAttribute(kShowMinor, m_showMinor ? 1 : 0);
    element.setAttribute(kShowBorder, m_showBorder ? 1 : 0);
    element.setAttribute(kShowOriginLine, m_showHorizontalOriginLine ? 1 : 0);
}

void ZDataAreaAppearanceSettings::Load(const QDomNode& node)
{
    const QDomElement element = node.firstChildElement(kAppearanceElement);
    if (element.isNull())
        return;
    // One variable serves all four reads, since a setter runs only when its own read succeeded.
    QColor color;
    if (ReadColorElement(element, kMajorColor, color))
        SetMajorGridColor(color);
    if (ReadColorElement(element, kMinorColor, color))
        SetMinorGridColor(color);
    if (ReadColorElement(element, kOriginColor, color))
        SetOriginColor(color);
    if (ReadColorElement(element, kBorderColor, color))
        SetBorderColor(color);
    // These four flags become false when their attribute is missing, whatever they held before.
    m_useOpacity = ReadIntFlag(element, kUseOpacity);
    m_showMajor = ReadIntFlag(element, kShowMajor);
    m_showMinor = ReadIntFlag(element, kShowMinor);
    m_showBorder = ReadIntFlag(element, kShowBorder);
    // This flag keeps its current value when the attribute is absent, so an element without it
    // does not hide the line.
    if (element.hasAttribute(kShowOriginLine))
        m_showHorizontalOriginLine = ReadIntFlag(element, kShowOriginLine);
    // The only hook a load calls itself, placed last so that an override sees the complete
    // settings.
    OnSettingsLoaded();
}
