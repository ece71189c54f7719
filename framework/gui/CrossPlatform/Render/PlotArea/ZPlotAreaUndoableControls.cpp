// ZPlotArea: fitting the axes to the data and the plot-wide changes that
// every render set makes inside one undo macro.
#include "Render/PlotArea/ZPlotAreaUndoableControls.h"

#include "Plot/UndoLinearAxisChange.h"
#include "Plot/ZLinearAxis.h"
#include "Plot/ZUndoMacroScope.h"
#include "Plot/ZUndoStack.h"
#include "Render/Contracts/IPlotAreaOwner.h"

#include "Render/PlotArea/ZPlotArea.h"
#include "Render/PlotArea/ZPlotAreaDataRange.h"
#include "Render/RenderSets/ZRenderSet.h"
#include "Render/RenderSets/ZRenderSetAggregator.h"
#include "Render/RenderSets/ZRenderSetScaling.h"
#include "Render/UndoCommands/ZRedoUndoPlotAreaCurveFitUpdate.h"

#include <algorithm>
#include <cmath>

namespace {

// The independent range applied when scaling is requested but the aggregator has no usable pair of
// extents.
constexpr double kDefaultIndependentMinimum = -6.6;
constexpr double kDefaultIndependentMaximum = 66.6;
// Preset for the fractions handed to GetOriginPosition, in place before the call writes its
// results.
constexpr double kUnsetFraction = 7.666;
// Starting search limits of ArrangeDivisionCounts; they survive only when no axis yields a usable
// first-division index.
constexpr int kDefaultPositiveLimit = 5;
constexpr int kDefaultNegativeLimit = -5;
// The two data groups with their own wording in GetDataSetItemText; every other group is worded as
// a data stream.
constexpr int kRunGroup = 1;
constexpr int kNoneGroup = 4095;

} // namespace

// Sets the independent axis to the aggregator's extents as an undoable change, then optionally
// rescales the dependent axes, and finally repaints and tells the owner. With scaleIndependentAxis
// false the axis keeps its range, but the dependent axes can still be rescaled.
void ZPlotAreaUndoableControls::ScaleIndependentAxis(bool rescaleDependentAxes, bool scaleIndependentAxis)
{
    const bool includeZero = m_plot.m_owner && m_plot.m_owner->ShouldIncludeZero();
    bool chosen = false;
    double minimum = 0.0;
    double maximum = 0.0;
    if (scaleIndependentAxis) {
        minimum = kDefaultIndependentMinimum;
        maximum = kDefaultIndependentMaximum;
        chosen = true;
        // A list of one entry is no range; non-real entries neither.
        const QList<ZPhysicalQuantity> extents =
            m_plot.m_aggregator ? m_plot.m_aggregator->GetIndependentExtents() : QList<ZPhysicalQuantity>();
        // Both ends must be real and finite before either is used, so the range never mixes one
        // data value with one default. Extents of 2 and 8 give 2 to 8; a single entry leaves -6.6
        // to 66.6.
        if (extents.size() >= 2 && extents[0].IsRealNumber() && extents[1].IsRealNumber() &&
            std::isfinite(extents[0].GetRawValue()) && std::isfinite(extents[1].GetRawValue())) {
            minimum = extents[0].GetRawValue();
            maximum = extents[1].GetRawValue();
        }
    }
    // The command is created before SetUnitRange and CaptureAfterState runs after it. Keep that
    // order, so that the range change lies between the two.
    auto* command = new UndoLinearAxisChange(m_plot.m_independentAxis, false, false);
    if (includeZero)
        m_plot.IncludeZero(&minimum, &maximum);
    // The range is set only when one was chosen: otherwise the axis keeps its own.
    if (m_plot.m_independentAxis && chosen) {
        m_plot.m_independentAxis->SetUnitRange(minimum, maximum);
        command->CaptureAfterState();
    }
    ZUndoStack::Instance()->Push(command);
    if (rescaleDependentAxes)
        m_plot.RescaleDependentAxes();
    m_plot.update();
    if (m_plot.m_owner)
        m_plot.m_owner->OnPlotAreaRescaled(&m_plot);
}

// Returns false only when the owner is busy. An owner that accepts RequestAutoScale takes over the
// whole job, and nothing is scaled here; otherwise, or without an owner, the plot area scales its
// own axes.
bool ZPlotAreaUndoableControls::AutoScale()
{
    IPlotAreaOwner* owner = m_plot.m_owner;
    if (owner && owner->IsOwnerBusy())
        return false;
    if (owner && owner->RequestAutoScale(&m_plot))
        return true;
    ZUndoStack* stack = ZUndoStack::Instance();
    // The independent axis and the dependent axes push separate commands; the macro joins them so
    // that one undo reverts the whole scaling.
    stack->BeginMacro(QStringLiteral("AutoScale"));
    ScaleIndependentAxis(true, true);
    stack->EndMacro();
    return true;
}

