#include "Display/KNCurveFitDisplayItem.h"

#include "Render/CurveFits/ZCurveFitDisplayItemFactory.h"
#include "Render/CurveFits/ZCurveFitRenderer.h"
#include "Render/PlotArea/ZPlotArea.h"
#include "Render/TwoDimension/ZTwoDimensionDataRender.h"

#include <QBrush>
#include <QGraphicsSimpleTextItem>
#include <QVariant>

namespace {

// The curve and its label lie on the data area the run's curve draws on.
QGraphicsItem* DataAreaOf(ZTwoDimensionDataRender& renderer)
{
    ZPlotArea* plot = renderer.GetPlotArea();
    return plot ? static_cast<QGraphicsItem*>(plot->GetDataArea()) : renderer.parentItem();
}

// The label's data slot that names its display.
constexpr int kDisplayKey = 0x4B4E4346;

KNCurveFitDisplayItem::EditorOpener& Opener()
{
    static KNCurveFitDisplayItem::EditorOpener opener;
    return opener;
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
        m_label->setData(kDisplayKey, QVariant::fromValue(static_cast<void*>(this)));
    }
    // A fit asked of a hidden run (another player's) stays hidden with it.
    if (!renderer.showRenderer)
        ZCurveFitDisplayItem::SetRendererVisible(false);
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

void KNCurveFitDisplayItem::SetEditorOpener(EditorOpener opener)
{
    Opener() = std::move(opener);
}

KNCurveFitDisplayItem* KNCurveFitDisplayItem::FromLabel(const QGraphicsItem* item)
{
    return item ? static_cast<KNCurveFitDisplayItem*>(item->data(kDisplayKey).value<void*>()) : nullptr;
}

void KNCurveFitDisplayItem::ShowEditor()
{
    // A copy: the editor may run a loop in which the window registers anew.
    const EditorOpener opener = Opener();
    if (opener)
        opener(*this);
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

void KNCurveFitDisplayItem::SetRendererVisible(bool visible)
{
    ZCurveFitDisplayItem::SetRendererVisible(visible);
    UpdateLabel();
}

void KNCurveFitDisplayItem::OnFitStatusChanged(int status)
{
    ZCurveFitDisplayItem::OnFitStatusChanged(status);
    UpdateLabel();
}

void KNCurveFitDisplayItem::OnSymbolsChanged()
{
    ZCurveFitDisplayItem::OnSymbolsChanged();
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
