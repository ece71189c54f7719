// ZRenderSet: the extents of the set's data, fitting its axes to them, where
// zero lies in the data, and the offsets and smoothing of its renderers.
#include "Render/RenderSets/ZRenderSetScaling.h"
#include "Render/RenderSets/ZRenderSetLookups.h"

#include "DataStore/Contracts/IDataMeasurement.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/Values/ZDataCodes.h"
#include "Plot/IAxisDataBundle.h"
#include "Plot/UndoLinearAxisChange.h"
#include "Plot/ZLinearAxis.h"
#include "Plot/ZUndoMacroScope.h"
#include "Plot/ZUndoStack.h"
#include "Render/Contracts/IPlotAreaOwner.h"
#include "Render/PlotArea/ZPlotArea.h"
#include "Render/UndoCommands/ZRedoUndoBasicPropertyChange.h"

#include "Render/RenderSets/ZRenderSet.h"
#include "Render/TwoDimension/ZTwoDimensionDataRender.h"
#include "Render/TwoDimension/ZTwoDimensionDataRenderAggregator.h"

#include <QRectF>
#include <algorithm>
#include <cmath>

namespace {

// Pushes the step that sets the axis (when there is one) to range[0] ..
// range[1], quietly or with the axis's change notice.
void PushAxisRange(ZUndoStack* stack, ZLinearAxis* axis, const QList<double>& range, bool quiet)
{
    // Built before the axis is touched, because the state after the change is captured separately
    // below. With a null axis the command is still pushed, without that capture.
    auto* command = new UndoLinearAxisChange(axis, false, false);
    if (axis) {
        if (quiet)
            axis->SetUnitRangeQuietly(range[0], range[1]);
        else
            axis->SetUnitRange(range[0], range[1]);
        command->CaptureAfterState();
    }
    stack->Push(command);
}

// Runs apply on each active renderer of the list. Callers hand in a copy of
// the set's list, so an apply that changes the set does not upset the walk.
template <typename Apply> void ForEachActive(const QList<ZTwoDimensionDataRender*>& renderers, Apply apply)
{
    // The active flag is read when the walk reaches a renderer, so one switched off by an earlier
    // apply is skipped. The copy holds bare pointers: apply must not delete a renderer that is
    // still to come.
    for (ZTwoDimensionDataRender* renderer : renderers) {
        if (renderer->active)
            apply(*renderer);
    }
}

// A collected range counts when it holds two real, finite values.
bool ReadRange(const QList<ZPhysicalQuantity>& range, double& minimum, double& maximum)
{
    // The size test comes first because it guards the indexing.
    if (range.size() < 2 || !range[0].IsRealNumber() || !range[1].IsRealNumber())
        return false;
    const double low = range[0].GetRawValue();
    const double high = range[1].GetRawValue();
    // Nothing is written before all checks have passed, so on false the caller's values stand.
    // AutoScaleDependentAxis relies on this for its default ranges.
    if (!std::isfinite(low) || !std::isfinite(high))
        return false;
    minimum = low;
    maximum = high;
    return true;
}

// The class and fractions of one axis's extents against zero.
void ClassifyAgainstZero(double m, double M, int& zeroClass, double& f1, double& f2)
{
    // Class 0 is data wholly above zero, 1 wholly below, 3 reaching zero or across it with the
    // upper part at least as large, 2 with the lower part larger. The fractions compare the ends:
    // 2..10 gives class 0 with 0.2 and 0, and -10..-2 gives class 1 with 0 and 0.2.
    if (m > 0.0) {
        zeroClass = 0;
        f1 = m / M;
        f2 = 0.0;
    } else if (M < 0.0) {
        zeroClass = 1;
        f1 = 0.0;
        f2 = M / m;
    } else if (M >= std::fabs(m)) {
        // For -4..10 the upper end is the larger, so f1 is 1 and f2 is 4/10 = 0.4.
        zeroClass = 3;
        f1 = 1.0;
        // Both ends on zero: nothing lies below it.
        f2 = M == 0.0 ? 0.0 : std::fabs(m / M);
    } else {
        // Here the lower end is larger in size than M, which is not negative, so m is not zero and
        // the division holds: -10..4 gives 0.4 and 1.
        zeroClass = 2;
        f1 = std::fabs(M / m);
        f2 = 1.0;
    }
}

bool IsFiniteRange(double a, double b)
{
    return std::isfinite(a) && std::isfinite(b);
}

// Zoom, slide or set one axis to the data: a translation-locked axis is
// zoomed about its fixed origin, a scaling-locked one slides until its
// maximum meets the data's, any other takes the (padded) data range.
void FitAxis(ZLinearAxis* axis, const QPointF& minimum, const QPointF& maximum, bool horizontal,
             bool includeZero)
{
    double low = horizontal ? minimum.x() : minimum.y();
    double high = horizontal ? maximum.x() : maximum.y();
    // An axis keeps its range when either end is not finite.
    if (!IsFiniteRange(low, high))
        return;
    if (axis->GetTranslationLocked()) {
        // The larger of the two gaps between axis and data: an axis of 0..10 and data of 2..13
        // have gaps of 2 and 3, so the amount is 3.
        const double amount =
            std::max(std::fabs(low - axis->GetMinimum()), std::fabs(high - axis->GetMaximum()));
        if (std::isfinite(amount))
            axis->Scale(QRectF(minimum, maximum).normalized(), amount, true);
    } else if (axis->GetScalingLocked()) {
        // Translate moves the view against its argument: the maximum meets the data's.
        axis->Translate(axis->GetMaximum() - high, true);
    } else {
        // Padding happens here only when zero is included, after the range may have grown to reach
        // it. The callers pad the renderers' answered range themselves.
        if (includeZero) {
            ZPlotArea::IncludeZero(&low, &high);
            axis->PadRange(low, high);
        }
        axis->SetUnitRange(low, high);
    }
}

} // namespace

