#pragma once

#include "Render/CurveFits/ZCurveFitDisplayItem.h"

#include <QPointF>

class QGraphicsSimpleTextItem;

// The program's display of one curve fit over a run's curve: the fitted
// curve, drawn by the item's curve renderer on the plot's data area in the
// run's colour, and a label beside the curve naming the fit with its
// equation. The label sits at the curve's label anchor moved by the label
// offset and follows every change of the fit. Registered with the plot
// library at start-up (Register), so that a renderer asked for a curve fit
// makes one. GUI thread only.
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
    // The game has no editor of a fit's parameters: nothing opens.
    void ShowEditor() override {}

    void SetVisible(bool visible) override;
    void OnFitStatusChanged(int status) override;

    // The label as placed now; null once the item is hidden for good.
    const QGraphicsSimpleTextItem* GetLabel() const { return m_label; }
    // Places the label at the curve's anchor and gives it the current text.
    void UpdateLabel();

private:
    QGraphicsSimpleTextItem* m_label = nullptr;
    QPointF m_labelOffset{8.0, -24.0};
    bool m_labelShown = true;
};
