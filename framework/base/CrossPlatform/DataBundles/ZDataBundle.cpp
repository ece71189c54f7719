/*
 * Binds a bundle's inputs to columns and their data sets, keeps their adapter chains in step and
 * tells subscribers what changed. SetInputToken, ClearInput, RemoveInput and ReplaceInputSources
 * lead to SetInputSource, which rebinds the input, raises the events, then mends the unit
 * converter and date offset and resets the alignment. The vector owns the inputs, and an input's
 * stored index has to follow its position there. Subscribers may change or release the bundle
 * during an event, so binding code looks again at what still stands afterwards. Teardown stops the
 * work and silences the events before the destructor releases the inputs.
 */
#include "DataBundles/ZDataBundle.h"

#include "Analysis/ZInterpolationController.h"

#include "DataAdapters/ZAdapterOffset.h"
#include "DataAdapters/ZQuickCalcAdapter.h"
#include "DataAdapters/ZUnitConverterAdapter.h"
#include "DataBundles/ZDataBundleDeletedEventArgs.h"
#include "DataBundles/ZDataInput.h"
#include "DataBundles/ZErrorOptionsChangedEventArgs.h"
#include "DataBundles/ZInputAdapterChangedEventArgs.h"
#include "DataBundles/ZInputDataSetChangedEventArgs.h"
#include "DataBundles/ZInputDataSetDeletedEventArgs.h"
#include "DataBundles/ZInputDataSourceChangedEventArgs.h"
#include "DataBundles/ZInputDataSourceDeletedEventArgs.h"
#include "DataBundles/ZInputDataSourceReplacedEventArgs.h"
#include "DataBundles/ZInputDataSourceTypeChangingEventArgs.h"
#include "DataBundles/ZInputNumberFormatterChangedEventArgs.h"
#include "DataBundles/ZInputUnitChangedEventArgs.h"
#include "DataBundles/ZRecoverableDataListener.h"
#include "DataBundles/ZUpdateAlignedDataAttributeTaskArgs.h"
#include "DataStore/Contracts/IDataBundle.h"
#include "DataStore/Contracts/IDataBundleOwner.h"
#include "DataStore/Contracts/IDataMeasurement.h"
#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/Contracts/IIndependentMeasurement.h"
#include "DataStore/Contracts/ZBundleDataChangedEventArgs.h"
#include "DataStore/Contracts/ZDataSetAddedEventArgs.h"
#include "DataStore/Contracts/ZUnitChangedEventArgs.h"
#include "DataStore/DataSet/IDataInfo.h"
#include "DataStore/DataSet/ZDataChangedEventArgs.h"
#include "DataStore/DataSet/ZDataSetDeletedEventArgs.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/Repository/ZDataSourceDeletedEventArgs.h"
#include "DataStore/Selections/ZSelection.h"
#include "Foundation/Xml/ZXmlHelpers.h"

#include <QDomDocument>
#include <QDomElement>

#include <algorithm>

using ZData::DataError;

const QUuid ZDataBundle::WellKnownTimeDataSetId = ZData::ReservedDataSetID;
// ChooseDataSet gives this id to an index column and the next one to a frequency column, whatever
// runs exist.
const QUuid ZDataBundle::WellKnownDataSetId1006{QStringLiteral("{af301ef8-d96e-4f20-91b8-e0de8a42b7a4}")};
const QUuid ZDataBundle::WellKnownDataSetId1008{QStringLiteral("{c5afb57e-0eaf-42a5-b765-80343c225c82}")};

namespace {

constexpr int kRunGroup = 1;

} // namespace

ZDataBundle::ZDataBundle(ZData::IDataBundleOwner* owner)
    : m_taskTimer(ZTimer::Repeating), m_bundleId(QUuid::createUuid()), m_owner(owner)
{
    // Stopped before its interval and handler are set, since a new bundle has no change waiting.
    m_alignment->m_changeTimer.Stop();
    m_alignment->m_changeTimer.SetInterval(1);
    m_alignment->m_changeTimer.Elapsed.AddHandler(MakeDelegate(this, &ZDataBundle::OnChangeTimer));
    // Although this timer repeats, OnTaskTimer stops it on its first tick and QueueTask starts it
    // again, so tasks queued close together are handled in one go.
    m_taskTimer.SetInterval(10);
    m_taskTimer.Elapsed.AddHandler(MakeDelegate(this, &ZDataBundle::OnTaskTimer));
    // Without a repository the bundle still works, but it gets no collection state and no
    // collection events.
    if (ZDataRepository* repository = ZDataRepository::Instance()) {
        // The collection under way when the bundle is made, as its event
        // would tell it (the previews are planned at the next one).
        const ZData::ZDataCollectionState& state = repository->GetCollectionState();
        m_collectionMode = state.samplingMode;
        m_previousCollectionMode = state.previousSamplingMode;
        m_adapters->m_collectingRunId = state.runId;
        m_adapters->m_previewWindow = state.startTime;
        m_adapters->m_fixedPreviewWindow = state.startSet;
        repository->DataCollectionStarted.AddHandler(
            MakeDelegate(this, &ZDataBundle::OnDataCollectionChanged));
        repository->DataCollectionStopped.AddHandler(
            MakeDelegate(this, &ZDataBundle::OnDataCollectionChanged));
        repository->ManualSamplingTargetsChanged.AddHandler(
            MakeDelegate(this, &ZDataBundle::OnManualSamplingTargetsChanged));
    }
}

