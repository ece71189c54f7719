// How ZTwoDimensionDataRender follows its bundle's data: new points extend
// the drawing window and move or widen the axes to stay in view.

#include "Render/ZTwoDimensionDataRender.h"

#include "DataAdapters/ZDataAdapterDescriptor.h"
#include "DataBundles/ZInputDataSetChangedEventArgs.h"
#include "DataBundles/ZInputDataSetDeletedEventArgs.h"
#include "DataBundles/ZInputDataSourceChangedEventArgs.h"
#include "DataBundles/ZInputDataSourceDeletedEventArgs.h"
#include "DataBundles/ZInputNumberFormatterChangedEventArgs.h"
#include "DataStore/Contracts/ZBundleDataChangedEventArgs.h"
#include "DataStore/Values/ZDataValue.h"
#include "Foundation/ZDataSymbol.h"
#include "Plot/ZLinearAxis.h"
#include "Render/IRendererDataBundle.h"
#include "Render/ITwoDimensionDataRendererOwner.h"
#include "Render/ZAxisFollowing.h"
#include "Render/ZPlotArea.h"
#include "Render/ZSingleValueDataRenderer.h"
#include "Render/ZSingleValueRenderer.h"
#include "Render/ZTwoDimensionDataRenderAggregator.h"

#include <QRectF>
#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

// The room statistics labels need above and below the data, in pixels.
constexpr double kStatisticsLabelMargin = 25.0;

// A linear axis as the following policy sees it.
class FollowedLinearAxis : public ZAxisFollowing::IAxis
{
public:
    // Holds a reference, so the adapter must not outlive the axis; FollowAxes builds it on the
    // stack for one pass.
    explicit FollowedLinearAxis(ZLinearAxis& axis) : m_axis(axis) {}
    double GetMinimum() const override { return m_axis.GetMinimum(); }
    double GetMaximum() const override { return m_axis.GetMaximum(); }
    bool IsTranslationLocked() const override { return m_axis.GetTranslationLocked(); }
    bool IsScalingLocked() const override { return m_axis.GetScalingLocked(); }
    // Packs the range into a rectangle without extent in the other direction: 2 to 5 becomes left
    // 2 and right 5 on a horizontal axis, top 2 and bottom 5 on a vertical one.
    void ScaleTowards(double low, double high, double amount) override
    {
        // The axis reads the component of its orientation.
        const QRectF window = m_axis.IsHorizontal() ? QRectF(QPointF(low, 0.0), QPointF(high, 0.0))
                                                    : QRectF(QPointF(0.0, low), QPointF(0.0, high));
        m_axis.Scale(window, amount, true);
    }
    bool AutoScaleToIncludeRange(double low, double high) override
    {
        return m_axis.AutoScaleToIncludeRange(low, high);
    }

private:
    ZLinearAxis& m_axis;
};

} // namespace

// Turns a data notice into an extension of the drawing window or a full restart. Under reason 1,
// kinds 1 and 8 extend it and kinds 2, 3, 4 and 6 restart it. Reasons 2, 5 and 6 restart it
// whatever the kind, and other combinations draw nothing.
void ZTwoDimensionDataRender::OnBundleDataChanged(ZData::IDataBundle&,
                                                  ZData::ZBundleDataChangedEventArgs& args)
{
    if (!m_bundle)
        return;
    // The item can also be invisible because a parent is hidden while showRenderer is still true.
    // That case is skipped only while the source is active; the next test covers the renderer's
    // own setting.
    if (!isVisible() && m_bundle->IsSourceActive())
        return;
    if (!showRenderer)
        return;
    const int kind = args.GetChangeKind();
    // Sent before the reason is examined, so the owner hears of kind 6 under any reason.
    if (kind == 6 && m_owner)
        m_owner->RendererNotice(this, 6);
    const int category = args.GetReason();
    if (category == 1) {
        switch (kind) {
        case 1:
        case 2:
        case 3:
        case 4:
        case 6:
        case 8:
            // The axes move before the new points are taken in, so those points are mapped at the
            // range they will be shown with.
            if (args.GetInputChangeKind() == 1 && keepDataInView)
                FollowAxes(args.GetFirstRow(), args.GetLastRow());
            // Moving an axis sends notices to its customers, so the bundle is checked again in
            // case it was let go meanwhile.
            if (!m_bundle)
                return;
            // Kind 1 also marks both statistics for a new check, while kind 8 extends the window
            // without that.
            if (kind == 1) {
                dependentStatisticsCheckPending = true;
                independentStatisticsCheckPending = true;
                OnDataAppended(args.GetLastRow());
            } else if (kind == 8) {
                OnDataAppended(args.GetLastRow());
            } else {
                // These kinds are not treated as a plain extension: the collected geometry is
                // dropped and the window is worked out afresh.
                StartIncrementalDrawing();
            }
            break;
        default:
            break;
        }
    } else if (category == 2 || category == 5 || category == 6) {
        StartIncrementalDrawing();
    }
}

