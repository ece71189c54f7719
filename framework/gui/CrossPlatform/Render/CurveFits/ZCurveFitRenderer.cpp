/*
 * Draws a fitted curve by evaluating the function of a curve-fit bundle along the independent
 * axis, with the continuous renderer it derives from doing the painting. The renderer subscribes
 * to the bundle on construction and has the repository delete it on destruction; if the bundle
 * goes first, the pointer is dropped and evaluation reports an undefined result. While a fit is
 * running, nothing is painted or sampled. The sampled points also serve to place the label, at the
 * visible curve point nearest the centre of the plot.
 */
#include "Render/CurveFits/ZCurveFitRenderer.h"

#include "DataBundles/IDataBundleCurveFit.h"
#include "DataBundles/ZCurveFitBundleProgressEventArgs.h"
#include "DataBundles/ZDataBundleDeletedEventArgs.h"
#include "DataStore/Contracts/ZBundleDataChangedEventArgs.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "Foundation/Events/ZEvent.h"
#include "Plot/ZLinearAxis.h"
#include "Render/CurveFits/ZCurveFitDisplayItem.h"

#include <cmath>
#include <limits>

ZCurveFitRenderer::ZCurveFitRenderer(QGraphicsItem* parent, ZCurveFitDisplayItem* ownerItem,
                                     ZData::IDataBundleCurveFit* bundle, int input, ZPlotArea* plotArea,
                                     ZLinearAxis* dependentAxis)
    : ZContinuousDataRenderer(parent, bundle, input, plotArea, dependentAxis), m_curveFitBundle(bundle),
      m_ownerItem(ownerItem)
{
    if (m_curveFitBundle) {
        SetDataBundle(m_curveFitBundle);
        SetCurveFitSubscribed(true);
    } else {
        SetOwnerName(QStringLiteral("CurveFit Bundle Failure"));
    }
}

// The order matters: handlers are detached and the base lets go of the bundle before the
// repository deletes it, so the deletion does not call back into an object being destroyed. The
// owner item is told last, so that it can forget this renderer.
ZCurveFitRenderer::~ZCurveFitRenderer()
{
    SetCurveFitSubscribed(false);
    if (m_curveFitBundle) {
        UnsubscribeFromBundleEvents();
        SetDataBundle(nullptr);
        if (ZDataRepository* repository = ZDataRepository::Instance())
            repository->DeleteDataBundle(m_curveFitBundle);
        m_curveFitBundle = nullptr;
    }
    if (m_ownerItem)
        m_ownerItem->RendererDestroyed(this);
}

void ZCurveFitRenderer::SetCurveFitSubscribed(bool subscribed)
{
    if (!m_curveFitBundle)
        return;
    // In addition to the base's: a finished fit restarts the sampling twice,
    // with the same outcome.
    SetSubscribed(m_curveFitBundle->BundleDeleted, MakeDelegate(this, &ZCurveFitRenderer::OnBundleDeleted),
                  subscribed);
    SetSubscribed(m_curveFitBundle->BundleDataChanged,
                  MakeDelegate(this, &ZCurveFitRenderer::OnBundleDataChanged), subscribed);
    SetSubscribed(m_curveFitBundle->FitProgress, MakeDelegate(this, &ZCurveFitRenderer::OnFitProgress),
                  subscribed);
}

void ZCurveFitRenderer::OnFitProgress(ZData::IDataBundleCurveFit&, ZData::ZCurveFitBundleProgressEventArgs&)
{
}

void ZCurveFitRenderer::OnBundleDeleted(ZData::IDataBundle& bundle, ZData::ZDataBundleDeletedEventArgs& args)
{
    if (m_curveFitBundle && &bundle == static_cast<ZData::IDataBundle*>(m_curveFitBundle)) {
        // Has to come before the pointer is cleared, as SetCurveFitSubscribed does nothing without
        // a bundle.
        SetCurveFitSubscribed(false);
        m_curveFitBundle = nullptr;
    }
    ZContinuousDataRenderer::OnBundleDeleted(bundle, args);
}

double ZCurveFitRenderer::GetIndependentOffset() const
{
    return m_ownerItem ? m_ownerItem->GetIndependentOffset() : 0.0;
}

// Takes x in the fit's own coordinates, so a caller working in axis coordinates subtracts the
// independent offset first, as SampleCurve does. The return value is a DataError as int.
int ZCurveFitRenderer::EvaluateAt(double x, ZDataValue& y) const
{
    if (!m_curveFitBundle) {
        y = ZDataValue();
        return int(ZData::DataError::UndefinedResult);
    }
    return int(m_curveFitBundle->GetYValueAt(ZDataValue(x), y));
}

