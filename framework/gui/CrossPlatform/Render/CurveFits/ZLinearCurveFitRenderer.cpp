/*
 * Samples a straight-line fit at just two points by jumping from the start of the range prepared
 * by the base class directly to its end.
 */
#include "Render/CurveFits/ZLinearCurveFitRenderer.h"

ZLinearCurveFitRenderer::ZLinearCurveFitRenderer(QGraphicsItem* parent, ZCurveFitDisplayItem* ownerItem,
                                                 ZData::IDataBundleCurveFit* bundle, int input,
                                                 ZPlotArea* plotArea, ZLinearAxis* dependentAxis)
    : ZCurveFitRenderer(parent, ownerItem, bundle, input, plotArea, dependentAxis)
{
    SetFitDisplayType(1);
}

ZLinearCurveFitRenderer::~ZLinearCurveFitRenderer() = default;

// With a start of 0, an end of 10 and a step of 0.1, the calls sample 0 and 10; the position then
// becomes 10.1, past the end, and the third call returns RangeDone.
int ZLinearCurveFitRenderer::NextPoint(ZDataValue& x, ZDataValue& y)
{
    // Without a positive step the end would be sampled on every call.
    if (!GetCurveFitBundle() || !HasSamplingStep() || m_sampleX > m_endX)
        return RangeDone;
    x = ZDataValue(m_sampleX);
    // The model is evaluated without the independent offset, while the x handed out keeps it.
    EvaluateAt(m_sampleX - GetIndependentOffset(), y);
    m_sampleX = m_hasLastPixel ? m_endX + m_step : m_endX;
    m_hasLastPixel = true;
    m_previousSampleX = m_sampleX;
    return SampleMade;
}
