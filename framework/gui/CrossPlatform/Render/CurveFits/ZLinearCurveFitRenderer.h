#pragma once

#include "Render/CurveFits/ZCurveFitRenderer.h"

// The fitted curve of a straight-line fit: sampled only at the two ends of
// the visible independent range (half a pixel beyond each) and drawn as one
// segment. GUI thread only.
class ZLinearCurveFitRenderer : public ZCurveFitRenderer
{
public:
    ZLinearCurveFitRenderer(QGraphicsItem* parent, ZCurveFitDisplayItem* ownerItem,
                            ZData::IDataBundleCurveFit* bundle, int input, ZPlotArea* plotArea,
                            ZLinearAxis* dependentAxis);
    ~ZLinearCurveFitRenderer() override;

    int NextPoint(ZDataValue& x, ZDataValue& y) override;
};
