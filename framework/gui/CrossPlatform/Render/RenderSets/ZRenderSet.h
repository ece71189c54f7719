#pragma once

#include "DataStore/Contracts/IDataBundleOwner.h"
#include "DataStore/Values/ZDataToken.h"
#include "Foundation/Events/ZEventHandlerHost.h"
#include "Plot/ILinearAxisOwner.h"
#include "Render/Contracts/ICurveFitDisplayItemOwner.h"
#include "Render/Contracts/IRenderSetRangeReceiver.h"
#include "Render/Contracts/ITwoDimensionDataRendererOwner.h"
#include "Render/RenderSets/ZAvailableDataSetListItem.h"
#include "Render/RenderSets/ZRenderSetUITextProvider.h"
#include "Render/TwoDimension/ZTwoDimensionDataRendererInputDefinition.h"

#include <QFont>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUuid>
#include <QVector>
#include <memory>
#include <vector>

#include "Plot/ZLinearAxis.h"

class IRenderSetBundle;
class IRendererDataBundle;
class IRenderSetOwner;
class QDomNode;
class QGraphicsItem;
class QUndoCommand;
class ZPlotArea;
class ZRenderSetAggregator;
class ZTwoDimensionDataRenderAggregator;
struct ZDataAdapterDescriptor;

namespace ZData {
class IDataInfo;
class IDataMeasurement;
class IDataSource;
class ZDataSetAddedEventArgs;
class ZDataSetDeletedEventArgs;
class ZDataSetUndeletedEventArgs;
class ZDataSourceDeletedEventArgs;
class ZDataSourceUndeletedEventArgs;
} // namespace ZData

class ZRenderSetBulkChanges;
class ZRenderSetHandOver;
class ZRenderSetMeasurements;
class ZRenderSetPersistence;
class ZRenderSetReactions;
class ZRenderSetRequests;
class ZRenderSetRoster;
class ZRenderSetRunRenderers;
class ZRenderSetScaling;