// Finds the smallest and largest finite values in rows first to last, both inclusive. It returns
// false without a bundle, for a reversed range, or when neither input gave a usable value.
bool ZTwoDimensionDataRender::ComputeNewDataRange(QPointF& minimum, QPointF& maximum, bool& hasIndependent,
                                                  bool& hasDependent, uint32_t first, uint32_t last) const
{
    // The limits start reversed so that the first value replaces both. A coordinate without any
    // usable value keeps them reversed, so callers must consult its flag before using the numbers.
    minimum = QPointF(DBL_MAX, DBL_MAX);
    maximum = QPointF(-DBL_MAX, -DBL_MAX);
    hasIndependent = false;
    hasDependent = false;
    if (!m_bundle || first > last)
        return false;
    // Limits the work per notice to the newest rows. With pointsPerPaint 1000 and rows 0 to 4999,
    // reading starts at 3999 and covers 1001 rows. The check above guarantees first <= last, so
    // the unsigned difference cannot wrap.
    const uint32_t start = pointsPerPaint < last - first ? last - pointsPerPaint : first;
    // A 64-bit counter ends the loop even when last is the largest 32-bit value, where a 32-bit
    // one would wrap to 0.
    for (uint64_t index = start; index <= last; ++index) {
        ZDataValue x;
        ZDataValue y;
        if (!m_bundle->ReadPoint(uint32_t(index), x, y))
            continue;
        // Each coordinate is judged by itself, so a row with a real x and an unusable y still
        // widens the x range. An infinite value would otherwise stretch the range without limit.
        if (x.IsRealNumber() && std::isfinite(x.GetRawValue())) {
            minimum.setX(std::min(minimum.x(), x.GetRawValue()));
            maximum.setX(std::max(maximum.x(), x.GetRawValue()));
            hasIndependent = true;
        }
        if (y.IsRealNumber() && std::isfinite(y.GetRawValue())) {
            minimum.setY(std::min(minimum.y(), y.GetRawValue()));
            maximum.setY(std::max(maximum.y(), y.GetRawValue()));
            hasDependent = true;
        }
    }
    return hasIndependent || hasDependent;
}

// Collects the room the visible marks need around the data, taking the largest demand per side
// rather than the sum. With data points of size 4, symbols of 16 and the maximum statistic shown,
// top becomes 25, left and bottom 16, and right the larger of 16 and the label's width.
bool ZTwoDimensionDataRender::GetPixelMargins(double& left, double& right, double& bottom, double& top) const
{
    left = right = bottom = top = 0.0;
    // A negative point size counts as no margin.
    if (showDataPoints)
        left = right = bottom = top = std::max(dataPointSize, 0);
    if (showDataSymbol) {
        left = std::max(left, double(dataSymbolSize));
        right = std::max(right, double(dataSymbolSize));
        bottom = std::max(bottom, double(dataSymbolSize));
        top = std::max(top, double(dataSymbolSize));
    }
    if (showSelectedStatistics) {
        // The independent lines' labels stand beside the data.
        if (showMaximumStatistic) {
            top = std::max(kStatisticsLabelMargin, top);
            // The line may not exist, in which case the right margin stays as the marks left it.
            if (const ZSingleValueRenderer* line = GetStatisticsLine(0, MaximumSlot))
                right = std::max(right, line->rect().width());
        }
        if (showMinimumStatistic) {
            bottom = std::max(kStatisticsLabelMargin, bottom);
            if (const ZSingleValueRenderer* line = GetStatisticsLine(0, MinimumSlot))
                left = std::max(left, line->rect().width());
        }
    }
    // Tells whether any such mark is switched on, not whether a margin is above zero.
    return showDataPoints || showDataSymbol ||
           (showSelectedStatistics && (showMaximumStatistic || showMinimumStatistic));
}

