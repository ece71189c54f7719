/*
 * Makes one axis follow another. LinkTo registers the two as each other's customers and brings the
 * follower in line once; after that the Master... methods react to the master's notifications and
 * ignore other axes. SyncWith does the work according to the link mode, writing straight into the
 * follower's scale, rectangle and pixel factor, and then notifies the follower's own customers.
 * Measurement and unit changes go to the follower's owner if it has one, otherwise straight to the
 * follower.
 */
#include "Plot/ZLinearAxisLink.h"

#include "Plot/ILinearAxisOwner.h"
#include "Plot/ZLinearAxis.h"

#include "DataStore/Values/ZDataToken.h"

#include <algorithm>
#include <cmath>

namespace {

// A scene position as a whole pixel that an int holds.
int LinkPixel(double position)
{
    // The bounds lie just inside the range of a 32-bit int, because converting a larger double is
    // undefined: 3e12 becomes 2000000000. The fraction is cut towards zero, so 12.7 gives 12 and
    // -12.7 gives -12.
    return int(std::clamp(position, -2.0e9, 2.0e9));
}

} // namespace

ZLinearAxisLink::ZLinearAxisLink(ZLinearAxis& axis) : m_axis(axis) {}

void ZLinearAxisLink::LinkTo(ZLinearAxis* master, int mode)
{
    // Both registrations are undone before m_master is overwritten; otherwise the old master would
    // go on notifying this axis.
    if (m_master) {
        m_master->RemoveCustomer(&m_axis);
        m_axis.RemoveCustomer(m_master);
        m_master = nullptr;
    }
    m_master = master;
    m_mode = mode;
    if (master) {
        master->AddCustomer(&m_axis);
        m_axis.AddCustomer(master);
        SyncWith(ZLinearAxis::RangeChangedType, master, false);
    }
}

void ZLinearAxisLink::SyncWith(int type, ZLinearAxis* master, bool copyScale)
{
    if (!master || master == &m_axis)
        return;
    // Only the local mode is changed, so a zero-line link copies the scale for this call and is a
    // zero-line link again at the next.
    int mode = m_mode;
    if (copyScale && mode == ZLinearAxis::ZeroLineLink)
        mode = ZLinearAxis::CopyLink;
    if (mode == ZLinearAxis::CopyLink) {
        master->ComputeTickLines(m_majorTickLines, m_minorTickLines);
        m_axis.m_scaleValues.SetState(master->GetScaleState());
        m_axis.m_formatter.CopyFormat(master->m_formatter);
        // A vertical follower keeps its own size and takes over only the scale and the format.
        if (m_axis.m_horizontal)
            m_axis.m_axisRect.setSize(master->m_axisRect.size());
        m_axis.UpdateScaleFactor();
        m_axis.NotifyCustomers(type, false);
    } else if (mode == ZLinearAxis::ZeroLineLink) {
        m_axis.MoveZeroTo(LinkPixel(master->ValueToPosition(0.0)));
        m_axis.NotifyCustomers(type, false);
    } else if (mode == ZLinearAxis::AlignedGridLink) {
        AlignGrid(type, *master);
    }
}