// ---- the answers of the renderers --------------------------------------------

QList<ZPhysicalQuantity> ZRenderSetScaling::GetAnsweredRange(bool independent) const
{
    // The empty list fails the size test in ReadRange, so a set without an aggregator counts as
    // having no answer.
    if (!m_set.m_renderAggregator)
        return {};
    return independent ? m_set.m_renderAggregator->GetCombinedIndependentRange()
                       : m_set.m_renderAggregator->GetCombinedDependentRange();
}

bool ZRenderSetScaling::GetAnsweredIndependentRange(double& minimum, double& maximum) const
{
    // On false, minimum and maximum keep what the caller put in them.
    return ReadRange(m_set.GetAnsweredRange(true), minimum, maximum);
}

bool ZRenderSetScaling::GetAnsweredDependentRange(double& minimum, double& maximum) const
{
    return ReadRange(m_set.GetAnsweredRange(false), minimum, maximum);
}

bool ZRenderSetScaling::GetMeasurementRange(ZLinearAxis* axis, const ZDataToken& fallback, double& minimum,
                                            double& maximum) const
{
    // The token bound to the axis's own channel goes first. The fallback is looked up only when
    // that finds no measurement and the two tokens differ, as the same token would fail again.
    ZDataToken token = fallback;
    if (axis && axis->GetDataBundle())
        token = axis->GetDataBundle()->GetInputToken(axis->GetChannel());
    ZData::IDataMeasurement* measurement = ZRenderSetLookups::FindMeasurement(token);
    if (!measurement && !(token == fallback))
        measurement = ZRenderSetLookups::FindMeasurement(fallback);
    if (!measurement)
        return false;
    ZDataValue low;
    ZDataValue high;
    // Every failure returns before the outputs are written, so a caller may preset defaults and
    // ignore the result, as AutoScaleDependentAxis does.
    if (measurement->GetValueRange(low, high) != ZData::DataError::NoError)
        return false;
    if (!low.IsRealNumber() || !high.IsRealNumber() || !IsFiniteRange(low.GetRawValue(), high.GetRawValue()))
        return false;
    minimum = low.GetRawValue();
    maximum = high.GetRawValue();
    return true;
}

