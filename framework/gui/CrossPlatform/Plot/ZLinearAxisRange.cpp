/*
 * Works out new ends for an axis's range and carries them through to its divisions, scale factor
 * and labels. The usual path is Accept, which checks and limits the ends and stores them in the
 * axis's ZLinearScaleValues, then Follow, then NotifyCustomers. The order matters, since divisions
 * are chosen for the range just stored and customers should find everything in step. Translate,
 * Scale and AutoScaleToInclude work out their own ends first, while ApplyDivisionPattern takes the
 * range from the divisions instead. The class holds only a reference to the axis, so range, locks,
 * limits and drag state all live there.
 */
#include "Plot/ZLinearAxisRange.h"

#include "Plot/IAxisPlotArea.h"
#include "Plot/ILinearAxisOwner.h"
#include "Plot/UndoLinearAxisChange.h"
#include "Plot/ZLinearAxis.h"

#include <QRectF>
#include <algorithm>
#include <cmath>

namespace {

bool RangeEndsFinite(double a, double b)
{
    return std::isfinite(a) && std::isfinite(b);
}

} // namespace

ZLinearAxisRange::ZLinearAxisRange(ZLinearAxis& axis) : m_axis(axis) {}

// Each end is tested against its own limit only, and only when that limit is enforced.
bool ZLinearAxisRange::ApplyAllowableLimits(double& minimum, double& maximum) const
{
    bool changed = false;
    if (m_axis.m_enforceMinimum && minimum < m_axis.m_minimumAllowable) {
        minimum = m_axis.m_minimumAllowable;
        changed = true;
    }
    if (m_axis.m_enforceMaximum && maximum > m_axis.m_maximumAllowable) {
        maximum = m_axis.m_maximumAllowable;
        changed = true;
    }
    return changed;
}

bool ZLinearAxisRange::MinimumCheckFails(double candidate) const
{
    return m_axis.m_enforceMinimum && !(m_axis.GetMinimum() > m_axis.m_maximumAllowable) &&
           candidate < m_axis.m_minimumAllowable;
}

// Refuses only once the current maximum has reached the limit. With a limit of 100 and a maximum
// of 90, a candidate of 110 passes here and ApplyAllowableLimits then cuts it to 100; from 100 the
// same candidate fails.
bool ZLinearAxisRange::MaximumCheckFails(double candidate) const
{
    return m_axis.m_enforceMaximum && m_axis.GetMaximum() >= m_axis.m_maximumAllowable &&
           candidate > m_axis.m_maximumAllowable;
}

// A false result means nothing was stored: an end was not finite, or SetUnitRange turned the pair
// down, for example because both ends are equal. After true the caller still owes a Follow.
bool ZLinearAxisRange::Accept(double minimum, double maximum)
{
    if (!RangeEndsFinite(minimum, maximum))
        return false;
    ApplyAllowableLimits(minimum, maximum);
    return m_axis.m_scaleValues.SetUnitRange(minimum, maximum);
}

void ZLinearAxisRange::Follow(bool chooseDivisions)
{
    // Divisions come first because the label decimals depend on the division size. Callers pass
    // false when the size is to stay or has just been chosen.
    if (chooseDivisions)
        m_axis.ChooseDivisionsForLabels();
    m_axis.UpdateScaleFactor();
    m_axis.UpdateLabelDecimals();
}

bool ZLinearAxisRange::Set(double a, double b)
{
    if (!Accept(a, b))
        return false;
    Follow(true);
    m_axis.NotifyCustomers(ZLinearAxis::RangeChangedType, true);
    return true;
}

bool ZLinearAxisRange::SetQuietly(double a, double b)
{
    if (!Accept(a, b))
        return false;
    // Quiet means quiet: not even the new divisions are told.
    const bool quiet = m_axis.m_customers.IsQuiet();
    // The earlier quiet setting is put back afterwards rather than cleared, so a caller that had
    // already silenced the customers stays silent.
    m_axis.m_customers.SetQuiet(true);
    m_axis.ChooseDivisionsForLabels();
    m_axis.m_customers.SetQuiet(quiet);
    // The divisions were chosen above while quiet; choosing them again here would happen with the
    // customers listening.
    Follow(false);
    if (m_axis.m_plotArea)
        m_axis.m_plotArea->FollowAxis(&m_axis);
    return true;
}

