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
#include "Foundation/ZXmlHelpers.h"

#include <QDomDocument>
#include <QDomElement>

#include <algorithm>

using ZData::DataError;

const QUuid ZDataBundle::WellKnownTimeDataSetId = ZData::ReservedDataSetID;
const QUuid ZDataBundle::WellKnownDataSetId1006{QStringLiteral("{af301ef8-d96e-4f20-91b8-e0de8a42b7a4}")};
const QUuid ZDataBundle::WellKnownDataSetId1008{QStringLiteral("{c5afb57e-0eaf-42a5-b765-80343c225c82}")};

namespace {

constexpr int kRunGroup = 1;
constexpr int kCalibrationGroup = 0x600;

} // namespace

ZDataBundle::ZDataBundle(ZData::IDataBundleOwner* owner)
    : m_taskTimer(ZTimer::Repeating), m_bundleId(QUuid::createUuid()), m_changeTimer(ZTimer::Repeating),
      m_owner(owner)
{
    m_changeTimer.Stop();
    m_changeTimer.SetInterval(1);
    m_changeTimer.Elapsed.AddHandler(MakeDelegate(this, &ZDataBundle::OnChangeTimer));
    m_taskTimer.SetInterval(10);
    m_taskTimer.Elapsed.AddHandler(MakeDelegate(this, &ZDataBundle::OnTaskTimer));
    if (ZDataRepository* repository = ZDataRepository::Instance()) {
        // The collection under way when the bundle is made, as its event
        // would tell it (the previews are planned at the next one).
        const ZData::ZDataCollectionState& state = repository->GetCollectionState();
        m_collectionMode = state.samplingMode;
        m_previousCollectionMode = state.previousSamplingMode;
        m_collectingRunId = state.runId;
        m_previewWindow = state.startTime;
        m_fixedPreviewWindow = state.startSet;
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
    m_collectionMode = args.GetSamplingMode();
    m_previousCollectionMode = args.GetPreviousSamplingMode();
    if (!m_tornDown)
        PlanPreviewsForCollection(args);
}

ZDataBundle::~ZDataBundle()
{
    Teardown();
    // Followers take their adapters out now, while every chain stands.
    if (IBundleDetail::Deleted.GetHandlerCount() > 0)
        IBundleDetail::Deleted.Raise(*this);
    *m_alive = false;
    ClearInputs();
}

template <class Event, class Args> void ZDataBundle::Raise(Event& event, Args& args, bool gated)
{
    if (m_tornDown || (gated && m_loading) || event.GetHandlerCount() == 0)
        return;
    event.Raise(GetPublicInterface(), args);
}

// ---- lifetime -------------------------------------------------------------------------------

void ZDataBundle::Teardown()
{
    if (m_tornDown)
        return;
    m_tearingDown = true;
    // No statistics worker outlives the bundle's retirement: a retired
    // bundle waits for its deferred deletion with its workers joined.
    StopAllInputStatistics();
    FollowSelectionScope(false);
    m_listeners.clear();
    m_deletionStack.clear();
    m_inclusionStack.clear();
    m_changes.clear();
    m_interpolation.reset();
    m_changeTimer.Stop();
    m_taskTimer.Stop();
    m_tasks.clear();
    ReleaseGenericTokenSources();
    m_tornDown = true;
}

void ZDataBundle::AnnounceDeletion()
{
    Teardown();
    ZData::IDataBundle& bundle = GetPublicInterface();
    if (bundle.BundleDeleted.GetHandlerCount() > 0) {
        ZData::ZDataBundleDeletedEventArgs args(&bundle);
        bundle.BundleDeleted.Raise(bundle, args);
    }
    if (IBundleDetail::Deleted.GetHandlerCount() > 0) {
        IBundleDetail::Deleted.Raise(*this);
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
    return index >= 0 && index < GetInputCount() ? m_inputs[size_t(index)].get() : nullptr;
}

ZData::IDataSource* ZDataBundle::GetInputDataSource(int index) const
{
    ZDataInput* input = GetDataInput(index);
    return input ? input->GetDataSource() : nullptr;
}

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
    if (mode < 0 || mode > 2 || mode == m_burstMode)
        return;
    m_burstMode = mode;
    PassBurstState(RestingBurstState());
    if (AnyDataSetInput())
        ResetAlignment(7, 0, false);
}

void ZDataBundle::SetAcquisition(bool acquisition)
{
    if (acquisition == m_acquisition)
        return;
    m_acquisition = acquisition;
    PassBurstState(RestingBurstState());
}

// ---- inputs ----------------------------------------------------------------------------------------

ZDataInput* ZDataBundle::CreateInput()
{
    auto input = std::make_unique<ZDataInput>(this);
    input->SetInputIndex(GetInputCount());
    input->SetTrackingMode(m_allInputTrackingMode);
    input->SetFrozen(m_frozen);
    m_inputs.push_back(std::move(input));
    return m_inputs.back().get();
}

int ZDataBundle::AddInput(const ZDataToken&)
{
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
    CancelInterpolationOfInput(m_inputs[size_t(index)].get());
    for (int later = index + 1; later < GetInputCount(); ++later)
        m_inputs[size_t(later)]->SetInputIndex(later - 1);
    SetInputSource(index, nullptr, QUuid(), true, !m_tearingDown, false, false);
    if (index >= GetInputCount())
        return;
    std::unique_ptr<ZDataInput> removed = std::move(m_inputs[size_t(index)]);
    m_inputs.erase(m_inputs.begin() + index);
    if (m_referenceInput == removed.get())
        m_referenceInput = nullptr;
    ResetAlignment(4, 0, true);
}

void ZDataBundle::ClearInputs()
{
    const bool wasClearing = m_clearing;
    m_clearing = true;
    // The independent columns hear of the whole removal at its end.
    const std::vector<ZData::IDataSource*> generic = m_genericSources;
    for (ZData::IDataSource* source : generic) {
        if (auto* independent = dynamic_cast<ZData::IIndependentMeasurement*>(source))
            independent->DeferAssociationUpdates();
    }
    while (!m_inputs.empty())
        RemoveInput(0);
    if (m_timeInput) {
        m_timeInput->SetDataSource(nullptr, QUuid());
        m_timeInput.reset();
    }
    for (ZData::IDataSource* source : generic) {
        // A column deleted meanwhile has left the list.
        auto* independent =
            std::find(m_genericSources.begin(), m_genericSources.end(), source) != m_genericSources.end()
                ? dynamic_cast<ZData::IIndependentMeasurement*>(source)
                : nullptr;
        if (independent)
            independent->ResumeAssociationUpdates();
    }
    m_alignedCount = 0;
    m_lastAlignedIndex = -1;
    m_referenceInput = nullptr;
    m_clearing = wasClearing;
}

// ---- binding ------------------------------------------------------------------------------------------

void ZDataBundle::SetInputToken(int index, const ZDataToken& token)
{
    ZDataInput* input = GetDataInput(index);
    if (!input)
        return;
    ZData::IDataSource* source = nullptr;
    QUuid dataSetId = token.GetDataSetID();
    // The placeholder is read when a token comes, never copied into a static
    // of this library, which may be made before the repository's.
    if (!dataSetId.isNull() && dataSetId == ZDataRepository::PlaceholderEUID) {
        source = input->GetDataSource();
        dataSetId = QUuid();
    } else if (!token.GetEUID().isNull()) {
        if (ZDataRepository* repository = ZDataRepository::Instance())
            source = repository->FindDataSource(token.GetEUID());
    }
    SetInputSource(index, source, dataSetId, false, true, false, false);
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
    ZDataAdapter* raw = adapter.release();
    input->AddUpstreamAdapter(raw);
    // A rank that does not fit leaves the adapter out; nothing may leak.
    if (!raw->GetDownstreamAdapter())
        delete raw;
}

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
    const auto latest = [measurement] {
        const QUuid id = measurement->GetLatestDataSetID(kRunGroup);
        return id.isNull() ? measurement->GetCurrentDataSetID() : id;
    };
    QUuid id;
    if ((m_genericTokenMode & 2) && GetInputCount() == 2) {
        const ZDataInput* other = m_inputs[input.GetInputIndex() == 0 ? 1 : 0].get();
        if (other->GetDataSet() && measurement->GetDataSetInfo(other->GetDataSet()->GetDataSetID()))
            id = other->GetDataSet()->GetDataSetID();
    }
    if (id.isNull() && (m_genericTokenMode & 1) && !input.GetDataSource() && !keepData)
        id = latest();
    if (id.isNull() && (m_genericTokenMode & 4) && input.GetDataSet())
        id = input.GetDataSet()->GetDataSetID();
    if (id.isNull() && input.GetDataSource() && input.GetDataSource() != source && m_genericTokenMode != 0) {
        const QUuid current = input.GetDataSet() ? input.GetDataSet()->GetDataSetID() : QUuid();
        id = !current.isNull() && measurement->GetDataSetInfo(current) ? current : latest();
    }
    return id;
}

