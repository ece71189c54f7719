// The linear axis's measurement label: its creation, binding and place, and
// the label's requests, which the axis hands to its owner.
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
constexpr double kLabelMargin = 5.0;
}

void ZLinearAxis::InitializeDataSelector()
{
    m_dataSelector = CreateDataSelector();
    if (m_dataSelector) {
        m_dataSelector->setParentItem(this);
        if (auto* label = qobject_cast<ZDataSelectorGraphicsItem*>(m_dataSelector)) {
            label->SetOwnerFlag(false);
            label->SetNamingConvention(IDataSelector::LongName);
            label->SetDataChannel(GetChannel(), GetSelectorBundle());
            label->SetOrientation(m_horizontal ? ZDataSelectorGraphicsItem::Horizontal
                                               : ZDataSelectorGraphicsItem::Vertical,
                                  false);
            connect(label, &ZDataSelectorGraphicsItem::SizeChanged, this,
                    &ZLinearAxis::SlotMeasurementSelectorSizeChanged);
            connect(label, &ZDataSelectorGraphicsItem::UserRequestMeasurementChange, this,
                    &ZLinearAxis::SlotUserRequestMeasurementChange);
            connect(label, &ZDataSelectorGraphicsItem::UserRequestAddMeasurement, this,
                    &ZLinearAxis::SlotUserRequestAddMeasurement);
            connect(label, &ZDataSelectorGraphicsItem::UserRequestRemoveMeasurement, this,
                    &ZLinearAxis::SlotUserRequestRemoveMeasurement);
            connect(label, &ZDataSelectorGraphicsItem::UserRequestUnitChange, this,
                    &ZLinearAxis::SlotUserRequestUnitChange);
            connect(label, &ZDataSelectorGraphicsItem::ReplaceMeasurement, this,
                    &ZLinearAxis::SlotReplaceMeasurement);
            connect(label, &ZDataSelectorGraphicsItem::ReplaceAddedMeasurement, this,
                    &ZLinearAxis::SlotReplaceAddedMeasurement);
        }
        m_dataSelector->setCursor(Qt::PointingHandCursor);
        m_dataSelector->show();
        PlaceDataSelector();
    }
    m_notificationsSuppressed = false;
    ReportSizeToContainer();
    update();
}

ZData::IDataBundle* ZLinearAxis::GetSelectorBundle() const
{
    return dynamic_cast<ZData::IDataBundle*>(m_bundle);
}

void ZLinearAxis::PlaceDataSelector()
{
    if (!m_dataSelector)
        return;
    const QRectF box = m_dataSelector->mapRectToParent(m_dataSelector->rect());
    const QRectF area = rect();
    const double w = box.width();
    const double h = box.height();
    double x = 0.0;
    double y = 0.0;
    if (m_horizontal) {
        x = area.center().x() - w / 2.0;
        y = GetOppositeSide() ? area.top() + kLabelMargin : area.bottom() - h - kLabelMargin;
    } else {
        // A vertical label is turned by -90 degrees: its origin is the
        // bottom-left corner of the box it covers.
        x = GetOppositeSide() ? area.right() - kLabelMargin - w : area.left() + kLabelMargin;
        y = std::max(area.center().y() + h / 2.0, area.top());
    }
    if (m_dataSelector->pos() != QPointF(x, y))
        m_dataSelector->setPos(x, y);
}

void ZLinearAxis::SlotMeasurementSelectorSizeChanged(ZDataSelectorGraphicsItem*, QSizeF)
{
    PlaceDataSelector();
    ReportSizeToContainer();
    update();
}

void ZLinearAxis::ApplyAdapterDescriptor(const ZDataAdapterDescriptor& descriptor)
{
    if (m_bundle)
        m_bundle->ApplyAdapterDescriptor(GetChannel(), descriptor);
}

bool ZLinearAxis::AnnounceMeasurementChange()
{
    // Every customer hears it; the size report and the repaint follow. A
    // customer may delete the axis: then the request goes no further.
    QPointer<ZLinearAxis> self(this);
    NotifyAll(MeasurementChangingType);
    return !self.isNull();
}

void ZLinearAxis::SlotUserRequestMeasurementChange(IDataSelector*, ZDataToken& token)
{
    // Read before the customers hear of it: they may change the bundle.
    const ZDataToken current = GetMeasurementToken();
    const ZDataToken requested = token;
    if (!AnnounceMeasurementChange())
        return;
    if (m_owner)
        m_owner->UserRequestMeasurementChange(this, requested, current);
    else
        SetMeasurement(requested);
}

void ZLinearAxis::SlotUserRequestAddMeasurement(IDataSelector*, ZDataToken& token)
{
    if (m_owner)
        m_owner->UserRequestAddMeasurement(this, ZDataToken(token));
}

void ZLinearAxis::SlotUserRequestRemoveMeasurement(IDataSelector*, ZDataToken& token)
{
    if (m_owner)
        m_owner->UserRequestRemoveMeasurement(this, ZDataToken(token));
}

void ZLinearAxis::SlotUserRequestUnitChange(IDataSelector*, int unitType)
{
    if (m_owner)
        m_owner->UserRequestUnitChange(this, unitType);
    else
        SetUnitType(unitType);
}

void ZLinearAxis::SlotUserRequestAdapterChange(IDataSelector*, const ZDataAdapterDescriptor& descriptor)
{
    if (m_owner)
        m_owner->UserRequestAdapterChange(this, descriptor);
    else
        ApplyAdapterDescriptor(descriptor);
}

void ZLinearAxis::SlotReplaceMeasurement(IDataSelector*, ZDataToken& newToken, ZDataToken& oldToken,
                                         bool isReversal)
{
    if (isReversal)
        return;
    const ZDataToken requested = newToken;
    const ZDataToken replaced = oldToken;
    if (!AnnounceMeasurementChange())
        return;
    if (m_owner)
        m_owner->ReplaceMeasurement(this, requested, replaced);
    else
        SetMeasurement(requested);
}

void ZLinearAxis::SlotReplaceAddedMeasurement(IDataSelector*, ZDataToken& newToken, ZDataToken& oldToken,
                                              bool isReversal)
{
    if (isReversal || !m_owner)
        return;
    // Channel 1 is the axis's own dependent measurement: a source that is
    // already shown there is not added beside it.
    const ZDataToken shown = m_bundle ? m_bundle->GetInputToken(1) : ZDataToken::DefaultToken();
    if (newToken.GetEUID() == shown.GetEUID() && newToken.GetDataSetID() == shown.GetDataSetID())
        return;
    m_owner->ReplaceAddedMeasurement(this, ZDataToken(newToken), ZDataToken(oldToken), false);
}
