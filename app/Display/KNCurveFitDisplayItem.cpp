#include "Display/KNCurveFitDisplayItem.h"

#include "Render/CurveFits/ZCurveFitDisplayItemFactory.h"
#include "Render/CurveFits/ZCurveFitRenderer.h"
#include "Render/PlotArea/ZPlotArea.h"
#include "Render/TwoDimension/ZTwoDimensionDataRender.h"

#include <QBrush>
#include <QGraphicsSimpleTextItem>

namespace {

// The curve and its label lie on the data area the run's curve draws on.
QGraphicsItem* DataAreaOf(ZTwoDimensionDataRender& renderer)
{
    ZPlotArea* plot = renderer.GetPlotArea();
    return plot ? static_cast<QGraphicsItem*>(plot->GetDataArea()) : renderer.parentItem();
}

} // namespace

KNCurveFitDisplayItem::KNCurveFitDisplayItem(ZTwoDimensionDataRender& renderer, int fitType, bool loading)
    : ZCurveFitDisplayItem(DataAreaOf(renderer), renderer.GetDataBundle(), &renderer, 1,
                           renderer.GetCurveFitOwner(), renderer.GetPlotArea(), renderer.GetDependentAxis(),
                           fitType, loading)
{
    // The fitted curve covers what the run's curve covers.
    setGeometry(renderer.geometry());
    if (QGraphicsItem* area = DataAreaOf(renderer)) {
        m_label = new QGraphicsSimpleTextItem(area);
        m_label->setZValue(renderer.zValue() + 1.0);
    }
    UpdateLabel();
}

KNCurveFitDisplayItem::~KNCurveFitDisplayItem()
{
    delete m_label;
}

void KNCurveFitDisplayItem::Register()
{
    ZCurveFitDisplayItemFactory::Register([](ZTwoDimensionDataRender& renderer, int fitType, bool loading) {
        return new KNCurveFitDisplayItem(renderer, fitType, loading);
    });
}

void KNCurveFitDisplayItem::Unregister()
{
    ZCurveFitDisplayItemFactory::Unregister();
}

QString KNCurveFitDisplayItem::GetLabelText() const
{
    const QString equation = GetEquation();
    return equation.isEmpty() ? GetCurveFitName() : GetCurveFitName() + QLatin1Char('\n') + equation;
}

void KNCurveFitDisplayItem::SetLabelShown(bool shown)
{
    m_labelShown = shown;
    UpdateLabel();
}

void KNCurveFitDisplayItem::SetLabelOffset(const QPointF& offset)
{
    m_labelOffset = offset;
    UpdateLabel();
}

void KNCurveFitDisplayItem::SetVisible(bool visible)
{
    ZCurveFitDisplayItem::SetVisible(visible);
    UpdateLabel();
}

void KNCurveFitDisplayItem::OnFitStatusChanged(int status)
{
    ZCurveFitDisplayItem::OnFitStatusChanged(status);
    UpdateLabel();
}

void KNCurveFitDisplayItem::UpdateLabel()
{
    if (!m_label)
        return;
    ZCurveFitRenderer* curve = GetCurveRenderer();
    m_label->setVisible(m_labelShown && IsVisible() && curve);
    if (!curve)
        return;
    m_label->setText(GetLabelText());
    m_label->setBrush(QBrush(curve->GetCurveDrawingColor()));
    m_label->setPos(curve->mapToItem(m_label->parentItem(), curve->GetLabelAnchor()) + m_labelOffset);
}