void ZRenderSetScaling::RequestDataRanges(int mode)
{
    if (m_set.m_renderAggregator)
        m_set.m_renderAggregator->RequestDataRanges(mode);
}

// ---- extents ---------------------------------------------------------------------

bool ZRenderSetScaling::AddRendererMargins(bool applyIndependent, bool applyDependent,
                                           double& independentMinimum, double& independentMaximum,
                                           double& dependentMinimum, double& dependentMaximum) const
{
    bool any = false;
    double left = 0.0;
    double right = 0.0;
    double bottom = 0.0;
    double top = 0.0;
    for (ZTwoDimensionDataRender* renderer : m_set.m_active) {
        // Switched-off and hidden renderers claim no room.
        if (!renderer->active || !renderer->showRenderer)
            continue;
        double l = 0.0;
        double r = 0.0;
        double b = 0.0;
        double t = 0.0;
        if (!renderer->GetPixelMargins(l, r, b, t))
            continue;
        any = true;
        // Each side takes the widest margin asked for, not the sum: left margins of 5 and 8 pixels
        // give 8.
        left = std::max(left, l);
        right = std::max(right, r);
        bottom = std::max(bottom, b);
        top = std::max(top, t);
    }
    if (!any)
        return false;
    // Turns a pixel margin into axis units over the given range. Fractions of a pixel are cut off
    // (7.9 counts as 7), and a missing axis or a margin that is not finite adds nothing.
    const auto toUnits = [](const ZLinearAxis* axis, double pixels, double low, double high) {
        if (!axis || !std::isfinite(pixels))
            return 0.0;
        return axis->PixelsToUnitsInRange(int(pixels), low, high);
    };
    if (applyIndependent) {
        const ZLinearAxis* axis = m_set.GetIndependentAxis();
        // Both ends are copied first, because the next subtraction changes the minimum and the
        // right margin must be converted over the same range as the left one.
        const double low = independentMinimum;
        const double high = independentMaximum;
        independentMinimum -= toUnits(axis, left, low, high);
        independentMaximum += toUnits(axis, right, low, high);
    }
    if (applyDependent) {
        const ZLinearAxis* axis = m_set.GetDependentAxis();
        // Copied for the same reason as above, with bottom and top for left and right.
        const double low = dependentMinimum;
        const double high = dependentMaximum;
        dependentMinimum -= toUnits(axis, bottom, low, high);
        dependentMaximum += toUnits(axis, top, low, high);
    }
    // True means that some renderer gave margins, even when neither axis was asked for.
    return true;
}

bool ZRenderSetScaling::GetDataExtents(QPointF& minimum, QPointF& maximum, bool& hasData) const
{
    // The outputs are reset first, so nothing the caller passed in has a part in the result.
    minimum = QPointF();
    maximum = QPointF();
    hasData = false;
    bool result = false;
    double xLow = 0.0;
    double xHigh = 0.0;
    double yLow = 0.0;
    double yHigh = 0.0;
    ZLinearAxis* dependentAxis = m_set.GetDependentAxis();
    ZLinearAxis* independentAxis = m_set.GetIndependentAxis();
    if (GetAnsweredDependentRange(yLow, yHigh)) {
        // hasData is set only by the renderers' answer for the dependent axis. The result is also
        // true when the customers' range of that axis alone is known, and an independent range by
        // itself sets neither.
        hasData = true;
        result = true;
        // Padding comes before the margins, so pixels are converted over the range already padded.
        if (dependentAxis)
            dependentAxis->PadRange(yLow, yHigh);
        AddRendererMargins(false, true, xLow, xHigh, yLow, yHigh);
    }
    if (GetAnsweredIndependentRange(xLow, xHigh)) {
        if (independentAxis)
            independentAxis->PadRange(xLow, xHigh);
        AddRendererMargins(true, false, xLow, xHigh, yLow, yHigh);
    }
    double low = 0.0;
    double high = 0.0;
    // The customers' range can only widen the extents: 2..9 joined with 0..7 gives 0..9. It is
    // added after padding and margins, so it gets neither.
    if (dependentAxis && dependentAxis->GetCustomersDataRange(low, high) && IsFiniteRange(low, high)) {
        yLow = std::min(yLow, low);
        yHigh = std::max(yHigh, high);
        result = true;
    }
    if (independentAxis && independentAxis->GetCustomersDataRange(low, high) && IsFiniteRange(low, high)) {
        xLow = std::min(xLow, low);
        xHigh = std::max(xHigh, high);
    }
    minimum = QPointF(xLow, yLow);
    maximum = QPointF(xHigh, yHigh);
    return result;
}

