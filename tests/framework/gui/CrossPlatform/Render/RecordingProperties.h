/*
 * Replaces the Apply operations of a property set with ones that append their own name to a shared
 * list, so a test can see which of them a change set off. The overrides do not call the base
 * class, so a recorded operation changes nothing else. The list keeps call order and repeats,
 * which lets a test compare a whole sequence as well as look for one name.
 */
#pragma once

#include "Render/TwoDimension/ZDataRenderBasicProperties.h"

#include <QStringList>

// A property set that records which of its Apply operations ran, in order.
class RecordingProperties : public ZDataRenderBasicProperties
{
public:
    // The recorded text is typed by hand and no compiler check ties it to the method, so a renamed
    // operation needs its string changed too. The override keyword catches only a name or
    // signature that no longer matches the base class.
    void ApplyBaseColor() override { calls << QStringLiteral("ApplyBaseColor"); }
    void ApplyLineStyle() override { calls << QStringLiteral("ApplyLineStyle"); }
    void ApplyConnectingLines() override { calls << QStringLiteral("ApplyConnectingLines"); }
    void ApplyRendererVisibility() override { calls << QStringLiteral("ApplyRendererVisibility"); }
    void ApplyRendererLock() override { calls << QStringLiteral("ApplyRendererLock"); }
    void ApplyActive() override { calls << QStringLiteral("ApplyActive"); }
    void ApplyColorChoiceStrategy() override { calls << QStringLiteral("ApplyColorChoiceStrategy"); }
    void ApplyConnectingLineStyle() override { calls << QStringLiteral("ApplyConnectingLineStyle"); }
    void ApplyLineThickness() override { calls << QStringLiteral("ApplyLineThickness"); }
    void ApplySolidLine() override { calls << QStringLiteral("ApplySolidLine"); }
    void ApplyBlackConnectingLine() override { calls << QStringLiteral("ApplyBlackConnectingLine"); }
    void ApplyFillDescenderOrRectangle() override
    {
        calls << QStringLiteral("ApplyFillDescenderOrRectangle");
    }
    void ApplyDataPointsVisibility() override { calls << QStringLiteral("ApplyDataPointsVisibility"); }
    void ApplyDataPointSize() override { calls << QStringLiteral("ApplyDataPointSize"); }
    void ApplyDataPointAppearance() override { calls << QStringLiteral("ApplyDataPointAppearance"); }
    void ApplyDataSymbolVisibility() override { calls << QStringLiteral("ApplyDataSymbolVisibility"); }
    void ApplyDataSymbol() override { calls << QStringLiteral("ApplyDataSymbol"); }
    void ApplyDataSymbolSize() override { calls << QStringLiteral("ApplyDataSymbolSize"); }
    void ApplyMasterOpacityUse() override { calls << QStringLiteral("ApplyMasterOpacityUse"); }
    void ApplyAntialiasing() override { calls << QStringLiteral("ApplyAntialiasing"); }
    void ApplyMasterOpacity() override { calls << QStringLiteral("ApplyMasterOpacity"); }
    void ApplyStatisticsSelection() override { calls << QStringLiteral("ApplyStatisticsSelection"); }
    // Several names differ by a word or a plural, as in ApplySelectedStatisticsVisibility and
    // ApplyMinimumStatisticVisibility, so expected lists have to be spelled exactly.
    void ApplySelectedStatisticsVisibility() override
    {
        calls << QStringLiteral("ApplySelectedStatisticsVisibility");
    }
    void ApplyMinimumStatisticVisibility() override
    {
        calls << QStringLiteral("ApplyMinimumStatisticVisibility");
    }
    void ApplyMaximumStatisticVisibility() override
    {
        calls << QStringLiteral("ApplyMaximumStatisticVisibility");
    }
    void ApplyMeanStatisticVisibility() override { calls << QStringLiteral("ApplyMeanStatisticVisibility"); }
    void ApplyStandardDeviationStatisticVisibility() override
    {
        calls << QStringLiteral("ApplyStandardDeviationStatisticVisibility");
    }
    void ApplyStandardDeviationGradientVisibility() override
    {
        calls << QStringLiteral("ApplyStandardDeviationGradientVisibility");
    }
    void ApplyModeStatisticVisibility() override { calls << QStringLiteral("ApplyModeStatisticVisibility"); }
    void ApplyMedianStatisticVisibility() override
    {
        calls << QStringLiteral("ApplyMedianStatisticVisibility");
    }
    void ApplyStatisticsOpacity() override { calls << QStringLiteral("ApplyStatisticsOpacity"); }
    void ApplyNonTimeIndependentStatisticsVisibility() override
    {
        calls << QStringLiteral("ApplyNonTimeIndependentStatisticsVisibility");
    }
    void ApplyDataSmoothingSpan() override { calls << QStringLiteral("ApplyDataSmoothingSpan"); }
    void ApplyIndependentOffset() override { calls << QStringLiteral("ApplyIndependentOffset"); }
    void ApplyDependentOffset() override { calls << QStringLiteral("ApplyDependentOffset"); }
    // The general, dependent and independent uncertainty operations record separately. None
    // triggers another here, so two entries mean that the caller made two calls.
    void ApplyUncertaintyVisibility() override { calls << QStringLiteral("ApplyUncertaintyVisibility"); }
    void ApplyDependentUncertaintyVisibility() override
    {
        calls << QStringLiteral("ApplyDependentUncertaintyVisibility");
    }
    void ApplyIndependentUncertaintyVisibility() override
    {
        calls << QStringLiteral("ApplyIndependentUncertaintyVisibility");
    }
    void ApplyAreaUnderCurve() override { calls << QStringLiteral("ApplyAreaUnderCurve"); }
    void ApplyHeadOfDataWhenRecording() override { calls << QStringLiteral("ApplyHeadOfDataWhenRecording"); }
    void ApplyFont() override { calls << QStringLiteral("ApplyFont"); }
    void ApplyCurveFitsVisibility() override { calls << QStringLiteral("ApplyCurveFitsVisibility"); }

    // Public so that a test can read it and clear it between two actions; nothing in the class
    // empties it. Calling ApplyFont and then ApplyAreaUnderCurve leaves those two names in that
    // order, and a second ApplyFont adds a third entry. Virtual calls made by the base class
    // constructor do not reach these overrides, so a new object starts with an empty list.
    QStringList calls;
};
