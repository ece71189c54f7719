#pragma once

#include "DataStore/Values/ZDataToken.h"
#include "Render/ZRenderSet.h"

class KNPlotArea;

// The game's render set: the target profile is drawn against the profile's
// own time column, the live run against the plot's time axis, and of one
// measurement only the newest run stays visible. GUI thread only.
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

private:
    KNPlotArea* m_gamePlotArea;
    ZDataToken m_profileTimeToken;
};