void ZRenderSetScaling::StoreDataExtentsInAxis()
{
    QPointF minimum;
    QPointF maximum;
    bool hasData = false;
    // The result is not looked at: with no range known, the axis is given 0 for both ends.
    m_set.GetDataExtents(minimum, maximum, hasData);
    if (ZLinearAxis* axis = m_set.GetDependentAxis())
        axis->SetDataExtents(minimum.y(), maximum.y());
}

// ---- fitting the axes ------------------------------------------------------------

void ZRenderSetScaling::ScaleAxesToData(bool dependent, bool independent)
{
    QPointF minimum;
    QPointF maximum;
    bool hasData = false;
    // Measured once, before either axis moves, so both are fitted to the same extents.
    m_set.GetDataExtents(minimum, maximum, hasData);
    // Without a plot area or an owner, zero is not forced into the range.
    const bool includeZero =
        m_set.m_plotArea && m_set.m_plotArea->GetOwner() && m_set.m_plotArea->GetOwner()->ShouldIncludeZero();
    ZUndoStack* stack = ZUndoStack::Instance();
    // Groups the pushes below into one undo step. It must live until the last of them, which is
    // why it is a local of the whole method.
    ZUndoMacroScope macro(m_set.GetUIText(ZRenderSet::AdjustScalesToFitData));
    const auto fit = [&](ZLinearAxis* axis, bool horizontal) {
        // As in PushAxisRange, the command is built before the axis changes and captures the new
        // state afterwards; it is pushed even for a null axis.
        auto* command = new UndoLinearAxisChange(axis, false, false);
        if (axis) {
            FitAxis(axis, minimum, maximum, horizontal, includeZero);
            command->CaptureAfterState();
        }
        stack->Push(command);
    };
    if (dependent)
        fit(m_set.GetDependentAxis(), false);
    if (independent)
        fit(m_set.GetIndependentAxis(), true);
}

void ZRenderSetScaling::ScaleDependentAxisToData(bool dependent, bool independent)
{
    QPointF minimum;
    QPointF maximum;
    bool hasData = false;
    m_set.GetDataExtents(minimum, maximum, hasData);
    // Sets the extents directly: unlike ScaleAxesToData, it pushes no undo command, does not ask
    // about the axis locks and does not add zero.
    if (dependent) {
        if (ZLinearAxis* axis = m_set.GetDependentAxis())
            axis->SetUnitRange(minimum.y(), maximum.y());
    }
    if (independent) {
        if (ZLinearAxis* axis = m_set.GetIndependentAxis())
            axis->SetUnitRange(minimum.x(), maximum.x());
    }
}

