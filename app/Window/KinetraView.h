#pragma once

#include "Game/IKinetraView.h"
#include "Plot/ZViewSceneTransformer.h"

#include <QGraphicsView>
#include <QPointF>
#include <QSizeF>

class KNCountDownClock;
class KNDataDigits;
class KNLineGraph;
class QGraphicsPixmapItem;
class QGraphicsRectItem;

// The game view: the main window's central widget. Its scene holds, from the
// top, the line graph on a white panel, then the two digit meters (the live
// measurement and the score, swapped for right-to-left languages) with a
// framed divider and the logo between them, and the count-down clock over
// the graph's middle, hidden until a run is armed. The scene keeps its
// proportions when the view is resized. GUI thread.
class KinetraView : public QGraphicsView, public ZViewSceneTransformer, public IKinetraView
{
    Q_OBJECT

public:
    static constexpr int kMinimumWidth = 480;
    static constexpr int kMinimumHeight = 400;
    static constexpr double kClockSize = 200;

    explicit KinetraView(QWidget* parent = nullptr);
    ~KinetraView() override;

    // IKinetraView
    // Builds the scene's items at the view's size; a second build replaces
    // the items of the first.
    void BuildScene() override;
    // Deletes every item of the scene (the scene stays) and forgets them.
    void ClearScene() override;
    void ShowProfile(const KNProfile& profile, const QUuid& scoreSourceId,
                     const Namespaces::ZNumberedObjectID& runId) override;
    void RelayProfileChanged(const KNProfile& profile) override { emit ProfileChanged(profile); }

    // Rescales every item to the new scene size, keeping its fractions of
    // the old one. An empty size changes nothing.
    void LayoutScene(const QSizeF& size);
    // Where text written over a rendered scene starts: the graph's data-area
    // corner plus (10, 20) in the graph's coordinates, or (10, 20) without a
    // graph.
    QPointF GetOverlayAnchor() const;
    // The same point in the scene's coordinates, which are a rendered
    // picture's when the scene is laid out at the picture's size.
    QPointF GetSceneOverlayAnchor() const;

    // Registers the window's compiled-in pictures (once).
    static void RegisterPictures();

    // The size the view builds its scene at: its own, or -1 x -1 when it has
    // no window to live in.
    QSizeF GetWidgetSize() const;

    QGraphicsRectItem* GetBackgroundPanel() const { return m_panel; }
    KNLineGraph* GetLineGraph() const { return m_graph; }
    KNDataDigits* GetMeasurementDigits() const { return m_measurementDigits; }
    KNDataDigits* GetScoreDigits() const { return m_scoreDigits; }
    QGraphicsRectItem* GetDivider() const { return m_divider; }
    QGraphicsPixmapItem* GetLogo() const { return m_logo; }
    KNCountDownClock* GetClock() const { return m_clock; }

signals:
    void ProfileChanged(const KNProfile& profile);

public slots:
    // The scene takes the appearance's background.
    void SlotUpdateColorAppearance(bool isPrinterFriendly);

protected:
    void resizeEvent(QResizeEvent* event) override;
    // Over the graph: the graph's curve-fit menu.
    void contextMenuEvent(QContextMenuEvent* event) override;
    // On a curve fit's label: the fit's editor.
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void RemoveItems();
    // Fits the scene rectangle in the view, keeping the aspect ratio.
    void FitScene();
    // Places every item for a scene of w x h, as a fresh build does.
    void PlaceItems(double w, double h);
    void PlaceDivider();
    void PlaceLogo(double w, double h, double bandFraction);
    void PlaceClock(double w, double h);
    // The meters from left to right.
    KNDataDigits* LeftDigits() const;
    KNDataDigits* RightDigits() const;

    QGraphicsScene* m_scene = nullptr;
    QGraphicsRectItem* m_panel = nullptr;
    KNLineGraph* m_graph = nullptr;
    KNDataDigits* m_measurementDigits = nullptr;
    KNDataDigits* m_scoreDigits = nullptr;
    QGraphicsRectItem* m_divider = nullptr;
    QGraphicsPixmapItem* m_logo = nullptr;
    KNCountDownClock* m_clock = nullptr;
};