// Leaves the range untouched and returns false when no marks need room; otherwise each side moves
// outwards by its margin in axis units.
bool ZTwoDimensionDataRender::WidenRangeByPixelMargins(QPointF& minimum, QPointF& maximum) const
{
    double left;
    double right;
    double bottom;
    double top;
    if (!GetPixelMargins(left, right, bottom, top))
        return false;
    // The axis converts whole pixels, so a margin of 25.7 counts as 25. A missing axis adds
    // nothing.
    auto toUnits = [](const ZLinearAxis* axis, double pixels) {
        return axis ? axis->PixelsToUnits(int(pixels)) : 0.0;
    };
    minimum.setX(minimum.x() - toUnits(m_independentAxis, left));
    maximum.setX(maximum.x() + toUnits(m_independentAxis, right));
    minimum.setY(minimum.y() - toUnits(m_dependentAxis, bottom));
    maximum.setY(maximum.y() + toUnits(m_dependentAxis, top));
    return true;
}

void ZTwoDimensionDataRender::FollowAxes(uint32_t first, uint32_t last)
{
    QPointF minimum;
    QPointF maximum;
    bool hasX = false;
    bool hasY = false;
    // Without a usable value in the new rows, both axes stay where they are.
    if (!ComputeNewDataRange(minimum, maximum, hasX, hasY, first, last))
        return;
    // Each axis is widened at its own new scale, so the margins are converted
    // only after that axis moved.
    if (m_independentAxis) {
        FollowedLinearAxis axis(*m_independentAxis);
        // Follow receives hasX too, since the x limits are still reversed when only y had values.
        // The callback fills the unused y coordinate with 0 and discards what the widening does to
        // it.
        ZAxisFollowing::Follow(axis, minimum.x(), maximum.x(), hasX, [this](double& low, double& high) {
            QPointF lo(low, 0.0);
            QPointF hi(high, 0.0);
            const bool widened = WidenRangeByPixelMargins(lo, hi);
            low = lo.x();
            high = hi.x();
            return widened;
        });
    }
    if (m_dependentAxis) {
        FollowedLinearAxis axis(*m_dependentAxis);
        // Same scheme with the coordinates exchanged; the independent axis has already moved by
        // now, which does not affect the y margins.
        ZAxisFollowing::Follow(axis, minimum.y(), maximum.y(), hasY, [this](double& low, double& high) {
            QPointF lo(0.0, low);
            QPointF hi(0.0, high);
            const bool widened = WidenRangeByPixelMargins(lo, hi);
            low = lo.y();
            high = hi.y();
            return widened;
        });
    }
}

// ---- the dependent source and data set going and coming back ----------------

void ZTwoDimensionDataRender::HideForLostSource()
{
    // While an undo command holds the renderer, the command keeps the
    // visibility to restore.
    if (!held) {
        // Saved before the renderer is hidden, since afterwards showRenderer no longer tells what
        // to bring back.
        shownBeforeSourceDeleted = showRenderer;
        activeBeforeSourceDeleted = active;
    }
    SetShowRenderer(false);
}

