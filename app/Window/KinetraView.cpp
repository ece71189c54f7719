/*
 * Shows the game as one graphics scene: a white panel with the graph on top, and below it a band
 * with two digit meters, a divider and the logo. BuildScene creates the items and places them by
 * fractions of the scene size; LayoutScene later rescales them, both on a resize and when the
 * journal renders a snapshot at its own size. ShowProfile passes a profile and run to the meters
 * and the graph. The item pointers are null before BuildScene and after RemoveItems, and several
 * methods test them to tell whether there is a scene to work on.
 */
#include "Window/KinetraView.h"

#include "Window/KNClippingRectItem.h"
#include "Window/KNGraphCurveFitMenu.h"

#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/Values/ZRunSelector.h"
#include "Display/ICountDownSource.h"
#include "Display/KNCountDownClock.h"
#include "Display/KNCurveFitDisplayItem.h"
#include "Display/KNDataDigits.h"
#include "Game/KNProfile.h"
#include "Graph/KNLineGraph.h"
#include "Plot/IGUIAppearance.h"

#include <QContextMenuEvent>
#include <QGraphicsPixmapItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QMenu>
#include <QMouseEvent>
#include <QPen>
#include <QResizeEvent>

namespace {

// The fractions are of the scene's height for the band and panel, and of its width for the digits.
// At a height of 600 the band takes the lowest 90 and starts at 510.
const double kBandFraction = 0.15;
// The logo's band after a resize (the build uses the band itself).
const double kResizedBandFraction = 0.155;
// Slightly more than the band: at a height of 600 the panel ends at 504, which leaves a strip of 6
// between panel and band where the background shows.
const double kPanelFraction = 0.16;
const double kDigitsFraction = 0.28;
const double kGraphInset = 10;
const QPointF kOverlayOffset(10, 20);
const QColor kWhite(0xFF, 0xFF, 0xFF);
const QColor kDividerColor(0x44, 0x7f, 0xc1);
const QColor kFallbackBackground(0x20, 0x4e, 0x9a);

// Cuts both the item's own painting and that of its children at the item's shape, so long curves
// or digits cannot run over their neighbours.
const QGraphicsItem::GraphicsItemFlags kClipFlags =
    QGraphicsItem::ItemClipsToShape | QGraphicsItem::ItemClipsChildrenToShape;

// Written as a negated "greater than" so that NaN counts as empty too, along with zero, negative
// sizes and the (-1, -1) of GetWidgetSize.
bool IsEmpty(const QSizeF& size)
{
    return !(size.width() > 0) || !(size.height() > 0);
}

// Scales position as well as extent, which is right only because the scene rectangle starts at (0,
// 0).
QRectF Scaled(const QRectF& rect, double sx, double sy)
{
    return QRectF(rect.x() * sx, rect.y() * sy, rect.width() * sx, rect.height() * sy);
}

// The meters read the column in the run the graph shows (the newest run
// while the player has none), in the column's own unit.
ZDataToken RunToken(const QUuid& euid, const Namespaces::ZNumberedObjectID& runId)
{
    const ZDataToken token = KNLineGraph::RunTokenOf(euid, runId);
    return token.GetEUID().isNull()
               ? token
               : ZDataToken(token.GetEUID(), token.GetDataSetID(), token.GetSourceType(), -1);
}

} // namespace

void KinetraView::RegisterPictures()
{
    // The local static runs the registration once, however many views are made. Q_INIT_RESOURCE
    // has to be used outside any namespace, so it cannot move into the unnamed one above.
    static const bool registered = [] {
        Q_INIT_RESOURCE(KinetraWindow);
        return true;
    }();
    Q_UNUSED(registered);
}

KinetraView::KinetraView(QWidget* parent) : QGraphicsView(parent), ZViewSceneTransformer(this)
{
    RegisterPictures();
    setAttribute(Qt::WA_NoSystemBackground);
    setAcceptDrops(false);
    setFrameShape(QFrame::NoFrame);
    setFrameShadow(QFrame::Plain);
    // The scene is fitted into the viewport, so scroll bars would only take room from it.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setDragMode(QGraphicsView::NoDrag);
    setRubberBandSelectionMode(Qt::ContainsItemBoundingRect);
    viewport()->setAttribute(Qt::WA_SetCursor, false);
    setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    // The painter is not saved and restored around each item's painting, so an item must not rely
    // on the pen, brush or font the previous one left.
    setOptimizationFlag(QGraphicsView::DontSavePainterState);
    setViewportUpdateMode(QGraphicsView::MinimalViewportUpdate);
    ZViewSceneTransformer::ChangeInstance(this, this);
    setViewportMargins(0, 0, 0, 0);
    if (IGUIAppearance* appearance = IGUIAppearance::Instance())
        connect(appearance, &IGUIAppearance::UpdateColorAppearance, this,
                &KinetraView::SlotUpdateColorAppearance);
}

