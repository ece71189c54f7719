#pragma once

#include "Render/CurveFits/ZCurveFitDisplayItem.h"

#include <QPointF>

#include <functional>

class QGraphicsItem;
class QGraphicsSimpleTextItem;

// The program's display of one curve fit over a run's curve: the fitted
// curve, drawn by the item's curve renderer on the plot's data area in the
// run's colour, and a label beside the curve naming the fit with its
// equation. The label sits at the curve's label anchor moved by the label
// offset and follows every change of the fit. Registered with the plot
// library at start-up (Register), so that a renderer asked for a curve fit
// makes one. Its editor is the one the window registers (SetEditorOpener);
// double-clicking the label on the graph opens it. GUI thread only.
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

    // The fit's name and, on a second line, its equation.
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

    // The label as placed now; null once the item is hidden for good.
    const QGraphicsSimpleTextItem* GetLabel() const { return m_label; }
    // Places the label at the curve's anchor and gives it the current text.
    void UpdateLabel();

private:
    QGraphicsSimpleTextItem* m_label = nullptr;
    QPointF m_labelOffset{8.0, -24.0};
    bool m_labelShown = true;
};