// Chooses the way of scaling by the lock mode: 1 uses the plot-wide extents, 2 and 4 go through
// ArrangeLockedOrigins, and any other mode lets each render set scale to its own data.
void ZPlotAreaUndoableControls::RescaleDependentAxes()
{
    // Also guards the first() call in the lambda below, which needs a non-empty list.
    if (m_plot.m_renderSets.isEmpty())
        return;
    // Hands the combined extents of all sets to the first render set only. Without an aggregator
    // both lists stay empty.
    const auto fromPlotExtents = [this]() {
        QList<double> independent;
        QList<double> dependent;
        if (m_plot.m_aggregator) {
            for (const ZPhysicalQuantity& value : m_plot.m_aggregator->GetIndependentExtents())
                independent.append(value.GetRawValue());
            for (const ZPhysicalQuantity& value : m_plot.m_aggregator->GetDependentExtents())
                dependent.append(value.GetRawValue());
        }
        m_plot.m_renderSets.first()->Scaling().SetAxisRangesWithUndo(true, false, independent, dependent);
    };
    switch (m_plot.m_multiAxisLockMode) {
    case 1:
        fromPlotExtents();
        break;
    case 2:
    case 4:
        ArrangeLockedOrigins();
        break;
    default:
        // Iterates over a copy of the list, so a change to m_renderSets during a call cannot
        // invalidate the loop; the plot-wide changes further down do the same.
        for (ZRenderSet* set : QList<ZRenderSet*>(m_plot.m_renderSets))
            set->Scaling().ScaleAxesToData(true, false);
        break;
    }
}

// Asks each render set where its origin lies, combines the answers into one common position and
// arranges the axes by its code. RescaleDependentAxes has already ruled out an empty list, which
// the first() calls here rely on.
void ZPlotAreaUndoableControls::ArrangeLockedOrigins()
{
    QList<ZPlotArea::OriginPosition> positions;
    for (ZRenderSet* set : m_plot.m_renderSets) {
        // These three only receive outputs that are not used; the code and the two fractions
        // stored in position are what gets combined.
        int xClass = 0;
        double xF1 = kUnsetFraction;
        double xF2 = kUnsetFraction;
        ZPlotArea::OriginPosition position;
        position.below = kUnsetFraction;
        position.above = kUnsetFraction;
        set->Scaling().GetOriginPosition(xClass, xF1, xF2, position.code, position.below, position.above);
        positions.append(position);
    }
    const ZPlotArea::OriginPosition common = ZPlotAreaDataRange::CombineOriginPositions(positions);
    // A single set has nothing to be aligned with, so it takes the common position directly,
    // whatever the lock mode.
    if (m_plot.m_renderSets.size() == 1) {
        m_plot.m_renderSets.first()->SetAxisRanges(0, 0.0, 0.0, common.code, common.below, common.above,
                                                   m_plot.rect().center(), false, true);
        return;
    }
    for (ZRenderSet* set : m_plot.m_renderSets)
        set->Scaling().StoreDataExtentsInAxis();
    // Codes 0 and 1 double as the direction of the division search. Lock mode 2 never searches:
    // with code 1, mode 4 calls ArrangeDivisionCounts(1), while mode 2 falls through to the
    // plot-wide extents.
    if (common.code == 0 && m_plot.m_multiAxisLockMode != 2) {
        ArrangeDivisionCounts(0);
    } else if (common.code == 1 && m_plot.m_multiAxisLockMode != 2) {
        ArrangeDivisionCounts(1);
    } else {
        QList<double> independent;
        QList<double> dependent;
        if (m_plot.m_aggregator) {
            for (const ZPhysicalQuantity& value : m_plot.m_aggregator->GetIndependentExtents())
                independent.append(value.GetRawValue());
            for (const ZPhysicalQuantity& value : m_plot.m_aggregator->GetDependentExtents())
                dependent.append(value.GetRawValue());
        }
        m_plot.m_renderSets.first()->Scaling().SetAxisRangesWithUndo(true, false, independent, dependent);
    }
}

