#pragma once

#include "Render/SingleValue/ZContinuousDataRenderer.h"

#include <QPointF>
#include <QVector>

#include <utility>

class ZCurveFitDisplayItem;

namespace ZData {
class IDataBundleCurveFit;
class ZCurveFitBundleProgressEventArgs;
} // namespace ZData

// Draws the fitted curve of one curve-fit display item from its curve-fit
// bundle. Nothing is drawn while the fit runs. Some fits are not joined
// across a point where the model has a pole or the end of its domain: the
// logarithms across x = 0, the inverses across their shift parameter.
// The renderer gives the curve-fit bundle back to the repository when it is
// destroyed. GUI thread only.
class ZCurveFitRenderer : public ZContinuousDataRenderer
{
public:
    ZCurveFitRenderer(QGraphicsItem* parent, ZCurveFitDisplayItem* ownerItem,
                      ZData::IDataBundleCurveFit* bundle, int input, ZPlotArea* plotArea,
                      ZLinearAxis* dependentAxis);
    // Gives the bundle back and tells the owner item.
    ~ZCurveFitRenderer() override;

    ZData::IDataBundleCurveFit* GetCurveFitBundle() const { return m_curveFitBundle; }
    void SetFitDisplayType(int type) { m_fitDisplayType = type; }
    int GetFitDisplayType() const { return m_fitDisplayType; }
    ZCurveFitDisplayItem* GetOwnerItem() const { return m_ownerItem; }

    double GetIndependentOffset() const override;
    bool ConnectsPoints(double x0, double x1) const override;
    int EvaluateAt(double x, ZDataValue& y) const override;
    void OnBundleDeleted(ZData::IDataBundle& bundle, ZData::ZDataBundleDeletedEventArgs& args) override;

    // In pixels: the centre of the rectangle while a fit runs, otherwise the
    // curve point nearest to the centre.
    QPointF GetLabelAnchor() const;
    // In axis units: the sampled curve point nearest (in pixels) to the
    // centre of the rectangle; the middle of the axes, kept inside them, when
    // there is none.
    std::pair<double, double> FindCurvePointNearCentre() const;
    // The fitted curve at count evenly spaced x from the independent axis's
    // minimum up to (not including) its maximum, as (x, y) in axis units;
    // the x where the model has no real value are left out. Empty while the
    // fit runs, without a bundle or without an axis of positive extent.
    QVector<QPointF> SampleCurve(int count) const;
    bool IsFitInProgress() const;

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    void SetCurveFitSubscribed(bool subscribed);
    void OnFitProgress(ZData::IDataBundleCurveFit& bundle, ZData::ZCurveFitBundleProgressEventArgs& args);

    ZData::IDataBundleCurveFit* m_curveFitBundle;
    int m_fitDisplayType = 0;
    ZCurveFitDisplayItem* m_ownerItem;
};