void ZDataBundle::OnDataCollectionChanged(ZData::IRepository&, ZData::DataCollectionEventArgs& args)
{
    // The sampling modes are recorded even after teardown; previews are planned only while the
    // bundle stands.
    m_collectionMode = args.GetSamplingMode();
    m_previousCollectionMode = args.GetPreviousSamplingMode();
    if (!m_tornDown)
        m_adapters->PlanPreviewsForCollection(args);
}

ZDataBundle::~ZDataBundle()
{
    // Workers, timers and queued work must end before the inputs they read are freed. After this
    // call Raise is silent, so the removals in ClearInputs reach no subscriber of the public
    // events.
    Teardown();
    // Followers take their adapters out now, while every chain stands.
    if (IBundleDetail::Deleted.GetHandlerCount() > 0)
        IBundleDetail::Deleted.Raise(*this);
    *m_alive = false;
    // SetInputSource still accepts a null source on a torn-down bundle, which is what lets the
    // inputs be unbound here.
    ClearInputs();
}

// Common gate of the public events, with the public interface as sender. A gated event that comes
// while m_loading is set is dropped, not kept for later, so whoever sets the flag must bring
// things up to date afterwards. An ungated event is stopped only by teardown or by having no
// handlers.
template <class Event, class Args> void ZDataBundle::Raise(Event& event, Args& args, bool gated)
{
    if (m_tornDown || (gated && m_loading) || event.GetHandlerCount() == 0)
        return;
    event.Raise(GetPublicInterface(), args);
}

std::unique_ptr<ZDataAdapter> ZDataBundle::CreateAdapter(const ZDataAdapterDescriptor& descriptor)
{
    return ZBundleAdapters::CreateAdapter(descriptor);
}

// ---- lifetime -------------------------------------------------------------------------------

void ZDataBundle::Teardown()
{
    // Both the destructor and AnnounceDeletion come here, so a second call must do nothing.
    if (m_tornDown)
        return;
    // Set at the start, while m_tornDown is set at the end. From here on RemoveInput asks for no
    // set or cleared events, but Raise falls silent only once the work below is finished.
    m_tearingDown = true;
    // No statistics worker outlives the bundle's retirement: a retired
    // bundle waits for its deferred deletion with its workers joined.
    StopAllInputStatistics();
    // The selection scope is let go before the edit stacks and listeners are cleared, so that no
    // selection change arrives for half-cleared state.
    m_editing->FollowSelectionScope(false);
    m_recovery->m_listeners.clear();
    m_editing->m_deletionStack.clear();
    m_editing->m_inclusionStack.clear();
    m_alignment->m_changes.clear();
    m_interpolation->m_controller.reset();
    m_alignment->m_changeTimer.Stop();
    m_taskTimer.Stop();
    m_tasks.clear();
    m_genericColumns->ReleaseGenericTokenSources();
    m_tornDown = true;
}

void ZDataBundle::AnnounceDeletion()
{
    // The events below are raised directly, because Raise sends nothing once the bundle is torn
    // down.
    Teardown();
    ZData::IDataBundle& bundle = GetPublicInterface();
    if (bundle.BundleDeleted.GetHandlerCount() > 0) {
        ZData::ZDataBundleDeletedEventArgs args(&bundle);
        bundle.BundleDeleted.Raise(bundle, args);
    }
    if (IBundleDetail::Deleted.GetHandlerCount() > 0) {
        IBundleDetail::Deleted.Raise(*this);
        // The destructor raises Deleted too when it has handlers; with them removed here,
        // followers hear of the deletion once.
        IBundleDetail::Deleted.RemoveAllHandlers();
    }
}

// ---- IBundleDetail ------------------------------------------------------------------------------

ZDataAdapter* ZDataBundle::GetInput(int index) const
{
    return GetDataInput(index);
}

ZDataInput* ZDataBundle::GetDataInput(int index) const
{
    // A bad index gives null, negative ones included. The methods that take an index rely on this
    // for their own range check.
    return index >= 0 && index < GetInputCount() ? m_inputs[size_t(index)].get() : nullptr;
}

ZData::IDataSource* ZDataBundle::GetInputDataSource(int index) const
{
    ZDataInput* input = GetDataInput(index);
    return input ? input->GetDataSource() : nullptr;
}

// The state the inputs are left in between pieces of work. It differs from WorkingBurstState in
// one case: with m_burstMode 1, no acquisition and a burst running, this gives 1 and the working
// state gives 0. Acquisition overrides the burst mode in both.
int ZDataBundle::RestingBurstState() const
{
    if (m_acquisition)
        return 2;
    if (m_burstMode == 1)
        return 1;
    if (m_burstMode == 2)
        return m_burstRunning ? 0 : 1;
    return 0;
}

int ZDataBundle::WorkingBurstState() const
{
    if (m_acquisition)
        return 2;
    // A bundle without bursts keeps reading every segment of its columns:
    // the completed buffer is only the last one.
    if (m_burstMode == 0)
        return 0;
    return m_burstRunning ? 0 : 1;
}

void ZDataBundle::PassBurstState(int state)
{
    // The time input is not in m_inputs, so it has to be told separately or it would read in
    // another mode than the rest.
    for (const auto& input : m_inputs)
        input->SetDataSetAccessMode(state);
    if (m_timeInput)
        m_timeInput->SetDataSetAccessMode(state);
}