// Gives all dependent axes one common division pattern. It scales each axis to its data, takes the
// tightest first-division index as the limit, tries the counts up to that limit on the axes, and
// applies the best one. Direction 0 works with positive counts, any other with negative ones.
void ZPlotAreaUndoableControls::ArrangeDivisionCounts(int direction)
{
    QList<ZLinearAxis*> axes;
    for (ZRenderSet* set : m_plot.m_renderSets) {
        set->Scaling().ScaleDependentAxisToData(true, false);
        set->Scaling().StoreDataExtentsInAxis();
        if (ZLinearAxis* axis = set->GetDependentAxis())
            axes.append(axis);
    }
    bool any = false;
    int limit = direction == 0 ? kDefaultPositiveLimit : kDefaultNegativeLimit;
    int limitMajor = 0;
    int lastMinor = 0;
    int lastMajor = 0;
    for (ZLinearAxis* axis : axes) {
        int minorCount = 0;
        int majorCount = 0;
        double first = 0.0;
        double size = 0.0;
        double tolerance = 0.0;
        int decimals = 0;
        axis->GetTickLayout(minorCount, majorCount, first, size, tolerance, decimals);
        // Recorded before the usability check, so these come from the last axis in the list even
        // if that axis is skipped below.
        lastMinor = minorCount;
        lastMajor = majorCount;
        // An axis without a division size has no first-division index.
        const double quotient = size == 0.0 ? NAN : std::trunc(first / size);
        // Must come before the conversion to int, which is undefined for NaN or values out of
        // range. A first division of 30 with size 10 gives index 3; a size of 0 gives NaN and the
        // axis is skipped.
        if (!std::isfinite(quotient) || std::fabs(quotient) > 1e6)
            continue;
        const int index = int(quotient);
        const bool better = direction == 0 ? index < limit : index > limit;
        // The first usable index replaces the default even when it lies further out; later ones
        // must be nearer to zero. In direction 0, indices 8 and 3 give 8, then 3; in direction 1,
        // -8 and -3 end at -3.
        if (!any || better) {
            limit = index;
            limitMajor = majorCount;
            any = true;
        }
    }
    if (!any)
        limitMajor = lastMajor;
    // Each trial really changes the axes and stops at the first one whose data extents do not
    // classify as 0. Without any axis every count passes, so the search ends at the limit.
    const int result = SearchDivisionCount(limit, direction, [&](int count) {
        for (ZLinearAxis* axis : axes) {
            axis->ApplyDivisionPattern(lastMajor, lastMinor, count, direction);
            if (axis->ClassifyDataExtents() != 0)
                return false;
        }
        return true;
    });
    // Needed even after a successful search, because the trials leave the axes at the last count
    // tried, not at the chosen one.
    for (ZLinearAxis* axis : axes)
        axis->ApplyDivisionPattern(limitMajor, lastMinor, result, direction);
    // A plot area that does its own layout updates its geometry itself; otherwise the owner is
    // told that the vertical axes may need another size.
    if (m_plot.GetSelfLayout())
        m_plot.UpdateDataAreaGeometry();
    else if (m_plot.m_owner)
        m_plot.m_owner->OnVerticalAxisSizeChanged(&m_plot);
}

// Tries every count from 1 (or -1) to the limit and keeps the last that fits; a failure does not
// end the search. With limit 4 and fits at 1, 2 and 4 the result is 4. When nothing fits, or the
// limit is 0 and no count is tried, the result is 1.
int ZPlotAreaUndoableControls::SearchDivisionCount(int limit, int direction,
                                                   const std::function<bool(int)>& roundFits)
{
    int result = 1;
    if (direction == 0) {
        for (int count = 1; count <= limit; ++count) {
            if (roundFits(count))
                result = count;
        }
    } else {
        for (int count = -1; count >= limit; --count) {
            if (roundFits(count))
                result = count;
        }
    }
    return result;
}

// ---- plot-wide changes ---------------------------------------------------------

QString ZPlotAreaUndoableControls::GetDataSetItemText(const ZAvailableDataSetListItem& item, bool lock) const
{
    // The checked flag is the state being switched to, so it picks Show or Lock when set and Hide
    // or Unlock when clear. Group 1, checked, with lock false gives "ZPA Show this run of data:
    // %1", and the item's name then replaces %1.
    int text = 0;
    if (item.dataGroup == kRunGroup) {
        text = lock ? (item.checked ? ZPlotArea::LockRun : ZPlotArea::UnlockRun)
                    : (item.checked ? ZPlotArea::ShowRun : ZPlotArea::HideRun);
    } else if (item.dataGroup == kNoneGroup) {
        text = lock ? (item.checked ? ZPlotArea::LockUserDataSet : ZPlotArea::UnlockUserDataSet)
                    : (item.checked ? ZPlotArea::ShowUserDataSet : ZPlotArea::HideUserDataSet);
    } else {
        text = lock ? (item.checked ? ZPlotArea::LockDataStream : ZPlotArea::UnlockDataStream)
                    : (item.checked ? ZPlotArea::ShowDataStream : ZPlotArea::HideDataStream);
    }
    return m_plot.GetUIText(text).arg(item.name, 0, QLatin1Char(' '));
}