// Tells whether two neighbouring points may be joined by a line; they may not when a pole lies
// between them or on one of them. With a pole at 2, the step from 1.9 to 2.1 stays open and the
// one from 2.1 to 2.3 is drawn. Expects x0 not to exceed x1.
bool ZCurveFitRenderer::ConnectsPoints(double x0, double x1) const
{
    double pole = 0.0;
    switch (m_fitDisplayType) {
    case 5:
    case 6:
    case 7:
    case 23:
    case 24: {
        if (m_curveFitBundle) {
            const QVector<ZData::CurveFit::Params> params = m_curveFitBundle->GetParameters();
            // For these types the third parameter is the position of the pole; with fewer
            // parameters it is taken to be 0, as it is for types 9 and 11.
            if (params.size() >= 3)
                pole = params[2].value;
        }
        break;
    }
    case 9:
    case 11:
        break;
    default:
        return true;
    }
    // A NaN comparison is not "between".
    return !(x0 <= pole && pole <= x1);
}

bool ZCurveFitRenderer::IsFitInProgress() const
{
    return m_curveFitBundle && m_curveFitBundle->IsRunning();
}

void ZCurveFitRenderer::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    if (!m_curveFitBundle || m_curveFitBundle->IsRunning())
        return;
    ZContinuousDataRenderer::paint(painter, option, widget);
}

QPointF ZCurveFitRenderer::GetLabelAnchor() const
{
    // During a fit there are no samples to search, so the label waits at the centre.
    if (IsFitInProgress())
        return rect().center();
    const std::pair<double, double> point = FindCurvePointNearCentre();
    return MapToPixels(point.first, point.second);
}

// Divides the visible axis range into count steps and returns the points in axis coordinates. An
// axis from 0 to 10 with 200 steps gives x = 0, 0.05 and so on up to 9.95, as the right end is
// left out. Points without a real value are skipped, so the list can be shorter than count or
// empty.
QVector<QPointF> ZCurveFitRenderer::SampleCurve(int count) const
{
    QVector<QPointF> samples;
    const ZLinearAxis* xAxis = GetIndependentAxis();
    if (!xAxis || !m_curveFitBundle || m_curveFitBundle->IsRunning() || count <= 0)
        return samples;
    const double xMinimum = xAxis->GetMinimum();
    const double xMaximum = xAxis->GetMaximum();
    const double xRange = xMaximum - xMinimum;
    if (!std::isfinite(xRange) || xRange <= 0.0)
        return samples;
    const double step = xRange / count;
    const double offset = GetIndependentOffset();
    for (int i = 0; i <= count; ++i) {
        const double x = xMinimum + i * step;
        if (!(x < xMaximum))
            break;
        ZDataValue y;
        // The function is evaluated at the shifted position, but the sample keeps the axis x, so
        // that it can be mapped to pixels directly.
        if (EvaluateAt(x - offset, y) == int(ZData::DataError::InvalidIndex) || !y.IsRealNumber())
            continue;
        samples.append(QPointF(x, y.GetRawValue()));
    }
    return samples;
}

std::pair<double, double> ZCurveFitRenderer::FindCurvePointNearCentre() const
{
    const ZLinearAxis* xAxis = GetIndependentAxis();
    const ZLinearAxis* yAxis = GetDependentAxis();
    if (!xAxis || !yAxis)
        return {0.0, 0.0};
    const double xMinimum = xAxis->GetMinimum();
    const double xMaximum = xAxis->GetMaximum();
    const double yMinimum = yAxis->GetMinimum();
    const double yMaximum = yAxis->GetMaximum();
    const double xRange = xMaximum - xMinimum;
    const double yRange = yMaximum - yMinimum;
    // The middle of both axes is the answer when no sample is found.
    std::pair<double, double> result(xMinimum + 0.5 * xRange, yMinimum + 0.5 * yRange);
    const QPointF centre = rect().center();
    double best = std::numeric_limits<double>::max();
    bool found = false;
    for (const QPointF& sample : SampleCurve(200)) {
        const QPointF d = MapToPixels(sample.x(), sample.y()) - centre;
        // Distance is measured in pixels, so the differing scales of the axes do not distort it;
        // the square is enough for comparing.
        const double distance = d.x() * d.x() + d.y() * d.y();
        if (distance < best) {
            best = distance;
            result = {sample.x(), sample.y()};
            found = true;
        }
    }
    if (found)
        return result;
    // Without a sample the point is still the midpoint, which a rising range contains. An axis
    // running from 10 down to 0 has its midpoint 5 below the minimum, and the point moves to 10 -
    // 1 = 9, a tenth of the range inside.
    if (result.first < xMinimum)
        result.first = xMinimum + xRange / 10.0;
    else if (result.first > xMaximum)
        result.first = xMaximum - xRange / 10.0;
    if (result.second < yMinimum)
        result.second = yMinimum + yRange / 10.0;
    else if (result.second > yMaximum)
        result.second = yMaximum - yRange / 10.0;
    return result;
}
