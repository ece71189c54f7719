#pragma once

#include "DataStore/Values/ZDataToken.h"
#include "Render/RenderSets/ZRenderSet.h"

class KNPlotArea;

// The game's render set: its curves are the game's (red live run, black
// target), the target is drawn against the profile's own time column, the
// live run against the plot's time axis, and of one measurement only the
// newest run stays visible. GUI thread only.
class KNRenderSet : public ZRenderSet
{
public:
    KNRenderSet(KNPlotArea* plotArea, ZRenderSetAggregator* aggregator);
    ~KNRenderSet() override;

    KNPlotArea* GetGamePlotArea() const { return m_gamePlotArea; }

    void SetProfileTimeToken(const ZDataToken& token) { m_profileTimeToken = token; }
    const ZDataToken& GetProfileTimeToken() const { return m_profileTimeToken; }

    // The independent input of a renderer for the token: the profile's time
    // column for user-entered data (the target), the plot's independent
    // measurement for everything else.
    ZDataToken IndependentTokenFor(const ZDataToken& dependent) const;

    // A game curve over the bundle, in the set's font; null without a bundle
    // or while an input cannot be read. A user-entered (target) bundle reads
    // its time from the profile's time column.
    ZTwoDimensionDataRender* CreateRenderer(QGraphicsItem* parentItem, IRenderSetBundle* bundle,
                                            ZLinearAxis* independentAxis, ZLinearAxis* dependentAxis,
                                            ZPlotArea* plotArea, bool keepProperties, int flag) override;

    // The game fits the recorded runs only: a target is the profile's, not
    // something a player measured, and a curve that withholds the run it
    // reads shows no run to fit.
    void AddCurveFit(const RendererList& renderers, int fitType, bool option) override;

protected:
    // A repository bundle behind the renderer's reading view.
    std::unique_ptr<IRenderSetBundle> NewDataBundle() override;

private:
    KNPlotArea* m_gamePlotArea;
    ZDataToken m_profileTimeToken;
};