void ZRenderSetScaling::SetAxisRangesWithUndo(bool dependent, bool independent,
                                              const QList<double>& independentRange,
                                              const QList<double>& dependentRange)
{
    ZUndoStack* stack = ZUndoStack::Instance();
    // Both axis changes join one undo step that lasts to the end of the method.
    ZUndoMacroScope macro(m_set.GetUIText(ZRenderSet::AdjustScalesToFitData));
    // A list of one value gives no range: it is left alone like an empty one.
    if (dependent && dependentRange.size() >= 2)
        PushAxisRange(stack, m_set.GetDependentAxis(), dependentRange, true);
    // This axis gives its change notice, while the dependent one was set quietly just before; when
    // the notice goes out, the dependent range is already in place.
    if (independent && independentRange.size() >= 2)
        PushAxisRange(stack, m_set.GetIndependentAxis(), independentRange, false);
}

bool ZRenderSetScaling::FitLockedAxesToData(QPointF& minimum, QPointF& maximum, bool dependent,
                                            bool independent)
{
    bool result = false;
    // The caller's range is the starting point and stays in use for an axis whose renderers give
    // no answer.
    double xLow = minimum.x();
    double xHigh = maximum.x();
    double yLow = minimum.y();
    double yHigh = maximum.y();
    // The result tells only whether the dependent range was answered, even when just the
    // independent axis is being fitted.
    if (GetAnsweredDependentRange(yLow, yHigh))
        result = true;
    GetAnsweredIndependentRange(xLow, xHigh);
    ZLinearAxis* dependentAxis = m_set.GetDependentAxis();
    ZLinearAxis* independentAxis = m_set.GetIndependentAxis();
    double low = 0.0;
    double high = 0.0;
    // Widens the range as in GetDataExtents, but leaves the result alone.
    if (dependentAxis && dependentAxis->GetCustomersDataRange(low, high) && IsFiniteRange(low, high)) {
        yLow = std::min(yLow, low);
        yHigh = std::max(yHigh, high);
    }
    if (independentAxis && independentAxis->GetCustomersDataRange(low, high) && IsFiniteRange(low, high)) {
        xLow = std::min(xLow, low);
        xHigh = std::max(xHigh, high);
    }
    const auto fit = [&](ZLinearAxis* axis, bool horizontal) {
        // Only a free axis gets padding and margins; a locked one is zoomed or slid against the
        // plain data range. The captured values are changed in place, so the range handed back to
        // the caller includes the additions.
        if (!axis->GetTranslationLocked() && !axis->GetScalingLocked()) {
            if (horizontal) {
                axis->PadRange(xLow, xHigh);
                AddRendererMargins(true, false, xLow, xHigh, yLow, yHigh);
            } else {
                axis->PadRange(yLow, yHigh);
                AddRendererMargins(false, true, xLow, xHigh, yLow, yHigh);
            }
        }
        // Zero is not forced in here, whatever the plot's owner prefers.
        FitAxis(axis, QPointF(xLow, yLow), QPointF(xHigh, yHigh), horizontal, false);
    };
    if (dependent && dependentAxis)
        fit(dependentAxis, false);
    if (independent && independentAxis)
        fit(independentAxis, true);
    minimum = QPointF(xLow, yLow);
    maximum = QPointF(xHigh, yHigh);
    return result;
}

