// How ZTwoDimensionDataRender follows its bundle's data: new points extend
// the drawing window and move or widen the axes to stay in view.

#include "Render/TwoDimension/ZTwoDimensionDataRenderData.h"

#include "Render/TwoDimension/ZTwoDimensionDataRender.h"
#include "Render/TwoDimension/ZTwoDimensionDataRenderStatistics.h"

#include "DataAdapters/ZDataAdapterDescriptor.h"
#include "DataBundles/ZInputDataSetChangedEventArgs.h"
#include "DataBundles/ZInputDataSetDeletedEventArgs.h"
#include "DataBundles/ZInputDataSourceChangedEventArgs.h"
#include "DataBundles/ZInputDataSourceDeletedEventArgs.h"
#include "DataBundles/ZInputNumberFormatterChangedEventArgs.h"
#include "DataStore/Contracts/ZBundleDataChangedEventArgs.h"
#include "DataStore/Values/ZDataValue.h"
#include "Foundation/Process/ZDataSymbol.h"
#include "Plot/ZLinearAxis.h"
#include "Render/Contracts/IRendererDataBundle.h"
#include "Render/Contracts/ITwoDimensionDataRendererOwner.h"
#include "Render/PlotArea/ZAxisFollowing.h"
#include "Render/PlotArea/ZPlotArea.h"
#include "Render/SingleValue/ZSingleValueDataRenderer.h"
#include "Render/SingleValue/ZSingleValueRenderer.h"
#include "Render/TwoDimension/ZTwoDimensionDataRenderAggregator.h"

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
    // The adapter only refers to the axis, so it must not outlive it; the callers here create it
    // on the stack for a single follow step.
    explicit FollowedLinearAxis(ZLinearAxis& axis) : m_axis(axis) {}
    double GetMinimum() const override { return m_axis.GetMinimum(); }
    double GetMaximum() const override { return m_axis.GetMaximum(); }
    bool IsTranslationLocked() const override { return m_axis.GetTranslationLocked(); }
    bool IsScalingLocked() const override { return m_axis.GetScalingLocked(); }
    void ScaleTowards(double low, double high, double amount) override
    {
        // The axis reads the component of its orientation.
        const QRectF window = m_axis.IsHorizontal() ? QRectF(QPointF(low, 0.0), QPointF(high, 0.0))
                                                    : QRectF(QPointF(0.0, low), QPointF(0.0, high));
        // The range is packed into a rectangle without extent in the other direction: for a
        // horizontal axis, low 2 and high 5 give x from 2 to 5 and height 0.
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

// Filters a bundle change, lets the axes follow new rows when asked to, and then picks the
// cheapest suitable drawing: appending up to the last row or starting the incremental drawing
// over. The reason selects the branch and the change kind selects the work within it.
void ZTwoDimensionDataRenderData::OnBundleDataChanged(ZData::ZBundleDataChangedEventArgs& args)
{
    if (!m_render.m_bundle)
        return;
    // An invisible renderer ignores the change only while its source is active; with an inactive
    // source it carries on to the next test.
    if (!m_render.isVisible() && m_render.m_bundle->IsSourceActive())
        return;
    if (!m_render.showRenderer)
        return;
    const int kind = args.GetChangeKind();
    // The owner hears of kind 6 whatever the reason is, because this comes before the reason is
    // examined.
    if (kind == 6 && m_render.m_owner)
        m_render.m_owner->RendererNotice(&m_render, 6);
    const int category = args.GetReason();
    if (category == 1) {
        switch (kind) {
        case 1:
        case 2:
        case 3:
        case 4:
        case 6:
        case 8:
            // The axes move before anything is drawn, so the new points are drawn at the final
            // scale.
            if (args.GetInputChangeKind() == 1 && m_render.keepDataInView)
                FollowAxes(args.GetFirstRow(), args.GetLastRow());
            // The owner's notice and the axis changes run code outside this class, so the bundle
            // is checked again before drawing.
            if (!m_render.m_bundle)
                return;
            // Kind 1 also marks both statistics for a check, while kind 8 only extends the
            // drawing. The other kinds let through, 2, 3, 4 and 6, start the drawing over.
            if (kind == 1) {
                m_render.dependentStatisticsCheckPending = true;
                m_render.independentStatisticsCheckPending = true;
                m_render.OnDataAppended(args.GetLastRow());
            } else if (kind == 8) {
                m_render.OnDataAppended(args.GetLastRow());
            } else {
                m_render.StartIncrementalDrawing();
            }
            break;
        default:
            break;
        }
    } else if (category == 2 || category == 5 || category == 6) {
        // These reasons redraw without moving the axes, even when data is to be kept in view.
        m_render.StartIncrementalDrawing();
    }
}

// Finds the extent of the rows first to last, both included, separately for each coordinate. The
// flags say which coordinates had a usable value; without one, that coordinate keeps its starting
// extremes and must not be used as a range. Returns false when neither had any, when there is no
// bundle or when first lies after last.
bool ZTwoDimensionDataRenderData::ComputeNewDataRange(QPointF& minimum, QPointF& maximum,
                                                      bool& hasIndependent, bool& hasDependent,
                                                      uint32_t first, uint32_t last) const
{
    minimum = QPointF(DBL_MAX, DBL_MAX);
    maximum = QPointF(-DBL_MAX, -DBL_MAX);
    hasIndependent = false;
    hasDependent = false;
    if (!m_render.m_bundle || first > last)
        return false;
    // Long ranges are cut to their newest rows to bound the cost. With first 0, last 999 and 100
    // points per paint, reading starts at row 899 and covers 101 rows.
    const uint32_t start = m_render.pointsPerPaint < last - first ? last - m_render.pointsPerPaint : first;
    // The index is wider than the row numbers, so the loop still ends when last is the largest
    // 32-bit value.
    for (uint64_t index = start; index <= last; ++index) {
        ZDataValue x;
        ZDataValue y;
        if (!m_render.m_bundle->ReadPoint(uint32_t(index), x, y))
            continue;
        // Each coordinate is tested by itself, so a row whose x is NaN or infinite can still
        // contribute its y.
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

// Works out how many pixels the drawn decorations need on each side of the data. The needs are
// combined by maximum, not added, since they overlap around the same points. With point size 4,
// symbol size 9 and the maximum statistic shown, the top margin is 25, and the left and bottom
// margins are 9.
bool ZTwoDimensionDataRenderData::GetPixelMargins(double& left, double& right, double& bottom,
                                                  double& top) const
{
    left = right = bottom = top = 0.0;
    // A negative point size counts as zero.
    if (m_render.showDataPoints)
        left = right = bottom = top = std::max(m_render.dataPointSize, 0);
    if (m_render.showDataSymbol) {
        left = std::max(left, double(m_render.dataSymbolSize));
        right = std::max(right, double(m_render.dataSymbolSize));
        bottom = std::max(bottom, double(m_render.dataSymbolSize));
        top = std::max(top, double(m_render.dataSymbolSize));
    }
    if (m_render.showSelectedStatistics) {
        // The independent lines' labels stand beside the data.
        if (m_render.showMaximumStatistic) {
            top = std::max(kStatisticsLabelMargin, top);
            // The line may not exist yet, in which case the right margin stays as it is.
            if (const ZSingleValueRenderer* line =
                    m_render.m_statisticsLines->GetStatisticsLine(0, ZTwoDimensionDataRender::MaximumSlot))
                right = std::max(right, line->rect().width());
        }
        if (m_render.showMinimumStatistic) {
            bottom = std::max(kStatisticsLabelMargin, bottom);
            if (const ZSingleValueRenderer* line =
                    m_render.m_statisticsLines->GetStatisticsLine(0, ZTwoDimensionDataRender::MinimumSlot))
                left = std::max(left, line->rect().width());
        }
    }
    // True means that some decoration is switched on, even if its margin came out as zero.
    return m_render.showDataPoints || m_render.showDataSymbol ||
           (m_render.showSelectedStatistics &&
            (m_render.showMaximumStatistic || m_render.showMinimumStatistic));
}

// Converts the pixel margins to axis units and moves both ends outwards. The conversion uses the
// scale each axis has at that moment, so the result is out of date once the axis is rescaled.
// Returns false and leaves the range alone when no decoration needs room.
bool ZTwoDimensionDataRenderData::WidenRangeByPixelMargins(QPointF& minimum, QPointF& maximum) const
{
    double left;
    double right;
    double bottom;
    double top;
    if (!GetPixelMargins(left, right, bottom, top))
        return false;
    auto toUnits = [](const ZLinearAxis* axis, double pixels) {
        // Fractions of a pixel are cut off, so 12.7 pixels count as 12. A missing axis adds no
        // margin.
        return axis ? axis->PixelsToUnits(int(pixels)) : 0.0;
    };
    minimum.setX(minimum.x() - toUnits(m_render.m_independentAxis, left));
    maximum.setX(maximum.x() + toUnits(m_render.m_independentAxis, right));
    minimum.setY(minimum.y() - toUnits(m_render.m_dependentAxis, bottom));
    maximum.setY(maximum.y() + toUnits(m_render.m_dependentAxis, top));
    return true;
}

// Brings the new rows into view, one axis after the other. The policy gets the raw data range and
// a callback for the margins.
void ZTwoDimensionDataRenderData::FollowAxes(uint32_t first, uint32_t last)
{
    QPointF minimum;
    QPointF maximum;
    bool hasX = false;
    bool hasY = false;
    if (!ComputeNewDataRange(minimum, maximum, hasX, hasY, first, last))
        return;
    // Each axis is widened at its own new scale, so the margins are converted
    // only after that axis moved.
    if (m_render.m_independentAxis) {
        FollowedLinearAxis axis(*m_render.m_independentAxis);
        // The flag has to go along with the range: without a usable x, the two values are still
        // the starting extremes.
        ZAxisFollowing::Follow(axis, minimum.x(), maximum.x(), hasX, [this](double& low, double& high) {
            // Only x matters here; the zeros fill the other coordinate, and its widened values are
            // thrown away.
            QPointF lo(low, 0.0);
            QPointF hi(high, 0.0);
            const bool widened = WidenRangeByPixelMargins(lo, hi);
            low = lo.x();
            high = hi.x();
            return widened;
        });
    }
    if (m_render.m_dependentAxis) {
        FollowedLinearAxis axis(*m_render.m_dependentAxis);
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

void ZTwoDimensionDataRenderData::HideForLostSource()
{
    // While an undo command holds the renderer, the command keeps the
    // visibility to restore.
    if (!m_render.held) {
        // Both states are saved before the renderer is hidden below, since hiding changes the
        // first of them.
        m_render.shownBeforeSourceDeleted = m_render.showRenderer;
        m_render.activeBeforeSourceDeleted = m_render.active;
    }
    m_render.SetShowRenderer(false);
}

// Undoes the hiding, but only for a renderer that was shown when its source went. One the user had
// hidden stays hidden, and one held by an undo command is left to that command.
void ZTwoDimensionDataRenderData::ShowForReturnedSource()
{
    if (m_render.held || !m_render.shownBeforeSourceDeleted)
        return;
    m_render.SetShowRenderer(true);
    // Activity comes back after visibility, and only if the renderer was active before the loss.
    if (m_render.activeBeforeSourceDeleted) {
        m_render.active = true;
        m_render.ApplyActive();
    }
}

void ZTwoDimensionDataRenderData::OnSourceDeleted(ZData::ZInputDataSourceDeletedEventArgs& args)
{
    // Input 1 is the dependent input. Losing the independent source, input 0, does not hide the
    // renderer here.
    if (args.GetInputIndex() == 1)
        HideForLostSource();
}

void ZTwoDimensionDataRenderData::OnSourceUndeleted(ZData::ZInputDataSourceChangedEventArgs& args)
{
    if (args.GetInputIndex() == 1)
        ShowForReturnedSource();
}

void ZTwoDimensionDataRenderData::TakeDependentDataSetLook()
{
    ZDataSymbol symbol;
    // Without a bundle or a symbol for the input, the present colour and symbol are kept.
    if (m_render.m_bundle && m_render.m_bundle->GetInputDataSymbol(1, symbol)) {
        m_render.SetBaseColor(QColor::fromRgba(symbol.GetColor()));
        m_render.SetDataSymbol(symbol);
    }
}

void ZTwoDimensionDataRenderData::OnInputSourceChanged(ZData::ZInputDataSourceChangedEventArgs& args)
{
    if (args.GetInputIndex() == 1) {
        TakeDependentDataSetLook();
        // A source of one value is drawn as a line; any other by the renderer.
        delete m_render.singleValueRenderer;
        // Cleared at once, so that no dangling pointer remains if the new source gets no
        // single-value renderer.
        m_render.singleValueRenderer = nullptr;
        m_render.CreateSingleValueRenderer(args.GetNewSource());
        m_render.StartIncrementalDrawing();
    } else if (args.GetInputIndex() == 0) {
        // A new independent source refreshes the colours and values of the statistics but starts
        // no drawing from here.
        m_render.ApplyStatisticsColours();
        m_render.UpdateStatistics();
    }
}

void ZTwoDimensionDataRenderData::OnInputDataSetChanged()
{
    // Applies to a change on either input, as no index is looked at.
    m_render.ApplyStatisticsColours();
    m_render.StartIncrementalDrawing();
}

void ZTwoDimensionDataRenderData::OnNumberFormatterChanged(ZData::ZInputNumberFormatterChangedEventArgs& args)
{
    // Only the statistics of the changed input get new formats: index 0 gives true, false and
    // index 1 gives false, true.
    m_render.ApplyNumberFormatsToStatistics(args.GetInputIndex() == 0, args.GetInputIndex() == 1);
}

void ZTwoDimensionDataRenderData::OnDataSetDeletedEvent(ZData::IDataBundle& bundle,
                                                        ZData::ZInputDataSetDeletedEventArgs& args)
{
    // Goes through the renderer's own method, which takes the bundle as well, rather than calling
    // the handler below directly.
    m_render.OnInputDataSetDeleted(bundle, args);
}

void ZTwoDimensionDataRenderData::OnDataSetRestoredEvent(ZData::IDataBundle& bundle,
                                                         ZData::ZInputDataSetChangedEventArgs& args)
{
    m_render.OnInputDataSetUndeleted(bundle, args);
}

// Handles the loss of the dependent data set in two ways. A recoverable deletion hides the
// renderer and tells the owner, keeping all links so that the renderer can come back. A final one
// cuts the links in a fixed order: owner, aggregator, bundle, then the owner of the fits.
void ZTwoDimensionDataRenderData::OnInputDataSetDeleted(ZData::ZInputDataSetDeletedEventArgs& args)
{
    if (args.GetInputIndex() != 1)
        return;
    // The token is fetched before any link is cut, because the owner needs it later to release the
    // renderer.
    const ZDataToken token = m_render.GetDataToken();
    HideForLostSource();
    if (!m_render.m_owner)
        return;
    if (args.IsRecoverable()) {
        m_render.m_owner->RendererDataSetDeleted(&m_render);
        return;
    }
    ITwoDimensionDataRendererOwner* owner = m_render.m_owner;
    // The member is cleared before the call, so anything that runs during the release already
    // finds the renderer without an owner. The local copy keeps the call possible.
    m_render.m_owner = nullptr;
    owner->ReleaseRenderer(&m_render, token);
    if (m_render.m_aggregator)
        m_render.m_aggregator->RemoveRenderer(&m_render);
    m_render.m_aggregator = nullptr;
    // The set has forgotten this renderer and frees the bundle with itself,
    // possibly before the renderer goes: it and its fits let go of the
    // bundle now, and the fits report to the set no more.
    m_render.LetGoOfBundle();
    m_render.SetCurveFitOwner(nullptr);
}

void ZTwoDimensionDataRenderData::OnInputDataSetUndeleted(ZData::ZInputDataSetChangedEventArgs& args)
{
    if (args.GetInputIndex() != 1)
        return;
    // The owner is told before the renderer is shown again, so its own bookkeeping can be up to
    // date by then.
    if (m_render.m_owner)
        m_render.m_owner->RendererDataSetUndeleted(&m_render);
    ShowForReturnedSource();
}

// ---- selections ------------------------------------------------------------------

void ZTwoDimensionDataRenderData::OnSelectionChanged(bool armsStatistics)
{
    // The owner gets notice 5 for every selection change, whether or not the statistics are
    // affected.
    if (m_render.m_owner)
        m_render.m_owner->RendererNotice(&m_render, 5);
    // Only sets the flags for both statistics; flags already set are not cleared by a change that
    // does not arm them.
    if (armsStatistics) {
        m_render.dependentStatisticsCheckPending = true;
        m_render.independentStatisticsCheckPending = true;
    }
    m_render.StartIncrementalDrawing();
}

void ZTwoDimensionDataRenderData::OnSelectionArming(ZData::IDataBundle& bundle)
{
    m_render.OnSelectionChanged(bundle, true);
}

void ZTwoDimensionDataRenderData::OnSelectionUpdated(ZData::IDataBundle& bundle)
{
    m_render.OnSelectionChanged(bundle, true);
}

// Used for selections that were deactivated or removed: the drawing restarts, but no statistics
// check is requested.
void ZTwoDimensionDataRenderData::OnSelectionQuiet(ZData::IDataBundle& bundle)
{
    m_render.OnSelectionChanged(bundle, false);
}

// ---- adapters of the offset and smoothing properties ---------------------------

void ZTwoDimensionDataRenderData::ApplyOffsetAdapter(int input, double offset)
{
    if (!m_render.m_bundle)
        return;
    constexpr int kOffsetAdapter = 1007;
    // NaN compares unequal to zero, so it needs its own test. An offset of 2.5 is sent as an
    // offset descriptor, while 0 and NaN send a descriptor that carries only the adapter type.
    if (offset != 0.0 && !std::isnan(offset))
        m_render.m_bundle->ApplyAdapterDescriptor(
            input, ZDataAdapterDescriptor::MakeOffsetAdapterDescriptor(offset));
    else
        m_render.m_bundle->ApplyAdapterDescriptor(
            input, ZDataAdapterDescriptor::MakeAdapterDescriptorForType(kOffsetAdapter));
}

void ZTwoDimensionDataRenderData::ApplySmoothingAdapter(int input, int pointCount)
{
    if (!m_render.m_bundle)
        return;
    constexpr int kSmoothingAdapter = 1010;
    // Smoothing needs at least two points, so 1, 0 and negative counts send the type-only
    // descriptor, and 2 or more send the count.
    if (pointCount < 2)
        m_render.m_bundle->ApplyAdapterDescriptor(
            input, ZDataAdapterDescriptor::MakeAdapterDescriptorForType(kSmoothingAdapter));
    else
        m_render.m_bundle->ApplyAdapterDescriptor(
            input, ZDataAdapterDescriptor::MakeSmoothingAdapterDescriptor(pointCount));
}

// Keeps a reference to the renderer and works directly on its state, so it must not be used after
// the renderer is gone.
ZTwoDimensionDataRenderData::ZTwoDimensionDataRenderData(ZTwoDimensionDataRender& owner) : m_render(owner) {}