void ZDataBundle::SetInputSource(int index, ZData::IDataSource* source, const QUuid& dataSetId,
                                 bool useIdAsGiven, bool raiseEvents, bool keepData, bool replace)
{
    ZDataInput* input = GetDataInput(index);
    if (!input || (m_tornDown && source))
        return;
    // An independent column (time, index, frequency, wavelength) is read
    // through the bundle's own column of its kind, which serves the bundle's
    // columns; where none can be made the input reads the column itself.
    if (source && IsIndependentColumn(source->GetDataSourceType())) {
        if (auto* independent = dynamic_cast<ZData::IIndependentMeasurement*>(source)) {
            if (ZData::IDataSource* own = GetGenericTokenSource(independent->GetIndependentKind()))
                source = own;
        }
        input = GetDataInput(index);
        if (!input)
            return;
    }
    ZData::IDataSource* oldSource = input->GetDataSource();
    ZData::IDataInfo* oldDataSet = input->GetDataSet();
    const QUuid id =
        useIdAsGiven || !dataSetId.isNull() ? dataSetId : ChooseDataSet(*input, source, keepData);

    // No scan may read the chain while it is rebuilt.
    CancelInterpolationOfInput(input);
    const bool wasLoading = m_loading;
    m_loading = true;
    input->SetDataSource(source, id, true);
    m_loading = wasLoading;

    ZData::IDataSource* newSource = input->GetDataSource();
    ZData::IDataInfo* newDataSet = input->GetDataSet();
    const bool sourceChanged = newSource != oldSource;
    const bool dataSetChanged = newDataSet != oldDataSet;
    if ((sourceChanged || dataSetChanged) && m_timeInput)
        m_timeInput->DeleteAlignedCaches();
    if (sourceChanged)
        OnInputSourceChanged(index);
    if (dataSetChanged)
        OnInputDataSetChanged(index);
    if ((sourceChanged || dataSetChanged) && !m_tornDown && GetDataInput(index) == input)
        RefreshSelectionAdapter(index);
    if ((sourceChanged || dataSetChanged) && m_previewEnabled && !m_tornDown && GetDataInput(index) == input)
        UpdatePreview(index);

    // Subscribers may rebind or release the bundle; each raise is followed
    // by a check that the bundle still stands.
    const auto standing = [this, alive = m_alive] { return *alive && !m_tornDown; };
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
    if (dataSetChanged) {
        ZData::ZInputDataSetChangedEventArgs args(index, newDataSet ? newDataSet->GetDataSetID() : QUuid(),
                                                  ReadOf(newDataSet), ReadOf(oldDataSet));
        RaiseInputDataSetChanged(args);
        if (!standing())
            return;
    }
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
    if (!input || input->GetDataSource() != newSource)
        return;

    // The unit converter every bound input carries.
    if (newSource && !input->GetUnitConverter()) {
        auto* converter = new ZUnitConverterAdapter();
        converter->SetBaseUnit(newSource->GetBaseUnit());
        converter->SetConverterUnit(newSource->GetDefaultUnit());
        input->AddUpstreamAdapter(converter);
    } else if (newSource && sourceChanged) {
        QWriteLocker chain(&m_chainLock);
        input->GetUnitConverter()->SetBaseUnit(newSource->GetBaseUnit());
    }
    UpdateDateOffset(*input);
    input->SetDataSetAccessMode(RestingBurstState());
    // A column of another run: its statistics start over.
    if (dataSetChanged && newDataSet)
        input->RecalculateStatistics();
    MakeTimeColumnWhenAligning();
    if (sourceChanged || dataSetChanged)
        ResetAlignment(5, 0, false);
}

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
    return independent && independent->GetIndependentKind() == ZData::IIndependentMeasurement::kDateTimeKind;
}

