/*
 * Shows a curve fit with a text label that is placed anew whenever the fit, its visibility or its
 * geometry changes. The setters, the overridden handlers and the constructor all end in
 * UpdateLabel, which rebuilds the text, collects the curves and other labels on the data area and
 * asks KNLabelPlacement for a spot. The label is a sibling of the curves, not a child of this
 * item, so its visibility and lifetime are managed here by hand. A pointer in the label's data
 * slot leads from the label back to its display.
 */
#include "Display/KNCurveFitDisplayItem.h"

#include "DataStore/Values/ZDataValue.h"
#include "Display/KNLabelPlacement.h"
#include "Plot/ZLinearAxis.h"
#include "Render/Contracts/IRendererDataBundle.h"
#include "Render/CurveFits/ZCurveFitDisplayItemFactory.h"
#include "Render/CurveFits/ZCurveFitRenderer.h"
#include "Render/CurveFits/ZCurveFitValueTexts.h"
#include "Render/PlotArea/ZPlotArea.h"
#include "Render/TwoDimension/ZTwoDimensionDataRender.h"

#include <QBrush>
#include <QGraphicsSimpleTextItem>
#include <QPainter>
#include <QStringList>
#include <QVariant>

namespace {

// The curve and its label lie on the data area the run's curve draws on.
QGraphicsItem* DataAreaOf(ZTwoDimensionDataRender& renderer)
{
    // Without a plot area the renderer's own parent serves; that may be null, in which case the
    // constructor makes no label.
    ZPlotArea* plot = renderer.GetPlotArea();
    return plot ? static_cast<QGraphicsItem*>(plot->GetDataArea()) : renderer.parentItem();
}

// The label's data slot that names its display.
constexpr int kDisplayKey = 0x4B4E4346;
// Samples of a fitted curve when the label looks where it lies.
constexpr int kFitSamples = 100;

// The label's text on the plot's white, so that the grid's lines do not run
// through it.
class FitLabel : public QGraphicsSimpleTextItem
{
public:
    using QGraphicsSimpleTextItem::QGraphicsSimpleTextItem;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override
    {
        // The background goes down first, or it would cover the text. Its alpha of 230 out of 255
        // lets a trace of what lies beneath show through.
        painter->fillRect(boundingRect(), QColor(255, 255, 255, 230));
        QGraphicsSimpleTextItem::paint(painter, option, widget);
    }
};

// A function-local static is built on first use, so an opener can be set at any point of start-up;
// the returned reference lets the setter and ShowEditor share one object.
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
        m_label = new FitLabel(area);
        // One above the run's own z value, so that the label is drawn over the run's curve when
        // both are children of the data area.
        m_label->setZValue(renderer.zValue() + 1.0);
        // The pointer is stored as void* from exactly this class, and FromLabel must cast back to
        // the same class; going through a base pointer on one side only could give a wrong
        // address.
        m_label->setData(kDisplayKey, QVariant::fromValue(static_cast<void*>(this)));
    }
    // A fit asked of a hidden run (another player's) stays hidden with it.
    if (!renderer.showRenderer)
        ZCurveFitDisplayItem::SetRendererVisible(false);
    UpdateLabel();
}

KNCurveFitDisplayItem::~KNCurveFitDisplayItem()
{
    // The data area is the label's parent, so without this the label would stay on the graph after
    // its fit is gone.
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
    // An item without this data slot yields an invalid QVariant, whose void* value is null, so
    // unrelated items come out as null too.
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
    const QString name = GetCurveFitName().trimmed();
    const QString equation = GetEquation();
    QStringList lines{equation.isEmpty() ? name : name + QStringLiteral(": ") + equation};
    // A fit still running is not treated as failed: it goes on to the loops below, where rows
    // without a value are left out.
    if (!IsFitRunning() && !IsFitSuccessful()) {
        lines << GetFitStatusText();
        return lines.join(QLatin1Char('\n'));
    }
    // The same index must address the abbreviation, the value and the uncertainty of a row;
    // skipping an empty value therefore continues the loop instead of renumbering.
    for (int i = 0; i < ZCurveFitValueTexts::ParameterRows(*this); ++i) {
        const QString value = ZCurveFitValueTexts::FittedValue(*this, i);
        if (value.isEmpty())
            continue;
        const QString uncertainty = ZCurveFitValueTexts::Uncertainty(*this, i);
        lines << GetParameterAbbreviation(i) + QStringLiteral(" = ") + value +
                     (uncertainty.isEmpty() ? QString() : QStringLiteral(" \u00b1 ") + uncertainty);
    }
    for (int j = 0; j < GetResultCount(); ++j) {
        const QString value = ZCurveFitValueTexts::ResultValue(*this, j);
        if (!value.isEmpty())
            lines << GetResultAbbreviation(j) + QStringLiteral(" = ") + value;
    }
    return lines.join(QLatin1Char('\n'));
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
    // The base goes first because UpdateLabel asks IsVisible(), which must already give the new
    // state.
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
    // The base handles the status before the label is rebuilt, since the text depends on whether
    // the fit is running or has succeeded.
    ZCurveFitDisplayItem::OnFitStatusChanged(status);
    UpdateLabel();
}