bool ZDataBundle::AnyDataSetInput() const
{
    return std::any_of(m_inputs.begin(), m_inputs.end(),
                       [](const std::unique_ptr<ZDataInput>& input) { return input->HasDataSetSource(); });
}

void ZDataBundle::SetBurstMode(int mode)
{
    // Modes 0 to 2 are accepted; another value, or the present mode, changes nothing and causes no
    // reset.
    if (mode < 0 || mode > 2 || mode == m_burstMode)
        return;
    m_burstMode = mode;
    // The inputs get the new state before the reset, so that rows aligned afterwards are read in
    // the new mode. Without an input on a data set there are no rows to redo.
    PassBurstState(RestingBurstState());
    if (AnyDataSetInput())
        ResetAlignment(7, 0, false);
}

void ZDataBundle::SetAcquisition(bool acquisition)
{
    if (acquisition == m_acquisition)
        return;
    // Unlike a change of burst mode, this passes the state on without resetting the alignment.
    m_acquisition = acquisition;
    PassBurstState(RestingBurstState());
}

// ---- inputs ----------------------------------------------------------------------------------------

ZDataInput* ZDataBundle::CreateInput()
{
    auto input = std::make_unique<ZDataInput>(this);
    // The count before the push is the position the input will get: the third input gets index 2.
    // The bundle's tracking, held and frozen settings are copied so that an input made late
    // behaves like the earlier ones.
    input->SetInputIndex(GetInputCount());
    input->SetTrackingMode(m_allInputTrackingMode);
    input->SetHeld(m_held);
    input->SetFrozen(m_frozen);
    m_inputs.push_back(std::move(input));
    return m_inputs.back().get();
}

int ZDataBundle::AddInput(const ZDataToken&)
{
    // The base takes no inputs from outside; a kind that does overrides this, and -1 means
    // refused.
    return -1;
}

int ZDataBundle::IndexOf(const ZDataInput& input) const
{
    for (size_t i = 0; i < m_inputs.size(); ++i) {
        if (m_inputs[i].get() == &input)
            return int(i);
    }
    return -1;
}

void ZDataBundle::RemoveInput(int index)
{
    if (index < 0 || index >= GetInputCount())
        return;
    // A scan may still be reading this input's chain, so it is cancelled before the input is
    // unbound.
    CancelInterpolationOfInput(m_inputs[size_t(index)].get());
    // Renumbered before the unbinding, while the vector still has the old positions. Removing
    // input 0 of three gives the others the indices 0 and 1 at once; their places in the vector
    // follow with the erase.
    for (int later = index + 1; later < GetInputCount(); ++later)
        m_inputs[size_t(later)]->SetInputIndex(later - 1);
    // The input is unbound while it is still in the vector, so subscribers can look it up. During
    // teardown the set and cleared events are left out.
    SetInputSource(index, nullptr, QUuid(), true, !m_tearingDown, false, false);
    // A subscriber may have removed inputs during the events, so the index is tested again before
    // it is used.
    if (index >= GetInputCount())
        return;
    // Held in a local so that the input lives until the end of the method, after the alignment has
    // dropped its pointer to it and has been reset without it.
    std::unique_ptr<ZDataInput> removed = std::move(m_inputs[size_t(index)]);
    m_inputs.erase(m_inputs.begin() + index);
    if (m_alignment->m_referenceInput == removed.get())
        m_alignment->m_referenceInput = nullptr;
    ResetAlignment(4, 0, true);
}

void ZDataBundle::ClearInputs()
{
    // The former value is put back at the end, so a call nested in another clearing does not end
    // the outer one.
    const bool wasClearing = m_clearing;
    m_clearing = true;
    // The independent columns hear of the whole removal at its end.
    const std::vector<ZData::IDataSource*> generic = m_genericColumns->m_genericSources;
    // The list is a copy, because removing inputs can change the original while this runs. An
    // independent column deferred here must be resumed below, or its associations would stay out
    // of date.
    for (ZData::IDataSource* source : generic) {
        if (auto* independent = dynamic_cast<ZData::IIndependentMeasurement*>(source))
            independent->DeferAssociationUpdates();
    }
    // The first input goes in each round and the rest move down, so index 0 is valid until the
    // vector is empty.
    while (!m_inputs.empty())
        RemoveInput(0);
    // The time column has no place in the vector and is unbound separately before it is destroyed.
    if (m_timeInput) {
        m_timeInput->SetDataSource(nullptr, QUuid());
        m_timeInput.reset();
    }
    // The pointers in the copy may be stale by now, so a source is looked up in the present list
    // before it is cast or called.
    for (ZData::IDataSource* source : generic) {
        // A column deleted meanwhile has left the list.
        auto* independent =
            std::find(m_genericColumns->m_genericSources.begin(), m_genericColumns->m_genericSources.end(),
                      source) != m_genericColumns->m_genericSources.end()
                ? dynamic_cast<ZData::IIndependentMeasurement*>(source)
                : nullptr;
        if (independent)
            independent->ResumeAssociationUpdates();
    }
    m_alignment->m_alignedCount = 0;
    m_alignment->m_lastAlignedIndex = -1;
    m_alignment->m_referenceInput = nullptr;
    m_clearing = wasClearing;
}

// ---- binding ------------------------------------------------------------------------------------------

