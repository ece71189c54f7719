/*
 * Keeps the drawing properties of a two-dimensional renderer, gives them names and stores them as
 * attributes of one XML element. Setters store a value, clamped where it has a range, and then
 * call the matching Apply operation, so the field must be set before that call. Save and Load are
 * a pair held together by attribute names, with Load also deciding what an absent attribute means
 * and in which order the Apply operations run. CopyRendererDefaults carries a chosen part of
 * another set over directly, without XML. GetEffectiveColor derives the drawing colour from the
 * stored colours, strategy and opacity.
 */
#include "Render/TwoDimension/ZDataRenderBasicProperties.h"

#include "Foundation/Xml/ZXmlHelpers.h"
#include "Plot/ColorElement.h"

#include <QDomDocument>
#include <QDomElement>
#include <algorithm>
#include <cmath>

namespace {

// Indexed directly by property id, so the order must follow the ids: an id of 2 gives
// "ZTDDR_BaseColor". A name inserted in the middle without its id shifts the names after it, and a
// new last entry also needs the upper bound in GetPropertyName moved.
const char* const kPropertyNames[] = {
    nullptr,
    "ZTDDR_ShowRenderer",
    "ZTDDR_BaseColor",
    "ZTDDR_LineStyle",
    "ZTDDR_Active",
    "ZTDDR_ColorChoiceStrategy",
    "ZTDDR_ShowConnectingLines",
    "ZTDDR_ConnectingLineStyle",
    "ZTDDR_LineThicknessSetting",
    "ZTDDR_UseSolidLine",
    "ZTDDR_ShowDataPoints",
    "ZTDDR_DataPointSize",
    "ZTDDR_ShowDataSymbol",
    "ZTDDR_DataSymbolSize",
    "ZTDDR_ApplyMasterOpacity",
    "ZTDDR_MasterOpacity",
    "ZTDDR_AntialiasedDrawing",
    "ZTDDR_ShowSelectedStatistics",
    "ZTDDR_ShowMinimumStatistic",
    "ZTDDR_ShowMaximumStatistic",
    "ZTDDR_ShowMeanStatistic",
    "ZTDDR_ShowStandardDeviationStatistic",
    "ZTDDR_ShowStandardDeviationStatisticGradient",
    "ZTDDR_ShowModeStatistic",
    "ZTDDR_ShowMedianStatistic",
    "ZTDDR_StatisticsOpacity",
    "ZTDDR_ShowNonTimeIndependentStatistics",
    "ZTDDR_DataSmoothingSpan",
    "ZTDDR_IndependentOffset",
    "ZTDDR_DependentOffset",
    // The doubled prefix of these two is part of the stored texts.
    "ZTDDR_ZTDDR_ShowUncertainty",
    "ZTDDR_ShowIndependentUncertainty",
    "ZTDDR_ShowDependentUncertainty",
    "ZTDDR_ZTDDR_ShowAreaUnderCurve",
    "ZTDDR_DataPointAppearance",
    "ZTDDR_ShowHeadOfDataWhenRecording",
    "ZTDDR_UseBlackForConnectingLine",
    "ZTDDR_FillDescenderOrRectangle",
    "ZTDDR_LockRenderer",
};

// The names go through Latin-1, so a name passed here must stay within that character set to come
// out as written.
QString Attr(const char* name)
{
    return QString::fromLatin1(name);
}

// An integer attribute; absent or unreadable text gives 0.
int ReadInt(const QDomElement& element, const char* name)
{
    // The result of the read is not looked at, so this starting 0 is the fallback value.
    qint32 value = 0;
    ReadIntAttribute(element, Attr(name), value);
    return value;
}

// Any non-zero number counts as true, so 2 or -1 reads like the 1 that WriteFlag stores; an absent
// attribute reads as false.
bool ReadFlag(const QDomElement& element, const char* name)
{
    return ReadInt(element, name) != 0;
}

// A double attribute; absent, unreadable or non-finite text gives 0.0, so no
// infinity or NaN ever reaches an offset or an opacity.
double ReadDouble(const QDomElement& element, const char* name)
{
    double value = 0.0;
    // Success and finiteness are tested separately, because a number can be read without error and
    // still be infinite or NaN. Testing here also means the clamps in Load get a finite value.
    if (!ReadDoubleAttribute(element, Attr(name), value) || !std::isfinite(value))
        return 0.0;
    return value;
}

// Tells an absent attribute from a stored 0, which ReadInt and ReadFlag cannot do. An attribute
// that is there with empty text counts as present.
bool IsPresent(const QDomElement& element, const char* name)
{
    return element.hasAttribute(Attr(name));
}

// Stores 1 or 0 as an integer, the form ReadFlag expects.
void WriteFlag(QDomElement& element, const char* name, bool value)
{
    WriteIntAttribute(element, Attr(name), value ? 1 : 0);
}

} // namespace