void KNCurveFitDisplayItem::OnSymbolsChanged()
{
    ZCurveFitDisplayItem::OnSymbolsChanged();
    UpdateLabel();
}

void KNCurveFitDisplayItem::Load(QDomElement& element)
{
    ZCurveFitDisplayItem::Load(element);
    UpdateLabel();
}

void KNCurveFitDisplayItem::moveEvent(QGraphicsSceneMoveEvent* event)
{
    ZCurveFitDisplayItem::moveEvent(event);
    UpdateLabel();
}

void KNCurveFitDisplayItem::resizeEvent(QGraphicsSceneResizeEvent* event)
{
    ZCurveFitDisplayItem::resizeEvent(event);
    UpdateLabel();
}

void KNCurveFitDisplayItem::UpdateLabel()
{
    // Null when there is no data area, and also while the constructor's setGeometry call delivers
    // move or resize events before the label is made.
    if (!m_label)
        return;
    ZCurveFitRenderer* curve = GetCurveRenderer();
    const bool shown = m_labelShown && IsVisible() && curve;
    // Set before the early return, so that a label no longer wanted is really hidden; a hidden one
    // keeps its old text and place until it is shown again.
    m_label->setVisible(shown);
    QGraphicsItem* area = m_label->parentItem();
    if (!shown || !area)
        return;
    // The text must be set before the label is measured, as Place works with the size of the new
    // text.
    m_label->setText(GetLabelText());
    m_label->setBrush(QBrush(curve->GetCurveDrawingColor()));
    const QPointF place = KNLabelPlacement::Place(m_label->boundingRect().size(), area->boundingRect(),
                                                  CurvesOnArea(*area), OtherLabelsOnArea(*area));
    // The offset is relative to the automatic place, not to the area: a place of (300, 10) with an
    // offset of (-20, 5) gives (280, 15). The sum is not limited to the area, and the label moves
    // along when the automatic place changes.
    m_label->setPos(place + m_labelOffset);
}

QVector<QPolygonF> KNCurveFitDisplayItem::CurvesOnArea(const QGraphicsItem& area) const
{
    QVector<QPolygonF> curves;
    for (const QGraphicsItem* child : area.childItems()) {
        if (!child->isVisible())
            continue;
        // A fitted curve has no points to read, so it is sampled. This fit's own curve is not left
        // out, so its label avoids that one as well.
        if (const auto* fitted = dynamic_cast<const ZCurveFitRenderer*>(child)) {
            QPolygonF line;
            for (const QPointF& sample : fitted->SampleCurve(kFitSamples))
                line << fitted->mapToItem(&area, fitted->MapToPixels(sample.x(), sample.y()));
            curves << line;
            continue;
        }
        const auto* run = dynamic_cast<const ZTwoDimensionDataRender*>(child);
        IRendererDataBundle* bundle = run ? run->GetDataBundle() : nullptr;
        const ZLinearAxis* x = run ? run->GetIndependentAxis() : nullptr;
        const ZLinearAxis* y = run ? run->GetDependentAxis() : nullptr;
        if (!bundle || !x || !y)
            continue;
        QVector<ZDataValue> xs;
        QVector<ZDataValue> ys;
        // All points of the run are read at each label update, so the cost of placing grows with
        // the length of the runs on the graph.
        bundle->ReadPoints(0, bundle->GetPointCount(), xs, ys);
        QPolygonF line;
        for (int i = 0; i < xs.size(); ++i) {
            // A value that is no number breaks the curve.
            if (!xs[i].IsRealNumber() || !ys[i].IsRealNumber()) {
                // With values 1, 2, none, 4 this gives one line through the first two points and
                // another holding the last. Empty or single-point lines do no harm, as
                // CoveredLength measures only between neighbouring points.
                curves << line;
                line.clear();
                continue;
            }
            // Axis positions are in the run's coordinates and must be mapped to the area's, the
            // system in which the label is placed.
            line << run->mapToItem(&area, QPointF(x->ValueToPosition(xs[i].GetRawValue()),
                                                  y->ValueToPosition(ys[i].GetRawValue())));
        }
        curves << line;
    }
    return curves;
}

QVector<QRectF> KNCurveFitDisplayItem::OtherLabelsOnArea(const QGraphicsItem& area) const
{
    QVector<QRectF> labels;
    for (const QGraphicsItem* child : area.childItems()) {
        // This label is excluded, or its present place would count as taken and drive it away at
        // each update.
        if (child != m_label && child->isVisible() && FromLabel(child))
            labels << child->mapRectToItem(&area, child->boundingRect());
    }
    return labels;
}
