#pragma once

class ZTwoDimensionDataRender;

// The events of its bundle a renderer follows (the bundle's deletion, its
// data, error options, statistics, sources, data sets, number formats,
// units and selections) and leaving exactly those again. GUI thread only.
class ZTwoDimensionDataRenderBundleEvents
{
public:
    explicit ZTwoDimensionDataRenderBundleEvents(ZTwoDimensionDataRender& renderer);
    ZTwoDimensionDataRenderBundleEvents(const ZTwoDimensionDataRenderBundleEvents&) = delete;
    ZTwoDimensionDataRenderBundleEvents& operator=(const ZTwoDimensionDataRenderBundleEvents&) = delete;

    // Both do nothing without a bundle.
    void Subscribe();
    void Unsubscribe();

private:
    void Follow(bool subscribe);

    ZTwoDimensionDataRender& m_renderer;
};