// The secondary colour matters as soon as strategy 1 is chosen: GetEffectiveColor then returns it
// in place of the base colour, so a set that was given no other one draws in this light grey.
ZDataRenderBasicProperties::ZDataRenderBasicProperties()
    : baseColor(0, 0, 0, 255), secondaryColor(235, 235, 235, 255), tertiaryColor(200, 200, 200, 255)
{
}

ZDataRenderBasicProperties::~ZDataRenderBasicProperties() = default;

// Works for any id: one outside the table gives the "none selected" text rather than an empty
// string.
QString ZDataRenderBasicProperties::GetPropertyName(int id) const
{
    // The lower bound keeps the null entry at index 0 from being used, the upper bound keeps the
    // index inside the table.
    if (id >= ShowRendererId && id <= LockRendererId)
        return QString::fromLatin1(kPropertyNames[id]);
    return QStringLiteral("ZTDDR_NoneSelected");
}

// The result can be cast to int, as GetEffectiveColor does, which would be undefined for a NaN.
double ZDataRenderBasicProperties::ClampMasterOpacity(double opacity)
{
    // Comparisons with NaN are false, so std::clamp would hand it back unchanged; it has to be
    // caught first.
    if (std::isnan(opacity))
        return MinimumMasterOpacity;
    return std::clamp(opacity, MinimumMasterOpacity, MaximumMasterOpacity);
}

// Qt numbers these styles from 0 (NoPen) to 5 (DashDotDotLine). So 3 passes as DotLine, while -1
// or 6, the custom dash that needs a pattern of its own, becomes a solid line.
Qt::PenStyle ZDataRenderBasicProperties::PenStyleOf(int style)
{
    return style >= int(Qt::NoPen) && style <= int(Qt::DashDotDotLine) ? Qt::PenStyle(style) : Qt::SolidLine;
}

double ZDataRenderBasicProperties::ClampStatisticsOpacity(double opacity)
{
    // Written as a negated comparison so that NaN is caught along with zero and negative values. A
    // tiny positive value gets past this test and is raised to the minimum by the clamp.
    if (!(opacity > 0.0))
        return MinimumStatisticsOpacity;
    return std::clamp(opacity, MinimumStatisticsOpacity, MaximumStatisticsOpacity);
}

// The field changes first, so whatever ApplyRendererVisibility reads is already the new state. The
// other setters keep the same order.
void ZDataRenderBasicProperties::SetShowRenderer(bool show)
{
    showRenderer = show;
    ApplyRendererVisibility();
}

void ZDataRenderBasicProperties::SetLockRenderer(bool lock)
{
    lockRenderer = lock;
    ApplyRendererLock();
}

void ZDataRenderBasicProperties::SetFont(const QFont& newFont)
{
    font = newFont;
    ApplyFont();
}

void ZDataRenderBasicProperties::SetShowCurveFits(bool show)
{
    showCurveFits = show;
    ApplyCurveFitsVisibility();
}

void ZDataRenderBasicProperties::SetBaseColor(const QColor& color)
{
    baseColor = color;
    ApplyBaseColor();
}

// Stores the clamped value, not the argument, so reading the field back may give a different
// number than was passed in.
void ZDataRenderBasicProperties::SetStatisticsOpacity(double opacity)
{
    statisticsOpacity = ClampStatisticsOpacity(opacity);
    ApplyStatisticsOpacity();
}

