#pragma once

#include "Render/RenderSets/ZRenderSet.h"

// How a render set follows the data store (its watched sources, the plot's
// independent source) and the run menus' show, hide and lock requests.
// GUI thread only.
class ZRenderSetReactions
{
public:
    explicit ZRenderSetReactions(ZRenderSet& owner);
    ZRenderSetReactions(const ZRenderSetReactions&) = delete;
    ZRenderSetReactions& operator=(const ZRenderSetReactions&) = delete;

    // Subscribes to the source's data-set and deletion events; a source
    // stands in the list once.
    void WatchDataSource(ZData::IDataMeasurement* source);
    void StopWatchingDataSource(ZData::IDataMeasurement* source);
    void WatchTokenSources();
    // Handlers of the watched sources' events and of the independent source's.
    void OnDataSetAdded(ZData::IDataMeasurement& sender, ZData::ZDataSetAddedEventArgs& args);
    void OnDataSetDeleted(ZData::IDataMeasurement& sender, ZData::ZDataSetDeletedEventArgs& args);
    void OnDataSetUndeleted(ZData::IDataMeasurement& sender, ZData::ZDataSetUndeletedEventArgs& args);
    void OnDataSourceDeleted(ZData::IDataSource& sender, ZData::ZDataSourceDeletedEventArgs& args);
    void OnDataSourceUndeleted(ZData::IDataSource& sender);
    void SubscribeIndependentAdded(ZData::IDataMeasurement* source, bool subscribe);
    void SubscribeIndependent(ZData::IDataMeasurement* source, bool subscribe);
    // The source of the plot's (or, without a plot area, the set's) independent token.
    ZData::IDataMeasurement* FindIndependentSource() const;
    void SetIndependentToken(const ZDataToken& token, bool updateAxis);
    void OnIndependentDataSetAdded(ZData::IDataMeasurement& sender, ZData::ZDataSetAddedEventArgs& args);
    void OnIndependentDataSetDeleted(ZData::IDataMeasurement& sender);
    void OnIndependentDataSetUndeleted(ZData::IDataMeasurement& sender);
    // Shows or hides every unlocked active renderer of the source (no undo);
    // set-aside renderers are hidden.
    void ShowRenderersOfSource(const ZData::IDataSource* source, bool show);
    // Shows only the newest run of the token's measurement, creating its renderer.
    void ShowLatestDataSet(const ZDataToken& token);
    // ITwoDimensionDataRendererOwner
    void RendererCreated(ZTwoDimensionDataRender* renderer);
    bool RendererDataSetDeleted(ZTwoDimensionDataRender* renderer);
    void RendererDataSetUndeleted(ZTwoDimensionDataRender* renderer);
    bool ReleaseRenderer(ZTwoDimensionDataRender* renderer);
    void RendererNotice(ZTwoDimensionDataRender* renderer, int kind);
    void RendererCurveFitRequest(ZTwoDimensionDataRender* renderer, int a, int b, int c);
    void RendererActiveChanged(ZTwoDimensionDataRender* renderer, bool active);
    void RendererVisibilityChanged(const ZDataToken& token, bool visible);
    void RendererSourceTypeChanged(ZTwoDimensionDataRender* renderer, int oldCode, const ZDataToken& oldToken,
                                   int newCode, const ZDataToken& newToken);
    void RendererDataSetRenamed(ZTwoDimensionDataRender* renderer, const ZDataToken& token);
    void RendererLockChanged(const ZDataToken& token, bool locked);
    bool AreCurveFitsShown();
    void RendererCurveFitsChanged(ZTwoDimensionDataRender* renderer, ZCurveFitDisplayItem* item,
                                  bool removed);
    ZTwoDimensionDataRender* FindRendererForDataSetItem(const ZDataToken& measurement,
                                                        const ZAvailableDataSetListItem& item) const;
    // The renderer of the item's run of the measurement, created when the run
    // has none (created tells); null when no run carries the item's name.
    ZTwoDimensionDataRender* FindOrCreateRendererForItem(const ZDataToken& measurementToken,
                                                         const ZAvailableDataSetListItem& item,
                                                         bool& created);
    void ShowDataSetItem(const ZAvailableDataSetListItem& item, bool show, bool undoable);
    void LockDataSetItem(const ZAvailableDataSetListItem& item, bool lock, bool undoable);

private:
    ZRenderSet& m_set;
};
