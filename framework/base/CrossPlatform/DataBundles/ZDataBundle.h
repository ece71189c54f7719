#pragma once

#include "DataBundles/IBundleDetail.h"
#include "DataBundles/IInputOwner.h"
#include "DataBundles/IRecoverableDataListenerOwner.h"
#include "DataBundles/ZBundleAdapters.h"
#include "DataBundles/ZBundleAlignment.h"
#include "DataBundles/ZBundleEditing.h"
#include "DataBundles/ZBundleEditingBase.h"
#include "DataBundles/ZBundleGenericSources.h"
#include "DataBundles/ZBundleInputQueries.h"
#include "DataBundles/ZBundleInputQueryBase.h"
#include "DataBundles/ZBundleInterpolation.h"
#include "DataBundles/ZBundlePersistence.h"
#include "DataBundles/ZBundleRecovery.h"
#include "DataBundles/ZBundleResultColumns.h"
#include "DataBundles/ZBundleSourceEvents.h"
#include "DataBundles/ZBundleStatistics.h"
#include "DataBundles/ZBundleStatisticsBase.h"
#include "DataStore/Repository/ZManualSamplingTarget.h"
#include "DataStore/Selections/ZSelection.h"
#include "DataStore/Values/ZDataCodes.h"
#include "DataStore/Values/ZDataToken.h"
#include "DataStore/Values/ZDataValue.h"
#include "DataStore/Values/ZPhysicalQuantity.h"
#include "DataStore/Values/ZStringValue.h"
#include "Foundation/Events/ZEventHandlerHost.h"
#include "Foundation/Numbers/ZNumberFormatter.h"
#include "Foundation/Process/ZDataSymbol.h"
#include "Foundation/Timers/ZTimer.h"

#include <QList>
#include <QReadWriteLock>
#include <QUuid>
#include <QVector>
#include <atomic>

#include <deque>
#include <memory>
#include <vector>

class IBundleDumpSink;
class QDomElement;
class QDomDocument;
class ZDataInput;
class ZDataSymbol;
class ZInputAlignmentBuffer;
class ZRecoverableDataListener;
class ZInterpolationController;
struct InterpolationParameters;
class ZSelection;
struct ZDataAdapterDescriptor;
class ZDataStatsResult;
class ZNumberFormatter;
class ZUnitConversion;
class ZUpdateAlignedDataAttributeTaskArgs;

namespace ZData {
class IDataBundle;
class IDataInfo;
class IDataRead;
class IDataBundleOwner;
class IDataSource;
class ISingleValueDataSource;
class ZBundleDataChangedEventArgs;
class ZDataStatsEventArgs;
class ZInputAdapterChangedEventArgs;
class ZInputDataSetChangedEventArgs;
class ZInputDataSetDeletedEventArgs;
class ZInputDataSourceChangedEventArgs;
class ZInputDataSourceDeletedEventArgs;
class ZInputDataSourceReplacedEventArgs;
class ZInputDataSourceTypeChangingEventArgs;
class ZInputNumberFormatterChangedEventArgs;
class ZInputUnitChangedEventArgs;
class ZInterpolatedValuesResultArgs;
class ZSelectionEventArgs;
class ZSelectionUpdatedEventArgs;
class IRepository;
class DataCollectionEventArgs;
class ManualSamplingTargetsChangedEventArgs;
class ZDataSourceDeletedEventArgs;
class ZIndependentVariableTypeChangedEventArgs;
} // namespace ZData
class ZSelectionScope;
class ZSelectionSet;

