#pragma once

#include "Render/RenderSets/ZAvailableDataSetListItem.h"

class ZCurveFitDisplayItem;
class ZDataToken;
class ZRenderSet;
class ZTwoDimensionDataRender;

namespace ZData {
class IDataMeasurement;
class IDataSource;
class ZDataSetAddedEventArgs;
} // namespace ZData

// What a render set tells the plot area that holds it, and the two things it
// asks. The plot area answers the queries and passes the measurement notice
// to its own owner; the application's plot area passes the rest on. Every
// notice has an empty default, so an owner overrides only what it follows.
// The numbers are the slot numbers the owner's recorders use. GUI thread.
class IRenderSetOwner
{
public:
    virtual ~IRenderSetOwner() = default;

    // 1: whether the set itself shows the new data sets of its sources; when
    // false every new data set goes to OnRenderSetNewDataSet instead.
    virtual bool AcceptsNewDataSets(ZRenderSet* set) { return false; }
    // 2: the owner's list of runs to show; false when it keeps none.
    virtual bool GetAvailableDataSets(ZAvailableDataSetList& items)
    {
        items.clear();
        return false;
    }
    // 3, 4: a measurement joined or left the set.
    virtual void OnRenderSetTokenAdded(ZRenderSet* set, const ZDataToken& token) {}
    virtual void OnRenderSetTokenRemoved(ZRenderSet* set, const ZDataToken& token) {}
    // 5, 6: a watched source came back or was deleted.
    virtual void OnRenderSetSourceUndeleted(ZRenderSet* set, ZData::IDataSource* source,
                                            const ZDataToken& token)
    {
    }
    virtual void OnRenderSetSourceDeleted(ZRenderSet* set, ZData::IDataSource* source,
                                          const ZDataToken& token)
    {
    }
    // 7: a renderer joined the set.
    virtual void OnRenderSetRendererCreated(ZRenderSet* set, ZTwoDimensionDataRender* renderer) {}
    // 8: the set starts (true) and ends (false) switching to a new run.
    virtual void OnRenderSetRunSwitch(ZRenderSet* set, bool begins) {}
    // 9: a curve-fit item asked for the data renderer of its fit.
    virtual void OnRenderSetCurveFitRequest(ZRenderSet* set, ZTwoDimensionDataRender* renderer, int a, int b,
                                            int c)
    {
    }
    // 10: a renderer's active property changed.
    virtual void OnRenderSetRendererActiveChanged(ZRenderSet* set, ZTwoDimensionDataRender* renderer,
                                                  bool active)
    {
    }
    // 11: a renderer was shown or hidden.
    virtual void OnRenderSetRendererVisibilityChanged(ZRenderSet* set, const ZDataToken& token, bool visible)
    {
    }
    // 12: a renderer was locked or unlocked.
    virtual void OnRenderSetRendererLockChanged(ZRenderSet* set, const ZDataToken& token, bool locked) {}
    // 13: a notice about a renderer's data (kind 5 selections, 6 a data change).
    virtual void OnRenderSetRendererNotice(ZRenderSet* set, ZTwoDimensionDataRender* renderer, int kind) {}
    // A renderer of the set that is not active was pressed under the
    // pointer, with the Control and Shift keys as held.
    virtual void OnRenderSetRendererPressed(ZRenderSet* set, ZTwoDimensionDataRender* renderer, bool pressed,
                                            bool control, bool shift)
    {
    }
    // 14: a renderer's dependent source changed between a single value and a series.
    virtual void OnRenderSetSourceTypeChanged(ZRenderSet* set, ZTwoDimensionDataRender* renderer, int oldCode,
                                              const ZDataToken& oldToken, int newCode,
                                              const ZDataToken& newToken)
    {
    }
    // 15: a data set of a watched source, or every data set of a token, was
    // deleted (undoable tells whether it can come back).
    virtual void OnRenderSetDataSetDeleted(ZRenderSet* set, const ZDataToken& token, bool undoable) {}
    // 16: a renderer left the set (set aside or deleted).
    virtual void OnRenderSetRendererRemoved(ZRenderSet* set, ZTwoDimensionDataRender* renderer, bool removed)
    {
    }
    // 17: a deleted data set of a watched source came back.
    virtual void OnRenderSetDataSetUndeleted(ZRenderSet* set, const ZDataToken& token) {}
    // 18: a new data set the set leaves to its owner.
    virtual void OnRenderSetNewDataSet(ZRenderSet* set, ZData::IDataMeasurement& source,
                                       ZData::ZDataSetAddedEventArgs& args)
    {
    }
    // 19 to 22: what the curve-fit display items of the set's renderers
    // report: a fit applied to its data renderer, an item made with its
    // curve shown, an item enabled or disabled, an item on its way out.
    virtual void OnRenderSetCurveFitItemActivated(ZRenderSet* set, ZCurveFitDisplayItem* item, bool activated)
    {
    }
    virtual void OnRenderSetCurveFitItemCreated(ZRenderSet* set, ZCurveFitDisplayItem* item, bool created) {}
    virtual void OnRenderSetCurveFitItemEnabledChanged(ZRenderSet* set, ZCurveFitDisplayItem* item,
                                                       bool enabled)
    {
    }
    virtual void OnRenderSetCurveFitItemDestroyed(ZRenderSet* set, ZCurveFitDisplayItem* item) {}
    // 23: the set's first measurement.
    virtual void OnRenderSetMeasurement(ZRenderSet* set, const ZDataToken& token) {}
    // 24: the set's dependent unit changed.
    virtual void OnRenderSetDependentUnitChanged(ZRenderSet* set, int unitType) {}
    // 25: an adapter change was handed to the input of a renderer of the token.
    virtual void OnRenderSetAdapterApplied(ZRenderSet* set, const ZDataToken& token, int input) {}
    // The set switched to another dependent measurement (or back, on undo).
    virtual void OnRenderSetDependentMeasurementChanged(ZRenderSet* set, const ZDataToken& token) {}
    // 26: the name of a renderer's data set changed.
    virtual void OnRenderSetDataSetRenamed(ZRenderSet* set, ZTwoDimensionDataRender* renderer,
                                           const ZDataToken& token)
    {
    }
    // 27: curve-fit items of a renderer were added or removed (item may be null).
    virtual void OnRenderSetCurveFitsChanged(ZRenderSet* set, ZTwoDimensionDataRender* renderer,
                                             ZCurveFitDisplayItem* item, bool removed)
    {
    }
};