void ZDataBundle::SetInputToken(int index, const ZDataToken& token)
{
    ZDataInput* input = GetDataInput(index);
    if (!input)
        return;
    // Stays null when the token has no column id, when there is no repository or when the
    // repository doesn't find the id; the input is then unbound.
    ZData::IDataSource* source = nullptr;
    QUuid dataSetId = token.GetDataSetID();
    // The placeholder is read when a token comes, never copied into a static
    // of this library, which may be made before the repository's.
    if (!dataSetId.isNull() && dataSetId == ZDataRepository::PlaceholderEUID) {
        // The placeholder keeps the column the input has and drops the data set id, which leaves
        // the choice of the run to ChooseDataSet.
        source = input->GetDataSource();
        dataSetId = QUuid();
    } else if (!token.GetEUID().isNull()) {
        if (ZDataRepository* repository = ZDataRepository::Instance())
            source = repository->FindDataSource(token.GetEUID());
    }
    SetInputSource(index, source, dataSetId, false, true, false, false);
    // A unit type of -1 means that the token asks for none. The unit comes after the binding
    // because SetInputSource makes the converter it is set on. The qualified call uses this
    // class's method even if a derived kind overrides it.
    if (token.GetUnitType() != -1 && input->GetDataSource())
        ZDataBundle::SetInputUnit(index, token.GetUnitType());
}

void ZDataBundle::ClearInput(int index)
{
    SetInputSource(index, nullptr, QUuid(), true, true, false, false);
}

void ZDataBundle::AddInputAdapter(int index, std::unique_ptr<ZDataAdapter> adapter)
{
    ZDataInput* input = GetDataInput(index);
    if (!input || !adapter)
        return;
    // Ownership ends here, as the chain holds plain pointers. The input sits at the bottom, so an
    // adapter that was accepted has a downstream neighbour, and the lack of one tells that it was
    // refused.
    ZDataAdapter* raw = adapter.release();
    input->AddUpstreamAdapter(raw);
    // A rank that does not fit leaves the adapter out; nothing may leak.
    if (!raw->GetDownstreamAdapter())
        delete raw;
}

QUuid ZDataBundle::LatestRunOf(ZData::IDataSource* source)
{
    auto* measurement = dynamic_cast<ZData::IDataMeasurement*>(source);
    if (!measurement)
        return QUuid();
    // Asks for the latest data set of the run group and falls back to the current one when that
    // group has none. A source that is not a measurement gives a null id.
    const QUuid id = measurement->GetLatestDataSetID(kRunGroup);
    return id.isNull() ? measurement->GetCurrentDataSetID() : id;
}

// Picks the run for a source that came without a data set id. The rules are tried in order and the
// first id found wins: the other input's run (bit 2), the latest run for an unbound input (bit 1),
// the input's present run (bit 4), then the rule for a changed source. With mode 3, binding the
// second of two inputs takes the first one's run if the new source has it, otherwise the latest. A
// null id means that no rule applied.
QUuid ZDataBundle::ChooseDataSet(ZDataInput& input, ZData::IDataSource* source, bool keepData) const
{
    auto* measurement = dynamic_cast<ZData::IDataMeasurement*>(source);
    if (!measurement)
        return QUuid();
    const int type = source->GetDataSourceType();
    if (type == ZData::ToCode(ZData::DataSourceType::Index))
        return WellKnownDataSetId1006;
    if (type == ZData::ToCode(ZData::DataSourceType::Frequency))
        return WellKnownDataSetId1008;
    const auto latest = [source] { return LatestRunOf(source); };
    QUuid id;
    // Applies with exactly two inputs, where "the other one" is clear, and only if the new source
    // has that run; this keeps X and Y on the same run.
    if ((m_genericTokenMode & 2) && GetInputCount() == 2) {
        const ZDataInput* other = m_inputs[input.GetInputIndex() == 0 ? 1 : 0].get();
        if (other->GetDataSet() && measurement->GetDataSetInfo(other->GetDataSet()->GetDataSetID()))
            id = other->GetDataSet()->GetDataSetID();
    }
    if (id.isNull() && (m_genericTokenMode & 1) && !input.GetDataSource() && !keepData)
        id = latest();
    if (id.isNull() && (m_genericTokenMode & 4) && input.GetDataSet())
        id = input.GetDataSet()->GetDataSetID();
    // For an input moving from one column to another in any nonzero mode: it stays on its run if
    // the new column has it, and otherwise goes to the latest.
    if (id.isNull() && input.GetDataSource() && input.GetDataSource() != source && m_genericTokenMode != 0) {
        const QUuid current = input.GetDataSet() ? input.GetDataSet()->GetDataSetID() : QUuid();
        id = !current.isNull() && measurement->GetDataSetInfo(current) ? current : latest();
    }
    return id;
}