void ZDataRenderBasicProperties::SetDataSymbol(const ZDataSymbol& symbol)
{
    // This local ends with the call, so dataSymbol must not hold on to it by pointer or reference
    // after Assign.
    const ZDataSymbolRenderer picture(symbol);
    // The picture scales to any size: the renderers draw it at dataSymbolSize.
    dataSymbol.Assign(picture);
    ApplyDataSymbol();
}

// Strategy 1 gives the secondary colour, strategy 2 a more transparent base colour, and any other
// value the base colour with its own alpha. Only the first two take the master opacity into
// account, and only while applyMasterOpacity is set.
QColor ZDataRenderBasicProperties::GetEffectiveColor() const
{
    QColor color = baseColor;
    // The opacity is on the 0 to 255 alpha scale. It is clamped before the cast, which then drops
    // the fraction.
    const int masterAlpha = int(ClampMasterOpacity(masterOpacity));
    if (colorChoiceStrategy == 1) {
        color = secondaryColor;
        if (applyMasterOpacity)
            color.setAlpha(masterAlpha);
    } else if (colorChoiceStrategy == 2) {
        // Half the master alpha, but at least 1 so that the colour does not vanish altogether: 101
        // gives 50.5 and is cut to 50, 1 gives 0.5 and is raised to 1. Without the master opacity
        // the alpha is a fixed 80.
        color.setAlpha(applyMasterOpacity ? int(std::max(1.0, masterAlpha / 2.0)) : 80);
    }
    return color;
}

// Adds one new child element to parent on each call and does not replace an earlier one. Load
// reads the first match, so saving twice into the same parent leaves the older values in effect.
void ZDataRenderBasicProperties::Save(QDomElement& parent) const
{
    // A null parent has no owner document, and nothing is written then. Elements must also come
    // from the document they are going to be inserted in.
    QDomDocument document = parent.ownerDocument();
    if (document.isNull())
        return;
    QDomElement element = document.createElement(ElementName());
    // QDom can return a null element for a tag name it does not accept; parent is left untouched
    // in that case.
    if (element.isNull())
        return;
    element.setAttribute(QStringLiteral("ZTDDRBPUsageName"), usageName);
    WriteColorElement(element, QStringLiteral("ZTDDRBPBaseColor"), baseColor);
    WriteIntAttribute(element, Attr("ZTDDRBPLineStyle"), lineStyle);
    WriteFlag(element, "ZTDDRBPShowRenderer", showRenderer);
    WriteFlag(element, "ZTDDRBPLockRenderer", lockRenderer);
    WriteFlag(element, "ZTDDRBPShowCurveFits", showCurveFits);
    WriteFlag(element, "ZTDDRBPActive", active);
    WriteIntAttribute(element, Attr("ZTDDRBPColorChoiceStrategy"), colorChoiceStrategy);
    WriteFlag(element, "ZTDDRBPShowConnectingLines", showConnectingLines);
    WriteIntAttribute(element, Attr("ZTDDRBPConnectingLineStyle"), connectingLineStyle);
    WriteIntAttribute(element, Attr("ZTDDRBPLineThicknessSetting"), lineThicknessSetting);
    WriteFlag(element, "ZTDDRBPUseSolidLine", useSolidLine);
    WriteFlag(element, "ZTDDRBPShowDataPoints", showDataPoints);
    WriteIntAttribute(element, Attr("ZTDDRBPDataPointSize"), dataPointSize);
    WriteFlag(element, "ZTDDRBPShowDataSymbol", showDataSymbol);
    WriteIntAttribute(element, Attr("ZTDDRBPDataSymbolSize"), dataSymbolSize);
    WriteFlag(element, "ZTDDRBPApplyMasterOpacity", applyMasterOpacity);
    WriteDoubleAttribute(element, Attr("ZTDDRBPMasterOpacity"), masterOpacity);
    WriteFlag(element, "ZTDDRBPAntialiasedDrawing", antialiasedDrawing);
    WriteFlag(element, "ZTDDRBPShowSelectedStatistics", showSelectedStatistics);
    WriteFlag(element, "ZTDDRBPShowMinimumStatistic", showMinimumStatistic);
    WriteFlag(element, "ZTDDRBPShowMaximumStatistic", showMaximumStatistic);
    WriteFlag(element, "ZTDDRBPShowMeanStatistic", showMeanStatistic);
    WriteFlag(element, "ZTDDRBPShowStandardDeviationStatistic", showStandardDeviationStatistic);
    WriteFlag(element, "ZTDDRBPShowStandardDeviationStatisticGradient", showStandardDeviationGradient);
    WriteFlag(element, "ZTDDRBPShowModeStatistic", showModeStatistic);
    WriteFlag(element, "ZTDDRBPShowMedianStatistic", showMedianStatistic);
    WriteDoubleAttribute(element, Attr("ZTDDRBPStatisticsOpacity"), statisticsOpacity);
    // The attribute ends in the singular "Statistic" although the field is plural. Load asks for
    // the same spelling, so correcting it on one side would lose the stored value.
    WriteFlag(element, "ZTDDRBPShowNonTimeIndependentStatistic", showNonTimeIndependentStatistics);
    WriteIntAttribute(element, Attr("ZTDDRBPSmoothingPointCount"), smoothingPointCount);
    WriteDoubleAttribute(element, Attr("ZTDDRBPIndependentOffset"), independentOffset);
    WriteDoubleAttribute(element, Attr("ZTDDRBPDependentOffset"), dependentOffset);
    WriteFlag(element, "ZTDDRBPShowUncertainty", showUncertainty);
    // Through the getters: a renderer keeps these two in its data bundle.
    WriteFlag(element, "ZTDDRBPShowIndependentUncertainty", GetShowIndependentUncertainty());
    WriteFlag(element, "ZTDDRBPShowDependentUncertainty", GetShowDependentUncertainty());
    WriteFlag(element, "ZTDDRBPShowAreaUnderCurve", showAreaUnderCurve);
    WriteIntAttribute(element, Attr("ZTDDRBPDataPointAppearance"), dataPointAppearance);
    // These two go through the Bool helpers and are read back by ReadBoolAttribute in Load, unlike
    // the flags above; change the helper on both sides or on neither.
    WriteBoolAttribute(element, Attr("ZTDDRBPUseBlackForConnectingLine"), useBlackForConnectingLine);
    WriteBoolAttribute(element, Attr("ZTDDRBPFillDescenderOrRectangle"), fillDescenderOrRectangle);
    // The element joins the tree only once it is filled, so the early returns above leave no
    // half-written child behind.
    parent.appendChild(element);
}

