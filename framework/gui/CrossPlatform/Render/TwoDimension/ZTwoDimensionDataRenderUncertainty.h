#pragma once

#include "Render/TwoDimension/ZTwoDimensionDataRender.h"

// The uncertainty options of a ZTwoDimensionDataRender: forwarded to its bundle's
// error options; the renderer keeps none of them. GUI thread only.
class ZTwoDimensionDataRenderUncertainty
{
public:
    explicit ZTwoDimensionDataRenderUncertainty(ZTwoDimensionDataRender& owner);
    ZTwoDimensionDataRenderUncertainty(const ZTwoDimensionDataRenderUncertainty&) = delete;
    ZTwoDimensionDataRenderUncertainty& operator=(const ZTwoDimensionDataRenderUncertainty&) = delete;

    // The accuracy options are the bundle's error options of input 1
    // (dependent) and input 0 (independent); the percent and the amount pairs
    // reach the same bounds of the input's current mode. Each hook puts the
    // value the bundle reports back into the bundle and redraws; the mode's
    // hook also puts back both bounds in modes 1 and 2.
    void SetDependentAccuracyType(int type);
    int GetDependentAccuracyType() const;
    void SetIndependentAccuracyType(int type);
    int GetIndependentAccuracyType() const;
    double ErrorAmount(int input, int which) const;
    void SetErrorAmount(int input, int which, double value);
    void ReapplyErrorAmount(int input, int which);
    void ReapplyErrorMode(int input);
    ZDataTokenProperty ErrorColumn(int input, int which) const;
    void SetErrorColumn(int input, int which, const ZDataToken& token);
    void ReapplyErrorColumn(int input, int which);
    void ResetErrorOptions(bool toSourceProposal);

private:
    ZTwoDimensionDataRender& m_render;
};
