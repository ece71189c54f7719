// The linear axis's measurement label: its creation, binding and place, and
// the label's requests, which the axis hands to its owner.

#include "Plot/ZLinearAxisDataSelector.h"

#include "Plot/ZLinearAxis.h"

#include "DataStore/Contracts/IDataBundle.h"
#include "DataStore/Values/ZDataToken.h"
#include "Plot/IAxisDataBundle.h"
#include "Plot/ILinearAxisOwner.h"
#include "Plot/ZDataSelectorGraphicsItem.h"

#include <QCursor>
#include <QPointer>

#include <algorithm>

namespace {
// Gap between the label's box and the edge of the axis rectangle it is placed against.
constexpr double kLabelMargin = 5.0;
}

// Everything up to SetQuiet runs while a new axis is still quiet, so no customer hears of the
// half-built state. An axis for which CreateDataSelector gives no label skips the setup but still
// leaves the quiet state and reports its size.
void ZLinearAxisDataSelector::InitializeDataSelector()
{
    m_axis.m_dataSelector = m_axis.CreateDataSelector();
    if (m_axis.m_dataSelector) {
        // As a child item the label moves with the axis and is deleted with it.
        m_axis.m_dataSelector->setParentItem(&m_axis);
        // Another kind of label is still shown and placed, but it is bound to no channel and none
        // of its signals are connected.
        if (auto* label = qobject_cast<ZDataSelectorGraphicsItem*>(m_axis.m_dataSelector)) {
            label->SetOwnerFlag(false);
            label->SetNamingConvention(IDataSelector::LongName);
            label->SetDataChannel(m_axis.GetChannel(), m_axis.GetSelectorBundle());
            label->SetOrientation(m_axis.m_horizontal ? ZDataSelectorGraphicsItem::Horizontal
                                                      : ZDataSelectorGraphicsItem::Vertical,
                                  false);
            // The signals go to slots of the axis, because this class is no QObject. With the axis
            // as receiver, Qt drops the connections when the axis goes.
            m_axis.connect(label, &ZDataSelectorGraphicsItem::SizeChanged, &m_axis,
                           &ZLinearAxis::SlotMeasurementSelectorSizeChanged);
            m_axis.connect(label, &ZDataSelectorGraphicsItem::UserRequestMeasurementChange, &m_axis,
                           &ZLinearAxis::SlotUserRequestMeasurementChange);
            m_axis.connect(label, &ZDataSelectorGraphicsItem::UserRequestAddMeasurement, &m_axis,
                           &ZLinearAxis::SlotUserRequestAddMeasurement);
            m_axis.connect(label, &ZDataSelectorGraphicsItem::UserRequestRemoveMeasurement, &m_axis,
                           &ZLinearAxis::SlotUserRequestRemoveMeasurement);
            m_axis.connect(label, &ZDataSelectorGraphicsItem::UserRequestUnitChange, &m_axis,
                           &ZLinearAxis::SlotUserRequestUnitChange);
            m_axis.connect(label, &ZDataSelectorGraphicsItem::ReplaceMeasurement, &m_axis,
                           &ZLinearAxis::SlotReplaceMeasurement);
            m_axis.connect(label, &ZDataSelectorGraphicsItem::ReplaceAddedMeasurement, &m_axis,
                           &ZLinearAxis::SlotReplaceAddedMeasurement);
        }
        m_axis.m_dataSelector->setCursor(Qt::PointingHandCursor);
        m_axis.m_dataSelector->show();
        // Placed only after the orientation is set, since the position is worked out from the box
        // the label covers in the axis.
        PlaceDataSelector();
    }
    m_axis.m_customers.SetQuiet(false);
    m_axis.ReportSizeToContainer();
    m_axis.update();
}

// The cast goes sideways from the axis's bundle interface to the data layer's; it gives null for a
// bundle that lacks the latter and also when there is no bundle.
ZData::IDataBundle* ZLinearAxisDataSelector::GetSelectorBundle() const
{
    return dynamic_cast<ZData::IDataBundle*>(m_axis.m_bundle);
}

void ZLinearAxisDataSelector::PlaceDataSelector()
{
    if (!m_axis.m_dataSelector)
        return;
    // The label's rectangle is mapped to axis coordinates first, so that w and h are the extents
    // as seen on the axis, with the rotation of a vertical label already included.
    const QRectF box = m_axis.m_dataSelector->mapRectToParent(m_axis.m_dataSelector->rect());
    const QRectF area = m_axis.rect();
    const double w = box.width();
    const double h = box.height();
    double x = 0.0;
    double y = 0.0;
    if (m_axis.m_horizontal) {
        x = area.center().x() - w / 2.0;
        // With the bottom at 40 and a label 15 high, y is 40 - 15 - 5 = 20, which leaves the
        // margin below the label.
        y = m_axis.GetOppositeSide() ? area.top() + kLabelMargin : area.bottom() - h - kLabelMargin;
    } else {
        // A vertical label is turned by -90 degrees: its origin is the
        // bottom-left corner of the box it covers.
        x = m_axis.GetOppositeSide() ? area.right() - kLabelMargin - w : area.left() + kLabelMargin;
        // The label extends upwards from its origin, so half its height is added to the centre: in
        // an area from 0 to 200 a box 60 high gets y = 130 and covers 70 to 130.
        y = std::max(area.center().y() + h / 2.0, area.top());
    }
    if (m_axis.m_dataSelector->pos() != QPointF(x, y))
        m_axis.m_dataSelector->setPos(x, y);
}