// Central rebinding of an input: choose the source and run, rebuild the chain quietly, call the
// hooks, raise the events, then repair what depends on the source. useIdAsGiven takes a null id
// literally instead of choosing a run. raiseEvents adds the set or cleared events to the changed
// ones, and replace turns the source's changed event into a replaced one.
void ZDataBundle::SetInputSource(int index, ZData::IDataSource* source, const QUuid& dataSetId,
                                 bool useIdAsGiven, bool raiseEvents, bool keepData, bool replace)
{
    ZDataInput* input = GetDataInput(index);
    // A torn-down bundle takes no new source, but null must still pass so that ClearInputs can
    // unbind.
    if (!input || (m_tornDown && source))
        return;
    // An independent column (time, index, frequency, wavelength) is read
    // through the bundle's own column of its kind, which serves the bundle's
    // columns; where none can be made the input reads the column itself.
    if (source && IsIndependentColumn(source->GetDataSourceType())) {
        if (auto* independent = dynamic_cast<ZData::IIndependentMeasurement*>(source)) {
            // From here the input is bound to the bundle's own column, so its data source can be
            // another object than the one the caller passed.
            if (ZData::IDataSource* own = GetGenericTokenSource(independent->GetIndependentKind()))
                source = own;
        }
        // Looked up again, since making the bundle's column may have changed the inputs.
        input = GetDataInput(index);
        if (!input)
            return;
    }
    // Taken before the change, because the comparisons and event arguments below need the old
    // values.
    ZData::IDataSource* oldSource = input->GetDataSource();
    ZData::IDataInfo* oldDataSet = input->GetDataSet();
    const QUuid id =
        useIdAsGiven || !dataSetId.isNull() ? dataSetId : ChooseDataSet(*input, source, keepData);

    // No scan may read the chain while it is rebuilt.
    CancelInterpolationOfInput(input);
    const bool wasLoading = m_loading;
    // Holds back the gated events, such as unit and adapter changes, that rebuilding the chain may
    // cause. The earlier value is restored so that a load around this call stays in force.
    m_loading = true;
    input->SetDataSource(source, id, true);
    m_loading = wasLoading;

    ZData::IDataSource* newSource = input->GetDataSource();
    ZData::IDataInfo* newDataSet = input->GetDataSet();
    const bool sourceChanged = newSource != oldSource;
    const bool dataSetChanged = newDataSet != oldDataSet;
    // The time column's aligned caches belong to the former rows, so a new source or run makes
    // them invalid.
    if ((sourceChanged || dataSetChanged) && m_timeInput)
        m_timeInput->DeleteAlignedCaches();
    if (sourceChanged)
        OnInputSourceChanged(index);
    if (dataSetChanged)
        OnInputDataSetChanged(index);
    // The hooks above may have removed or moved the input, so it must still be at this index
    // before its selection adapter is refreshed; the preview below makes the same test.
    if ((sourceChanged || dataSetChanged) && !m_tornDown && GetDataInput(index) == input)
        RefreshSelectionAdapter(index);
    if ((sourceChanged || dataSetChanged) && m_adapters->m_previewEnabled && !m_tornDown &&
        GetDataInput(index) == input)
        UpdatePreview(index);

    // Subscribers may rebind or release the bundle; each raise is followed
    // by a check that the bundle still stands.
    const auto standing = [this, alive = m_alive] { return *alive && !m_tornDown; };
    // The check defined above keeps its own copy of m_alive and tests it first, because m_tornDown
    // must not be read once a subscriber has deleted the bundle. A raise that ends the bundle ends
    // this method too.
    if (sourceChanged) {
        if (replace) {
            ZData::ZInputDataSourceReplacedEventArgs args(index, newSource, oldSource, replace);
            RaiseInputDataSourceReplaced(args);
        } else {
            ZData::ZInputDataSourceChangedEventArgs args(index, newSource, oldSource);
            RaiseInputDataSourceChanged(args);
        }
        if (!standing())
            return;
    }
    // The data set is compared apart from the source, so changing the run of the same column
    // raises this event alone.
    if (dataSetChanged) {
        ZData::ZInputDataSetChangedEventArgs args(index, newDataSet ? newDataSet->GetDataSetID() : QUuid(),
                                                  ReadOf(newDataSet), ReadOf(oldDataSet));
        RaiseInputDataSetChanged(args);
        if (!standing())
            return;
    }
    // These follow both changed events. Whether the new value is null decides between set and
    // cleared.
    if (raiseEvents) {
        if (sourceChanged) {
            ZData::ZInputDataSourceChangedEventArgs args(index, newSource, oldSource);
            if (newSource)
                RaiseInputDataSourceSet(args);
            else
                RaiseInputDataSourceCleared(args);
            if (!standing())
                return;
        }
        if (dataSetChanged) {
            ZData::ZInputDataSetChangedEventArgs args(index,
                                                      newDataSet ? newDataSet->GetDataSetID() : QUuid(),
                                                      ReadOf(newDataSet), ReadOf(oldDataSet));
            if (newDataSet)
                RaiseInputDataSetSet(args);
            else
                RaiseInputDataSetCleared(args);
            if (!standing())
                return;
        }
    }
    // The input may be gone or renumbered after the raises.
    input = GetDataInput(index);
    // If a subscriber bound the input to another source, that nested call has done the work below,
    // and going on would apply the older source's units.
    if (!input || input->GetDataSource() != newSource)
        return;

    // The unit converter every bound input carries.
    if (newSource && !input->GetUnitConverter()) {
        // A new converter starts in the source's default unit. One that exists already gets just
        // the new base unit below, so a unit chosen earlier outlasts a change of column.
        auto* converter = new ZUnitConverterAdapter();
        converter->SetBaseUnit(newSource->GetBaseUnit());
        converter->SetConverterUnit(newSource->GetDefaultUnit());
        input->AddUpstreamAdapter(converter);
    } else if (newSource && sourceChanged) {
        QWriteLocker chain(&m_chainLock);
        input->GetUnitConverter()->SetBaseUnit(newSource->GetBaseUnit());
    }
    UpdateDateOffset(*input);
    // Passed again because the input now reads another source. The alignment reset comes last,
    // when converter, date offset and access mode are in place, as the rows depend on them.
    input->SetDataSetAccessMode(RestingBurstState());
    // A column of another run: its statistics start over.
    if (dataSetChanged && newDataSet)
        input->RecalculateStatistics();
    m_genericColumns->MakeTimeColumnWhenAligning();
    if (sourceChanged || dataSetChanged)
        ResetAlignment(5, 0, false);
}