QString ZPlotAreaUndoableControls::GetOffsetText(int axisChoice, int mode, double value) const
{
    // Only mode 1 puts the value into the text: axis choice 1 with 2.5 reads "ZPA Set Dependent
    // Offset to 2.5" in the default wording. Modes 2 and 3 are the long and short increment texts.
    switch (mode) {
    case 0:
        return m_plot.GetRemoveOffsetsText(axisChoice);
    case 1:
        return m_plot.GetSetOffsetsText(axisChoice).arg(value);
    case 2:
        return m_plot.GetIncrementOffsetsText(axisChoice);
    case 3:
        return m_plot.GetIncrementOffsetsShortText(axisChoice);
    default:
        return QString();
    }
}

void ZPlotAreaUndoableControls::SetDataSetVisible(const ZAvailableDataSetListItem& item)
{
    // The macro stays open until the method returns, so whatever the sets push in the loop becomes
    // one undo step named after the item.
    ZUndoMacroScope macro(GetDataSetItemText(item, false));
    for (ZRenderSet* set : QList<ZRenderSet*>(m_plot.m_renderSets))
        set->ShowDataSetItem(item, item.checked, true);
}

void ZPlotAreaUndoableControls::SetDataSetLocked(const ZAvailableDataSetListItem& item)
{
    ZUndoMacroScope macro(GetDataSetItemText(item, true));
    for (ZRenderSet* set : QList<ZRenderSet*>(m_plot.m_renderSets))
        set->LockDataSetItem(item, item.checked, true);
}

void ZPlotAreaUndoableControls::OffsetRenderers(int axisChoice, int mode, double value)
{
    ZUndoMacroScope macro(GetOffsetText(axisChoice, mode, value));
    for (ZRenderSet* set : QList<ZRenderSet*>(m_plot.m_renderSets))
        set->OffsetRenderers(axisChoice, mode, value);
}

// Opens no macro, unlike the offset change above, so the sets' calls are not grouped here.
void ZPlotAreaUndoableControls::SetDataSmoothingSpan(int count)
{
    for (ZRenderSet* set : QList<ZRenderSet*>(m_plot.m_renderSets))
        set->SetDataSmoothingSpan(count);
}

void ZPlotAreaUndoableControls::SetShowAreaUnderCurve(bool show)
{
    for (ZRenderSet* set : QList<ZRenderSet*>(m_plot.m_renderSets))
        set->SetShowAreaUnderCurve(show);
}

void ZPlotAreaUndoableControls::UpdateCurveFit(const ZCurveFitUpdate& update)
{
    // The name is built from two lookups: adding type 1 gives "ZPA Add Curve Fit: " followed by
    // the linear fit's name.
    ZUndoMacroScope macro(m_plot.GetUIText(update.add ? ZPlotArea::AddCurveFit : ZPlotArea::RemoveCurveFit)
                              .arg(m_plot.GetCurveFitName(update.curveFitType)));
    // The plot-wide selections go onto the stack before the sets' own curve-fit changes, within
    // the same macro.
    ZUndoStack::Instance()->Push(new ZRedoUndoPlotAreaCurveFitUpdate(&m_plot, update.selections));
    for (ZRenderSet* set : QList<ZRenderSet*>(m_plot.m_renderSets))
        set->RequestCurveFitChange(update.curveFitType, update.add, update.selections.enabled);
}

void ZPlotAreaUndoableControls::SetCurveFitsShownForActiveData(bool show)
{
    ZUndoMacroScope macro(m_plot.GetUIText(show ? ZPlotArea::ShowCurveFitsForActiveData
                                                : ZPlotArea::HideCurveFitsForActiveData));
    for (ZRenderSet* set : QList<ZRenderSet*>(m_plot.m_renderSets))
        set->RequestCurveFitVisibility(show);
}

// Keeps no state of its own and works on the plot area's members directly, so the plot area must
// outlive this object.
ZPlotAreaUndoableControls::ZPlotAreaUndoableControls(ZPlotArea& owner) : m_plot(owner) {}
