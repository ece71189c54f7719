#pragma once

#include "Analysis/IStatsPassContext.h"
#include "Analysis/ZDataStats.h"
#include "Foundation/Events/ZEventHandlerHost.h"

#include <QMutex>

#include <memory>

class ZDataBundle;
class ZDataInput;
class ZDataStatsResult;
namespace ZData {
class IDataBundle;
class IDataRead;
class ZBundleDataChangedEventArgs;
class ZDataBundleDeletedEventArgs;
class ZDataChangedEventArgs;
class ZDataStatsEventArgs;
class ZInputAdapterChangedEventArgs;
class ZInputUnitChangedEventArgs;
class ZSelectionEventArgs;
class ZSelectionUpdatedEventArgs;
} // namespace ZData

// The statistics of one bundle input: owns the statistics object, follows
// the bundle's events that call for a new pass (a full one after changes, an
// incremental one after appended rows), tells the passes which selection and
// partner rules apply, and completes each announced result with the input's
// marks before the input hands it to its bundle. The pass rules are worked
// out on the GUI thread and read by the worker under a mutex of their own.
// GUI thread.
class ZInputStatistics : public IStatsPassContext, public ZEventHandlerHost
{
public:
    // The input owns this object and outlives it.
    explicit ZInputStatistics(ZDataInput& input);
    // Stops and joins the worker; unsubscribes from the bundle.
    ~ZInputStatistics() override;
    ZInputStatistics(const ZInputStatistics&) = delete;
    ZInputStatistics& operator=(const ZInputStatistics&) = delete;

    // Binds the statistics to the input and its partner column (the
    // abscissae of the area; may be null).
    void Start(ZDataInput* partner);
    // The bundle whose selections and events the statistics follow (null:
    // none). The bundle outlives this object or raises BundleDeleted first.
    void SetBundle(ZDataBundle* bundle);
    ZDataBundle* GetBundle() const { return m_bundle; }
    // A full pass, labelled with the name.
    void Recalculate(const QString& name);
    void Cancel() { m_stats.CancelCalculation(); }
    void DeleteWorker() { m_stats.DeleteCalculation(); }
    void SetDisabled(bool disabled) { m_stats.SetDisabled(disabled); }
    void SetIncludePreviewValues(bool include) { m_stats.SetIncludePreviewValues(include); }
    // The statistics with the input's marks (live flags, data set, index).
    void GetResult(ZDataStatsResult& result) const;
    ZAnalysis::ZDataStats& GetStats() { return m_stats; }
    const ZAnalysis::ZDataStats& GetStats() const { return m_stats; }

    // IStatsPassContext (DescribePass: the worker's thread)
    Pass DescribePass() const override;
    int GetSelectionCount() const override;
    QReadWriteLock* GetReadLock() const override;

private:
    // The live flags: the first while the data set fills or the bundle
    // still has changes queued, the second while the data set grows.
    void MarkResult(ZDataStatsResult& result) const;
    void RefreshPass();
    void Unsubscribe();
    void Recalculate() { Recalculate(QString()); }
    void OnStatsCalculated(ZData::IDataRead& sender, ZData::ZDataStatsEventArgs& args);
    void OnInputChanged(ZData::IDataRead& sender, ZData::ZDataChangedEventArgs& args);
    void OnInputCollection(ZData::IDataRead& sender);
    void OnBundleDeleted(ZData::IDataBundle& sender, ZData::ZDataBundleDeletedEventArgs& args);
    void OnUnitChanged(ZData::IDataBundle& sender, ZData::ZInputUnitChangedEventArgs& args);
    void OnAdapterChanged(ZData::IDataBundle& sender, ZData::ZInputAdapterChangedEventArgs& args);
    void OnSelectionEdited(ZData::IDataBundle& sender, ZData::ZSelectionEventArgs& args);
    void OnSelectionUpdated(ZData::IDataBundle& sender, ZData::ZSelectionUpdatedEventArgs& args);
    void OnSelectionGone(ZData::IDataBundle& sender, ZData::ZSelectionEventArgs& args);
    void OnBundleDataChanged(ZData::IDataBundle& sender, ZData::ZBundleDataChangedEventArgs& args);

    ZDataInput& m_input;
    ZDataInput* m_partner = nullptr;
    ZDataBundle* m_bundle = nullptr;
    ZData::IDataBundle* m_subscribed = nullptr;
    mutable QMutex m_passMutex;
    Pass m_pass;
    ZAnalysis::ZDataStats m_stats;
};