// The old offset adapter is removed before the conditions are tested, so a column that no longer
// needs one loses it and repeated calls do not add offsets up.
void ZDataBundle::UpdateDateOffset(ZDataInput& input)
{
    // The date offset of a date-time column: the run's start, in the
    // seconds the column's values count in.
    input.RemoveAdapterOfType(ZAdapterOffset::DateOffsetType);
    ZData::IDataSource* source = input.GetDataSource();
    ZData::IDataInfo* dataSet = input.GetDataSet();
    if (source && dataSet && source->GetDataSourceType() == ZData::ToCode(ZData::DataSourceType::Time) &&
        source->GetDataSetsTrackRuns() && input.HasDataSetSource()) {
        auto* independent = dynamic_cast<ZData::IIndependentMeasurement*>(source);
        // The division below is done in whole numbers and drops the milliseconds: a start at
        // 86401500 ms gives an offset of 86401.0. An invalid start time leaves the input without
        // an offset.
        const QDateTime start = dataSet->GetStartTime();
        if (independent &&
            independent->GetIndependentKind() == ZData::IIndependentMeasurement::kDateTimeKind &&
            start.isValid())
            input.AddUpstreamAdapter(
                new ZAdapterOffset(ZAdapterOffset::DateOffsetType, double(start.toMSecsSinceEpoch() / 1000)));
    }
}

bool ZDataBundle::IsInputTimeWithDate(int index) const
{
    const ZDataInput* input = GetDataInput(index);
    const auto* independent =
        input ? dynamic_cast<const ZData::IIndependentMeasurement*>(input->GetDataSource()) : nullptr;
    // Looks at the kind of column alone. It can be true while GetInputDateOffset gives 0.0, for
    // instance when the input has no data set.
    return independent && independent->GetIndependentKind() == ZData::IIndependentMeasurement::kDateTimeKind;
}

double ZDataBundle::GetInputDateOffset(int index) const
{
    ZDataInput* input = GetDataInput(index);
    const ZDataAdapter* found =
        input ? input->FindAdapterOfType(ZAdapterOffset::DateOffsetType, true) : nullptr;
    // The match on the type code is what permits the static cast. Without such an adapter 0.0 is
    // returned, which changes nothing when subtracted.
    return found ? static_cast<const ZAdapterOffset*>(found)->GetOffset() : 0.0;
}

void ZDataBundle::ReplaceInputSources(const QUuid& replaced, const QUuid& replacing, bool replace)
{
    // The owner decides whether the columns of its bundle may be exchanged; without an owner
    // nothing is replaced.
    if (m_tornDown || !m_owner || !m_owner->AcceptsSourceReplacement())
        return;
    ZDataRepository* repository = ZDataRepository::Instance();
    ZData::IDataSource* target = repository ? repository->FindDataSource(replacing) : nullptr;
    if (!target)
        return;
    // Inputs on the replaced column move to the target if both have the same generic type. No data
    // set id is given, so ChooseDataSet applies: in a nonzero token mode an input can keep its run
    // if the target has it. The set and cleared events are left out.
    for (int i = 0; i < GetInputCount(); ++i) {
        ZData::IDataSource* source = m_inputs[size_t(i)]->GetDataSource();
        if (source && source != target && source->GetEUID() == replaced &&
            source->GetGenericType() == target->GetGenericType())
            SetInputSource(i, target, QUuid(), false, false, true, replace);
        // Subscribers may have torn the bundle down during the exchange, so this is tested before
        // the next input.
        if (m_tornDown)
            return;
    }
}

ZDataToken ZDataBundle::GetInputToken(int index) const
{
    ZDataInput* input = GetDataInput(index);
    return input ? input->GetToken() : ZDataToken();
}

bool ZDataBundle::IsInputUnbound(int index) const
{
    ZDataInput* input = GetDataInput(index);
    // A bad index counts as unbound.
    return !input || !input->GetDataSource();
}

void ZDataBundle::SetInputUnit(int index, ZData::UnitType unit)
{
    ZDataInput* input = GetDataInput(index);
    // Without a source there is no base unit to convert from, so the request is dropped and not
    // remembered.
    if (!input || !input->GetDataSource())
        return;
    ZUnitConverterAdapter* converter = input->GetUnitConverter();
    if (!converter) {
        // Made in the source's default unit first, so that the event below can report that unit as
        // the old one.
        converter = new ZUnitConverterAdapter();
        converter->SetBaseUnit(input->GetDataSource()->GetBaseUnit());
        converter->SetConverterUnit(input->GetDataSource()->GetDefaultUnit());
        input->AddUpstreamAdapter(converter);
    }
    const ZData::UnitType old = converter->GetConverterUnit();
    if (old == unit)
        return;
    {
        // The lock covers the change alone. It is released before the reset and the event, whose
        // code may need to read the chain.
        QWriteLocker chain(&m_chainLock);
        converter->SetConverterUnit(unit);
    }
    // The rows are aligned again before subscribers hear of the unit, so a handler that reads at
    // once does not get rows in the old unit.
    if (input->HasDataSetSource())
        ResetAlignment(2, 0, false);
    ZData::ZInputUnitChangedEventArgs args(index, old, unit);
    RaiseInputUnitChanged(args);
}