bool ZLinearAxisRange::SetKeepingDivisions(double a, double b, bool rechoose)
{
    if (!RangeEndsFinite(a, b) || !m_axis.m_scaleValues.SetUnitRange(a, b))
        return false;
    Follow(rechoose);
    return true;
}

// Without this, a drag begun before the range was widened would go on from the old range, and the
// pending change would hold a before state that is no longer the latest one.
void ZLinearAxisRange::RefreshDragState()
{
    m_axis.m_drag.state = m_axis.GetScaleState();
    if (m_axis.m_pendingChange)
        m_axis.m_pendingChange->SetBeforeState(m_axis.GetScaleState());
}

bool ZLinearAxisRange::AutoScaleToInclude(double low, double high)
{
    ILinearAxisOwner* owner = m_axis.m_owner;
    if (!owner || m_axis.m_mechanism == IAxisBehaviorControl::NoAutomaticScaling ||
        !owner->IsAutoScalingAllowed(&m_axis))
        return false;
    const double currentMinimum = m_axis.GetMinimum();
    const double currentMaximum = m_axis.GetMaximum();
    if (!RangeEndsFinite(low, high) || (low >= currentMinimum && high <= currentMaximum))
        return false;
    // A scaling lock forbids a change of width, so the mechanism becomes the one that moves the
    // range and keeps its width.
    const int mechanism = m_axis.m_scalingLocked ? IAxisBehaviorControl::PageOrSlide : m_axis.m_mechanism;
    ZLinearScaleValues& values = m_axis.m_scaleValues;
    const double range = values.GetUnitRange();
    double minimum = currentMinimum;
    double maximum = currentMaximum;
    // Horizontal axes turn a whole page and vertical ones slide. For 0 to 10 and a new high of 12,
    // a page gives 12 to 22 and a slide gives 2 to 12.
    const bool page = mechanism == IAxisBehaviorControl::PageOrSlide && m_axis.m_horizontal;
    if (low < currentMinimum) {
        switch (mechanism) {
        case IAxisBehaviorControl::ExtendWithMargin:
            // The margin is a seventh of the old width: 0 to 70 with a low of -5 starts at -15.
            minimum = low - range / 7.0;
            break;
        case IAxisBehaviorControl::ExtendWithPixelMargin:
            minimum = low - m_axis.PixelsToUnits(5);
            break;
        case IAxisBehaviorControl::ExtendExactly:
            minimum = low;
            break;
        default:
            minimum = page ? low - range : low;
            maximum = page ? low : low + range;
            break;
        }
    }
    // Tested separately from the low side, so data beyond both ends can widen both. Under the
    // default mechanism this branch writes both ends again and the high side wins.
    if (high > currentMaximum) {
        switch (mechanism) {
        case IAxisBehaviorControl::ExtendWithMargin:
            maximum = high + range / 7.0;
            break;
        case IAxisBehaviorControl::ExtendWithPixelMargin:
            maximum = high + m_axis.PixelsToUnits(5);
            break;
        case IAxisBehaviorControl::ExtendExactly:
            maximum = high;
            break;
        default:
            minimum = page ? high : high - range;
            maximum = page ? high + range : high;
            break;
        }
    }
    // Limiting before the threshold test matters: an axis already at its limit then shows no
    // outward movement and returns false, instead of telling its customers again for each new
    // point.
    ApplyAllowableLimits(minimum, maximum);
    // A loaded minor count of 0 must not make the threshold infinite.
    const double minor = std::max(1.0, values.GetMinorDivisionCount());
    // With a major division of 1 split into 5, an end must move outward by more than 0.02. This
    // spares a new layout and a notification for changes too small to see.
    const double threshold = values.GetMajorDivisionSize() / minor / 10.0;
    if (!(currentMinimum - minimum > threshold) && !(maximum - currentMaximum > threshold))
        return false;
    if (!values.SetUnitRange(minimum, maximum))
        return false;
    m_axis.UpdateScaleFactor();
    m_axis.ChooseDivisionsForLabels();
    m_axis.NotifyCustomers(ZLinearAxis::RangeChangedType, true);
    RefreshDragState();
    return true;
}

