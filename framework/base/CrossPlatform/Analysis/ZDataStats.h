#pragma once

#include "Analysis/ZDataStatsCompleteArgs.h"
#include "Analysis/ZDataStatsEventArgs.h"
#include "Foundation/Events/ZEvent.h"
#include "Foundation/Events/ZEventHandlerHost.h"
#include "Foundation/Xml/ISavable.h"

#include <functional>
#include <memory>

class IStatsPassContext;
class ZDataStatsCalculation;
namespace ZData {
class IDataRead;
class ZDataChangedEventArgs;
} // namespace ZData

namespace ZAnalysis {

// The statistics of one bundle input: keeps the current result, runs the
// worker that computes it (a full pass after any change, an incremental one
// after appended values), and announces each result through
// StatsCalculated. Lives on the thread that made it (the GUI thread); its
// results arrive there. The data store keeps a class of the same short name
// for a data set's loaded "Statistics" element; this one lives in its own
// namespace.
//
// The result's live flags: live1 is the data set's first state (a run is
// filling it, IDataInfo::IsLive), live2 its second (IDataInfo::IsGrowing).
class ZDataStats : public ISavable, public ZEventHandlerHost
{
public:
    ZDataStats();
    // Unsubscribes, then stops and joins the worker.
    ~ZDataStats() override;
    ZDataStats(const ZDataStats&) = delete;
    ZDataStats& operator=(const ZDataStats&) = delete;

    // The column, its index in the bundle and its partner (abscissae of the
    // area; may be null). Subscribes to the column's change events.
    void SetSource(ZData::IDataRead* input, int inputIndex, ZData::IDataRead* partner);
    // What the passes ask of the bundle (may be null: no selection, no area).
    void SetContext(IStatsPassContext* context);
    // Mode 0 or 1: full calculation; 3: incremental; others do nothing. The
    // calling thread needs a message queue (the worker's results arrive
    // there); without one no worker is made.
    void Calculate(int mode, const QString& name = QString());
    void CancelCalculation();
    // A pass the worker has yet to end: a result arriving now is older.
    bool IsCalculationPending() const;
    void DeleteCalculation();
    void SetDisabled(bool disabled);
    void SetIncludePreviewValues(bool include);
    // The pause between polls of a filling column (tests inject their own).
    void SetPollFunction(std::function<void(int)> poll);

    void GetResult(ZDataStatsResult& result) const;
    // Min and Max over every value of the column, then the whole list.
    void GetRange(ZDataStatsList& list);
    const ZDataStatsList& GetStatistics() const { return m_statistics; }

    // The "Stat*" attributes on the given element.
    void Save(QDomElement& element) override;
    void Load(const QDomElement& element) override;

    // Raised with the column as sender.
    ZEvent<ZData::IDataRead&, ZData::ZDataStatsEventArgs&> StatsCalculated;

    // Worker results (owner's thread).
    void OnCalculationComplete(ZDataStatsCompleteArgs args);

private:
    void EnsureCalculation(const QString& name);
    void Announce(const ZDataStatsList& list, bool complete, int progress);
    void OnDataChanged(ZData::IDataRead& sender, ZData::ZDataChangedEventArgs& args);
    void OnDataCollectionEnded(ZData::IDataRead& sender);
    void UpdateRange();
    void Unsubscribe();

    ZDataStatsList m_statistics;
    ZDataStatsList m_lastComplete;
    std::unique_ptr<ZDataStatsCalculation> m_worker;
    int m_progress = 0;
    bool m_started = true;
    bool m_complete = false;
    ZData::IDataRead* m_input = nullptr;
    ZData::IDataRead* m_partner = nullptr;
    IStatsPassContext* m_context = nullptr;
    int m_inputIndex = -1;
    bool m_countCheck = false;
    bool m_recalculating = false;
    bool m_incrementalPending = false;
    bool m_disabled = false;
    bool m_userData = false;
    bool m_forceAnnounce = false;
    bool m_includePreview = false;
    QString m_name;
    std::function<void(int)> m_poll;
};

} // namespace ZAnalysis