KinetraView::~KinetraView()
{
    // The items go before the scene's own teardown, while the view still
    // answers for them.
    RemoveItems();
}

// A view without a parent reports (-1, -1), which LayoutScene ignores. If BuildScene runs in that
// state, the items get zero sizes, and the first layout with a real size places them afresh.
QSizeF KinetraView::GetWidgetSize() const
{
    if (!parentWidget())
        return QSizeF(-1, -1);
    return QSizeF(size());
}

// The first call makes the scene and fits it; later calls keep the scene and replace only the
// items.
void KinetraView::BuildScene()
{
    QSizeF size = GetWidgetSize();
    if (!m_scene) {
        m_scene = new QGraphicsScene(this);
        const QRectF rect(QPointF(0, 0), size);
        m_scene->setSceneRect(rect);
        setSceneRect(rect);
        setScene(m_scene);
        IGUIAppearance* appearance = IGUIAppearance::Instance();
        m_scene->setBackgroundBrush(appearance ? appearance->GetBackgroundBrush()
                                               : QBrush(kFallbackBackground));
        setInteractive(false);
        FitScene();
    } else {
        // A rebuild uses the size the scene has now, so the new items match the rectangle already
        // in use.
        size = m_scene->sceneRect().size();
    }
    // One set of items: a rebuild (a new game) replaces the earlier set,
    // whose clock and meters would otherwise keep their timers running
    // under the new panel.
    RemoveItems();

    // Items of equal z value are painted in the order they were added, so the panel must come
    // before the graph that lies on it.
    m_panel = new KNClippingRectItem;
    m_panel->setBrush(kWhite);
    m_panel->setPen(QPen(kWhite));
    m_scene->addItem(m_panel);

    m_graph = new KNLineGraph;
    m_graph->setFlags(m_graph->flags() | kClipFlags);
    m_scene->addItem(m_graph);
    // Qt drops this connection when the graph is deleted, so a rebuild does not leave a second one
    // behind.
    connect(this, &KinetraView::ProfileChanged, m_graph, &KNLineGraph::SlotProfileChanged);

    m_measurementDigits = new KNDataDigits(false);
    m_scoreDigits = new KNDataDigits(true);
    for (KNDataDigits* digits : {m_measurementDigits, m_scoreDigits}) {
        digits->setFlags(digits->flags() | kClipFlags);
        m_scene->addItem(digits);
    }

    m_divider = new KNClippingRectItem;
    m_divider->setBrush(kWhite);
    m_divider->setPen(QPen(QBrush(kDividerColor), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    m_scene->addItem(m_divider);

    m_logo = new QGraphicsPixmapItem(QPixmap(QStringLiteral(":/Resources/Images/KinetraLogo.png")));
    m_logo->setTransformationMode(Qt::SmoothTransformation);
    m_scene->addItem(m_logo);

    // The clock lives on the graph, centred over it.
    m_clock = new KNCountDownClock;
    // As a child the clock joins the graph's scene without addItem, uses the graph's coordinates
    // and is deleted with it. It is also clipped to the graph's shape.
    m_clock->setParentItem(m_graph);
    m_clock->setZValue(1);

    // Needs the full set of items, since it uses their pointers unchecked.
    PlaceItems(size.width(), size.height());
    m_clock->hide();
}

// May be called before BuildScene: whatever is not there yet is skipped. The meters and the graph
// get the same run, so they agree on what is shown.
void KinetraView::ShowProfile(const KNProfile& profile, const QUuid& scoreSourceId,
                              const Namespaces::ZNumberedObjectID& runId)
{
    // Without a run of its own the profile shows the column's newest data,
    // which keeps the meters live while a run records; that data may be
    // another profile's run, whose name would read as this profile's.
    const bool ownRun = runId.GetNumber() > 0;
    if (m_measurementDigits) {
        m_measurementDigits->ShowToken(RunToken(profile.DependentAxisId, runId));
        m_measurementDigits->ShowRunSelector(ownRun);
    }
    if (m_scoreDigits) {
        m_scoreDigits->ShowToken(RunToken(scoreSourceId, runId));
        m_scoreDigits->ShowRunSelector(ownRun);
    }
    if (m_graph)
        m_graph->ShowProfile(profile, runId);
}

// Scales the items by the ratio of new to old scene size. From 800 x 600 to 1024 x 768 both
// factors are 1.28, so a graph edge at 10 moves to 12.8.
void KinetraView::LayoutScene(const QSizeF& size)
{
    if (!m_scene || !m_graph || !m_measurementDigits || !m_scoreDigits || IsEmpty(size))
        return;
    // Read before the rectangle is replaced below, as the factors need the earlier size.
    const QSizeF old = m_scene->sceneRect().size();
    const QRectF rect(QPointF(0, 0), size);
    // The view keeps a scene rectangle of its own once one has been set, so both have to be
    // updated.
    setSceneRect(rect);
    m_scene->setSceneRect(rect);
    if (IsEmpty(old)) {
        // Nothing to keep the fractions of: place everything afresh.
        PlaceItems(size.width(), size.height());
        return;
    }
    const double sx = size.width() / old.width();
    const double sy = size.height() / old.height();
    m_panel->setRect(Scaled(m_panel->rect(), sx, sy));
    m_graph->setGeometry(Scaled(m_graph->geometry(), sx, sy));
    m_measurementDigits->setGeometry(Scaled(m_measurementDigits->geometry(), sx, sy));
    m_scoreDigits->setGeometry(Scaled(m_scoreDigits->geometry(), sx, sy));
    // These three are worked out anew, not scaled: the divider from the meters and the clock from
    // the graph, so they must follow the lines above.
    PlaceDivider();
    // At a height of 600 the logo's centre lies at 553.5 here, against 555 after a build.
    PlaceLogo(size.width(), size.height(), kResizedBandFraction);
    PlaceClock(size.width(), size.height());
}

// In the graph's coordinates, not the scene's; use GetSceneOverlayAnchor for drawing on the scene.
QPointF KinetraView::GetOverlayAnchor() const
{
    if (!m_graph)
        return kOverlayOffset;
    return m_graph->GetDataAreaTopLeft() + kOverlayOffset;
}

// With the graph at (10, 10) and its data area at (50, 30), the overlay anchor (60, 50) becomes
// (70, 60) in the scene. The result holds only for the current layout, so the journal asks while
// the scene has the snapshot's size.
QPointF KinetraView::GetSceneOverlayAnchor() const
{
    return m_graph ? m_graph->mapToScene(GetOverlayAnchor()) : GetOverlayAnchor();
}

// The flag is ignored: the background brush is simply read again from the appearance.
void KinetraView::SlotUpdateColorAppearance(bool)
{
    IGUIAppearance* appearance = IGUIAppearance::Instance();
    if (m_scene && appearance)
        m_scene->setBackgroundBrush(appearance->GetBackgroundBrush());
}

void KinetraView::resizeEvent(QResizeEvent* event)
{
    QGraphicsView::resizeEvent(event);
    // The layout comes before the fit, because FitScene reads the scene rectangle that LayoutScene
    // sets.
    LayoutScene(GetWidgetSize());
    FitScene();
}

void KinetraView::FitScene()
{
    // An empty scene rectangle would give a degenerate (or mirrored) transform.
    if (!IsEmpty(sceneRect().size()))
        fitInView(sceneRect(), Qt::KeepAspectRatio);
}

void KinetraView::ClearScene()
{
    // Must come before clear(), which deletes whatever is still in the scene: the other way round,
    // the item pointers would dangle and be deleted twice.
    RemoveItems();
    if (m_scene)
        m_scene->clear();
}

// Deleting an item also takes it out of its scene. The pointers are reset afterwards, so a second
// call does nothing and the null checks elsewhere hold.
void KinetraView::RemoveItems()
{
    // The clock is the graph's child and goes with it.
    delete m_logo;
    delete m_divider;
    delete m_scoreDigits;
    delete m_measurementDigits;
    delete m_graph;
    delete m_panel;
    m_logo = nullptr;
    m_divider = nullptr;
    m_scoreDigits = nullptr;
    m_measurementDigits = nullptr;
    m_graph = nullptr;
    m_clock = nullptr;
    m_panel = nullptr;
}

// For 1000 x 600 the panel is 1000 x 504, the graph 980 x 484 at (10, 10), and the meters 280 x 89
// at y 510, starting at x 0 and x 720.
void KinetraView::PlaceItems(double w, double h)
{
    // An unusable size collapses everything to zero, and the qMax calls keep the insets from
    // turning that into negative sizes.
    if (!(w > 0) || !(h > 0))
        w = h = 0;
    const double band = kBandFraction * h;
    const double digits = kDigitsFraction * w;
    const double panelHeight = h - kPanelFraction * h;
    m_panel->setRect(0, 0, w, panelHeight);
    m_graph->setGeometry(QRectF(kGraphInset, kGraphInset, qMax(0.0, w - 2 * kGraphInset),
                                qMax(0.0, panelHeight - 2 * kGraphInset)));
    const QRectF left(0, h - band, digits, qMax(0.0, band - 1));
    const QRectF right(w - digits, h - band, digits, qMax(0.0, band - 1));
    LeftDigits()->setGeometry(left);
    RightDigits()->setGeometry(right);
    PlaceDivider();
    PlaceLogo(w, h, kBandFraction);
    PlaceClock(w, h);
}

// Fills the gap between the meters, so they must be placed first. With meters at 0 to 280 and from
// 720, it starts at x 280 and is 440 wide, one unit in from their top and bottom.
void KinetraView::PlaceDivider()
{
    const QRectF left = LeftDigits()->geometry();
    const QRectF right = RightDigits()->geometry();
    const double x = left.x() + left.width();
    m_divider->setRect(x, left.y() + 1, right.x() - x, qMax(0.0, left.height() - 2));
}

// Only moves the logo: the picture keeps its own size and is centred across the width and in the
// middle of the band.
void KinetraView::PlaceLogo(double w, double h, double bandFraction)
{
    const QSizeF logo = m_logo->pixmap().size();
    m_logo->setPos(w / 2 - logo.width() / 2, h - bandFraction * h / 2 - logo.height() / 2);
}

void KinetraView::PlaceClock(double w, double h)
{
    const double half = kClockSize / 2;
    if (m_graph) {
        const QSizeF graph = m_graph->size();
        // Relative to the graph, whose child the clock is. The size stays fixed while the graph
        // around it scales.
        m_clock->setGeometry(graph.width() / 2 - half, graph.height() / 2 - half, kClockSize, kClockSize);
    } else {
        m_clock->setGeometry(w / 2 - half, h / 2 - half, kClockSize, kClockSize);
    }
}

// The meters swap sides in a right-to-left layout. Placement goes through this pair so that the
// divider's width, right edge minus left, comes out positive.
KNDataDigits* KinetraView::LeftDigits() const
{
    return layoutDirection() == Qt::RightToLeft ? m_scoreDigits : m_measurementDigits;
}

KNDataDigits* KinetraView::RightDigits() const
{
    return layoutDirection() == Qt::RightToLeft ? m_measurementDigits : m_scoreDigits;
}

void KinetraView::contextMenuEvent(QContextMenuEvent* event)
{
    // The event's position is in the view's coordinates and must be mapped before it is compared
    // with the graph's bounds in the scene. Outside the graph the base class handles the event.
    if (!m_scene || !m_graph || !m_graph->sceneBoundingRect().contains(mapToScene(event->pos()))) {
        QGraphicsView::contextMenuEvent(event);
        return;
    }
    QMenu menu(this);
    // This helper is gone before exec() opens the menu, so the actions it adds must not refer back
    // to it.
    KNGraphCurveFitMenu(*m_graph).Fill(menu);
    menu.exec(event->globalPos());
    event->accept();
}

void KinetraView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The view takes no input of its own (it is not interactive): a fit's
    // label is found under the pointer here.
    if (m_scene && event->button() == Qt::LeftButton) {
        // The scene lists the topmost item first, so where labels overlap, the upper one opens its
        // editor and the return keeps the others from opening theirs.
        for (QGraphicsItem* item : m_scene->items(mapToScene(event->pos()))) {
            if (KNCurveFitDisplayItem* fit = KNCurveFitDisplayItem::FromLabel(item)) {
                if (item->isVisible()) {
                    event->accept();
                    fit->ShowEditor();
                    return;
                }
            }
        }
    }
    QGraphicsView::mouseDoubleClickEvent(event);
}