// The label is placed again before the size is reported, so that whoever reacts to the report
// finds it at its new position.
void ZLinearAxisDataSelector::SlotMeasurementSelectorSizeChanged()
{
    PlaceDataSelector();
    m_axis.ReportSizeToContainer();
    m_axis.update();
}

void ZLinearAxisDataSelector::ApplyAdapterDescriptor(const ZDataAdapterDescriptor& descriptor)
{
    if (m_axis.m_bundle)
        m_axis.m_bundle->ApplyAdapterDescriptor(m_axis.GetChannel(), descriptor);
}

// True means only that the axis still exists. NotifyAll returns at once while the axis is quiet or
// already notifying, and then the request proceeds without anyone having been told.
bool ZLinearAxisDataSelector::AnnounceMeasurementChange()
{
    // Every customer hears it; the size report and the repaint follow. A
    // customer may delete the axis: then the request goes no further.
    QPointer<ZLinearAxis> self(&m_axis);
    m_axis.NotifyAll(ZLinearAxis::MeasurementChangingType);
    return !self.isNull();
}

void ZLinearAxisDataSelector::SlotUserRequestMeasurementChange(ZDataToken& token)
{
    // Read before the customers hear of it: they may change the bundle.
    const ZDataToken current = m_axis.GetMeasurementToken();
    // A copy, because the reference belongs to the sender and customers run before the token is
    // used.
    const ZDataToken requested = token;
    if (!AnnounceMeasurementChange())
        return;
    // The owner gets both tokens and decides; this code changes the measurement itself only when
    // there is no owner.
    if (m_axis.m_owner)
        m_axis.m_owner->UserRequestMeasurementChange(&m_axis, requested, current);
    else
        m_axis.SetMeasurement(requested);
}

// The owner is handed a temporary copy, so the sender's token is not exposed to it. The axis holds
// no list of added measurements here, so without an owner the request ends.
void ZLinearAxisDataSelector::SlotUserRequestAddMeasurement(ZDataToken& token)
{
    if (m_axis.m_owner)
        m_axis.m_owner->UserRequestAddMeasurement(&m_axis, ZDataToken(token));
}

void ZLinearAxisDataSelector::SlotUserRequestRemoveMeasurement(ZDataToken& token)
{
    if (m_axis.m_owner)
        m_axis.m_owner->UserRequestRemoveMeasurement(&m_axis, ZDataToken(token));
}

// Unlike a change of measurement, this sends no announcement to the customers before the request
// is passed on.
void ZLinearAxisDataSelector::SlotUserRequestUnitChange(int unitType)
{
    if (m_axis.m_owner)
        m_axis.m_owner->UserRequestUnitChange(&m_axis, unitType);
    else
        m_axis.SetUnitType(unitType);
}

void ZLinearAxisDataSelector::SlotUserRequestAdapterChange(const ZDataAdapterDescriptor& descriptor)
{
    if (m_axis.m_owner)
        m_axis.m_owner->UserRequestAdapterChange(&m_axis, descriptor);
    else
        ApplyAdapterDescriptor(descriptor);
}

// Differs from SlotUserRequestMeasurementChange in that the token being replaced comes from the
// label and is not read from the axis. A reversal returns before the announcement, so customers do
// not hear of it.
void ZLinearAxisDataSelector::SlotReplaceMeasurement(ZDataToken& newToken, ZDataToken& oldToken,
                                                     bool isReversal)
{
    if (isReversal)
        return;
    // Both tokens are copied before the customers are told, for the same reason as in
    // SlotUserRequestMeasurementChange.
    const ZDataToken requested = newToken;
    const ZDataToken replaced = oldToken;
    if (!AnnounceMeasurementChange())
        return;
    if (m_axis.m_owner)
        m_axis.m_owner->ReplaceMeasurement(&m_axis, requested, replaced);
    else
        m_axis.SetMeasurement(requested);
}

// No MeasurementChanging is announced, since the request concerns a measurement beside the axis's
// own.
void ZLinearAxisDataSelector::SlotReplaceAddedMeasurement(ZDataToken& newToken, ZDataToken& oldToken,
                                                          bool isReversal)
{
    if (isReversal || !m_axis.m_owner)
        return;
    // Channel 1 is the axis's own dependent measurement: a source that is
    // already shown there is not added beside it.
    const ZDataToken shown = m_axis.m_bundle ? m_axis.m_bundle->GetInputToken(1) : ZDataToken::DefaultToken();
    // Both the column and the run must match for the request to be dropped; the same column from
    // another run still goes to the owner. Without a bundle the comparison is made with the
    // default token.
    if (newToken.GetEUID() == shown.GetEUID() && newToken.GetDataSetID() == shown.GetDataSetID())
        return;
    // The last argument is a plain false because reversals have already returned above.
    m_axis.m_owner->ReplaceAddedMeasurement(&m_axis, ZDataToken(newToken), ZDataToken(oldToken), false);
}

// Only binds the reference and reads nothing from the axis, so it can run while the axis is still
// being constructed.
ZLinearAxisDataSelector::ZLinearAxisDataSelector(ZLinearAxis& owner) : m_axis(owner) {}
