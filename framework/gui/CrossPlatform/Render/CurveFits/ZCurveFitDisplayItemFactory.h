#pragma once

#include <functional>

class ZCurveFitDisplayItem;
class ZTwoDimensionDataRender;

// The creator of the curve-fit display items a program shows. The plot
// library defines the item but not how a fit is presented; the application
// supplies the concrete display and registers its creator at start-up.
// Without a creator a renderer adds no curve fit. GUI thread only.
class ZCurveFitDisplayItemFactory
{
public:
    // Makes the display of a fit of the type over the renderer's data; the
    // renderer then owns the item. Null when it cannot.
    using Creator =
        std::function<ZCurveFitDisplayItem*(ZTwoDimensionDataRender& renderer, int fitType, bool loading)>;

    // Replaces any creator registered before.
    static void Register(Creator creator);
    static void Unregister();
    static bool IsRegistered();
    // Null without a creator.
    static ZCurveFitDisplayItem* Create(ZTwoDimensionDataRender& renderer, int fitType, bool loading);
};