// Undoes HideForLostSource. A renderer that was already hidden when its source went stays hidden,
// and one held by an undo command is left to that command.
void ZTwoDimensionDataRender::ShowForReturnedSource()
{
    if (held || !shownBeforeSourceDeleted)
        return;
    SetShowRenderer(true);
    if (activeBeforeSourceDeleted) {
        // The flag is set directly and ApplyActive called by hand, so the owner gets its selection
        // notice even if the flag was already true.
        active = true;
        ApplyActive();
    }
}

void ZTwoDimensionDataRender::OnSourceDeleted(ZData::IDataBundle&,
                                              ZData::ZInputDataSourceDeletedEventArgs& args)
{
    // Only the dependent input decides here; losing the source of input 0 does not hide the curve
    // through this handler.
    if (args.GetInputIndex() == 1)
        HideForLostSource();
}

void ZTwoDimensionDataRender::OnSourceUndeleted(ZData::IDataBundle&,
                                                ZData::ZInputDataSourceChangedEventArgs& args)
{
    if (args.GetInputIndex() == 1)
        ShowForReturnedSource();
}

// Without a bundle, or when input 1 has no symbol to give, the present colour and symbol are kept.
void ZTwoDimensionDataRender::TakeDependentDataSetLook()
{
    ZDataSymbol symbol;
    if (m_bundle && m_bundle->GetInputDataSymbol(1, symbol)) {
        SetBaseColor(QColor::fromRgba(symbol.GetColor()));
        SetDataSymbol(symbol);
    }
}

void ZTwoDimensionDataRender::OnInputSourceChanged(ZData::IDataBundle&,
                                                   ZData::ZInputDataSourceChangedEventArgs& args)
{
    if (args.GetInputIndex() == 1) {
        TakeDependentDataSetLook();
        // A source of one value is drawn as a line; any other by the renderer.
        delete singleValueRenderer;
        // Cleared at once because the creation below may leave it unset, and
        // IsSingleValueLineShown would then follow a dangling pointer.
        singleValueRenderer = nullptr;
        CreateSingleValueRenderer(args.GetNewSource());
        // Comes after the creation because StartIncrementalDrawing looks at the single-value line:
        // if that line is visible, the timer is stopped instead of started.
        StartIncrementalDrawing();
    } else if (args.GetInputIndex() == 0) {
        ApplyStatisticsColours();
        UpdateStatistics();
    }
}

// The input index is not examined, so a change of either data set restarts the drawing.
void ZTwoDimensionDataRender::OnInputDataSetChanged(ZData::IDataBundle&,
                                                    ZData::ZInputDataSetChangedEventArgs&)
{
    ApplyStatisticsColours();
    StartIncrementalDrawing();
}

void ZTwoDimensionDataRender::OnNumberFormatterChanged(ZData::IDataBundle&,
                                                       ZData::ZInputNumberFormatterChangedEventArgs& args)
{
    ApplyNumberFormatsToStatistics(args.GetInputIndex() == 0, args.GetInputIndex() == 1);
}

void ZTwoDimensionDataRender::OnDataSetDeletedEvent(ZData::IDataBundle& bundle,
                                                    ZData::ZInputDataSetDeletedEventArgs& args)
{
    OnInputDataSetDeleted(bundle, args);
}

void ZTwoDimensionDataRender::OnDataSetRestoredEvent(ZData::IDataBundle& bundle,
                                                     ZData::ZInputDataSetChangedEventArgs& args)
{
    OnInputDataSetUndeleted(bundle, args);
}