// ---- modes -----------------------------------------------------------------------------------------------

void ZDataBundle::ApplyAlignmentMode(uint32_t mode)
{
    // The value is unsigned, so a negative number passed in becomes a large one and is refused
    // with the others above 3.
    if (mode > 3 || mode == m_alignmentMode)
        return;
    m_alignmentMode = mode;
    ResetAlignment(3, 0, false);
}

void ZDataBundle::SetAllInputTrackingMode(int mode)
{
    if (mode < 0 || mode > 3)
        return;
    // Kept for CreateInput as well: mode 2 set on an empty bundle is the mode its first input
    // starts with.
    m_allInputTrackingMode = mode;
    for (const auto& input : m_inputs)
        input->SetTrackingMode(mode);
}

void ZDataBundle::Hold()
{
    if (m_held)
        return;
    // Stored besides being passed on, so that inputs made later start held.
    m_held = true;
    for (const auto& input : m_inputs)
        input->SetHeld(true);
}

void ZDataBundle::SetAllInputsStayOnDataSet(bool stay)
{
    ZDataBundle::SetAllInputTrackingMode(stay ? ZDataInput::StayOnDataSet : ZDataInput::FollowLatest);
}

void ZDataBundle::SetInputTrackingMode(int index, int mode)
{
    // Changes this input alone; the mode kept for new inputs stays as it was.
    if (ZDataInput* input = GetDataInput(index); input && mode >= 0 && mode <= 3)
        input->SetTrackingMode(mode);
}

int ZDataBundle::GetInputTrackingMode(int index) const
{
    ZDataInput* input = GetDataInput(index);
    // 0 is also a valid mode, so the result does not tell a bad index from an input in mode 0.
    return input ? input->GetTrackingMode() : 0;
}

// ---- reading
// ------------------------------------------------------------------------------------------------

uint32_t ZDataBundle::GetInputValueCount(int index) const
{
    ZDataInput* input = GetDataInput(index);
    return input ? input->GetDataCount() : 0;
}

DataError ZDataBundle::ReadInputValueAt(int index, uint32_t at, ZDataValue& value) const
{
    // Read through the input's chain, so the value comes as its adapters leave it, with the unit
    // conversion and date offset applied.
    ZDataInput* input = GetDataInput(index);
    return input ? input->GetDataAtIndex(at, value) : DataError::InputIndexInvalid;
}

DataError ZDataBundle::ReadInputRangeAt(int index, uint32_t first, uint32_t& count,
                                        QVector<ZDataValue>& values) const
{
    ZDataInput* input = GetDataInput(index);
    return input ? input->GetDataAtIndices(first, count, values) : DataError::InputIndexInvalid;
}

int ZDataBundle::GetAlignedCount() const
{
    // Without alignment the rows are the first input's own, counted at the time of the call. With
    // it, the count is the one the alignment last stored.
    if (!NeedsAlignment())
        return m_inputs.empty() ? 0 : int(m_inputs.front()->GetDataCount());
    return m_alignment->m_alignedCount;
}

// ---- tasks
// -----------------------------------------------------------------------------------------------------

void ZDataBundle::QueueTask(int kind, std::unique_ptr<ZEventArgs> args)
{
    // A torn-down bundle takes no tasks; the arguments passed in are destroyed on return.
    if (m_tornDown)
        return;
    // Attribute updates with equal arguments are queued once. Leaving early is enough, because the
    // earlier task has already started the timer. Tasks of other kinds are added without this
    // check.
    if (kind == UpdateAttributeTask) {
        const auto* update = dynamic_cast<const ZUpdateAlignedDataAttributeTaskArgs*>(args.get());
        for (const ZDataBundle::Task& task : m_tasks) {
            const auto* queued = dynamic_cast<const ZUpdateAlignedDataAttributeTaskArgs*>(task.args.get());
            if (task.kind == UpdateAttributeTask && update && queued && *queued == *update)
                return;
        }
    }
    m_tasks.push_back(ZDataBundle::Task{kind, std::move(args)});
    m_taskTimer.Start();
}

void ZDataBundle::QueueSelectionTask(int ownKind, const ZSelection& selection)
{
    // An input matches when it shows the token's column and, if the token names a data set, that
    // run too. A token for column A without a run matches A on whatever run is shown; one for A on
    // run 2 does not match an input on run 3. A null column id matches no input.
    const ZDataToken& token = selection.GetToken();
    const auto shows = [&token](const std::unique_ptr<ZDataInput>& input) {
        const ZDataToken shown = input->GetToken();
        return !token.GetEUID().isNull() && shown.GetEUID() == token.GetEUID() &&
               (token.GetDataSetID().isNull() || shown.GetDataSetID() == token.GetDataSetID());
    };
    if (std::none_of(m_inputs.begin(), m_inputs.end(), shows))
        return;
    QueueTask(UpdateAttributeTask,
              std::make_unique<ZUpdateAlignedDataAttributeTaskArgs>(token, int(selection.GetLowIndex()),
                                                                    int(selection.GetHighIndex()), ownKind));
}

