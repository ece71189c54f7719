#pragma once

#include "DataStore/Values/ZDataToken.h"
#include "Foundation/Events/ZEventHandlerHost.h"

class IRendererDataBundle;
class ZTwoDimensionDataRender;

namespace ZData {
class IDataBundle;
class ZDataBundleDeletedEventArgs;
} // namespace ZData

// Says what a two-dimensional renderer draws: the renderer, its data bundle,
// the tokens of the bundle's two inputs (data sets resolved) and the id of
// the render set the renderer belongs to. The record follows the bundle's
// deletion and then forgets the bundle (the tokens stay), so a record that
// outlives its bundle never touches it. Copies subscribe on their own. GUI
// thread only.
class ZTwoDimensionDataRendererInputDefinition : public ZEventHandlerHost
{
public:
    ZTwoDimensionDataRendererInputDefinition() = default;
    // A copy of a record without a bundle stays empty, and the copy logs
    // "ZTwoDimensionDataRendererInputDefinition Bundle is Empty".
    ZTwoDimensionDataRendererInputDefinition(const ZTwoDimensionDataRendererInputDefinition& other);
    ZTwoDimensionDataRendererInputDefinition&
    operator=(const ZTwoDimensionDataRendererInputDefinition& other);
    ~ZTwoDimensionDataRendererInputDefinition() override;

    // Stores the renderer and binds its bundle (none for a null renderer).
    void SetRenderer(ZTwoDimensionDataRender* renderer);
    // Leaves the bundle held, binds the new one and reads its tokens; a null
    // bundle gives the invalid tokens.
    void SetDataBundle(IRendererDataBundle* bundle);

    ZTwoDimensionDataRender* GetRenderer() const { return m_renderer; }
    IRendererDataBundle* GetDataBundle() const { return m_bundle; }
    const ZDataToken& GetIndependentToken() const { return m_independentToken; }
    const ZDataToken& GetDependentToken() const { return m_dependentToken; }

    // Written by the render set after SetRenderer.
    int renderSetId = 0;

private:
    void CopyFrom(const ZTwoDimensionDataRendererInputDefinition& other);
    void OnBundleDeleted(ZData::IDataBundle& bundle, ZData::ZDataBundleDeletedEventArgs& args);

    ZTwoDimensionDataRender* m_renderer = nullptr;
    IRendererDataBundle* m_bundle = nullptr;
    ZDataToken m_independentToken;
    ZDataToken m_dependentToken;
};