double ZDataBundle::GetInputDateOffset(int index) const
{
    ZDataInput* input = GetDataInput(index);
    const ZDataAdapter* found =
        input ? input->FindAdapterOfType(ZAdapterOffset::DateOffsetType, true) : nullptr;
    return found ? static_cast<const ZAdapterOffset*>(found)->GetOffset() : 0.0;
}

void ZDataBundle::ReplaceInputSources(const QUuid& replaced, const QUuid& replacing, bool replace)
{
    if (m_tornDown || !m_owner || !m_owner->AcceptsSourceReplacement())
        return;
    ZDataRepository* repository = ZDataRepository::Instance();
    ZData::IDataSource* target = repository ? repository->FindDataSource(replacing) : nullptr;
    if (!target)
        return;
    for (int i = 0; i < GetInputCount(); ++i) {
        ZData::IDataSource* source = m_inputs[size_t(i)]->GetDataSource();
        if (source && source != target && source->GetEUID() == replaced &&
            source->GetGenericType() == target->GetGenericType())
            SetInputSource(i, target, QUuid(), false, false, true, replace);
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
    return !input || !input->GetDataSource();
}

void ZDataBundle::SetInputUnit(int index, ZData::UnitType unit)
{
    ZDataInput* input = GetDataInput(index);
    if (!input || !input->GetDataSource())
        return;
    ZUnitConverterAdapter* converter = input->GetUnitConverter();
    if (!converter) {
        converter = new ZUnitConverterAdapter();
        converter->SetBaseUnit(input->GetDataSource()->GetBaseUnit());
        converter->SetConverterUnit(input->GetDataSource()->GetDefaultUnit());
        input->AddUpstreamAdapter(converter);
    }
    const ZData::UnitType old = converter->GetConverterUnit();
    if (old == unit)
        return;
    {
        QWriteLocker chain(&m_chainLock);
        converter->SetConverterUnit(unit);
    }
    if (input->HasDataSetSource())
        ResetAlignment(2, 0, false);
    ZData::ZInputUnitChangedEventArgs args(index, old, unit);
    RaiseInputUnitChanged(args);
}

// ---- modes -----------------------------------------------------------------------------------------------

void ZDataBundle::ApplyAlignmentMode(uint32_t mode)
{
    if (mode > 3 || mode == m_alignmentMode)
        return;
    m_alignmentMode = mode;
    ResetAlignment(3, 0, false);
}

void ZDataBundle::SetAllInputTrackingMode(int mode)
{
    if (mode < 0 || mode > 3)
        return;
    m_allInputTrackingMode = mode;
    for (const auto& input : m_inputs)
        input->SetTrackingMode(mode);
}

void ZDataBundle::SetAllInputsStayOnDataSet(bool stay)
{
    ZDataBundle::SetAllInputTrackingMode(stay ? ZDataInput::StayOnDataSet : ZDataInput::FollowLatest);
}

void ZDataBundle::SetInputTrackingMode(int index, int mode)
{
    if (ZDataInput* input = GetDataInput(index); input && mode >= 0 && mode <= 3)
        input->SetTrackingMode(mode);
}

int ZDataBundle::GetInputTrackingMode(int index) const
{
    ZDataInput* input = GetDataInput(index);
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
    if (!NeedsAlignment())
        return m_inputs.empty() ? 0 : int(m_inputs.front()->GetDataCount());
    return m_alignedCount;
}

// ---- tasks
// -----------------------------------------------------------------------------------------------------

void ZDataBundle::QueueTask(int kind, std::unique_ptr<ZEventArgs> args)
{
    if (m_tornDown)
        return;
    if (kind == UpdateAttributeTask) {
        const auto* update = dynamic_cast<const ZUpdateAlignedDataAttributeTaskArgs*>(args.get());
        for (const Task& task : m_tasks) {
            const auto* queued = dynamic_cast<const ZUpdateAlignedDataAttributeTaskArgs*>(task.args.get());
            if (task.kind == UpdateAttributeTask && update && queued && *queued == *update)
                return;
        }
    }
    m_tasks.push_back(Task{kind, std::move(args)});
    m_taskTimer.Start();
}

void ZDataBundle::QueueSelectionTask(int ownKind, const ZSelection& selection)
{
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
    m_taskTimer.Stop();
    // The tasks refresh attributes the alignment copies; with the rows read
    // through the inputs there is nothing kept to refresh, so they are done.
    m_tasks.clear();
}

// ---- source events
// -------------------------------------------------------------------------------------------------

void ZDataBundle::OnDataSetAdded(ZDataInput& input, ZData::ZDataSetAddedEventArgs& args)
{
    if (m_tornDown)
        return;
    const int group = args.GetDataGroup();
    bool follow = false;
    if (m_followSpecialDataSets)
        follow = group == kCalibrationGroup;
    else if (m_followNewRuns)
        follow = group == kRunGroup || ((group == 2 || group == 3) && !input.HasDataSetSource());
    if (!follow)
        return;
    const int index = IndexOf(input);
    const int mode = input.GetTrackingMode();
    ZData::IDataInfo* before = input.GetDataSet();
    if (mode == ZDataInput::FollowNewDataSets || mode == ZDataInput::FollowLatest) {
        SetInputSource(index, input.GetDataSource(), args.GetDataSetID(), true, false, false, false);
        ZDataInput* now = GetDataInput(index);
        if (now && now->GetDataSet() != before) {
            ZData::ZInputDataSetChangedEventArgs followed(index, args.GetDataSetID(),
                                                          ReadOf(now->GetDataSet()), ReadOf(before));
            RaiseInputDataSetFollowed(followed);
        }
    } else if (!input.GetRememberedDataSetId().isNull() &&
               input.GetRememberedDataSetId() == args.GetDataSetID()) {
        SetInputSource(index, input.GetDataSource(), input.GetRememberedDataSetId(), true, false, false,
                       false);
    }
}

void ZDataBundle::OnDataSetDeleted(ZDataInput& input, ZData::ZDataSetDeletedEventArgs& args)
{
    // A retired bundle waiting for its deletion still lets go of the data
    // set: the input must not keep pointing at it.
    if (m_tornDown) {
        input.DetachSourceAdapter();
        return;
    }
    const int index = IndexOf(input);
    // A deletion that can be undone leaves a listener with the input as it
    // was, to bring it back.
    if (args.GetCanUndelete() && input.GetDataSource()) {
        auto listener = std::make_unique<ZRecoverableDataListener>(this, index);
        listener->WatchDataSetDeleted(input.GetDataSource(), args.GetDataSetID(), SnapshotInput(input));
        AddRecoverableListener(std::move(listener));
    }
    ZData::ZInputDataSetDeletedEventArgs deleted(index, args.GetDataSetID(), ReadOf(input.GetDataSet()),
                                                 args.GetCanUndelete());
    const std::shared_ptr<bool> alive = m_alive;
    RaiseInputDataSetDeleted(deleted);
    if (!*alive || m_tornDown)
        return;
    ZDataInput* now = GetDataInput(index);
    if (!now || now != &input)
        return;
    QUuid next;
    if (input.GetTrackingMode() == ZDataInput::FollowLatest && input.GetMeasurement()) {
        next = input.GetMeasurement()->GetCurrentDataSetID();
        if (next == args.GetDataSetID())
            next = QUuid();
    }
    SetInputSource(index, input.GetDataSource(), next, true, false, false, false);
}

void ZDataBundle::OnDataSourceDeleted(ZDataInput& input, ZData::ZDataSourceDeletedEventArgs& args)
{
    const int index = IndexOf(input);
    ZData::IDataSource* source = input.GetDataSource();
    if (args.GetCanUndelete() && source && !m_tornDown) {
        auto listener = std::make_unique<ZRecoverableDataListener>(this, index);
        const QUuid dataSetId = input.GetDataSet() ? input.GetDataSet()->GetDataSetID() : QUuid();
        listener->WatchSourceDeleted(source, dataSetId, SnapshotInput(input));
        AddRecoverableListener(std::move(listener));
    }
    SetInputSource(index, nullptr, QUuid(), true, false, false, false);
    if (m_tornDown)
        return;
    ZData::ZInputDataSourceDeletedEventArgs deleted(index, source, args.GetCanUndelete());
    RaiseInputDataSourceDeleted(deleted);
}

void ZDataBundle::OnSourceUnitChanged(ZDataInput& input, ZData::ZUnitChangedEventArgs& args)
{
    if (m_tornDown || !input.GetDataSource())
        return;
    const int index = IndexOf(input);
    ZUnitConverterAdapter* converter = input.GetUnitConverter();
    if (!converter)
        return;
    ZRecoverableDataListener* older = FindRecoverableListener(ZRecoverableDataListener::UnitChanged, index);
    if (args.GetFlag() != 0) {
        // An undo is the business of the listener that waits for it; an
        // input that saw no change to undo only follows the source's unit.
        if (older)
            return;
    } else {
        // The change leaves a listener with the unit shown before; the
        // input's older one waits below it.
        if (older)
            older->Suspend();
        auto listener = std::make_unique<ZRecoverableDataListener>(this, index);
        listener->WatchUnitChanged(input.GetDataSource(), int(converter->GetConverterUnit()));
        AddRecoverableListener(std::move(listener));
    }
    const ZData::UnitType oldBase = converter->GetBaseUnit();
    const ZData::UnitType newBase = input.GetDataSource()->GetBaseUnit();
    if (oldBase == newBase)
        return;
    {
        QWriteLocker chain(&m_chainLock);
        converter->SetBaseUnit(newBase);
    }
    ZData::ZInputUnitChangedEventArgs changed(index, oldBase, newBase);
    RaiseInputSourceUnitChanged(changed);
}

void ZDataBundle::OnErrorOptionsChanged(ZDataInput&, ZData::ZErrorOptionsChangedEventArgs& args)
{
    RaiseErrorOptionsChanged(args);
}

// ---- raising
// ------------------------------------------------------------------------------------------------------------

void ZDataBundle::RaiseBundleDataChanged(ZData::ZBundleDataChangedEventArgs& args)
{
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
    Raise(GetPublicInterface().InputNumberFormatterChanged, args, true);
}
void ZDataBundle::RaiseInputAdapterChanged(ZData::ZInputAdapterChangedEventArgs& args)
{
    Raise(GetPublicInterface().InputAdapterChanged, args, true);
}
void ZDataBundle::RaiseErrorOptionsChanged(ZData::ZErrorOptionsChangedEventArgs& args)
{
    Raise(GetPublicInterface().ErrorOptionsChanged, args, false);
}

// ---- persistence
// ---------------------------------------------------------------------------------------------------------

namespace {

const QString kAlignmentMode = QStringLiteral("BundleAlignmentMode");
const QString kGenericTokenMode = QStringLiteral("BundleGenericTokenMode");
const QString kBurstMode = QStringLiteral("BundleBurstMode");
const QString kAllInputTrackingMode = QStringLiteral("AllInputTrackingMode");
const QString kAllInputLocked = QStringLiteral("BundleAllInputLocked");
const QString kInputElement = QStringLiteral("BundleInput");
const QString kIndex = QStringLiteral("BundleIndex");
const QString kMeasId = QStringLiteral("BundleMeasID");
const QString kDataSetId = QStringLiteral("BundleDataSetID");
const QString kTrackingMode = QStringLiteral("InputDataSetTrackingMode");
const QString kTrackLatest = QStringLiteral("InputTrackLatestDataSet");
const QString kUsingDefaultFormat = QStringLiteral("InputUsingDefaultNumberFormat");
const QString kFormatter = QStringLiteral("InputNumberFormatter");
const QString kAccuracyType = QStringLiteral("AccuracyType");
const QString kMinAccuracy = QStringLiteral("MinAccuracy");
const QString kMaxAccuracy = QStringLiteral("MaxAccuracy");
const QString kMinErrorDataSetId = QStringLiteral("MinErrorDataSetID");
const QString kMaxErrorDataSetId = QStringLiteral("MaxErrorDataSetID");
const QString kUsingGlobalDefault = QStringLiteral("UsingGlobalDefaultAccuracy");
const QString kAdapterElement = QStringLiteral("DataAdapter");
const QString kAdapterType = QStringLiteral("DataAdapterType");

// An int attribute within [low, high]; anything else leaves the value as it was.
void ReadBounded(const QDomElement& element, const QString& name, int low, int high, int& value)
{
    qint32 read = 0;
    if (ReadIntAttribute(element, name, read) && read >= low && read <= high)
        value = read;
}

QUuid ReadId(const QDomElement& element, const QString& name)
{
    return QUuid(element.attribute(name));
}

// The EUID a document names an input's source by: the repository's token of
// the independent kind for an independent column, else the source's own.
QUuid SavedSourceId(ZData::IDataSource* source)
{
    if (!source)
        return QUuid();
    if (!ZDataBundle::IsIndependentColumn(source->GetDataSourceType()))
        return source->GetEUID();
    auto* independent = dynamic_cast<ZData::IIndependentMeasurement*>(source);
    ZDataRepository* repository = ZDataRepository::Instance();
    if (!independent || !repository)
        return source->GetEUID();
    const int kind = independent->GetIndependentKind();
    return kind >= 1 && kind <= 4 ? repository->MakeDataToken(kind).GetEUID() : QUuid();
}

ZData::IDataSource* FindSource(const QUuid& euid)
{
    ZDataRepository* repository = ZDataRepository::Instance();
    return repository && !euid.isNull() ? repository->FindDataSource(euid) : nullptr;
}

} // namespace

void ZDataBundle::SaveBundle(QDomElement& element)
{
    WriteIntAttribute(element, kAlignmentMode, m_alignmentMode);
    WriteIntAttribute(element, kGenericTokenMode, m_genericTokenMode);
    WriteIntAttribute(element, kBurstMode, m_burstMode);
    WriteIntAttribute(element, kAllInputTrackingMode, m_allInputTrackingMode);
    for (const auto& input : m_inputs) {
        QDomElement child = element.ownerDocument().createElement(kInputElement);
        WriteInputElement(input.get(), child);
        element.appendChild(child);
    }
}

void ZDataBundle::LoadBundle(const QDomElement& element)
{
    m_loading = true;
    // A missing or unusable mode keeps the constructor's: a bundle read as
    // alignment mode 0 would never align.
    int alignment = int(m_alignmentMode);
    ReadBounded(element, kAlignmentMode, 0, 3, alignment);
    m_alignmentMode = uint32_t(alignment);
    ReadBounded(element, kGenericTokenMode, 0, 7, m_genericTokenMode);
    int burst = m_burstMode;
    ReadBounded(element, kBurstMode, 0, 2, burst);
    SetBurstMode(burst);
    bool locked = false;
    if (ReadBoolAttribute(element, kAllInputLocked, locked))
        m_allInputTrackingMode = locked ? ZDataInput::FollowLatest : ZDataInput::StayOnDataSet;
    else
        ReadBounded(element, kAllInputTrackingMode, 0, 3, m_allInputTrackingMode);
    for (QDomElement child = element.firstChildElement(kInputElement); !child.isNull();
         child = child.nextSiblingElement(kInputElement)) {
        bool ok = false;
        const uint index = child.attribute(kIndex).toUInt(&ok, 10);
        if (ok && index < uint(GetInputCount()))
            ReadInputElement(m_inputs[index].get(), child);
        if (m_tornDown)
            break;
    }
    m_loading = false;
    // A loaded bundle is aligned before the event loop turns again.
    ResetAlignment(9, 0, false);
    FlushAlignment();
}

void ZDataBundle::SaveInput(int index, QDomElement& element)
{
    if (ZDataInput* input = GetDataInput(index))
        WriteInputElement(input, element);
}

void ZDataBundle::LoadInput(int index, const QDomElement& element)
{
    if (ZDataInput* input = GetDataInput(index))
        ReadInputElement(input, element);
}

void ZDataBundle::WriteInputElement(ZDataInput* input, QDomElement& element)
{
    if (!input)
        return;
    WriteIntAttribute(element, kIndex, input->GetInputIndex());
    element.setAttribute(kMeasId, SavedSourceId(input->GetDataSource()).toString());
    element.setAttribute(kDataSetId,
                         (input->GetDataSet() ? input->GetDataSet()->GetDataSetID() : QUuid()).toString());
    WriteIntAttribute(element, kTrackingMode, input->GetTrackingMode());
    WriteBoolAttribute(element, kUsingDefaultFormat, input->IsUsingDefaultNumberFormat());
    SaveNumberFormatter(element, kFormatter, input->GetNumberFormatter());
    const int type = input->GetAccuracyType();
    WriteIntAttribute(element, kAccuracyType, type);
    if (type == 3) {
        element.setAttribute(kMinAccuracy, input->GetErrorToken(1).GetEUID().toString());
        element.setAttribute(kMaxAccuracy, input->GetErrorToken(0).GetEUID().toString());
        element.setAttribute(kMinErrorDataSetId, input->GetErrorToken(1).GetDataSetID().toString());
        element.setAttribute(kMaxErrorDataSetId, input->GetErrorToken(0).GetDataSetID().toString());
    } else {
        WriteDoubleAttribute(element, kMinAccuracy, input->GetAccuracy(1));
        WriteDoubleAttribute(element, kMaxAccuracy, input->GetAccuracy(0));
    }
    WriteBoolAttribute(element, kUsingGlobalDefault, input->IsUsingGlobalDefaultAccuracy());
    for (ZDataAdapter* adapter = input->GetUpstreamAdapter(); adapter;
         adapter = adapter->GetUpstreamAdapter()) {
        const int adapterType = adapter->GetAdapterType();
        if (adapterType == 1000 || adapterType == 1001)
            continue;
        QDomElement child = element.ownerDocument().createElement(kAdapterElement);
        WriteIntAttribute(child, kAdapterType, adapterType);
        adapter->Save(child);
        element.appendChild(child);
    }
}

void ZDataBundle::ReadInputElement(ZDataInput* input, const QDomElement& element)
{
    if (!input)
        return;
    const int index = input->GetInputIndex();
    SetInputSource(index, FindSource(ReadId(element, kMeasId)), ReadId(element, kDataSetId), true, false,
                   false, false);
    if (m_tornDown || GetDataInput(index) != input)
        return;

    bool latest = false;
    if (ReadBoolAttribute(element, kTrackLatest, latest)) {
        input->SetTrackingMode(latest ? ZDataInput::FollowLatest : ZDataInput::StayOnDataSet);
    } else {
        int mode = input->GetTrackingMode();
        ReadBounded(element, kTrackingMode, 0, 3, mode);
        input->SetTrackingMode(mode);
    }

    bool usingDefault = false;
    ReadBoolAttribute(element, kUsingDefaultFormat, usingDefault);
    if (usingDefault) {
        input->ResetNumberFormatter();
    } else {
        ZNumberFormatter formatter = input->GetNumberFormatter();
        LoadNumberFormatter(element, kFormatter, formatter);
        input->SetNumberFormatter(formatter, false);
    }

    if (element.hasAttribute(kMinAccuracy)) {
        int type = 0;
        ReadBounded(element, kAccuracyType, 0, 3, type);
        input->SetAccuracyType(type);
        if (input->GetAccuracyType() == 3) {
            const bool withDataSets = element.hasAttribute(kMinErrorDataSetId);
            const QUuid maxId = ReadId(element, kMaxAccuracy);
            const QUuid minId = ReadId(element, kMinAccuracy);
            const ZDataToken maxToken(maxId, withDataSets ? ReadId(element, kMaxErrorDataSetId) : QUuid(), 0,
                                      -1);
            const ZDataToken minToken(minId, withDataSets ? ReadId(element, kMinErrorDataSetId) : QUuid(), 0,
                                      -1);
            input->SetErrorToken(maxToken, 0, FindSource(maxId));
            input->SetErrorToken(minToken, 1, FindSource(minId));
        } else {
            double minimum = 0.0;
            double maximum = 0.0;
            if (ReadDoubleAttribute(element, kMinAccuracy, minimum))
                input->SetAccuracy(1, minimum);
            if (ReadDoubleAttribute(element, kMaxAccuracy, maximum))
                input->SetAccuracy(0, maximum);
        }
    }
    bool usingGlobal = false;
    if (ReadBoolAttribute(element, kUsingGlobalDefault, usingGlobal))
        input->SetUsingGlobalDefaultAccuracy(usingGlobal);

    for (QDomElement child = element.firstChildElement(kAdapterElement); !child.isNull();
         child = child.nextSiblingElement(kAdapterElement)) {
        qint32 type = 0;
        if (!ReadIntAttribute(child, kAdapterType, type))
            continue;
        if (type == ZUnitConverterAdapter::AdapterType) {
            ZUnitConverterAdapter scratch;
            scratch.Load(child);
            ZDataBundle::SetInputUnit(index, scratch.GetConverterUnit());
        } else if (type == ZQuickCalcAdapter::AdapterType) {
            // A quick calculation comes back as saved; smoothing and previews
            // come back through their owners and the collection.
            if (ZDataAdapter* existing = input->GetUpstreamAdapter()
                                             ? input->GetUpstreamAdapter()->FindAdapterOfType(type, true)
                                             : nullptr) {
                QWriteLocker chain(&m_chainLock);
                existing->Load(child);
            } else {
                auto quick = std::make_unique<ZQuickCalcAdapter>();
                quick->Load(child);
                AddInputAdapter(index, std::move(quick));
            }
        } else if (type == ZAdapterOffset::OffsetType || type == ZAdapterOffset::SnapshotZeroOffsetType) {
            // The adapter keeps the code it was saved with, so that a reloaded
            // zero offset is recognised and never added a second time.
            ZDataAdapter* existing = input->GetUpstreamAdapter()
                                         ? input->GetUpstreamAdapter()->FindAdapterOfType(type, true)
                                         : nullptr;
            if (existing) {
                QWriteLocker chain(&m_chainLock);
                existing->Load(child);
            } else {
                auto* offset = new ZAdapterOffset(type, 0.0);
                offset->Load(child);
                offset->SetRank(ZAdapterOffset::DefaultRank);
                input->AddUpstreamAdapter(offset);
                if (!offset->GetDownstreamAdapter())
                    delete offset;
            }
        }
    }
}

ZData::IDataRead* ZDataBundle::ReadOf(ZData::IDataInfo* dataSet)
{
    return dataSet ? dataSet->GetDataRead() : nullptr;
}