// Moves both ends by the same amount, then lets the zero rules and the allowable values correct
// the result. Nothing is stored until the refusals have been passed.
bool ZLinearAxisRange::Translate(double units, bool notify, bool keepDivisions)
{
    if (m_axis.m_translationLocked || !std::isfinite(units))
        return false;
    const double currentMinimum = m_axis.GetMinimum();
    const double currentMaximum = m_axis.GetMaximum();
    // A positive shift lowers both ends: on a horizontal axis 2 units turn 0 to 10 into -2 to 8,
    // and on a vertical axis into 2 to 12.
    const double shift = m_axis.m_horizontal ? units : -units;
    double minimum = currentMinimum - shift;
    double maximum = currentMaximum - shift;
    const double zeroTolerance = m_axis.m_zeroTolerance;
    // Refuses to carry a range that lies on one side of zero further away from it. With 0 to 10, a
    // shift of -2 would give 2 to 12 and is refused, while a shift towards zero goes on. The
    // tolerance lets an end just across zero still count as on it.
    if (!keepDivisions && m_axis.m_stopAtZero &&
        ((currentMinimum >= -zeroTolerance && shift < 0) || (currentMaximum <= zeroTolerance && shift > 0)))
        return false;
    if (MinimumCheckFails(minimum) || MaximumCheckFails(maximum))
        return false;
    // The snap distance is in pixels, so a scale factor of 0 would make the division below
    // meaningless.
    if (m_axis.m_snapToZero && m_axis.m_pixelsPerUnit > 0.0) {
        // An end that sits on zero stays there until a move goes further
        // than the snap distance in one step.
        const double distance = m_axis.m_snapDistance / m_axis.m_pixelsPerUnit;
        const double range = m_axis.m_scaleValues.GetUnitRange();
        bool maximumSnapped = false;
        bool minimumSnapped = false;
        // Both snaps rebuild the range from its width, so snapping moves the range but doesn't
        // stretch it. With a distance of 0.2 units, 0.1 to 10.1 becomes 0 to 10. The minimum is
        // tested last and wins if both ends qualify.
        if (distance > std::fabs(maximum)) {
            minimum = -range;
            maximum = 0.0;
            maximumSnapped = true;
        }
        if (distance > std::fabs(minimum)) {
            minimum = 0.0;
            maximum = range;
            minimumSnapped = true;
        }
        if (keepDivisions) {
            // Comparing with exactly 0.0 works because a snap stores that very value. When
            // divisions are kept, a snap at either end is refused if either current end is on
            // zero; otherwise the end that snapped must itself be on zero already.
            if ((maximumSnapped || minimumSnapped) && (currentMinimum == 0.0 || currentMaximum == 0.0))
                return false;
        } else if ((minimumSnapped && currentMinimum == 0.0) || (maximumSnapped && currentMaximum == 0.0)) {
            return false;
        }
    }
    ApplyAllowableLimits(minimum, maximum);
    if (!m_axis.m_scaleValues.SetUnitRange(minimum, maximum))
        return false;
    // A move keeps the width, so the caller may keep the divisions as they are.
    Follow(!keepDivisions);
    if (notify)
        m_axis.NotifyCustomers(ZLinearAxis::TranslatedType, true);
    return true;
}