void ZLinearAxisLink::AlignGrid(int type, ZLinearAxis& master)
{
    if (type == ZLinearAxis::DivisionsChangedType)
        return;
    const bool horizontal = m_axis.m_horizontal;
    const double m = master.ValueToPosition(0.0);
    // A shift leaves the spacing of the grid as it was, so moving the zero line is enough and the
    // range need not be fitted again.
    if (type == ZLinearAxis::TranslatedType) {
        master.ComputeTickLines(m_majorTickLines, m_minorTickLines);
        m_axis.MoveZeroTo(LinkPixel(m));
        m_axis.NotifyCustomers(type, false);
        return;
    }
    if (horizontal)
        m_axis.m_axisRect.setWidth(master.m_axisRect.width());
    else
        m_axis.m_axisRect.setHeight(master.m_axisRect.height());
    master.ComputeTickLines(m_majorTickLines, m_minorTickLines);
    ZLinearScaleValues& values = m_axis.m_scaleValues;
    const double masterSize = master.m_scaleValues.GetMajorDivisionSize();
    // Hidden minor ticks count as none, so the follower does not align to lines the master does
    // not show.
    const double masterMinor = master.m_minorTicksShown ? master.m_scaleValues.GetMinorDivisionCount() : 0.0;
    const int zeroClass = ZLinearScaleValues::ZeroClass(master.GetMinimum(), master.GetMaximum());
    // The first division is passed as a multiple of the division size, which is independent of the
    // master's unit: a first line at 20 with divisions of 10 gives 2.
    values.AlignToDivisionPattern(m_majorTickLines.size(), masterMinor,
                                  master.m_scaleValues.GetFirstMajorDivisionValue() / masterSize, zeroClass);
    const int lines = int(m_majorTickLines.size());
    if (lines >= 2) {
        const QLineF& firstLine = m_majorTickLines.first();
        const QLineF& lastLine = m_majorTickLines.last();
        const double span = horizontal ? lastLine.x1() - firstLine.x1() : firstLine.y1() - lastLine.y1();
        // Chooses the scale at which the follower's divisions fall on the master's lines: 6 lines
        // spanning 500 pixels are 5 gaps, and with an own division size of 20 that makes 500 / (5
        // * 20) = 5 pixels per unit.
        double ppu = std::fabs(span / ((lines - 1) * values.GetMajorDivisionSize()));
        if (!(std::isfinite(ppu) && ppu > 0.0))
            ppu = 1.0;
        const QRectF r = m_axis.m_axisRect;
        // The range is what the rectangle covers, measured from the master's zero at m. With the
        // left edge at 0, m at 100 and 5 pixels per unit, low is -20. Vertically the signs turn,
        // as y grows downwards.
        const double low = horizontal ? (r.left() - m) / ppu : (m - r.bottom()) / ppu;
        const double high = horizontal ? (r.right() - m) / ppu : (m - r.top()) / ppu;
        const bool beyond = (m_axis.m_enforceMinimum && low < m_axis.m_minimumAllowable) ||
                            (m_axis.m_enforceMaximum && high > m_axis.m_maximumAllowable);
        // A range that breaks an enforced limit is not applied, nor is its pixel factor; the two
        // are set together because they were derived from each other.
        if (!beyond && std::isfinite(low) && std::isfinite(high) && low != high) {
            values.SetRangeDirectly(low, high);
            m_axis.m_pixelsPerUnit = ppu;
            m_axis.UpdateLabelDecimals();
        }
        if (std::floor(m_axis.ValueToPosition(0.0)) != std::floor(m))
            m_axis.MoveZeroTo(LinkPixel(m));
    }
    m_axis.NotifyCustomers(type, false);
}

void ZLinearAxisLink::MasterDivisionsChanged(ZLinearAxis* axis)
{
    if (axis == m_master)
        m_axis.update();
}

void ZLinearAxisLink::MasterMoved(int type, ZLinearAxis* axis)
{
    // The two axes are customers of each other, so a change can come back while this axis is still
    // telling its own; the second test stops that echo.
    if (axis != m_master || m_axis.m_customers.IsNotifying())
        return;
    if (m_axis.m_horizontal)
        m_axis.SyncWithAxis(type, axis);
    m_axis.update();
}

void ZLinearAxisLink::MasterMeasurementChanged(ZLinearAxis* axis, const ZDataToken& token)
{
    if (axis != m_master)
        return;
    // Told before the token is assigned, because the customers are handed the token the bundle
    // holds at that moment.
    m_axis.NotifyAll(ZLinearAxis::MeasurementChangingType);
    if (m_axis.m_owner)
        m_axis.m_owner->OnAxisTokenAssigned(&m_axis, token);
    else
        m_axis.SetMeasurement(token);
}

void ZLinearAxisLink::MasterUnitChanged(ZLinearAxis* axis, int newUnit)
{
    if (axis != m_master)
        return;
    if (m_axis.m_owner)
        m_axis.m_owner->OnAxisUnitTypeChanged(&m_axis, newUnit);
    else
        m_axis.SetUnitType(newUnit);
}

// Any dying axis is taken off the customer list, even one that is not the master. Clearing
// m_master keeps a later LinkTo from calling RemoveCustomer on a deleted axis.
void ZLinearAxisLink::AxisDestroyed(ZLinearAxis* axis)
{
    m_axis.RemoveCustomer(axis);
    if (axis == m_master)
        m_master = nullptr;
}