void ZDataBundle::OnTaskTimer(ZTimer&, ZTimerElapsedEventArgs&)
{
    // The timer repeats, so without this it would go on ticking over an empty queue until the next
    // teardown.
    m_taskTimer.Stop();
    // The tasks refresh attributes the alignment copies; with the rows read
    // through the inputs there is nothing kept to refresh, so they are done.
    m_tasks.clear();
}

void ZDataBundle::OnErrorOptionsChanged(ZDataInput&, ZData::ZErrorOptionsChangedEventArgs& args)
{
    RaiseErrorOptionsChanged(args);
}

// ---- raising
// ------------------------------------------------------------------------------------------------------------

void ZDataBundle::RaiseBundleDataChanged(ZData::ZBundleDataChangedEventArgs& args)
{
    // The last argument gates the event: true drops it while m_loading is set. It is true for
    // data, unit, number formatter and adapter changes, which rebuilding a chain can cause as a
    // side effect.
    Raise(GetPublicInterface().BundleDataChanged, args, true);
}
void ZDataBundle::RaiseInputSourceUnitChanged(ZData::ZInputUnitChangedEventArgs& args)
{
    Raise(GetPublicInterface().InputSourceUnitChanged, args, true);
}
void ZDataBundle::RaiseInputUnitChanged(ZData::ZInputUnitChangedEventArgs& args)
{
    Raise(GetPublicInterface().InputUnitChanged, args, true);
}
void ZDataBundle::RaiseInputDataSetFollowed(ZData::ZInputDataSetChangedEventArgs& args)
{
    // Not gated: events about an input's source or data set get through during loading as well,
    // since they tell subscribers which column and run they are dealing with.
    Raise(GetPublicInterface().InputDataSetFollowed, args, false);
}
void ZDataBundle::RaiseInputDataSetDeleted(ZData::ZInputDataSetDeletedEventArgs& args)
{
    Raise(GetPublicInterface().InputDataSetDeleted, args, false);
}
void ZDataBundle::RaiseInputDataSetRestored(ZData::ZInputDataSetChangedEventArgs& args)
{
    Raise(GetPublicInterface().InputDataSetRestored, args, false);
}
void ZDataBundle::RaiseInputDataSourceSet(ZData::ZInputDataSourceChangedEventArgs& args)
{
    Raise(GetPublicInterface().InputDataSourceSet, args, false);
}
void ZDataBundle::RaiseInputDataSourceCleared(ZData::ZInputDataSourceChangedEventArgs& args)
{
    Raise(GetPublicInterface().InputDataSourceCleared, args, false);
}
void ZDataBundle::RaiseInputDataSetSet(ZData::ZInputDataSetChangedEventArgs& args)
{
    Raise(GetPublicInterface().InputDataSetSet, args, false);
}
void ZDataBundle::RaiseInputDataSetCleared(ZData::ZInputDataSetChangedEventArgs& args)
{
    Raise(GetPublicInterface().InputDataSetCleared, args, false);
}
void ZDataBundle::RaiseInputDataSourceDeleted(ZData::ZInputDataSourceDeletedEventArgs& args)
{
    Raise(GetPublicInterface().InputDataSourceDeleted, args, false);
}
void ZDataBundle::RaiseInputDataSourceRestored(ZData::ZInputDataSourceChangedEventArgs& args)
{
    Raise(GetPublicInterface().InputDataSourceRestored, args, false);
}
void ZDataBundle::RaiseInputDataSourceTypeChanging(ZData::ZInputDataSourceTypeChangingEventArgs& args)
{
    Raise(GetPublicInterface().InputDataSourceTypeChanging, args, false);
}
void ZDataBundle::RaiseInputDataSourceChanged(ZData::ZInputDataSourceChangedEventArgs& args)
{
    Raise(GetPublicInterface().InputDataSourceChanged, args, false);
}
void ZDataBundle::RaiseInputDataSourceReplaced(ZData::ZInputDataSourceReplacedEventArgs& args)
{
    Raise(GetPublicInterface().InputDataSourceReplaced, args, false);
}
void ZDataBundle::RaiseInputDataSetChanged(ZData::ZInputDataSetChangedEventArgs& args)
{
    Raise(GetPublicInterface().InputDataSetChanged, args, false);
}
void ZDataBundle::RaiseInputNumberFormatterChanged(ZData::ZInputNumberFormatterChangedEventArgs& args)
{
    // Gated, like the adapter event below, so a rebinding is not reported as a string of separate
    // changes.
    Raise(GetPublicInterface().InputNumberFormatterChanged, args, true);
}
void ZDataBundle::RaiseInputAdapterChanged(ZData::ZInputAdapterChangedEventArgs& args)
{
    Raise(GetPublicInterface().InputAdapterChanged, args, true);
}
void ZDataBundle::RaiseErrorOptionsChanged(ZData::ZErrorOptionsChangedEventArgs& args)
{
    // Not gated, so a change of error options made during loading is still reported.
    Raise(GetPublicInterface().ErrorOptionsChanged, args, false);
}

ZData::IDataRead* ZDataBundle::ReadOf(ZData::IDataInfo* dataSet)
{
    // Null for a missing data set lets event arguments be built for an input that has just been
    // bound or cleared, where one side has nothing to read.
    return dataSet ? dataSet->GetDataRead() : nullptr;
}