bool ZRenderSetScaling::AutoScaleDependentAxis(const QList<ZPhysicalQuantity>& independent,
                                               const QList<ZPhysicalQuantity>& dependent)
{
    bool result = false;
    QList<ZLinearAxis*> plotAxes;
    if (m_set.m_plotArea)
        m_set.m_plotArea->GetDependentAxes(plotAxes);
    // The guesses made from a measurement's own range are applied only when the plot has exactly
    // one dependent axis; with several, the axes are left as they are.
    const bool singleAxis = plotAxes.size() == 1;
    // The centred range one tenth as wide as a measurement's own range.
    const auto tenthOf = [](double low, double high, double& a, double& b) {
        // For 0..100 the span is 100 and the middle 50, which gives 45..55.
        const double span = std::fabs(high - low);
        const double middle = high - span * 0.5;
        a = middle - span / 20.0;
        b = middle + span / 20.0;
    };

    ZLinearAxis* dependentAxis = m_set.GetDependentAxis();
    if (dependentAxis) {
        // These defaults survive when nothing below supplies a range; tenthOf then turns -10..10
        // into -1..1.
        double yLow = -10.0;
        double yHigh = 10.0;
        double customersLow = 0.0;
        double customersHigh = 0.0;
        const bool customers = dependentAxis->GetCustomersDataRange(customersLow, customersHigh) &&
                               IsFiniteRange(customersLow, customersHigh);
        // The sources are tried in a fixed order: the locks, the renderers' answer, the customers'
        // range, and last the measurement's own range.
        if (dependentAxis->GetTranslationLocked() || dependentAxis->GetScalingLocked()) {
            QPointF minimum;
            QPointF maximum;
            result = FitLockedAxesToData(minimum, maximum, true, false);
        } else if (ReadRange(dependent, yLow, yHigh)) {
            // Placeholders that the call below needs as arguments; with the independent flag off
            // they are neither read nor changed.
            double xLow = 0.0;
            double xHigh = 0.0;
            dependentAxis->PadRange(yLow, yHigh);
            AddRendererMargins(false, true, xLow, xHigh, yLow, yHigh);
            result = dependentAxis->SetUnitRange(yLow, yHigh);
        } else if (customers) {
            // The customers' range is taken as it is, with no padding or margins.
            result = dependentAxis->SetUnitRange(customersLow, customersHigh);
        } else {
            // The result is ignored on purpose of the defaults: on failure yLow and yHigh still
            // hold -10 and 10.
            m_set.GetMeasurementRange(dependentAxis, m_set.GetFirstDataToken(), yLow, yHigh);
            if (singleAxis) {
                double a = 0.0;
                double b = 0.0;
                tenthOf(yLow, yHigh, a, b);
                result = dependentAxis->SetUnitRange(a, b);
            }
        }
    }

    ZLinearAxis* independentAxis = m_set.GetIndependentAxis();
    // With no independent axis the dependent one alone decides the result.
    if (!independentAxis)
        return result;
    if (independentAxis->GetTranslationLocked() || independentAxis->GetScalingLocked()) {
        QPointF minimum;
        QPointF maximum;
        // This replaces the result from the dependent axis: it is true when the renderers answered
        // a dependent range.
        return FitLockedAxesToData(minimum, maximum, false, true);
    }
    // The start values for an axis with neither an answer nor a measurement range.
    double xLow = -1.0;
    double xHigh = 10.0;
    bool success = false;
    if (!independent.isEmpty() && ReadRange(independent, xLow, xHigh)) {
        success = true;
        double yLow = 0.0;
        double yHigh = 0.0;
        independentAxis->PadRange(xLow, xHigh);
        AddRendererMargins(true, false, xLow, xHigh, yLow, yHigh);
    }
    if (success)
        return independentAxis->SetUnitRange(xLow, xHigh);
    // Overwrites the defaults only when a usable measurement range is found.
    m_set.GetMeasurementRange(independentAxis, m_set.GetIndependentDataToken(), xLow, xHigh);
    if (!singleAxis)
        return false;
    ZData::IDataMeasurement* source = ZRenderSetLookups::FindMeasurement(m_set.GetIndependentDataToken());
    // When no measurement is found, the type recorded in the token decides.
    const int type = source ? source->GetDataSourceType() : m_set.GetIndependentDataToken().GetSourceType();
    switch (static_cast<ZData::DataSourceType>(type)) {
    case ZData::DataSourceType::Time:
    case ZData::DataSourceType::Index:
        // Time and index axes show the whole range, padded, and not the middle tenth.
        independentAxis->PadRange(xLow, xHigh);
        return independentAxis->SetUnitRange(xLow, xHigh);
    case ZData::DataSourceType::Frequency:
        // A frequency axis is left untouched, so the dependent axis's result is passed on.
        return result;
    default: {
        double a = 0.0;
        double b = 0.0;
        // With the defaults -1..10 the span is 11 and the middle 4.5, which gives 3.95..5.05.
        tenthOf(xLow, xHigh, a, b);
        return independentAxis->SetUnitRange(a, b);
    }
    }
}

