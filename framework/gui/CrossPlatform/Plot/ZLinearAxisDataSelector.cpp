// The linear axis's measurement label: its creation, binding and place.
#include "Plot/ZLinearAxis.h"

#include "DataStore/Contracts/IDataBundle.h"
#include "Plot/IAxisDataBundle.h"
#include "Plot/ZDataSelectorGraphicsItem.h"

#include <QCursor>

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

void ZLinearAxis::SlotMeasurementSelectorSizeChanged()
{
    PlaceDataSelector();
    ReportSizeToContainer();
    update();
}
