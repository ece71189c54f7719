/*
 * Keeps the list of an axis's customers and passes the axis's changes on to them. Notify and
 * NotifyAll share one path: both refuse to start while the axis is quiet or a notification is
 * running, then let TellEach walk a copy of the list and Tell turn the type number into the
 * matching virtual call. The size report and the repaint come last, and only if the axis outlived
 * its customers. TellDestroyed takes a separate path that neither flag can block.
 */
#include "Plot/ZLinearAxisCustomers.h"

#include "Plot/IAxisDataBundle.h"
#include "Plot/IAxisPlotArea.h"
#include "Plot/ZLinearAxis.h"
#include "Plot/ZLinearAxisCustomer.h"

#include "DataStore/Values/ZDataToken.h"

#include <QPointer>
#include <algorithm>

ZLinearAxisCustomers::ZLinearAxisCustomers(ZLinearAxis& axis) : m_axis(axis) {}

void ZLinearAxisCustomers::Add(ZLinearAxisCustomer* customer)
{
    if (customer && !m_customers.contains(customer))
        m_customers.append(customer);
}

void ZLinearAxisCustomers::Remove(ZLinearAxisCustomer* customer)
{
    m_customers.removeAll(customer);
}

// The results are written only once a customer has answered, so on false the caller's values are
// unchanged. Answers of 2 to 5 and -1 to 3 give -1 to 5.
bool ZLinearAxisCustomers::GetDataRange(double& minimum, double& maximum) const
{
    bool any = false;
    for (ZLinearAxisCustomer* customer : QList<ZLinearAxisCustomer*>(m_customers)) {
        double low = 0.0;
        double high = 0.0;
        if (!customer->GetDataRange(&m_axis, low, high))
            continue;
        minimum = any ? std::min(minimum, low) : low;
        maximum = any ? std::max(maximum, high) : high;
        any = true;
    }
    return any;
}

void ZLinearAxisCustomers::Tell(ZLinearAxisCustomer* customer, int type)
{
    ZLinearAxis* axis = &m_axis;
    switch (type) {
    case ZLinearAxis::DivisionsChangedType:
        customer->DivisionsChanged(axis);
        break;
    case ZLinearAxis::RangeChangedType:
        customer->RangeChanged(axis);
        break;
    case ZLinearAxis::GeometryChangedType:
        customer->GeometryChanged(axis);
        break;
    case ZLinearAxis::TranslatedType:
        customer->Translated(axis);
        break;
    case ZLinearAxis::RemovedFromPlotType:
        customer->RemovedFromPlot(axis);
        break;
    case ZLinearAxis::AddedToPlotType:
        customer->AddedToPlot(axis);
        break;
    case ZLinearAxis::AxisDestroyedType:
        customer->AxisDestroyed(axis);
        break;
    case ZLinearAxis::OwnerChangedType:
        customer->OwnerChanged(axis);
        break;
    // The token is read from the bundle at the moment of telling, so this type must go out while
    // the bundle still holds the old measurement. Without a bundle nobody is told.
    case ZLinearAxis::MeasurementChangingType:
        if (m_axis.m_bundle)
            customer->MeasurementChanging(axis, m_axis.m_bundle->GetInputToken(m_axis.GetChannel()));
        break;
    case ZLinearAxis::MeasurementChangedType:
        if (m_axis.m_bundle)
            customer->MeasurementChanged(axis, m_axis.m_bundle->GetInputToken(m_axis.GetChannel()));
        break;
    // m_unitType goes out as the old unit and GetUnitType() as the new one, so the notification
    // must precede any update of m_unitType.
    case ZLinearAxis::UnitChangedType:
        customer->UnitChanged(axis, m_axis.m_unitType, m_axis.GetUnitType());
        break;
    case ZLinearAxis::FocusChangedType:
        customer->FocusChanged(axis, m_axis.hasFocus());
        break;
    case ZLinearAxis::HoverChangedType:
        customer->HoverChanged(axis, m_axis.m_hovered);
        break;
    default:
        break;
    }
}

bool ZLinearAxisCustomers::TellEach(int type, bool peersToo)
{
    // A customer may delete the axis, and with it this list: nothing of
    // either is touched once that happened.
    QPointer<ZLinearAxis> alive(&m_axis);
    // The loop runs over a copy because a customer may add or remove customers while it is being
    // told; one added meanwhile first hears of the next change.
    for (ZLinearAxisCustomer* customer : QList<ZLinearAxisCustomer*>(m_customers)) {
        // A customer that left (or was taken out) while others were told is
        // not told any more.
        if (!m_customers.contains(customer))
            continue;
        const bool peer = dynamic_cast<ZLinearAxis*>(customer) || dynamic_cast<IAxisPlotArea*>(customer);
        if (peersToo || !peer)
            Tell(customer, type);
        if (!alive)
            return false;
    }
    return true;
}

void ZLinearAxisCustomers::Notify(int type, bool force)
{
    if (m_notifying || m_quiet)
        return;
    m_notifying = true;
    // On false this object went with the axis, so not even m_notifying may be reset.
    if (!TellEach(type, force || m_axis.IsHorizontal()))
        return;
    if (type != ZLinearAxis::AxisDestroyedType) {
        if (type != ZLinearAxis::HoverChangedType)
            m_axis.ReportSizeToContainer();
        m_axis.update();
    }
    m_notifying = false;
}

void ZLinearAxisCustomers::NotifyAll(int type)
{
    if (m_notifying || m_quiet)
        return;
    m_notifying = true;
    if (!TellEach(type, true))
        return;
    if (type != ZLinearAxis::HoverChangedType)
        m_axis.ReportSizeToContainer();
    m_axis.update();
    m_notifying = false;
}

void ZLinearAxisCustomers::TellDestroyed()
{
    // The list is emptied before anyone is told, so a customer that removes itself in its answer
    // does not disturb the loop.
    const QList<ZLinearAxisCustomer*> customers = m_customers;
    m_customers.clear();
    for (ZLinearAxisCustomer* customer : customers)
        customer->AxisDestroyed(&m_axis);
}