// The common part of every kind of data bundle: the ordered inputs (each the
// bottom of an adapter chain over one column), their binding to columns by
// token, the following of new runs, the modes the owner sets, the task
// queue, persistence, and the raising of the bundle events to the owner
// through the kind's public interface. The repository creates and deletes
// bundles; a bundle owns its inputs. Before deletion the bundle is torn down
// (tearing-down flag): from then on it reacts to nothing and raises nothing
// but its deletion. Events are raised synchronously over a snapshot of the
// subscribers; a subscriber may release the bundle or rebind an input during
// a raise, and the bundle touches none of its members after such a release.
// What the bundle tells of its inputs one by one, its edits and its
// statistics are declared by the three bases named for them, each answered
// by the collaborator of that job. GUI thread.
class ZDataBundle : public IInputOwner,
                    public IBundleDetail,
                    public IRecoverableDataListenerOwner,
                    public ZEventHandlerHost,
                    public ZBundleInputQueryBase,
                    public ZBundleEditingBase,
                    public ZBundleStatisticsBase
{
    // Each collaborator does one job of the bundle over the bundle's own state.
    friend class ZBundleAlignment;
    friend class ZBundleAdapters;
    friend class ZBundleEditing;
    friend class ZBundleGenericSources;
    friend class ZBundleInputQueries;
    friend class ZBundleInterpolation;
    friend class ZBundleRecovery;
    friend class ZBundleResultColumns;
    friend class ZBundleSourceEvents;
    friend class ZBundleStatistics;
    friend class ZBundlePersistence;
    friend class ZTimeAlignmentStep;

public:
    // Fixed data-set ids: the generated time column and the data sets of
    // index (1006) and frequency (1008) sources. (A token whose data-set id
    // is the repository's PlaceholderEUID keeps an input's current source.)
    static const QUuid WellKnownTimeDataSetId;
    static const QUuid WellKnownDataSetId1006;
    static const QUuid WellKnownDataSetId1008;
    // The data set a column shows when a token names none of its runs: its
    // newest run, else its current data set; null for a source that is no
    // measurement.
    static QUuid LatestRunOf(ZData::IDataSource* source);
    // The independent columns: time (1002), index (1006), frequency (1008)
    // and wavelength (1012).
    static bool IsIndependentColumn(int type)
    {
        return type == 1002 || type == 1006 || type == 1008 || type == 1012;
    }
    // The task kind of an update of aligned attributes.
    static constexpr int UpdateAttributeTask = 2;

    explicit ZDataBundle(ZData::IDataBundleOwner* owner);
    ZDataBundle(const ZDataBundle&) = delete;
    ZDataBundle& operator=(const ZDataBundle&) = delete;
    // Raises Deleted while the inputs and their chains still stand, then
    // deletes the inputs.
    ~ZDataBundle() override;

    // ---- the kind ----
    // 0 one-dimensional, 1 two-dimensional, 2 many-dimensional, 3 FFT,
    // 4 curve fit, 5 histogram.
    virtual int GetBundleKind() const = 0;
    // The interface the owner holds; the sender of every bundle event.
    virtual ZData::IDataBundle& GetPublicInterface() = 0;
    ZData::IDataBundleOwner* GetOwner() const { return m_owner; }
    // The repository forgets the owner when the owner hands the bundle back.
    void ClearOwner() { m_owner = nullptr; }

    // ---- IBundleDetail ----
    QUuid GetBundleId() const override { return m_bundleId; }
    int GetInputCount() const override { return int(m_inputs.size()); }
    ZDataAdapter* GetInput(int index) const override;
    ZData::IDataSource* GetInputDataSource(int index) const override;
    double GetReferenceSamplePeriod() override { return m_alignment->GetReferenceSamplePeriod(); }
    double GetReferenceRate() override { return m_alignment->GetReferenceRate(); }
    // A new mode passes the new burst state to the inputs.
    void SetBurstMode(int mode) override;

    // ---- inputs ----
    bool IsEmpty() const { return m_inputs.empty(); }
    ZDataInput* GetDataInput(int index) const;
    // Only the many-dimensional kind adds inputs; the others answer -1.
    virtual int AddInput(const ZDataToken& token);
    // Takes the input out (later inputs move down one index) and deletes it.
    void RemoveInput(int index);
    // What owners ask for: only the many-dimensional kind removes an input
    // (and aligns its rows again); the others keep theirs.
    virtual void RemoveInputAt(int) {}
    // Removes every input.
    void ClearInputs();

    // ---- binding ----
    // Binds the input to the token's column (a null EUID unbinds it; the
    // data-set id ZDataRepository::PlaceholderEUID keeps the current source;
    // as an EUID the placeholder names no column and unbinds it).
    void SetInputToken(int input, const ZDataToken& token);
    // Unbinds the input, with the source and data-set events.
    virtual void ClearInput(int input);
    // Links the adapter into the input's chain at its rank; the input owns it.
    void AddInputAdapter(int input, std::unique_ptr<ZDataAdapter> adapter);
    // Binds the input to the source and data set (see the rules of choosing a
    // data set when the id is null and not to be used as given).
    virtual void SetInputSource(int input, ZData::IDataSource* source, const QUuid& dataSetId,
                                bool useIdAsGiven, bool raiseEvents, bool keepData, bool replace);
    // Moves the inputs reading the replaced source to the replacing one, when
    // the owner accepts replacements.
    void ReplaceInputSources(const QUuid& replaced, const QUuid& replacing, bool replace);
    // A bundle computed from an inner bundle answers these (and the tracking
    // modes, the unit and the adapters below) for the column it watches.
    virtual ZDataToken GetInputToken(int input) const;
    virtual bool IsInputUnbound(int input) const;

    // Set only while a BundleDataChanged raise is under way: the change came
    // while collecting, respectively the previews were dropped before it.
    bool IsLiveChange() const { return m_alignment->m_liveChange; }
    bool AreAdaptersRefreshed() const { return m_alignment->m_adaptersRefreshed; }
    // ---- modes ----
    // The configured alignment mode; a kind computed from an inner bundle
    // answers and sets its inner bundle's.
    uint32_t GetAlignmentMode() const { return ReadAlignmentMode(); }
    void SetAlignmentMode(uint32_t mode) { ApplyAlignmentMode(mode); }
    int GetTrimToCommonRange() const { return m_alignment->m_trimToCommonRange; }
    void SetTrimToCommonRange(int trim) { m_alignment->m_trimToCommonRange = trim; }
    int GetGenericTokenMode() const { return m_genericTokenMode; }
    void SetGenericTokenMode(int mode) { m_genericTokenMode = mode; }
    int GetBurstMode() const { return m_burstMode; }
    // Set while the bundle's runs are acquired for replay: every input reads
    // all samples. A new value passes the new burst state to the inputs.
    void SetAcquisition(bool acquisition);
    bool GetAcquisition() const { return m_acquisition; }
    virtual int GetAllInputTrackingMode() const { return m_allInputTrackingMode; }
    // Sets the bundle's mode and every input's.
    virtual void SetAllInputTrackingMode(int mode);
    // True: mode 0 (stay) for the bundle and every input; false: mode 3.
    virtual void SetAllInputsStayOnDataSet(bool stay);
    virtual bool IsTrackingLatestDataSet() const { return m_allInputTrackingMode == 3; }
    virtual void SetInputTrackingMode(int input, int mode);
    virtual int GetInputTrackingMode(int input) const;
    // The owners' names of the two above: an input mode is the data-set
    // tracking mode; a reset gives one input mode 0 (stay on its data set).
    void SetInputMode(int mode) { SetAllInputTrackingMode(mode); }
    void ResetInputMode(int input) { SetInputTrackingMode(input, 0); }
    // Sets the hold flag and passes it to every input (and to each input
    // made later); calls after the first do nothing.
    void Hold();
    bool IsHeld() const { return m_held; }
    void SetFollowNewRuns(bool follow) { m_followNewRuns = follow; }
    bool GetFollowNewRuns() const { return m_followNewRuns; }
    void SetFollowSpecialDataSets(bool follow) { m_followSpecialDataSets = follow; }
    bool GetFollowSpecialDataSets() const { return m_followSpecialDataSets; }
    bool IsLoading() const { return m_loading; }
    bool IsTearingDown() const { return m_tearingDown; }

    // ---- alignment (ZBundleAlignment) ----
    // Alignment modes: 0 none, 1 by index, 2 by time with empty values where
    // a column has no sample, 3 by time with interpolated values there.
    uint32_t GetEffectiveAlignmentMode() const { return m_alignment->m_effectiveMode; }
    int GetLastAlignedIndex() const { return m_alignment->m_lastAlignedIndex; }
    int GetLastReportedIndex() const { return m_alignment->m_lastReportedIndex; }
    // The input that gives the row times in the time modes; null otherwise.
    ZDataInput* GetReferenceInput() const { return m_alignment->m_referenceInput; }
    bool IsFrozen() const { return m_frozen; }
    // A frozen bundle queues and aligns nothing, and its inputs, time input
    // and independent columns are frozen with it (an input holds its data
    // set without reading it). A change resets alignment; with clear set the
    // rows shown are announced as cleared.
    void SetFrozen(bool frozen, bool clear) { m_alignment->SetFrozen(frozen, clear); }
    void SuspendAlignment() { m_alignment->m_alignmentSuspended = true; }
    bool IsAlignmentSuspended() const { return m_alignment->m_alignmentSuspended; }
    // Resumes; alignment starts over from row 0 when some input reads a data set.
    void ResumeAlignment() { m_alignment->ResumeAlignment(); }
    // Works the change queue off to its end at once.
    void FlushAlignment() { m_alignment->FlushAlignment(); }
    // While updates are suspended the bundle queues and aligns nothing;
    // resuming starts alignment over from row 0 when some input reads a
    // data set.
    void SuspendUpdates() { m_alignment->m_updatesSuspended = true; }
    void ResumeUpdates() { m_alignment->ResumeUpdates(); }
    bool AreUpdatesSuspended() const { return m_alignment->m_updatesSuspended; }
    // Runs one step of at most the step budget (the change timer's work).
    void ProcessAlignment() { m_alignment->ProcessAlignment(); }
    int GetQueuedChangeCount() const { return int(m_alignment->m_changes.size()); }
    bool IsChangeTimerActive() const { return m_alignment->m_changeTimer.IsActive(); }

    // ---- interpolation (ZBundleInterpolation) ----
    // Makes the controller on first use; the result comes back as the
    // InterpolatedValuesReady event.
    void RequestInterpolation(uint32_t type, int yInput, int xInput, const ZDataValue& x)
    {
        m_interpolation->RequestInterpolation(type, yInput, xInput, x);
    }
    void CancelInterpolation() { m_interpolation->CancelInterpolation(); }
    // Cancels a request naming the input and waits until no scan reads it.
    void CancelInterpolationOfInput(ZDataInput* input) { m_interpolation->CancelInterpolationOfInput(input); }
    ZInterpolationController* GetInterpolationController() const
    {
        return m_interpolation->m_controller.get();
    }
    // Whether the input reads an ordered column (a time or index column of a
    // data set, read without aligned caches).
    bool IsInputMonotonic(int input) const { return m_interpolation->IsInputMonotonic(input); }

    // ---- reading ----
    uint32_t GetInputValueCount(int input) const;
    ZData::DataError ReadInputValueAt(int input, uint32_t index, ZDataValue& value) const;
    ZData::DataError ReadInputRangeAt(int input, uint32_t first, uint32_t& count,
                                      QVector<ZDataValue>& values) const;
    // The rows the inputs have in common; the kinds that compute their
    // points answer their point count. Also read by the nearest-point worker.
    virtual int GetAlignedCount() const;

    // ---- tasks ----
    // Queues a task; an update of aligned attributes equal to one already
    // queued is dropped.
    void QueueTask(int kind, std::unique_ptr<ZEventArgs> args);
    int GetQueuedTaskCount() const { return int(m_tasks.size()); }
    // A selection event on a column: queued as an update task (own kind 1-5)
    // only when an input shows that column.
    void QueueSelectionTask(int ownKind, const ZSelection& selection);

    // ---- edits (the rest in ZBundleEditingBase) ----
    int GetDeletionStackDepth() const { return int(m_editing->m_deletionStack.size()); }
    int GetInclusionStackDepth() const { return int(m_editing->m_inclusionStack.size()); }
    const QUuid& GetSelectionScope() const { return m_selectionScopeId; }
    // The bundle's copy of the repository's collection mode (2 manual
    // sampling, 4 live; 0 none), renewed by its data-collection events.
    int GetCollectionMode() const { return m_collectionMode; }
    // The second code of the same events: the mode collection was in before.
    int GetPreviousCollectionMode() const { return m_previousCollectionMode; }

    // ---- adapter descriptors and previews (ZBundleAdapters) ----
    // A new adapter of the descriptor's type code built from its parameters
    // (1006 quick calculation, 1007 and 1012 offset, 1010 smoothing, 1013 to
    // 1016 previews), owned by the caller until linked; null for any other code.
    static std::unique_ptr<ZDataAdapter> CreateAdapter(const ZDataAdapterDescriptor& descriptor);
    // Adds, removes or sets the parameters of the input's adapter of the
    // descriptor's type as its action says (1 add when missing, 2 remove a
    // removable one, 3 set the parameters of an adapter of one or two, 4 set
    // or add). True, with the adapter-changed event and a refresh of the
    // input's data, when the chain changed; false and nothing raised otherwise
    // (also for a type code CreateAdapter does not know).
    virtual bool ApplyAdapterDescriptor(int input, const ZDataAdapterDescriptor& descriptor)
    {
        return m_adapters->ApplyAdapterDescriptor(input, descriptor);
    }
    // The descriptor of the input's adapter of the type; false, with the
    // empty descriptor, when there is none or the index is bad.
    bool GetAdapterDescriptor(int input, int type, ZDataAdapterDescriptor& descriptor) const
    {
        return m_adapters->GetAdapterDescriptor(input, type, descriptor);
    }
    // Preview planning runs only while enabled (the two-dimensional kind is).
    void SetPreviewEnabled(bool enabled) { m_adapters->m_previewEnabled = enabled; }
    bool GetPreviewEnabled() const { return m_adapters->m_previewEnabled; }
    // The number of values the sliding-window and fixed-value previews show.
    void SetPreviewSampleCount(uint32_t count) { m_adapters->m_previewSampleCount = count; }
    uint32_t GetPreviewSampleCount() const { return m_adapters->m_previewSampleCount; }
    // In manual sampling, previews stay when an input shows the time column.
    void SetPreviewWithTimeInput(bool keep) { m_adapters->m_previewWithTimeInput = keep; }
    bool GetPreviewWithTimeInput() const { return m_adapters->m_previewWithTimeInput; }
    // 1: a live collection with a fixed window starts with a window of 0.
    void SetPreviewResetOption(int option) { m_adapters->m_previewResetOption = option; }
    int GetPreviewResetOption() const { return m_adapters->m_previewResetOption; }
    // The bundle's copy of the collection: the run collected (null when none)
    // and the live preview window (in the independent unit) with its flag,
    // which are the collection's start time and start-set flag.
    const QUuid& GetCollectingRunId() const { return m_adapters->m_collectingRunId; }
    double GetPreviewWindow() const { return m_adapters->m_previewWindow; }
    bool IsPreviewWindowFixed() const { return m_adapters->m_fixedPreviewWindow; }
    // The column and sample whose value the fixed-value previews show.
    const ZDataToken& GetSamplingTargetToken() const { return m_adapters->m_samplingTargetToken; }
    int GetSamplingTargetIndex() const { return m_adapters->m_samplingTargetIndex; }
    // Plans the input's preview for the collection under way: every input in
    // manual sampling (mode 2), the one input in live preview (mode 4); any
    // other mode keeps no preview.
    void UpdatePreview(int input) { m_adapters->UpdatePreview(input); }
    void RemovePreview(int input) { m_adapters->RemovePreview(input); }
    void RemoveAllPreviews() { m_adapters->RemoveAllPreviews(); }
    // Puts the target column's value at the index into its input's
    // fixed-value or fixed-text preview.
    void UpdateFixedValuePreview(const ZDataToken& token, int index)
    {
        m_adapters->UpdateFixedValuePreview(token, index);
    }

    // ---- the working selection and dates (the rest in ZBundleStatisticsBase) ----
    // The bundle's working selection: a value range that a kind keeps on
    // its own rather than in a set (the two-input kind's range of its time
    // column); reset by any update of a selection that is no value range.
    const ZSelection& GetWorkingSelection() const { return m_selection; }
    void SetWorkingSelection(const ZSelection& selection) { m_selection = selection; }
    void ResetWorkingSelection() { m_selection = ZSelection(); }
    // Whether the input reads a time column that counts date and time, and
    // the run's start its date offset subtracts (0 when it has none).
    bool IsInputTimeWithDate(int input) const;
    double GetInputDateOffset(int input) const;
    bool IsStatisticsDisabled() const { return m_statistics->m_statisticsDisabled; }
    // Results are raised as InputStatisticsChanged.
    void OnStatisticsCalculated(ZDataInput& input, ZData::ZDataStatsEventArgs& args) override
    {
        m_statistics->OnStatisticsCalculated(input, args);
    }

    // ---- result columns (ZBundleResultColumns) ----
    // Stores the pair of result inputs (kind 1 histogram: bins and counts;
    // kind 2 spectrum: frequencies and amplitudes) as a new data set of each
    // of two snapshot columns related to the analysed source, made on the
    // first store and found again later. The x values are shifted by xShift;
    // values go back through the conversions given. id receives the new data
    // sets' id (null when none). InvalidValue for another kind or inputs of
    // different lengths, NoDataConnection without a source or repository.
    ZData::DataError StoreResultColumns(QUuid& id, int kind, int runNumber, const QString& nameTemplate,
                                        ZData::IDataSource* analysed, double xShift, ZDataInput* yInput,
                                        ZDataInput* xInput, const ZUnitConversion* yConversion,
                                        const ZUnitConversion* xConversion)
    {
        return m_resultColumns->StoreResultColumns(id, kind, runNumber, nameTemplate, analysed, xShift,
                                                   yInput, xInput, yConversion, xConversion);
    }

    // ---- recoverable inputs (ZBundleRecovery) ----
    // The listeners waiting for the undo of a change to an input's column,
    // oldest first.
    int GetRecoverableListenerCount() const { return int(m_recovery->m_listeners.size()); }
    // The newest listener of the kind for the input; null when none.
    ZRecoverableDataListener* FindRecoverableListener(int kind, int input) const
    {
        return m_recovery->FindRecoverableListener(kind, input);
    }
    void OnDataSetRestored(ZRecoverableDataListener& listener,
                           ZData::ZDataSetUndeletedEventArgs& args) override
    {
        m_recovery->OnDataSetRestored(listener, args);
    }
    void OnDataSetDeletedFinally(ZRecoverableDataListener& listener,
                                 ZData::ZDataSetDeletedEventArgs& args) override
    {
        m_recovery->OnDataSetDeletedFinally(listener, args);
    }
    void OnDataSourceRestored(ZRecoverableDataListener& listener,
                              ZData::ZDataSourceUndeletedEventArgs& args) override
    {
        m_recovery->OnDataSourceRestored(listener, args);
    }
    void OnDataSourceDeletedFinally(ZRecoverableDataListener& listener,
                                    ZData::ZDataSourceDeletedEventArgs& args) override
    {
        m_recovery->OnDataSourceDeletedFinally(listener, args);
    }
    // The input comes back to the source it read before the replacement
    // was undone, as it was then, with InputDataSourceTypeChanging.
    void OnTypeChangeUndone(ZRecoverableDataListener& listener,
                            ZData::ZDataSourceTypeChangingArgs& args) override
    {
        m_recovery->OnTypeChangeUndone(listener, args);
    }
    void OnUnitChangeUndone(ZRecoverableDataListener& listener, ZData::ZUnitChangedEventArgs& args) override
    {
        m_recovery->OnUnitChangeUndone(listener, args);
    }
    void OnWatchedSourceDeleted(ZRecoverableDataListener& listener) override
    {
        m_recovery->OnWatchedSourceDeleted(listener);
    }

    // ---- persistence (ZBundlePersistence) ----
    // The bundle element: its modes and one "BundleInput" child per input.
    void SaveBundle(QDomElement& element) { m_persistence->SaveBundle(element); }
    void LoadBundle(const QDomElement& element) { m_persistence->LoadBundle(element); }
    void SaveInput(int input, QDomElement& element) { m_persistence->SaveInput(input, element); }
    void LoadInput(int input, const QDomElement& element) { m_persistence->LoadInput(input, element); }
    void WriteInputElement(ZDataInput* input, QDomElement& element)
    {
        m_persistence->WriteInputElement(input, element);
    }
    void ReadInputElement(ZDataInput* input, const QDomElement& element)
    {
        m_persistence->ReadInputElement(input, element);
    }
    // Puts or updates the input's unit converter's shown unit.
    virtual void SetInputUnit(int input, ZData::UnitType unit);

    // ---- lifetime ----
    // Stops following sources and timers and empties the queues; nothing is
    // raised afterwards but the deletion.
    void Teardown();
    bool IsTornDown() const { return m_tornDown; }

    // ---- IInputOwner (the source events: ZBundleSourceEvents) ----
    void OnDataChanged(ZDataInput& input, ZData::ZDataChangedEventArgs& args) override
    {
        m_alignment->OnDataChanged(input, args);
    }
    void OnBurstStarted(ZDataInput& input) override { m_alignment->OnBurstStarted(input); }
    void OnBurstEnded(ZDataInput& input) override { m_alignment->OnBurstEnded(input); }
    void OnDataSetAdded(ZDataInput& input, ZData::ZDataSetAddedEventArgs& args) override
    {
        m_sourceEvents->OnDataSetAdded(input, args);
    }
    void OnDataSetDeleted(ZDataInput& input, ZData::ZDataSetDeletedEventArgs& args) override
    {
        m_sourceEvents->OnDataSetDeleted(input, args);
    }
    void OnDataSourceDeleted(ZDataInput& input, ZData::ZDataSourceDeletedEventArgs& args) override
    {
        m_sourceEvents->OnDataSourceDeleted(input, args);
    }
    void OnSourceUnitChanged(ZDataInput& input, ZData::ZUnitChangedEventArgs& args) override
    {
        m_sourceEvents->OnSourceUnitChanged(input, args);
    }
    // The input's source is replaced by the source of another type that the
    // notice names: the input is kept in a listener as it was, rebound to the
    // new source (with the source and data-set events) and
    // InputDataSourceTypeChanging is raised. An undo notice is left to the
    // listener that waits for it.
    void OnDataSourceTypeChanging(ZDataInput& input, ZData::ZDataSourceTypeChangingArgs& args) override
    {
        m_recovery->OnDataSourceTypeChanging(input, args);
    }
    // The input's unit converter takes the column's new data type, which
    // decides whether typed texts are read back as numbers.
    void OnUserEnteredTypeChanged(ZDataInput& input,
                                  ZData::ZUserEnteredDataTypeChangedEventArgs& args) override
    {
        m_recovery->OnUserEnteredTypeChanged(input, args);
    }
    void OnErrorOptionsChanged(ZDataInput& input, ZData::ZErrorOptionsChangedEventArgs& args) override;
    // Raises InputNumberFormatterChanged.
    void OnNumberFormatterChanged(ZDataInput& input, const ZNumberFormatter& oldFormatter) override
    {
        m_inputQueries->OnNumberFormatterChanged(input, oldFormatter);
    }
    bool IsChangeQueueEmpty() const override { return m_alignment->m_changes.empty(); }
    QReadWriteLock* GetChainLock() const override { return &m_chainLock; }
    // The columns that serve the old value type let the input's column go,
    // those that serve the new one take it; nothing while frozen.
    void OnIndependentTypeChanged(ZDataInput& input,
                                  ZData::ZIndependentVariableTypeChangedEventArgs& args) override
    {
        m_genericColumns->OnIndependentTypeChanged(input, args);
    }
    void GetGenericTokenSources(std::vector<ZData::IDataSource*>& sources) const override
    {
        m_genericColumns->GetGenericTokenSources(sources);
    }

    // ---- independent columns made for this bundle (ZBundleGenericSources) ----
    // The bundle's column of the independent kind (1 time, 2 date and time,
    // 3 index, 4 wavelength): the one made before, or a new one from the
    // repository, which serves the column of every bound input. A time
    // column (kinds 1, 2) is read by the time input. Null for another kind,
    // once torn down, or when the repository makes none.
    virtual ZData::IDataSource* GetGenericTokenSource(int kind)
    {
        return m_genericColumns->GetGenericTokenSource(kind);
    }
    int GetGenericTokenSourceCount() const { return int(m_genericColumns->m_genericSources.size()); }
    // Reads the bundle's time column (its data set of every time the
    // bundle's columns have); outside the input list; null until a time
    // column is made.
    ZDataInput* GetTimeInput() const { return m_timeInput.get(); }
    // Inputs whose rows are aligned with the others by their times: every
    // input of a time data set but the first reading a time column.
    int CountAlignableColumns() const { return m_genericColumns->CountAlignableColumns(); }

protected:
    // Lets go of one of the bundle's independent columns, which the caller
    // hands back to the repository: it is no longer followed, and the time
    // input stops reading it.
    void ForgetGenericTokenSource(ZData::IDataSource* source)
    {
        m_genericColumns->ForgetGenericTokenSource(source);
    }
    // A new input with the next index, the bundle's tracking mode; owned.
    ZDataInput* CreateInput();
    // Gives the input statistics that follow this bundle, with the partner
    // input as the abscissae of the area (-1: none); nothing while
    // statistics are disabled.
    void StartInputStatistics(int input, int partner, bool includePreview)
    {
        m_statistics->StartInputStatistics(input, partner, includePreview);
    }
    // Whether changes need aligning across inputs before they are reported;
    // a bundle of one column reports them at once.
    virtual bool NeedsAlignment() const { return GetInputCount() > 1; }
    // Behind GetAlignmentMode and SetAlignmentMode: a new mode resets
    // alignment when some input reads a data set.
    virtual uint32_t ReadAlignmentMode() const { return m_alignmentMode; }
    virtual void ApplyAlignmentMode(uint32_t mode);
    // The kind's hooks after an input's source or data set changed.
    virtual void OnInputSourceChanged(int) {}
    virtual void OnInputDataSetChanged(int) {}
    // Works off the queued changes at once.
    void FlushPendingChanges() { FlushAlignment(); }
    // Restarts alignment from row 0: reason 2 unit, 3 mode, 4 updates resumed
    // or input removed, 5 source or data set, 6 adapter, 7 burst mode, 8
    // alignment resumed, 9 loaded; 0 queues nothing. With clear, the rows
    // shown so far are reported removed.
    void ResetAlignment(int reason, int subKind, bool clear)
    {
        m_alignment->ResetAlignment(reason, subKind, clear);
    }
    // Puts a change on the queue (merging it where it may) and starts the timer.
    void QueueChange(uint32_t first, uint32_t last, int kind, int subKind, uint32_t truncation, int flags)
    {
        m_alignment->QueueChange(first, last, kind, subKind, truncation, flags);
    }
    // The kind's hook after a change marked finish was worked off.
    virtual void OnChangeFinished() {}
    // Change flags.
    static constexpr int LiveFlag = 1;
    static constexpr int TruncateFlag = 2;
    static constexpr int RefreshAdaptersFlag = 4;
    static constexpr int FinishFlag = 8;
    static constexpr int ReplaceFlag = 16;
    // Sets the finish flag of the last queued change; false when none is queued.
    bool MarkLastChangeFinish() { return m_alignment->MarkLastChangeFinish(); }

    // The raise operations: each raises its event on the public interface
    // when it has subscribers; the gated ones stay silent while loading.
    virtual void RaiseBundleDataChanged(ZData::ZBundleDataChangedEventArgs& args);
    virtual void RaiseInputSourceUnitChanged(ZData::ZInputUnitChangedEventArgs& args);
    virtual void RaiseInputUnitChanged(ZData::ZInputUnitChangedEventArgs& args);
    virtual void RaiseInputDataSetFollowed(ZData::ZInputDataSetChangedEventArgs& args);
    virtual void RaiseInputDataSetDeleted(ZData::ZInputDataSetDeletedEventArgs& args);
    virtual void RaiseInputDataSetRestored(ZData::ZInputDataSetChangedEventArgs& args);
    virtual void RaiseInputDataSourceSet(ZData::ZInputDataSourceChangedEventArgs& args);
    virtual void RaiseInputDataSourceCleared(ZData::ZInputDataSourceChangedEventArgs& args);
    virtual void RaiseInputDataSetSet(ZData::ZInputDataSetChangedEventArgs& args);
    virtual void RaiseInputDataSetCleared(ZData::ZInputDataSetChangedEventArgs& args);
    virtual void RaiseInputDataSourceDeleted(ZData::ZInputDataSourceDeletedEventArgs& args);
    virtual void RaiseInputDataSourceRestored(ZData::ZInputDataSourceChangedEventArgs& args);
    virtual void RaiseInputDataSourceTypeChanging(ZData::ZInputDataSourceTypeChangingEventArgs& args);
    virtual void RaiseInputDataSourceChanged(ZData::ZInputDataSourceChangedEventArgs& args);
    virtual void RaiseInputDataSourceReplaced(ZData::ZInputDataSourceReplacedEventArgs& args);
    virtual void RaiseInputDataSetChanged(ZData::ZInputDataSetChangedEventArgs& args);
    virtual void RaiseInputNumberFormatterChanged(ZData::ZInputNumberFormatterChangedEventArgs& args);
    virtual void RaiseInputAdapterChanged(ZData::ZInputAdapterChangedEventArgs& args);
    virtual void RaiseErrorOptionsChanged(ZData::ZErrorOptionsChangedEventArgs& args);
    // The five selection events (kind 0 added, 1 updated, 2 changed, 3
    // deactivated, 4 removed): raised once when an input shows the column.
    virtual void RaiseSelectionEvent(int kind, ZData::ZSelectionEventArgs& args)
    {
        m_editing->RaiseSelectionEvent(kind, args);
    }
    // Whether the input shows the selection's column (source and data set).
    bool InputShowsSelection(int input, const ZSelection& selection) const
    {
        return m_editing->InputShowsSelection(input, selection);
    }

    // The start of a kind's destruction: tears the bundle down, then raises
    // BundleDeleted on the public interface and the detail interface's
    // Deleted (whose followers take their adapters out while every chain
    // still stands). The kind removes its inputs afterwards.
    void AnnounceDeletion();
    // The configured alignment mode a kind starts with (no reset).
    void InitAlignmentMode(uint32_t mode) { m_alignmentMode = mode; }
    // Set while the bundle loads or an input is rebound.
    void SetLoading(bool loading) { m_loading = loading; }
    // False once the bundle is gone: a raise checks it before touching members.
    std::shared_ptr<bool> GetAliveToken() const { return m_alive; }

private:
    ZBundleInputQueries& GetInputQueries() const override { return *m_inputQueries; }
    ZBundleEditing& GetEditing() const override { return *m_editing; }
    ZBundleStatistics& GetStatistics() const override { return *m_statistics; }
    // The data set's reader, or null without a data set.
    static ZData::IDataRead* ReadOf(ZData::IDataInfo* dataSet);
    struct Task
    {
        int kind;
        std::unique_ptr<ZEventArgs> args;
    };

    // Raises the event when it has subscribers and the bundle is not torn
    // down; gated events wait for the end of a load. False when a subscriber
    // released the bundle meanwhile.
    template <class Event, class Args> void Raise(Event& event, Args& args, bool gated);
    void OnTaskTimer(ZTimer& timer, ZTimerElapsedEventArgs& args);
    void OnChangeTimer(ZTimer& timer, ZTimerElapsedEventArgs& args)
    {
        m_alignment->OnChangeTimer(timer, args);
    }
    int IndexOf(const ZDataInput& input) const;
    // The data set to bind when none is named.
    QUuid ChooseDataSet(ZDataInput& input, ZData::IDataSource* source, bool keepData) const;
    // The access mode the inputs read their data sets with (0 plain, 1 the
    // completed buffer, 2 every sample): at rest, and during an alignment step.
    int RestingBurstState() const;
    int WorkingBurstState() const;
    // Gives the access mode to every input and the time input.
    void PassBurstState(int state);
    // Whether some input reads a data set (the resets of the public
    // operations only restart alignment then).
    bool AnyDataSetInput() const;
    void OnDataCollectionChanged(ZData::IRepository& repository, ZData::DataCollectionEventArgs& args);
    void OnManualSamplingTargetsChanged(ZData::IRepository& repository,
                                        const ZData::ManualSamplingTargetsChangedEventArgs& args)
    {
        m_adapters->OnManualSamplingTargetsChanged(repository, args);
    }
    void OnScopeSelectionAdded(ZSelectionScope& scope, ZData::ZSelectionEventArgs& args)
    {
        m_editing->OnScopeSelectionAdded(scope, args);
    }
    void OnScopeSelectionUpdated(ZSelectionScope& scope, ZData::ZSelectionUpdatedEventArgs& args)
    {
        m_editing->OnScopeSelectionUpdated(scope, args);
    }
    void OnScopeActivationChanged(ZSelectionScope& scope, ZData::ZSelectionEventArgs& args)
    {
        m_editing->OnScopeActivationChanged(scope, args);
    }
    void OnScopeSelectionRemoved(ZSelectionScope& scope, ZData::ZSelectionEventArgs& args)
    {
        m_editing->OnScopeSelectionRemoved(scope, args);
    }
    void OnInterpolated(ZInterpolationController& sender, ZData::ZInterpolatedValuesResultArgs& args)
    {
        m_interpolation->OnInterpolated(sender, args);
    }
    void OnInterpolationIdle(ZInterpolationController& sender)
    {
        m_interpolation->OnInterpolationIdle(sender);
    }
    void OnGenericSourceDeleted(ZData::IDataSource& sender, ZData::ZDataSourceDeletedEventArgs& args)
    {
        m_genericColumns->OnGenericSourceDeleted(sender, args);
    }
    // Gives a data-set input of a run-following date-time column the offset
    // adapter of its run's start date; takes it from any other input.
    void UpdateDateOffset(ZDataInput& input);

    ZTimer m_taskTimer;
    std::vector<Task> m_tasks;
    QUuid m_selectionScopeId;
    ZSelection m_selection;
    QUuid m_bundleId;
    std::vector<std::unique_ptr<ZDataInput>> m_inputs;
    std::unique_ptr<ZDataInput> m_timeInput;
    int m_genericTokenMode = 1;
    bool m_burstRunning = false;
    bool m_acquisition = false;
    int m_burstMode = 0;
    int m_allInputTrackingMode = 3;
    bool m_held = false;
    uint32_t m_alignmentMode = 1;
    bool m_clearing = false;
    bool m_tearingDown = false;
    bool m_followNewRuns = true;
    bool m_followSpecialDataSets = false;
    bool m_loading = false;
    bool m_frozen = false;
    ZData::IDataBundleOwner* m_owner;
    bool m_tornDown = false;
    int m_collectionMode = 0;
    int m_previousCollectionMode = 0;
    // Held for writing while an input's chain or an adapter in it changes,
    // for reading by the statistics workers (see IInputOwner).
    mutable QReadWriteLock m_chainLock{QReadWriteLock::Recursive};
    // Shared with every raise under way: cleared when the bundle goes.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    // The bundle's collaborators, each doing one of its jobs over the state
    // above: made before the constructor's body, gone before the members
    // above (the destructor's body still has them).
    std::unique_ptr<ZBundleAlignment> m_alignment = std::make_unique<ZBundleAlignment>(*this);
    std::unique_ptr<ZBundleAdapters> m_adapters = std::make_unique<ZBundleAdapters>(*this);
    std::unique_ptr<ZBundleEditing> m_editing = std::make_unique<ZBundleEditing>(*this);
    std::unique_ptr<ZBundleGenericSources> m_genericColumns = std::make_unique<ZBundleGenericSources>(*this);
    std::unique_ptr<ZBundleInputQueries> m_inputQueries = std::make_unique<ZBundleInputQueries>(*this);
    std::unique_ptr<ZBundleInterpolation> m_interpolation = std::make_unique<ZBundleInterpolation>(*this);
    std::unique_ptr<ZBundleRecovery> m_recovery = std::make_unique<ZBundleRecovery>(*this);
    std::unique_ptr<ZBundleResultColumns> m_resultColumns = std::make_unique<ZBundleResultColumns>(*this);
    std::unique_ptr<ZBundleStatistics> m_statistics = std::make_unique<ZBundleStatistics>(*this);
    std::unique_ptr<ZBundleSourceEvents> m_sourceEvents = std::make_unique<ZBundleSourceEvents>(*this);
    std::unique_ptr<ZBundlePersistence> m_persistence = std::make_unique<ZBundlePersistence>(*this);
};