// Absent attributes are treated in two ways: the visibility, lock, curve fit and size values keep
// what the set had, while the others fall back to 0, false or an empty text, clamped where a range
// applies. Without a matching child element nothing changes and no Apply operation runs.
void ZDataRenderBasicProperties::Load(const QDomElement& parent)
{
    const QDomElement element = parent.firstChildElement(ElementName());
    if (element.isNull())
        return;

    usageName = element.attribute(QStringLiteral("ZTDDRBPUsageName"));

    // Only a colour read whole replaces the base colour: a missing or broken
    // child keeps the colour the set had.
    QColor color(0, 0, 0, 255);
    if (ReadColorElement(element, QStringLiteral("ZTDDRBPBaseColor"), color))
        baseColor = color;
    // Runs even when no colour was read, so the kept colour is applied again.
    ApplyBaseColor();

    // These three are set only when stored, and through their setters, so the matching Apply
    // operation runs only for an attribute that is there.
    if (IsPresent(element, "ZTDDRBPShowRenderer"))
        SetShowRenderer(ReadFlag(element, "ZTDDRBPShowRenderer"));
    if (IsPresent(element, "ZTDDRBPLockRenderer"))
        SetLockRenderer(ReadFlag(element, "ZTDDRBPLockRenderer"));
    if (IsPresent(element, "ZTDDRBPShowCurveFits"))
        SetShowCurveFits(ReadFlag(element, "ZTDDRBPShowCurveFits"));

    // From here on an absent attribute overwrites the field with 0 or false. The numbers are taken
    // as stored, without a range check, and no Apply operation follows directly.
    lineStyle = ReadInt(element, "ZTDDRBPLineStyle");
    active = ReadFlag(element, "ZTDDRBPActive");
    colorChoiceStrategy = ReadInt(element, "ZTDDRBPColorChoiceStrategy");
    showConnectingLines = ReadFlag(element, "ZTDDRBPShowConnectingLines");
    connectingLineStyle = ReadInt(element, "ZTDDRBPConnectingLineStyle");
    lineThicknessSetting = ReadInt(element, "ZTDDRBPLineThicknessSetting");
    useSolidLine = ReadFlag(element, "ZTDDRBPUseSolidLine");
    showDataPoints = ReadFlag(element, "ZTDDRBPShowDataPoints");

    // The attribute text is empty both when the attribute is absent and when it holds nothing, and
    // either way the present size stays. IsPresent would let the empty text through, and ReadInt
    // would turn it into size 0.
    if (!element.attribute(Attr("ZTDDRBPDataPointSize")).isEmpty())
        dataPointSize = ReadInt(element, "ZTDDRBPDataPointSize");
    if (!element.attribute(Attr("ZTDDRBPDataSymbolSize")).isEmpty())
        dataSymbolSize = ReadInt(element, "ZTDDRBPDataSymbolSize");

    showDataSymbol = ReadFlag(element, "ZTDDRBPShowDataSymbol");
    applyMasterOpacity = ReadFlag(element, "ZTDDRBPApplyMasterOpacity");
    // An absent or non-finite value arrives here as 0.0 and is then brought into the permitted
    // range.
    masterOpacity = ClampMasterOpacity(ReadDouble(element, "ZTDDRBPMasterOpacity"));
    antialiasedDrawing = ReadFlag(element, "ZTDDRBPAntialiasedDrawing");

    // Each statistics flag is stored just before its own Apply operation, so while one runs, the
    // flags further down still hold their earlier values.
    showSelectedStatistics = ReadFlag(element, "ZTDDRBPShowSelectedStatistics");
    ApplySelectedStatisticsVisibility();
    showMinimumStatistic = ReadFlag(element, "ZTDDRBPShowMinimumStatistic");
    ApplyMinimumStatisticVisibility();
    showMaximumStatistic = ReadFlag(element, "ZTDDRBPShowMaximumStatistic");
    ApplyMaximumStatisticVisibility();
    showMeanStatistic = ReadFlag(element, "ZTDDRBPShowMeanStatistic");
    ApplyMeanStatisticVisibility();
    showStandardDeviationStatistic = ReadFlag(element, "ZTDDRBPShowStandardDeviationStatistic");
    ApplyStandardDeviationStatisticVisibility();
    showStandardDeviationGradient = ReadFlag(element, "ZTDDRBPShowStandardDeviationStatisticGradient");
    ApplyStandardDeviationGradientVisibility();
    showModeStatistic = ReadFlag(element, "ZTDDRBPShowModeStatistic");
    ApplyModeStatisticVisibility();
    showMedianStatistic = ReadFlag(element, "ZTDDRBPShowMedianStatistic");
    ApplyMedianStatisticVisibility();

    // Clamped like the setter, without its Apply operation.
    statisticsOpacity = ClampStatisticsOpacity(ReadDouble(element, "ZTDDRBPStatisticsOpacity"));

    showNonTimeIndependentStatistics = ReadFlag(element, "ZTDDRBPShowNonTimeIndependentStatistic");
    ApplyNonTimeIndependentStatisticsVisibility();

    // Only stored here. The three matching Apply operations follow after the area under the curve,
    // when the count and both offsets already hold their new values.
    smoothingPointCount = ReadInt(element, "ZTDDRBPSmoothingPointCount");
    independentOffset = ReadDouble(element, "ZTDDRBPIndependentOffset");
    dependentOffset = ReadDouble(element, "ZTDDRBPDependentOffset");

    showUncertainty = ReadFlag(element, "ZTDDRBPShowUncertainty");
    ApplyUncertaintyVisibility();
    // Set through the setters, as Save reads them through the getters, because a renderer may keep
    // them somewhere other than in this set.
    SetShowIndependentUncertainty(ReadFlag(element, "ZTDDRBPShowIndependentUncertainty"));
    SetShowDependentUncertainty(ReadFlag(element, "ZTDDRBPShowDependentUncertainty"));

    showAreaUnderCurve = ReadFlag(element, "ZTDDRBPShowAreaUnderCurve");
    ApplyAreaUnderCurve();
    ApplyDataSmoothingSpan();
    ApplyIndependentOffset();
    ApplyDependentOffset();

    // Unlike the two sizes above, a missing attribute resets the appearance to 0 instead of
    // keeping the current one.
    dataPointAppearance = 0;
    if (IsPresent(element, "ZTDDRBPDataPointAppearance"))
        dataPointAppearance = ReadInt(element, "ZTDDRBPDataPointAppearance");

    // Both flags are cleared before the read, so if it leaves the variable alone the result is
    // false and not the value from before the load.
    useBlackForConnectingLine = false;
    ReadBoolAttribute(element, Attr("ZTDDRBPUseBlackForConnectingLine"), useBlackForConnectingLine);
    fillDescenderOrRectangle = false;
    ReadBoolAttribute(element, Attr("ZTDDRBPFillDescenderOrRectangle"), fillDescenderOrRectangle);

    // Comes last, although the flag was read early, so that the other loaded properties are in
    // place when it runs.
    ApplyActive();
}