// Handles the loss of the dependent data set in two ways. A recoverable deletion hides the
// renderer and keeps its links for a later undelete. A final one cuts the links to owner,
// aggregator and bundle, leaving the destructor nothing to report to them.
void ZTwoDimensionDataRender::OnInputDataSetDeleted(ZData::IDataBundle&,
                                                    ZData::ZInputDataSetDeletedEventArgs& args)
{
    if (args.GetInputIndex() != 1)
        return;
    // Read while the bundle and owner are still linked, because ReleaseRenderer needs it after the
    // renderer has been hidden.
    const ZDataToken token = GetDataToken();
    HideForLostSource();
    if (!m_owner)
        return;
    if (args.IsRecoverable()) {
        m_owner->RendererDataSetDeleted(this);
        return;
    }
    ITwoDimensionDataRendererOwner* owner = m_owner;
    // Cleared before the call so that neither code reached from ReleaseRenderer nor the destructor
    // notifies the owner a second time.
    m_owner = nullptr;
    owner->ReleaseRenderer(this, token);
    if (m_aggregator)
        m_aggregator->RemoveRenderer(this);
    // The destructor tests this pointer, so clearing it prevents a second RemoveRenderer.
    m_aggregator = nullptr;
    // The set has forgotten this renderer and frees the bundle with itself,
    // possibly before the renderer goes: it lets go of the bundle now.
    UnsubscribeFromBundleEvents();
    m_bundle = nullptr;
}

void ZTwoDimensionDataRender::OnInputDataSetUndeleted(ZData::IDataBundle&,
                                                      ZData::ZInputDataSetChangedEventArgs& args)
{
    if (args.GetInputIndex() != 1)
        return;
    // The owner is told even when the renderer then stays hidden because it is held or was not
    // shown before.
    if (m_owner)
        m_owner->RendererDataSetUndeleted(this);
    ShowForReturnedSource();
}

// ---- selections ------------------------------------------------------------------

void ZTwoDimensionDataRender::OnSelectionChanged(ZData::IDataBundle&, bool armsStatistics)
{
    if (m_owner)
        m_owner->RendererNotice(this, 5);
    // The flags are set before the restart so that the check is already pending when drawing
    // resumes.
    if (armsStatistics) {
        dependentStatisticsCheckPending = true;
        independentStatisticsCheckPending = true;
    }
    // Selection is read from each point's attributes as the point is collected, so a changed
    // selection shows only after the points are collected again.
    StartIncrementalDrawing();
}

void ZTwoDimensionDataRender::OnSelectionArming(ZData::IDataBundle& bundle, ZData::ZSelectionEventArgs&)
{
    OnSelectionChanged(bundle, true);
}

void ZTwoDimensionDataRender::OnSelectionUpdated(ZData::IDataBundle& bundle,
                                                 ZData::ZSelectionUpdatedEventArgs&)
{
    OnSelectionChanged(bundle, true);
}

// Redraws and tells the owner as the other two selection handlers do, but leaves the pending
// statistics checks as they are.
void ZTwoDimensionDataRender::OnSelectionQuiet(ZData::IDataBundle& bundle, ZData::ZSelectionEventArgs&)
{
    OnSelectionChanged(bundle, false);
}

// ---- adapters of the offset and smoothing properties ---------------------------

void ZTwoDimensionDataRender::ApplyOffsetAdapter(int input, double offset)
{
    if (!m_bundle)
        return;
    constexpr int kOffsetAdapter = 1007;
    // An offset of 2.5 is sent as an offset descriptor, while 0 or NaN sends the plain descriptor
    // of the adapter type. NaN needs its own test because it compares unequal to 0.
    if (offset != 0.0 && !std::isnan(offset))
        m_bundle->ApplyAdapterDescriptor(input, ZDataAdapterDescriptor::MakeOffsetAdapterDescriptor(offset));
    else
        m_bundle->ApplyAdapterDescriptor(
            input, ZDataAdapterDescriptor::MakeAdapterDescriptorForType(kOffsetAdapter));
}

void ZTwoDimensionDataRender::ApplySmoothingAdapter(int input, int pointCount)
{
    if (!m_bundle)
        return;
    constexpr int kSmoothingAdapter = 1010;
    // Smoothing needs at least two points: 2 and above are passed on as the count, while 1, 0 and
    // negative numbers send the plain descriptor of the type.
    if (pointCount < 2)
        m_bundle->ApplyAdapterDescriptor(
            input, ZDataAdapterDescriptor::MakeAdapterDescriptorForType(kSmoothingAdapter));
    else
        m_bundle->ApplyAdapterDescriptor(input,
                                         ZDataAdapterDescriptor::MakeSmoothingAdapterDescriptor(pointCount));
}