// ---- origins ---------------------------------------------------------------------

bool ZRenderSetScaling::GetOriginPosition(int& independentClass, double& independentF1, double& independentF2,
                                          int& dependentClass, double& dependentF1, double& dependentF2) const
{
    QPointF minimum;
    QPointF maximum;
    bool hasData = false;
    if (!m_set.GetDataExtents(minimum, maximum, hasData)) {
        minimum = QPointF(-1.0, -1.0);
        maximum = QPointF(10.0, 1.0);
    }
    ClassifyAgainstZero(minimum.x(), maximum.x(), independentClass, independentF1, independentF2);
    ClassifyAgainstZero(minimum.y(), maximum.y(), dependentClass, dependentF1, dependentF2);
    // Returns hasData, not the result of GetDataExtents: extents known only from the axis's
    // customers are classified, yet the answer is false.
    return hasData;
}

bool ZRenderSetScaling::AlignDependentOrigin(int mode, double factorB, double factorC)
{
    int xClass = 0;
    double xF1 = 0.0;
    double xF2 = 0.0;
    int yClass = 0;
    double yF1 = 0.0;
    double yF2 = 0.0;
    // Only the dependent class is used below; the other values are needed just for the call.
    GetOriginPosition(xClass, xF1, xF2, yClass, yF1, yF2);
    QPointF minimum;
    QPointF maximum;
    bool hasData = false;
    if (!m_set.GetDataExtents(minimum, maximum, hasData)) {
        minimum = QPointF(-1.0, -1.0);
        maximum = QPointF(10.0, 1.0);
    }
    const double m = minimum.y();
    const double M = maximum.y();
    // Classes 0 and 3 are those whose upper end is the larger in size, so M sets the scale;
    // otherwise m mostly does.
    const bool above = yClass == 0 || yClass == 3;
    double low = m;
    double high = M;
    switch (mode) {
    case 0:
        // With data 2..10 and factorB 0.5, the range becomes 5..10.
        low = above ? M * factorB : std::fabs(M) * factorB;
        high = above ? M : std::fabs(M);
        break;
    case 1:
        // Puts the range below zero: data 2..10 with factorC 0.2 gives -10..-2.
        low = above ? -M : m;
        high = above ? -M * factorC : m * factorC;
        break;
    case 2:
    case 3:
        // Puts the range around zero: an upper end of 10 with factorC 0.2 gives -2..10, and data
        // -10..-2 with factorB 0.2 gives -10..2.
        low = above ? -(M * factorC) : m;
        high = above ? M : std::fabs(m) * factorB;
        break;
    // An unknown mode keeps the data's own extents.
    default:
        break;
    }
    ZLinearAxis* axis = m_set.GetDependentAxis();
    return axis && axis->SetUnitRange(low, high);
}

void ZRenderSetScaling::SetAxisRanges(int dependentMode, double dependentB, double dependentC, bool dependent)
{
    if (!dependent)
        return;
    // Must precede the alignment, which changes the axis. The step is pushed whether or not the
    // alignment reports success.
    auto* command = new UndoLinearAxisChange(m_set.GetDependentAxis(), false, false);
    AlignDependentOrigin(dependentMode, dependentB, dependentC);
    if (m_set.GetDependentAxis())
        command->CaptureAfterState();
    ZUndoStack::Instance()->Push(command);
}

// ---- offsets and smoothing -----------------------------------------------------

