#pragma once

#include "Render/CurveFits/ZCurveFitDisplayItem.h"

#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QVector>

#include <functional>

class QGraphicsItem;
class QGraphicsSimpleTextItem;

// The program's display of one curve fit over a run's curve: the fitted
// curve, drawn by the item's curve renderer on the plot's data area in the
// run's colour, and a label naming the fit with its equation and, once
// fitted, its values, on the plot's white. The label sits where it covers the least of the
// curves on the data area and of the other fits' labels (KNLabelPlacement),
// moved by the label offset, and is placed again at every change of the fit
// and of the curve's geometry. Registered with the plot library at start-up
// (Register), so that a renderer asked for a curve fit makes one. Its editor
// is the one the window registers (SetEditorOpener); double-clicking the
// label on the graph opens it. GUI thread only.
class KNCurveFitDisplayItem : public ZCurveFitDisplayItem
{
public:
    // A fit of the type over the renderer's dependent data, on the
    // renderer's plot; it starts at once unless made for loading.
    KNCurveFitDisplayItem(ZTwoDimensionDataRender& renderer, int fitType, bool loading);
    ~KNCurveFitDisplayItem() override;

    // Makes the plot library's renderers create this display for their fits.
    static void Register();
    static void Unregister();

    // "<name>: <equation>", then a line per fitted parameter ("m = 0.502
    // ± 0.0031", without the uncertainty when the parameter is locked) and
    // per valid result ("r = 0.998"), each in the fit's number formats; a
    // fit that failed names its status instead of values.
    QString GetLabelText() const override;
    bool IsLabelShown() const override { return m_labelShown; }
    void SetLabelShown(bool shown) override;
    QPointF GetLabelOffset() const override { return m_labelOffset; }
    void SetLabelOffset(const QPointF& offset) override;
    // Opens the fit's editor through the registered opener; nothing opens
    // while none is registered (a test's plot without a window).
    void ShowEditor() override;

    // Who opens the editor of a fit: the main window, which has the dialogs'
    // engine. An empty function unregisters it.
    using EditorOpener = std::function<void(KNCurveFitDisplayItem&)>;
    static void SetEditorOpener(EditorOpener opener);
    // The display whose label the item is; null for any other item.
    static KNCurveFitDisplayItem* FromLabel(const QGraphicsItem* item);

    void SetVisible(bool visible) override;
    // The label goes and comes with the curve.
    void SetRendererVisible(bool visible) override;
    void OnFitStatusChanged(int status) override;
    // The label takes the run's new colour and the equation's new symbol.
    void OnSymbolsChanged() override;
    // A fit read back (from a document, or kept while its run was off the
    // graph) labels its values at once.
    void Load(QDomElement& element) override;

    // The label as placed now; null once the item is hidden for good.
    const QGraphicsSimpleTextItem* GetLabel() const { return m_label; }
    // Gives the label the current text and places it.
    void UpdateLabel();

protected:
    void moveEvent(QGraphicsSceneMoveEvent* event) override;
    void resizeEvent(QGraphicsSceneResizeEvent* event) override;

private:
    // What the label must not cover, in the data area's coordinates: the
    // shown curves of the data area and the other fits' labels.
    QVector<QPolygonF> CurvesOnArea(const QGraphicsItem& area) const;
    QVector<QRectF> OtherLabelsOnArea(const QGraphicsItem& area) const;

    QGraphicsSimpleTextItem* m_label = nullptr;
    QPointF m_labelOffset;
    bool m_labelShown = true;
};