bool ZLinearAxisRange::StepDivisionsByPixels(double pixels)
{
    const double units = (m_axis.m_horizontal ? pixels : -pixels) / m_axis.m_pixelsPerUnit;
    ZLinearScaleValues& values = m_axis.m_scaleValues;
    const double size = values.GetMajorDivisionSize();
    bool stepped = false;
    // A drag must cover 0.3 of a major division to count. With a size of 1 and 50 pixels per unit
    // that is 15 pixels, and a shorter drag changes nothing.
    if (units >= 0.3 * size) {
        values.SelectSmallerDivision();
        stepped = true;
    } else if (units <= -0.3 * size) {
        values.SelectLargerDivision();
        stepped = true;
    }
    if (stepped)
        Follow(false);
    return stepped;
}

// Finds new ends from lo and hi by the drag's anchor mode. Modes 1 and 2 replace one end and keep
// the other; modes 3 and 4 keep the zero line at its present pixel position.
bool ZLinearAxisRange::ScaleCore(double lo, double hi)
{
    const bool horizontal = m_axis.m_horizontal;
    const QRectF r = m_axis.m_axisRect;
    const double z = m_axis.ValueToPosition(0.0);
    m_axis.m_drag.zeroPosition = z;
    // Signed pixel distances from the zero line to the high and low edges. Dividing them by a
    // scale in pixels per unit gives the values at those edges.
    const double t = horizontal ? r.right() - z : z - r.top();
    const double d = horizontal ? r.left() - z : z - r.bottom();
    int mode = m_axis.m_drag.anchorMode;
    // A vertical axis without a one-end anchor fits the end of larger magnitude first, so the
    // choice follows the window and not the stored mode.
    if (!horizontal && mode != 1 && mode != 2)
        mode = std::fabs(hi) > std::fabs(lo) ? 3 : 4;
    double minimum = m_axis.GetMinimum();
    double maximum = m_axis.GetMaximum();
    switch (mode) {
    case 1:
        maximum = hi;
        break;
    case 2:
        minimum = lo;
        break;
    case 3: {
        // Fits hi first, then checks that lo is still in view. With t = 300, d = -100, hi = 30 and
        // lo = -20 the scale is 10 and the minimum -10, which misses lo, so the scale drops to 5
        // and the range becomes -20 to 60.
        double s = t / hi;
        minimum = d / s;
        maximum = t / s;
        if (d / s > lo) {
            s = d / lo;
            minimum = d / s;
            maximum = t / s;
        }
        break;
    }
    case 4: {
        // The mirror of mode 3: lo is fitted first, and hi takes over the scale if it would fall
        // outside.
        double s = d / lo;
        minimum = d / s;
        maximum = t / s;
        if (hi > t / s) {
            s = t / hi;
            minimum = d / s;
            maximum = t / s;
        }
        break;
    }
    default:
        break;
    }
    // Division by an edge on zero gives no usable range: keep the old one.
    if (!RangeEndsFinite(minimum, maximum))
        return false;
    // The old range stays only if both ends fail. If just one does, the limits cut that end and
    // the other still scales.
    if (!MinimumCheckFails(minimum) || !MaximumCheckFails(maximum)) {
        ApplyAllowableLimits(minimum, maximum);
        m_axis.m_scaleValues.SetUnitRange(minimum, maximum);
    }
    return true;
}

bool ZLinearAxisRange::Scale(const QRectF& window, double amount, bool notify)
{
    if (m_axis.m_scalingLocked || amount == 0.0)
        return false;
    // Under manual control the window is ignored and only the sign and length of amount count.
    if (m_axis.m_scaleValues.GetManualScaleControl())
        return StepDivisionsByPixels(amount);
    const double lo = m_axis.m_horizontal ? window.left() : window.top();
    const double hi = m_axis.m_horizontal ? window.right() : window.bottom();
    if (!ScaleCore(lo, hi))
        return false;
    Follow(true);
    if (notify)
        m_axis.NotifyCustomers(ZLinearAxis::RangeChangedType, true);
    return true;
}