void ZRenderSetScaling::OffsetRenderers(int axisChoice, int kind, double amount)
{
    ZLinearAxis* dependentAxis = m_set.GetDependentAxis();
    ZLinearAxis* independentAxis = m_set.GetIndependentAxis();
    // Both axes are required, even when axisChoice selects only one of them.
    if (!dependentAxis || !independentAxis)
        return;
    // The size of one minor division: a major division of 10 split into 5 gives 2. A count of zero
    // gives a step of 0, so the stepping kinds then keep the current offset.
    const auto minorStep = [](const ZLinearAxis* axis) {
        const ZLinearScaleValues& values = axis->GetScaleValues();
        const double count = values.GetMinorDivisionCount();
        return count == 0.0 ? 0.0 : values.GetMajorDivisionSize() / count;
    };
    // Kind 1 sets the amount itself, 2 steps up, 3 steps down, and any other kind resets to 0.
    // From 4 with a step of 2 and an amount of 3, kind 2 gives 10 and kind 3 gives -2.
    const auto offsetFor = [kind, amount](double current, double step) {
        switch (kind) {
        case 1:
            return amount;
        case 2:
            return current + step * amount;
        case 3:
            return current - step * amount;
        default:
            return 0.0;
        }
    };
    ZUndoStack* stack = ZUndoStack::Instance();
    // The list may change under a command's redo: walk a copy.
    const ZRenderSet::RendererList renderers = m_set.m_active;
    for (ZTwoDimensionDataRender* renderer : renderers) {
        if (!renderer->active)
            continue;
        // Choice 0 offsets along both axes, 1 along the dependent and 2 along the independent one.
        if (axisChoice == 0 || axisChoice == 1) {
            // Starts from the renderer's own offset, so stepping moves all renderers alike and
            // keeps the distances between them. No macro is opened here to join the pushes.
            const double value = offsetFor(renderer->dependentOffset, minorStep(dependentAxis));
            stack->Push(new ZRedoUndoBasicPropertyChange(
                renderer, ZDataRenderBasicProperties::DependentOffsetId, value));
        }
        if (axisChoice == 0 || axisChoice == 2) {
            const double value = offsetFor(renderer->independentOffset, minorStep(independentAxis));
            stack->Push(new ZRedoUndoBasicPropertyChange(
                renderer, ZDataRenderBasicProperties::IndependentOffsetId, value));
        }
    }
}

void ZRenderSetScaling::ApplyDependentOffset(double offset)
{
    // Writes the field and applies it at once, without pushing an undo command; OffsetRenderers is
    // the way that does push them.
    ForEachActive(ZRenderSet::RendererList(m_set.m_active), [offset](ZTwoDimensionDataRender& renderer) {
        renderer.dependentOffset = offset;
        renderer.ApplyDependentOffset();
    });
}

void ZRenderSetScaling::ApplyIndependentOffset(double offset)
{
    ForEachActive(ZRenderSet::RendererList(m_set.m_active), [offset](ZTwoDimensionDataRender& renderer) {
        renderer.independentOffset = offset;
        renderer.ApplyIndependentOffset();
    });
}

void ZRenderSetScaling::ApplySmoothingPointCount(int count)
{
    ForEachActive(ZRenderSet::RendererList(m_set.m_active), [count](ZTwoDimensionDataRender& renderer) {
        // The field must be set before the apply call, which takes no value.
        renderer.smoothingPointCount = count;
        renderer.ApplyDataSmoothingSpan();
    });
}

void ZRenderSetScaling::SetDataSmoothingSpan(int count)
{
    ZUndoStack* stack = ZUndoStack::Instance();
    // The undoable counterpart of ApplySmoothingPointCount: the field is not written here, and
    // each active renderer gets a command of its own that carries the count.
    ForEachActive(ZRenderSet::RendererList(m_set.m_active),
                  [stack, count](ZTwoDimensionDataRender& renderer) {
                      stack->Push(new ZRedoUndoBasicPropertyChange(
                          &renderer, ZDataRenderBasicProperties::SmoothingPointCountId, count));
                  });
}

ZRenderSetScaling::ZRenderSetScaling(ZRenderSet& owner) : m_set(owner) {}