// The unit of a plot that shows one dependent quantity against its own
// dependent axis. It holds the measurements it shows (one token per
// measurement, without a data set), owns one renderer per run of them with
// the renderers' bundles, holds its dependent axis weakly (the plot area owns
// the axes), watches the data sources of its measurements so that runs come
// onto the graph, vanish and come back as the data store changes, and turns
// the run menus' requests into undo steps. Reports to its plot area through
// IRenderSetOwner. Not a Qt object; GUI thread only. Event handlers walk the
// renderer lists by index and re-read their size at every step, since a
// handler may create or take renderers.
//
// A renderer stands in at most one of the three lists (active, set aside,
// deleted data); the set clears a renderer's owner before it deletes it or
// hands it to an undo command, and forgets a renderer destroyed by another
// hand.
class ZRenderSet : public ILinearAxisOwner,
                   public ZData::IDataBundleOwner,
                   public ITwoDimensionDataRendererOwner,
                   public ICurveFitDisplayItemOwner,
                   public IRenderSetRangeReceiver,
                   public ZRenderSetUITextProvider,
                   public ZEventHandlerHost
{
public:
    using RendererList = QList<ZTwoDimensionDataRender*>;

    // Behaviours of a plot when a measurement gains a data set.
    enum NewDataSetBehavior
    {
        AddNone = 0,
        ShowLatestOnly = 1,
        ShowAll = 2,
    };

    // Creates the renderers' aggregator when the plot-level aggregator is given.
    ZRenderSet(ZPlotArea* plotArea, ZRenderSetAggregator* aggregator);
    ~ZRenderSet() override;
    ZRenderSet(const ZRenderSet&) = delete;
    ZRenderSet& operator=(const ZRenderSet&) = delete;

    // ---- plot area, aggregators, axes ----
    // Null only forgets the plot area; another plot area is told of every
    // measurement and every renderer moves to it.
    virtual void SetPlotArea(ZPlotArea* plotArea);
    ZPlotArea* GetPlotArea() const { return m_plotArea; }
    // Moves the renderers' aggregator to another plot-level aggregator; null detaches.
    void SetRenderSetAggregator(ZRenderSetAggregator* aggregator);
    ZRenderSetAggregator* GetRenderSetAggregator() const { return m_aggregator; }
    ZTwoDimensionDataRenderAggregator* GetRenderAggregator() const { return m_renderAggregator.get(); }
    // Installs the dependent axis and becomes its owner. A previous axis is
    // only detached (its owner cleared): the plot area owns and deletes axes.
    void SetDependentAxis(ZLinearAxis* axis);
    // Null once the axis is gone.
    ZLinearAxis* GetDependentAxis() const { return m_dependentAxis.data(); }
    ZLinearAxis* GetIndependentAxis() const;
    // The plot area's independent token; the default token without a plot area.
    ZDataToken GetIndependentDataToken() const;

    // The extents of the set's shown data: minimum and maximum points
    // (independent, dependent), each padded by its axis and widened by the
    // renderers' margins and the axes' customers. hasData tells whether the
    // renderers answered a dependent range; the result is true when any
    // dependent extent was found (answers or the axis's customers).
    virtual bool GetDataExtents(QPointF& minimum, QPointF& maximum, bool& hasData) const;
    // Fits every active renderer to the data area.
    virtual void UpdateGeometryFromDataArea();
    void SetFont(const QFont& font) { m_font = font; }
    QFont GetFont() const { return m_font; }

    // ---- measurements ----
    // Adds a measurement (a token without a data set) or one run (with a
    // data set). A measurement already shown gets nothing new; a run of a
    // measurement already shown is shown (created when it has no renderer),
    // hiding the measurement's other runs under ShowLatestOnly. The
    // measurement's renderers follow the plot's behaviour, or the filter's
    // runs when useFilter. The change is made through an undo step when
    // undoable, else at once.
    virtual void AddDataToken(const ZDataToken& token, bool createRenderers, bool useFilter,
                              const ZAvailableDataSetList& filter, bool undoable);
    void AddDataTokenSimple(const ZDataToken& token, bool createRenderers);
    // Renderers for a measurement's runs (by the filter, or by the plot's
    // behaviour), for one run, or for a single-value source; none for a
    // source the repository does not know.
    virtual void AddRenderersForToken(const ZDataToken& token, bool useFilter,
                                      const ZAvailableDataSetList& filter);
    // One renderer for a run: a new bundle bound to the run (in the
    // dependent axis's unit) and to the plot's independent token. Null
    // without a bundle or a plot area. The renderer registers itself.
    virtual ZTwoDimensionDataRender* AddRendererForToken(const ZDataToken& token, bool flag);
    // The renderer of a new bundle, against the given axes; its properties
    // are the plot's defaults unless keepProperties.
    virtual ZTwoDimensionDataRender* CreateRenderer(QGraphicsItem* parentItem, IRenderSetBundle* bundle,
                                                    ZLinearAxis* independentAxis, ZLinearAxis* dependentAxis,
                                                    ZPlotArea* plotArea, bool keepProperties, int flag);
    // A new bundle for one renderer (NewDataBundle), given the display id of
    // the plot's owner, live preview on over 25 points; owned by the caller;
    // null when none can be made.
    virtual std::unique_ptr<IRenderSetBundle> CreateDataBundle();

    // Stores the measurement-level copy of the token unless it is stored; true when stored.
    bool InsertDataToken(const ZDataToken& token);
    bool InsertDataTokenAndNotify(const ZDataToken& token);
    // Removes every matching measurement (no longer watching its source); true when one was removed.
    bool RemoveDataToken(const ZDataToken& token);
    void RemoveDataTokenAndNotify(const ZDataToken& token);
    // Removes every measurement with its renderers.
    void ClearDataTokens();
    // A copy of the measurements, then ClearDataTokens / puts a list back,
    // watches it and tells the plot area of each measurement.
    QList<ZDataToken> TakeDataTokens();
    void SetDataTokens(const QList<ZDataToken>& tokens);
    bool ContainsToken(const ZDataToken& token) const;
    const QList<ZDataToken>& GetDataTokens() const { return m_dataTokens; }
    void CollectDataTokens(QList<ZDataToken>& tokens) const { tokens.append(m_dataTokens); }
    ZDataToken GetFirstDataToken() const;
    // Inserts every measurement's source EUID; answers the number of measurements.
    int CollectDataSourceIds(QSet<QUuid>& ids) const;
    // 2 with at most one measurement, otherwise 0.
    int GetDataSelectorMode() const { return m_dataTokens.size() <= 1 ? 2 : 0; }
    int GetOwnerInstanceId() const { return m_instanceId; }
    void UpdateDependentAxisLabel();

    // ---- the user's requests (each one undo step) ----
    void AddDataSet(const ZDataToken& token);
    // The axis's data selector chose another measurement for the dependent
    // axis: one undo step that switches the set to it. With keepOthers (a
    // replace) the runs of the set's other measurements stay shown. The
    // first form starts from the set's first measurement.
    void UserRequestDependentMeasurementChange(const ZDataToken& newToken, bool keepOthers);
    void UserRequestDependentMeasurementChange(const ZDataToken& newToken, const ZDataToken& current,
                                               bool keepOthers);
    // One undo step that changes an adapter on the dependent input of every
    // renderer (add, remove or set, as the descriptor says).
    void UserRequestAdapterChange(const ZDataAdapterDescriptor& descriptor);
    // The name the set's first measurement shows under the descriptor's
    // quick calculation.
    QString GetQuickCalcName(const ZDataAdapterDescriptor& descriptor) const;
    // The texts of adding and removing a measurement or one of its runs.
    QString GetAddingText(const ZDataToken& token) const;
    QString GetRemovalText(const ZDataToken& token) const;

    // ---- the plot's independent measurement ----
    virtual void SetIndependentToken(const ZDataToken& token, bool updateAxis);
    const ZDataToken& GetIndependentToken() const { return m_independentToken; }
    virtual void SetIndependentUnitType(int unitType);
    int GetIndependentUnitType() const { return m_independentUnitType; }
    // The user changed the plot's independent measurement: the renderers
    // follow it through an undo step of their own (inside the plot area's
    // macro); the plot area's own step moves the axis.
    virtual void UserRequestIndependentMeasurementChange(const ZDataToken& newToken,
                                                         const ZDataToken& replaced);
    // Hands the descriptor to the input (0 independent, 1 dependent) of
    // every active renderer, telling the plot area of each, then asks for
    // the data ranges when the plot scales on new data.
    virtual void ApplyAdapterDescriptor(int input, const ZDataAdapterDescriptor& descriptor);
    void ApplyDependentAdapterDescriptor(const ZDataAdapterDescriptor& descriptor)
    {
        ApplyAdapterDescriptor(1, descriptor);
    }
    // The descriptor of the adapter of the type on the input of the first
    // active renderer; false (and the empty descriptor) when none.
    bool GetAdapterDescriptor(int input, int type, ZDataAdapterDescriptor& descriptor) const;
    // Gives the unit to the dependent axis and every active renderer's input 1.
    void SetDependentUnitType(int unitType);
    // The unit of the dependent axis's measurement (0 without the axis) and its name.
    int GetDependentUnitType() const;
    QString GetDependentUnitName() const;
    // The plot's independent measurement and unit names; the plot-area
    // error text without a plot area.
    // The name of the dependent axis's measurement; the dependent-axis
    // error text without the axis.
    QString GetDependentAxisLabel() const;
    QString GetIndependentMeasurementName() const;
    QString GetIndependentUnitName() const;
    // The text the dependent axis's measurement label shows; the
    // dependent-axis error text without the axis or its label.
    QString GetDependentAxisName() const;

    // Calls the first (A) or second (B) plot-wide notice hook of every active
    // renderer; returns how many were called.
    int NotifyActiveRenderersA();
    int NotifyActiveRenderersB();
    // A pressed renderer that is not active: with a plot area, the plot's
    // owner side hears of it with the modifier keys held.
    void RelayRendererNoticeB(ZTwoDimensionDataRender* renderer, bool pressed, bool control, bool shift);

    // ---- bulk changes of the active renderers that take part in them ----
    // One undo step per renderer.
    void SetShowAreaUnderCurve(bool show);
    // choices: 0 minimum, 1 maximum, 2 mean, 3 standard deviation.
    void SetStatisticsDisplay(bool show, const QList<int>& choices, bool undoable);
    void SetRendererFont(const QFont& font);
    // The plot-wide show-curve-fits value; the first argument is not read.
    void SetPlotShowCurveFits(int ignored, bool show);

    // ---- curve fits of the active renderers ----
    // Every renderer of the list that is still one of the set's active
    // renderers adds a curve fit of the type (AddCurveFit with the option),
    // respectively deletes its curve fits of the type; the option is not
    // read on removal. Renderers no longer in the set are skipped.
    virtual void AddCurveFit(const RendererList& renderers, int fitType, bool option);
    virtual void RemoveCurveFit(const RendererList& renderers, int fitType, bool option);
    // Sets the plot-wide show-curve-fits value and shows or hides the curve
    // fits of the listed renderers still active in the set.
    virtual void SetCurveFitVisibility(const RendererList& renderers, bool show);
    // One undo step each, over the renderers whose active flag is set now.
    void RequestCurveFitChange(int fitType, bool add, bool option);
    void RequestCurveFitVisibility(bool show);

    // ---- renderers ----
    const RendererList& GetActiveRenderers() const { return m_active; }
    const RendererList& GetSetAsideRenderers() const { return m_setAside; }
    const RendererList& GetDeletedDataRenderers() const { return m_deletedData; }
    // The lists themselves: registering, finding and deleting renderers, the
    // active ones collected, and their input records.
    ZRenderSetRoster& Roster() { return *m_roster; }
    const ZRenderSetRoster& Roster() const { return *m_roster; }
    // Every active renderer matching the token whose show state differs
    // gets it, through an undo step when undoable.
    void SetRendererVisibility(const ZDataToken& token, bool show, bool undoable);
    int CountShownRenderers() override;
    virtual void SaveStatesAndHideRenderers(bool refresh);
    virtual void SaveStatesAndHideUnlockedRenderers(bool refresh);
    void UpdateRendererGeometry();

    // Lends the renderers and their bundles to undo commands and takes them
    // back (hidden, inactive and held while taken).
    ZRenderSetHandOver& HandOver() { return *m_handOver; }
    // A reference that undo commands keep: it reads null once the set is gone.
    std::weak_ptr<ZRenderSet*> GetWeakReference() const { return m_self; }

    // While disabled the set ignores renderer notices and new data sets;
    // disabling hides the renderers (states saved), enabling restores them.
    void DisableReactions();
    void EnableReactions();
    bool AreReactionsEnabled() const { return m_reactionsEnabled; }

    // ---- following the data store ----
    // Subscribes to the source's data-set and deletion events; a source
    // stands in the list once.
    void WatchDataSource(ZData::IDataMeasurement* source);
    void StopWatchingDataSource(ZData::IDataMeasurement* source);
    void WatchTokenSources();
    const QList<ZData::IDataMeasurement*>& GetWatchedSources() const { return m_watched; }
    // Shows or hides every unlocked active renderer of the source (no undo);
    // set-aside renderers are hidden.
    void ShowRenderersOfSource(const ZData::IDataSource* source, bool show);
    // Shows only the newest run of the token's measurement, creating its renderer.
    void ShowLatestDataSet(const ZDataToken& token);

    // ---- run menus ----
    ZTwoDimensionDataRender* FindRendererForDataSetItem(const ZDataToken& measurement,
                                                        const ZAvailableDataSetListItem& item) const;
    void ShowDataSetItem(const ZAvailableDataSetListItem& item, bool show, bool undoable);
    void LockDataSetItem(const ZAvailableDataSetListItem& item, bool lock, bool undoable);

    // ITwoDimensionDataRendererOwner
    void RendererCreated(ZTwoDimensionDataRender* renderer) override;
    bool RendererDataSetDeleted(ZTwoDimensionDataRender* renderer) override;
    void RendererDataSetUndeleted(ZTwoDimensionDataRender* renderer) override;
    void RendererNotice(ZTwoDimensionDataRender* renderer, int kind) override;
    void RendererCurveFitRequest(ZTwoDimensionDataRender* renderer, int a, int b, int c) override;
    void RendererActiveChanged(ZTwoDimensionDataRender* renderer, bool active) override;
    void RendererVisibilityChanged(ZTwoDimensionDataRender* renderer, const ZDataToken& token,
                                   bool visible) override;
    void RendererSourceTypeChanged(ZTwoDimensionDataRender* renderer, int oldCode, const ZDataToken& oldToken,
                                   int newCode, const ZDataToken& newToken) override;
    bool ReleaseRenderer(ZTwoDimensionDataRender* renderer, const ZDataToken& token) override;
    int GetOwnerId() override { return m_instanceId; }
    int GetOwnerId() const { return m_instanceId; }
    void RendererDataSetRenamed(ZTwoDimensionDataRender* renderer, const ZDataToken& token) override;
    void RendererLockChanged(ZTwoDimensionDataRender* renderer, const ZDataToken& token,
                             bool locked) override;
    bool AreCurveFitsShown() override;
    void RendererCurveFitsChanged(ZTwoDimensionDataRender* renderer, ZCurveFitDisplayItem* item,
                                  bool removed) override;

    // ICurveFitDisplayItemOwner: each notice of a curve-fit item of the
    // set's renderers goes on to the plot area (nothing without one).
    void CurveFitItemActivated(ZCurveFitDisplayItem* item, bool activated) override;
    void CurveFitItemCreated(ZCurveFitDisplayItem* item, bool created) override;
    void CurveFitItemEnabledChanged(ZCurveFitDisplayItem* item, bool enabled) override;
    void CurveFitItemDestroyed(ZCurveFitDisplayItem* item) override;

    // ZData::IDataBundleOwner
    QString GetOwnerDescription() const override { return QStringLiteral("ZRenderSet"); }
    bool UsesSnapshotZeroOffset() const override { return false; }
    bool AcceptsSourceReplacement() const override { return false; }

    // ---- fitting the axes to the data, offsets and smoothing ----
    // Asks the renderers' aggregator for their data ranges (nothing without one).
    void RequestDataRanges(int mode);
    // The extents of the data, fitting the axes to them (with or without
    // undo), where zero lies in the data, and the renderers' offsets and
    // smoothing applied directly.
    ZRenderSetScaling& Scaling() { return *m_scaling; }
    const ZRenderSetScaling& Scaling() const { return *m_scaling; }
    // IRenderSetRangeReceiver: fits the axes to the answers of a data-range
    // request, or without answers to the measurements' own ranges. True when
    // the last range set was taken.
    bool AutoScaleDependentAxis(const QList<ZPhysicalQuantity>& independent,
                                const QList<ZPhysicalQuantity>& dependent) override;
    // AlignDependentOrigin as one undo step when dependent; the independent
    // arguments and the point are not read.
    void SetAxisRanges(int independentMode, double independentB, double independentC, int dependentMode,
                       double dependentB, double dependentC, const QPointF& unused, bool independent,
                       bool dependent);
    // One property step per active renderer and offset: kind 0 reset, 1 set,
    // 2 add, 3 subtract amount minor divisions of the axis. No macro.
    void OffsetRenderers(int axisChoice, int kind, double amount);
    // One property step per active renderer.
    void SetDataSmoothingSpan(int count);

    // ---- documents ----
    // Writes the element "ZRenderSet" into the parent: the instance id, the
    // dependent axis's place and the axis itself, one element per
    // measurement, then one per active renderer. Set-aside renderers and
    // those whose data were deleted are not written.
    virtual void Save(QDomNode& parent);
    // Reads the first "ZRenderSet" child of the parent into this set (freshly
    // made or emptied; the plot area is set before). Without the element
    // nothing changes. Measurements whose sources the repository no longer
    // knows are dropped; every renderer element gets a new renderer.
    virtual void Load(const QDomNode& parent);
    // The name of the element a render set is saved as.
    static QString ElementName();
    // The highest value a loaded document may raise the shared counter to, so
    // that the counter stays far from overflow. A loaded set keeps the id its
    // document gives, however high: ids that sets take once the counter has
    // passed this value must read back as they were saved.
    static constexpr int kMaxRaisedInstanceCounter = 1 << 24;
    // At most this many renderers are read from one set's element.
    static constexpr int kMaxLoadedRenderers = 512;
    // The number the next set created takes is above this.
    static int GetInstanceCounter();
    // Raises the shared counter to the id when it is lower, but not above
    // kMaxRaisedInstanceCounter.
    static void RaiseInstanceCounter(int id);

    // The texts of the set's creation and deletion steps.
    virtual QString GetCreationText() const { return GetUIText(RenderSetCreation); }
    virtual QString GetDeletionText() const { return GetUIText(RenderSetDeletion); }

    // ILinearAxisOwner: the dependent axis's label requests, each one undo
    // step (removal and adding in a macro of their own text).
    void UserRequestMeasurementChange(ZLinearAxis* axis, const ZDataToken& newToken,
                                      const ZDataToken& current) override;
    void UserRequestAddMeasurement(ZLinearAxis* axis, const ZDataToken& token) override { AddDataSet(token); }
    void UserRequestRemoveMeasurement(ZLinearAxis* axis, const ZDataToken& token) override;
    // As a change of measurement, keeping the other measurements' runs shown.
    void ReplaceMeasurement(ZLinearAxis* axis, const ZDataToken& newToken,
                            const ZDataToken& current) override;
    // Adds addToken when the set lacks it, then removes removeToken when the
    // set has it; the flag is not read.
    void ReplaceAddedMeasurement(ZLinearAxis* axis, const ZDataToken& addToken, const ZDataToken& removeToken,
                                 bool flag) override;
    // Named by the unit's localised name.
    void UserRequestUnitChange(ZLinearAxis* axis, int unitType) override;
    // The change in a step named from and to the quick calculation.
    void UserRequestAdapterChange(ZLinearAxis* axis, const ZDataAdapterDescriptor& descriptor) override;
    bool IsAutoScalingAllowed(ZLinearAxis* axis) override;
    int GetOwnerInteractionMode() override;
    bool IsDependentAxis(ZLinearAxis* axis) override;
    IAxisDataBundle* GetOwnerDataBundle() override { return nullptr; }
    bool ShouldResetRangeOnMeasurement() override { return false; }
    double GetClockTimeOrigin() override { return 0.0; }
    void OnAxisTokenAssigned(ZLinearAxis*, const ZDataToken&) override {}
    void OnAxisUnitTypeChanged(ZLinearAxis*, int) override {}

protected:
    // A bare two-input bundle owned by this set as its bundle owner; null
    // when none can be made.
    virtual std::unique_ptr<IRenderSetBundle> NewDataBundle();
    // What CreateRenderer gives a renderer it made, unless keepProperties:
    // the plot's defaults for a bundle that asks for them, else lines only.
    void ApplyNewRendererProperties(ZTwoDimensionDataRender& renderer, const IRenderSetBundle* bundle,
                                    ZPlotArea* plotArea) const;

    // Handlers of the watched sources' events and of the independent source's.
    virtual void OnDataSetAdded(ZData::IDataMeasurement& sender, ZData::ZDataSetAddedEventArgs& args);
    virtual void OnDataSetDeleted(ZData::IDataMeasurement& sender, ZData::ZDataSetDeletedEventArgs& args);
    virtual void OnDataSetUndeleted(ZData::IDataMeasurement& sender, ZData::ZDataSetUndeletedEventArgs& args);
    virtual void OnDataSourceDeleted(ZData::IDataSource& sender, ZData::ZDataSourceDeletedEventArgs& args);
    virtual void OnDataSourceUndeleted(ZData::IDataSource& sender,
                                       ZData::ZDataSourceUndeletedEventArgs& args);
    virtual void OnIndependentDataSetAdded(ZData::IDataMeasurement& sender,
                                           ZData::ZDataSetAddedEventArgs& args);
    virtual void OnIndependentDataSetDeleted(ZData::IDataMeasurement& sender,
                                             ZData::ZDataSetDeletedEventArgs& args);
    virtual void OnIndependentDataSetUndeleted(ZData::IDataMeasurement& sender,
                                               ZData::ZDataSetUndeletedEventArgs& args);

    // The plot's behaviour when a measurement gains a data set; ShowLatestOnly without a plot area.
    int GetNewDataSetBehavior() const;
    // Asks the renderers' aggregator for the data ranges when the plot scales on new data sets.
    void RequestDataRangesOnNewData();
    IRenderSetOwner* GetOwner() const;
    // The independent (or dependent) range the renderers answered last: the
    // render aggregator's combined range, empty without one.
    virtual QList<ZPhysicalQuantity> GetAnsweredRange(bool independent) const;
    // The value range of the measurement an axis shows: the token of the
    // axis's bundle on its channel, else the fallback token; false when the
    // repository or the source gives none.
    virtual bool GetMeasurementRange(ZLinearAxis* axis, const ZDataToken& fallback, double& minimum,
                                     double& maximum) const;

private:
    // Runs a renderer command once (not undoable) or pushes it.
    static void RunOrPush(QUndoCommand* command, bool undoable);

    QList<ZData::IDataMeasurement*> m_watched;
    QList<ZDataToken> m_dataTokens;
    ZDataToken m_independentToken;
    ZPlotArea* m_plotArea = nullptr;
    bool m_reactionsEnabled = true;
    std::unique_ptr<ZTwoDimensionDataRenderAggregator> m_renderAggregator;
    ZRenderSetAggregator* m_aggregator = nullptr;
    QPointer<ZLinearAxis> m_dependentAxis;
    RendererList m_active;
    RendererList m_setAside;
    RendererList m_deletedData;
    std::vector<std::unique_ptr<IRenderSetBundle>> m_bundles;
    int m_instanceId = 0;
    QFont m_font;
    int m_independentUnitType = -1;
    std::shared_ptr<ZRenderSet*> m_self = std::make_shared<ZRenderSet*>(this);

    // The collaborators that do the work, each over this object.
    friend class ZRenderSetBulkChanges;
    friend class ZRenderSetHandOver;
    friend class ZRenderSetMeasurements;
    friend class ZRenderSetPersistence;
    friend class ZRenderSetReactions;
    friend class ZRenderSetRequests;
    friend class ZRenderSetRoster;
    friend class ZRenderSetRunRenderers;
    friend class ZRenderSetScaling;
    std::unique_ptr<ZRenderSetPersistence> m_persistence;
    std::unique_ptr<ZRenderSetReactions> m_reactions;
    std::unique_ptr<ZRenderSetScaling> m_scaling;
    std::unique_ptr<ZRenderSetRequests> m_requests;
    std::unique_ptr<ZRenderSetRunRenderers> m_runRenderers;
    std::unique_ptr<ZRenderSetHandOver> m_handOver;
    std::unique_ptr<ZRenderSetMeasurements> m_measurements;
    std::unique_ptr<ZRenderSetRoster> m_roster;
    std::unique_ptr<ZRenderSetBulkChanges> m_bulkChanges;
};