void ZLinearAxisRange::ZoomAbout(double factor, double value, bool notify)
{
    // A zoom about a point can move both ends and change the width, so either lock is enough to
    // stop it.
    if (m_axis.m_scalingLocked || m_axis.m_translationLocked)
        return;
    if (!std::isnan(m_axis.GetMaximum())) {
        // Keeps value at the same relative place. Zooming 0 to 10 by 0.5 about 4 gives 2 to 7,
        // where 4 is still 40 percent of the way along.
        double minimum = value - (value - m_axis.GetMinimum()) * factor;
        double maximum = minimum + m_axis.m_scaleValues.GetUnitRange() * factor;
        if (Accept(minimum, maximum))
            Follow(true);
    }
    // This call is made even when the new range was refused; notify is handed on as an argument
    // and doesn't decide whether the call happens, unlike in Translate and Scale.
    m_axis.NotifyCustomers(ZLinearAxis::RangeChangedType, notify);
}

void ZLinearAxisRange::StartAtZero()
{
    if (m_axis.m_scalingLocked || m_axis.GetMinimum() == 0.0)
        return;
    // The width is kept, so 5 to 15 becomes 0 to 10. That is a shift, which is why the divisions
    // stay and customers hear of a translation.
    if (!Accept(0.0, m_axis.m_scaleValues.GetUnitRange()))
        return;
    Follow(false);
    m_axis.NotifyCustomers(ZLinearAxis::TranslatedType, true);
}

void ZLinearAxisRange::CenterOnZero()
{
    if (m_axis.m_scalingLocked)
        return;
    const double half = m_axis.m_scaleValues.GetUnitRange() / 2.0;
    if (!Accept(-half, half))
        return;
    Follow(true);
    m_axis.NotifyCustomers(ZLinearAxis::RangeChangedType, true);
}

void ZLinearAxisRange::SetDataExtents(double a, double b)
{
    if (a == b)
        return;
    // Only the extents are stored; the visible range doesn't move. SetUnitRange overwrites them
    // with the new range, so ScaleToDataExtents must run before another range change to use them.
    m_axis.m_scaleValues.SetLastCommandedRange(std::min(a, b), std::max(a, b));
}

void ZLinearAxisRange::ScaleToDataExtents()
{
    const ZScaleState& state = m_axis.GetScaleState();
    if (!Accept(state.lastCommandedMinimum, state.lastCommandedMaximum))
        return;
    Follow(true);
    m_axis.NotifyCustomers(ZLinearAxis::RangeChangedType, false);
}

int ZLinearAxisRange::ClassifyDataExtents() const
{
    const ZScaleState& state = m_axis.GetScaleState();
    return ZLinearScaleValues::ViewClass(state.lastCommandedMinimum, state.lastCommandedMaximum,
                                         m_axis.GetMinimum(), m_axis.GetMaximum());
}

void ZLinearAxisRange::ApplyDivisionPattern(double count, double minorCount, double firstIndex, int zeroClass)
{
    ZLinearScaleValues& values = m_axis.m_scaleValues;
    values.AlignToDivisionPattern(count, minorCount, firstIndex, zeroClass);
    // Hidden major ticks give a span of 0, which leaves the range alone below.
    const double span = m_axis.m_majorTicksShown ? count * values.GetMajorDivisionSize() : 0.0;
    const double first = values.GetFirstMajorDivisionValue();
    const double end = first + span;
    // A range past a limit is dropped rather than cut, since a cut end would no longer fall on the
    // shared grid.
    const bool beyond = (m_axis.m_enforceMaximum && end > m_axis.m_maximumAllowable) ||
                        (m_axis.m_enforceMinimum && first < m_axis.m_minimumAllowable);
    if (!beyond && span > 0.0 && RangeEndsFinite(first, end)) {
        // Set directly because SetUnitRange would lay out the divisions again and replace the data
        // extents. A first value of 20, a size of 10 and a count of 5 give 20 to 70.
        values.SetRangeDirectly(first, end);
        m_axis.UpdateLabelDecimals();
    }
    m_axis.UpdateScaleFactor();
    m_axis.ReportSizeToContainer();
}