// Takes over the look of another renderer, not its identity: usage name, base colour, offsets and
// smoothing count stay as they are. Each value is applied right after it is copied, so an Apply
// operation sees the new values above it and the old ones below it.
void ZDataRenderBasicProperties::CopyRendererDefaults(const ZDataRenderBasicProperties& source)
{
    lineThicknessSetting = source.lineThicknessSetting;
    ApplyLineThickness();
    showConnectingLines = source.showConnectingLines;
    ApplyConnectingLines();
    connectingLineStyle = source.connectingLineStyle;
    ApplyConnectingLineStyle();
    colorChoiceStrategy = source.colorChoiceStrategy;
    ApplyColorChoiceStrategy();
    showDataPoints = source.showDataPoints;
    ApplyDataPointsVisibility();
    dataPointSize = source.dataPointSize;
    ApplyDataPointSize();
    showHeadOfDataWhenRecording = source.showHeadOfDataWhenRecording;
    ApplyHeadOfDataWhenRecording();
    dataPointAppearance = source.dataPointAppearance;
    ApplyDataPointAppearance();
    useSolidLine = source.useSolidLine;
    ApplySolidLine();
    applyMasterOpacity = source.applyMasterOpacity;
    ApplyMasterOpacityUse();
    antialiasedDrawing = source.antialiasedDrawing;
    ApplyAntialiasing();
    showDataSymbol = source.showDataSymbol;
    ApplyDataSymbolVisibility();
    dataSymbolSize = source.dataSymbolSize;
    ApplyDataSymbolSize();

    showSelectedStatistics = source.showSelectedStatistics;
    ApplySelectedStatisticsVisibility();
    showMinimumStatistic = source.showMinimumStatistic;
    ApplyMinimumStatisticVisibility();
    showMaximumStatistic = source.showMaximumStatistic;
    ApplyMaximumStatisticVisibility();
    showMeanStatistic = source.showMeanStatistic;
    ApplyMeanStatisticVisibility();
    showStandardDeviationStatistic = source.showStandardDeviationStatistic;
    ApplyStandardDeviationStatisticVisibility();
    showStandardDeviationGradient = source.showStandardDeviationGradient;
    ApplyStandardDeviationGradientVisibility();

    // Limits the copy with its own bounds instead of ClampStatisticsOpacity: 1.4 becomes 1.0, 0 or
    // -0.2 becomes 0.05, and 0.3 is copied as it is.
    double opacity = source.statisticsOpacity;
    if (opacity > 1.0)
        opacity = 1.0;
    else if (opacity <= 0.0)
        opacity = 0.05;
    statisticsOpacity = opacity;
    ApplyStatisticsOpacity();

    showNonTimeIndependentStatistics = source.showNonTimeIndependentStatistics;
    ApplyNonTimeIndependentStatisticsVisibility();
    SetFont(source.GetFont());
    useBlackForConnectingLine = source.useBlackForConnectingLine;
    ApplyBlackConnectingLine();
    fillDescenderOrRectangle = source.fillDescenderOrRectangle;
    ApplyFillDescenderOrRectangle();
    // Getter on one side and setter on the other, so the copy also works when either renderer
    // keeps these flags in its data bundle.
    SetShowIndependentUncertainty(source.GetShowIndependentUncertainty());
    SetShowDependentUncertainty(source.GetShowDependentUncertainty());
}
