/*
 * Changes the adapter chains on a bundle's inputs, both on request from descriptors and, during
 * data collection, by giving inputs preview adapters for values not yet kept. A descriptor goes
 * through ApplyAdapterDescriptor, which stops the input's statistics, changes the chain, announces
 * the change and restarts the statistics. Previews start from PlanPreviewsForCollection, which
 * records the run and window before the planners read them; the planners pick a descriptor per
 * input and ReplacePreview swaps the adapter. Chain edits are followed by a realignment or a
 * data-changed event, whose handlers may tear the bundle down, so the loops check the bundle's
 * alive flag before touching it again.
 */
#include "DataBundles/ZBundleAdapters.h"

#include "DataBundles/ZDataBundle.h"

#include "DataAdapters/ZAdapterOffset.h"
#include "DataAdapters/ZDataAdapterDescriptor.h"
#include "DataAdapters/ZPreviewDataFixedStringValueAdapter.h"
#include "DataAdapters/ZPreviewDataFixedValueAdapter.h"
#include "DataAdapters/ZPreviewDataSlidingWindowAdapter.h"
#include "DataAdapters/ZPreviewFixedLengthAdapter.h"
#include "DataAdapters/ZQuickCalcAdapter.h"
#include "DataAdapters/ZSmoothAdapter.h"
#include "DataAdapters/ZUnitConverterAdapter.h"
#include "DataBundles/ZDataInput.h"
#include "DataBundles/ZInputAdapterChangedEventArgs.h"
#include "DataStore/Contracts/ICalculationMeasurement.h"
#include "DataStore/Contracts/IDataMeasurement.h"
#include "DataStore/Contracts/ZBundleDataChangedEventArgs.h"
#include "DataStore/DataSet/IDataInfo.h"
#include "DataStore/Repository/DataCollectionEventArgs.h"
#include "DataStore/Repository/ManualSamplingTargetsChangedEventArgs.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/Values/AdapterTypeCodes.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kManualSampling = 2;
constexpr int kLivePreview = 4;
constexpr int kUserEnteredType = 1001;
constexpr int kTimeType = 1002;
constexpr int kIndexType = 1006;
constexpr int kCalculatedType = 1007;
// The largest 32-bit count. It serves as a length without limit for the fixed-length preview and
// as the starting value when the smallest count is searched.
constexpr uint32_t kWholeColumn = 0xFFFFFFFFu;

// The range includes the user-entered, time, index and calculated codes above, so code that treats
// one of those differently has to test for it before calling this.
bool IsMeasurementCode(int type)
{
    return type >= 1000 && type <= 1012;
}

// Sampled sources deliver hardware samples at a rate.
bool IsSampled(const ZData::IDataSource* source)
{
    // A null source, or one that is no measurement, makes the cast null and so counts as not
    // sampled.
    auto* measurement = dynamic_cast<const ZData::IDataMeasurement*>(source);
    return measurement && measurement->GetMeasurementDataType() == 1;
}

bool IsTextColumn(const ZData::IDataSource* source)
{
    // Without a measurement the value type falls back to 0, which is neither of the two text
    // types, so the answer is false.
    auto* measurement = dynamic_cast<const ZData::IDataMeasurement*>(source);
    const int valueType = measurement ? measurement->GetValueType() : 0;
    return valueType == 2 || valueType == 3;
}

// A calculated column that reads no sensor column changes only when a value
// is kept by hand: it previews the value about to be kept.
bool FollowsManualValues(ZData::IDataSource* source)
{
    auto* calculation = dynamic_cast<ZData::ICalculationMeasurement*>(source);
    if (!calculation)
        return false;
    QList<ZDataToken> sensors;
    calculation->GetInputMeasurementTokens(true, true, sensors);
    return sensors.isEmpty();
}

// Builds the request form of a preview. The action is fixed to SetOrAdd because SamePreview
// compares actions; the rank keeps the descriptor's default.
ZDataAdapterDescriptor PreviewDescriptor(int type, const QVariant& p1, const QVariant& p2,
                                         const QVariant& p3 = QVariant())
{
    ZDataAdapterDescriptor descriptor;
    descriptor.action = ZDataAdapterDescriptor::SetOrAdd;
    descriptor.type = type;
    descriptor.parameter1 = p1;
    descriptor.parameter2 = p2;
    descriptor.parameter3 = p3;
    return descriptor;
}

// Descriptors are the same preview when action, type and the first two
// parameters agree; the rank and the fixed value are not compared.
bool SamePreview(const ZDataAdapterDescriptor& a, const ZDataAdapterDescriptor& b)
{
    return a.action == b.action && a.type == b.type && a.parameter1 == b.parameter1 &&
           a.parameter2 == b.parameter2;
}

// The number of values in a window: window / step + 1, where a quotient
// within a relative 1e-9 of a whole number counts as that number (0.3 / 0.1
// is 2.9999999999999996 in doubles and stands for 3).
uint32_t ValuesInWindow(double window, double step)
{
    // A step of 0 gives infinity or NaN and ends in the 0 answer, which callers read as "no usable
    // count". The upper bound leaves room for the 1 added at the end, so the result still fits 32
    // bits.
    const double quotient = window / step;
    if (!std::isfinite(quotient) || quotient < 0.0 || quotient >= 4294967294.0)
        return 0;
    // 0.3 / 0.1 lies within the tolerance of 3 and becomes 3, where a plain floor would give 2.
    // 0.25 / 0.1 is 2.5, too far from a whole number, and is floored to 2.
    const double nearest = std::round(quotient);
    const double whole =
        std::fabs(quotient - nearest) <= 1e-9 * std::max(1.0, nearest) ? nearest : std::floor(quotient);
    // The added 1 counts both ends of the window: 0.3 at a step of 0.1 holds the values at 0, 0.1,
    // 0.2 and 0.3, which makes 4.
    return uint32_t(whole) + 1;
}

} // namespace

// ---- descriptors ----------------------------------------------------------------------------

ZBundleAdapters::ZBundleAdapters(ZDataBundle& bundle) : m_bundle(bundle) {}

// Turns a descriptor into an adapter that is not linked to a chain yet; the caller owns it. A type
// code outside the switch gives null, which callers must check. An unset parameter converts to 0
// or an empty text, as QVariant does.
std::unique_ptr<ZDataAdapter> ZBundleAdapters::CreateAdapter(const ZDataAdapterDescriptor& descriptor)
{
    const QVariant& p1 = descriptor.parameter1;
    const QVariant& p2 = descriptor.parameter2;
    const QVariant& p3 = descriptor.parameter3;
    switch (descriptor.type) {
    case ZQuickCalcAdapter::AdapterType:
        return std::make_unique<ZQuickCalcAdapter>(uint32_t(descriptor.rank), p1.toInt());
    case ZAdapterOffset::OffsetType:
    case ZAdapterOffset::SnapshotZeroOffsetType:
        return std::make_unique<ZAdapterOffset>(descriptor.type, p1.toDouble());
    case ZSmoothAdapter::AdapterType: {
        auto smoothing = std::make_unique<ZSmoothAdapter>(uint32_t(descriptor.rank));
        smoothing->SetParameter1(p1);
        return smoothing;
    }
    case ZPreviewDataFixedValueAdapter::AdapterType:
        return std::make_unique<ZPreviewDataFixedValueAdapter>(p1.toUInt(), p2.toUInt(),
                                                               ZDataValue(p3.toDouble()));
    case ZPreviewFixedLengthAdapter::AdapterType:
        return std::make_unique<ZPreviewFixedLengthAdapter>(p1.toUInt(), p2.toDouble());
    case ZPreviewDataSlidingWindowAdapter::AdapterType:
        return std::make_unique<ZPreviewDataSlidingWindowAdapter>(p1.toUInt(), p2.toUInt());
    case ZPreviewDataFixedStringValueAdapter::AdapterType:
        return std::make_unique<ZPreviewDataFixedStringValueAdapter>(p1.toUInt(), p2.toUInt(),
                                                                     ZStringValue(p3.toString()));
    default:
        return nullptr;
    }
}

// The search begins at the adapter directly above the input, so an input without adapters gives
// null. The chain keeps ownership of what is returned.
ZDataAdapter* ZBundleAdapters::FindInputAdapter(const ZDataInput& input, int type) const
{
    ZDataAdapter* upstream = input.GetUpstreamAdapter();
    return upstream ? upstream->FindAdapterOfType(type, true) : nullptr;
}

// Unlinks and deletes one adapter, then its counterparts on the input's two error columns. It does
// not ask whether the main adapter is removable; a caller that cares has to check first. The
// pointer is dead on return.
void ZBundleAdapters::DeleteInputAdapter(ZDataInput& input, ZDataAdapter* adapter)
{
    // Held to the end of the function, so a worker reading under this lock never meets a chain
    // where the value column has lost the adapter and an error column still has it.
    QWriteLocker chain(&m_bundle.m_chainLock);
    // Read now because the adapter is deleted before the error columns are searched for the same
    // type.
    const int type = adapter->GetAdapterType();
    adapter->RemoveFromChain();
    delete adapter;
    // The error columns keep the chain of their input.
    for (int which : {0, 1}) {
        ZDataInput* errorInput = input.GetErrorInput(which);
        ZDataAdapter* copy = errorInput ? FindInputAdapter(*errorInput, type) : nullptr;
        if (copy && copy->IsRemovable()) {
            copy->RemoveFromChain();
            delete copy;
        }
    }
}

bool ZBundleAdapters::GetAdapterDescriptor(int index, int type, ZDataAdapterDescriptor& descriptor) const
{
    // Cleared first, so a caller that gets false holds a default descriptor and not values from an
    // earlier call.
    descriptor = ZDataAdapterDescriptor();
    const ZDataInput* input = m_bundle.GetDataInput(index);
    const ZDataAdapter* adapter = input ? FindInputAdapter(*input, type) : nullptr;
    if (!adapter)
        return false;
    adapter->GetDescriptor(descriptor);
    return true;
}

// Carries out one descriptor on one input and answers whether the chain changed. The descriptor's
// action decides if a missing adapter is added, an existing one updated, or either. After a
// successful change the order is: adapter event, announcement to the bundle's owners, statistics
// restart.
bool ZBundleAdapters::ApplyAdapterDescriptor(int index, const ZDataAdapterDescriptor& descriptor)
{
    ZDataInput* input = m_bundle.GetDataInput(index);
    if (!input || m_bundle.m_tornDown)
        return false;
    ZDataAdapter* adapter = FindInputAdapter(*input, descriptor.type);
    // The state before the change, handed to the event beside the new descriptor. It stays at its
    // defaults when no adapter of this type existed.
    ZDataAdapterDescriptor previous;
    if (adapter)
        adapter->GetDescriptor(previous);

    // Copies as many parameters as the adapter reports. A kind that reports neither one nor two is
    // left untouched and the descriptor counts as refused.
    const auto update = [&] {
        QWriteLocker chain(&m_bundle.m_chainLock);
        switch (adapter->GetParameterCount()) {
        case 2:
            adapter->SetParameter1(descriptor.parameter1);
            adapter->SetParameter2(descriptor.parameter2);
            return true;
        case 1:
            adapter->SetParameter1(descriptor.parameter1);
            return true;
        default:
            return false;
        }
    };
    // A type code without an adapter kind, or a rank that does not fit the
    // chain, changes nothing and is no change to announce.
    const auto add = [&] {
        std::unique_ptr<ZDataAdapter> created = CreateAdapter(descriptor);
        if (!created)
            return false;
        // Ownership passes to the chain with the raw pointer. Whether the chain took it shows only
        // in the downstream link: without one the adapter belongs to nobody and is deleted here.
        ZDataAdapter* raw = created.release();
        input->AddUpstreamAdapter(raw);
        if (!raw->GetDownstreamAdapter()) {
            delete raw;
            return false;
        }
        return true;
    };

    // The statistics worker reads the chain: its pass stops before the chain
    // changes and a full one runs once the change is announced. A descriptor
    // refused after the stop starts the pass again, so no result is lost.
    bool cancelled = false;
    // Always answers true so that it can stand inside the && chains below: after the checks that
    // need no stop, and before the step that edits the chain.
    const auto changing = [&] {
        input->CancelStatistics();
        cancelled = true;
        return true;
    };
    bool applied = false;
    switch (descriptor.action) {
    case ZDataAdapterDescriptor::AddWhenMissing:
        applied = !adapter && changing() && add();
        break;
    case ZDataAdapterDescriptor::Remove:
        applied = adapter && adapter->IsRemovable() && changing();
        if (applied) {
            // When the removed adapter is the input's preview, the recorded type is cleared as
            // well; otherwise the input would go on naming a preview its chain no longer has.
            if (input->GetPreviewType() == descriptor.type)
                input->SetPreviewType(0);
            DeleteInputAdapter(*input, adapter);
        }
        break;
    case ZDataAdapterDescriptor::SetParameters:
        applied = adapter && changing() && update();
        break;
    case ZDataAdapterDescriptor::SetOrAdd:
        // Whether an update or an addition will succeed is unknown beforehand, so the statistics
        // are stopped in either case; a refusal then restarts them below.
        applied = changing() && (adapter ? update() : add());
        break;
    default:
        break;
    }
    if (!applied) {
        if (cancelled && input->GetDataSet())
            input->RecalculateStatistics();
        return false;
    }

    // A copy of the flag that can still be read after an event handler has destroyed the bundle.
    // It has to be tested first in each condition below, because the other tests read the bundle
    // itself. The answer stays true on these early exits, since the chain was changed.
    const auto alive = m_bundle.m_alive;
    ZData::ZInputAdapterChangedEventArgs changed(index, descriptor.type, previous, descriptor);
    m_bundle.RaiseInputAdapterChanged(changed);
    if (!*alive || m_bundle.m_tornDown || m_bundle.GetDataInput(index) != input)
        return true;

    AnnounceAdapterChange(index);
    if (!*alive || m_bundle.m_tornDown || m_bundle.GetDataInput(index) != input)
        return true;
    if (input->GetDataSet())
        input->RecalculateStatistics();
    return true;
}

// Tells the bundle's owners that an input's values read differently now. Rows that are aligned
// have to be built again from row 0; with alignment mode 1, or with no input on a data set,
// reporting the input's whole column is enough.
void ZBundleAdapters::AnnounceAdapterChange(int index)
{
    bool anyDataSetInput = false;
    for (const auto& each : m_bundle.m_inputs)
        anyDataSetInput = anyDataSetInput || each->HasDataSetSource();
    if (m_bundle.GetEffectiveAlignmentMode() != 1 && anyDataSetInput) {
        m_bundle.ResetAlignment(6, 0, false);
        return;
    }
    const uint32_t count = m_bundle.GetInputValueCount(index);
    ZData::ZBundleDataChangedEventArgs args(0, count - 1, m_bundle.GetAlignedCount(), 3, 6, 3, false);
    m_bundle.RaiseBundleDataChanged(args);
}

// ---- previews -------------------------------------------------------------------------------

void ZBundleAdapters::PlanPreviewsForCollection(const ZData::DataCollectionEventArgs& args)
{
    // Entry point for a change of the collection state. In any mode but manual sampling and live
    // preview it removes the previews and forgets the run and its targets; otherwise it stores the
    // run and window first, because the planners called below read them from the members.
    const int mode = args.GetSamplingMode();
    if (mode != kManualSampling && mode != kLivePreview) {
        // The collection is over: no preview outlives it.
        RemoveAllPreviews();
        m_collectingRunId = QUuid();
        m_previewWindow = args.GetStartTime();
        m_fixedPreviewWindow = args.IsStartSet();
        m_samplingTargets.clear();
        m_samplingTargetToken = ZDataToken();
        m_samplingTargetIndex = -1;
        return;
    }
    m_collectingRunId = args.GetRunId();
    // The collection's start time is the span a live display previews: the
    // data kept before the start, or, when the start was set at a time, the
    // offset that puts the start at 0 (the fixed window).
    m_previewWindow = args.GetStartTime();
    m_fixedPreviewWindow = args.IsStartSet();
    if (mode == kLivePreview && m_fixedPreviewWindow && m_previewResetOption == 1)
        m_previewWindow = 0.0;
    // UpdatePreview goes by the bundle's own collection mode. When that is manual sampling it
    // plans all inputs together and the index passed here plays no part.
    if (mode == kManualSampling) {
        UpdatePreview(0);
        return;
    }
    if (!m_previewEnabled)
        return;
    // Planning an input can raise events that remove inputs or the bundle, so the flag, the count
    // and the input are looked up anew in each round.
    const auto alive = m_bundle.m_alive;
    for (int i = 0; i < m_bundle.GetInputCount() && *alive && !m_bundle.m_tornDown; ++i) {
        if (ZDataInput* input = m_bundle.GetDataInput(i))
            PlanLivePreview(*input);
    }
    // The time input is held apart from the numbered inputs, so the loop does not reach it.
    if (*alive && !m_bundle.m_tornDown && m_bundle.m_timeInput)
        PlanLivePreview(*m_bundle.m_timeInput);
}

void ZBundleAdapters::OnManualSamplingTargetsChanged(ZData::IRepository&,
                                                     const ZData::ManualSamplingTargetsChangedEventArgs& args)
{
    if (m_bundle.m_tornDown)
        return;
    // The whole list is kept, but just the entry for the current target column moves the preview.
    // Without a match the row index stays as it was.
    m_samplingTargets = args.GetTargets();
    for (const ZData::ZManualSamplingTarget& target : m_samplingTargets) {
        if (target.token.GetEUID() == m_samplingTargetToken.GetEUID() &&
            !m_samplingTargetToken.GetEUID().isNull()) {
            m_samplingTargetIndex = target.sampleIndex;
            UpdateFixedValuePreview(m_samplingTargetToken, m_samplingTargetIndex);
            return;
        }
    }
}

// Plans the preview of one input again from the current collection mode. Manual sampling plans all
// inputs at once, live preview plans this one, and any other mode removes its preview.
void ZBundleAdapters::UpdatePreview(int index)
{
    if (!m_previewEnabled || m_bundle.m_tornDown)
        return;
    if (m_bundle.m_collectionMode == kManualSampling) {
        PlanManualSamplingPreviews();
        return;
    }
    ZDataInput* input = m_bundle.GetDataInput(index);
    if (!input)
        return;
    if (m_bundle.m_collectionMode != kLivePreview) {
        RemovePreview(index);
        return;
    }
    const auto alive = m_bundle.m_alive;
    PlanLivePreview(*input);
    if (!*alive || m_bundle.m_tornDown || m_bundle.GetDataInput(index) != input)
        return;
    // An input that moved to the collected run brings the time and index
    // columns it is shown against into the preview with it.
    ZData::IDataInfo* dataSet = input->GetDataSet();
    if (dataSet && !m_collectingRunId.isNull() && dataSet->GetDataSetID() == m_collectingRunId)
        PlanIndependentLivePreviews(input);
}

// True for columns that do not carry the run's id themselves yet can be shown against it: the
// shared time data set and index columns.
bool ZBundleAdapters::ServesCollectedRun(const ZDataInput& input) const
{
    ZData::IDataInfo* dataSet = input.GetDataSet();
    ZData::IDataSource* source = input.GetDataSource();
    if (!dataSet || !source)
        return false;
    const int type = source->GetDataSourceType();
    return (type == kTimeType && dataSet->GetDataSetID() == ZDataBundle::WellKnownTimeDataSetId) ||
           type == kIndexType;
}

// Plans the time and index columns that accompany the run. The skipped input is one the caller has
// already planned.
void ZBundleAdapters::PlanIndependentLivePreviews(const ZDataInput* skip)
{
    const auto alive = m_bundle.m_alive;
    for (int i = 0; i < m_bundle.GetInputCount() && *alive && !m_bundle.m_tornDown; ++i) {
        ZDataInput* other = m_bundle.GetDataInput(i);
        if (other && other != skip && ServesCollectedRun(*other))
            PlanLivePreview(*other);
    }
    if (*alive && !m_bundle.m_tornDown && m_bundle.m_timeInput && m_bundle.m_timeInput.get() != skip)
        PlanLivePreview(*m_bundle.m_timeInput);
}

// Decides the previews of all inputs for manual sampling. Columns whose value is kept by hand get
// a fixed value, other measurement columns get a sliding window. The chains are changed first and
// the bundle is realigned once afterwards.
void ZBundleAdapters::PlanManualSamplingPreviews()
{
    for (const auto& input : m_bundle.m_inputs) {
        // A column that is not a data set (a constant) leaves every preview as it is.
        if (!input->HasDataSetSource())
            return;
        ZData::IDataSource* source = input->GetDataSource();
        if (source && source->GetDataSourceType() == kTimeType && !m_previewWithTimeInput) {
            RemoveAllPreviews();
            return;
        }
    }
    // One input on the live collected run is enough to give the whole bundle previews. A frozen
    // bundle never qualifies, so its previews go.
    bool collecting = false;
    for (const auto& input : m_bundle.m_inputs) {
        ZData::IDataInfo* dataSet = input->GetDataSet();
        if (!m_bundle.m_frozen && dataSet && dataSet->IsLive() &&
            dataSet->GetDataSetID() == m_collectingRunId) {
            collecting = true;
            break;
        }
    }
    if (!collecting) {
        RemoveAllPreviews();
        return;
    }
    // Kept for the comparison at the end, which refills the fixed value only if the target column
    // or row has moved.
    const ZDataToken previousTarget = m_samplingTargetToken;
    const int previousIndex = m_samplingTargetIndex;
    const auto alive = m_bundle.m_alive;
    std::vector<ZDataInput*> changed;
    for (int i = 0; i < m_bundle.GetInputCount() && *alive && !m_bundle.m_tornDown; ++i) {
        ZDataInput& input = *m_bundle.m_inputs[size_t(i)];
        ZData::IDataSource* source = input.GetDataSource();
        const int type = source ? source->GetDataSourceType() : 0;
        ZDataAdapterDescriptor wanted;
        bool target = false;
        // Tested before the general user-entered case below, which would give a text column a
        // numeric preview.
        if (type == kUserEnteredType && IsTextColumn(source)) {
            wanted = PreviewDescriptor(ZPreviewDataFixedStringValueAdapter::AdapterType, 0u,
                                       m_previewSampleCount, QString());
            target = true;
        } else if (type == kUserEnteredType || type == kIndexType ||
                   (type == kCalculatedType && FollowsManualValues(source))) {
            wanted =
                PreviewDescriptor(ZPreviewDataFixedValueAdapter::AdapterType, 0u, m_previewSampleCount, 0.0);
            target = true;
        } else if (IsMeasurementCode(type)) {
            wanted =
                PreviewDescriptor(ZPreviewDataSlidingWindowAdapter::AdapterType, 0u, m_previewSampleCount);
        } else {
            continue;
        }
        // With several hand-kept columns the last one in input order becomes the target. An index
        // of -1 means that no row was named yet, so the first row is taken.
        if (target) {
            m_samplingTargetToken = input.GetToken();
            if (m_samplingTargetIndex == -1)
                m_samplingTargetIndex = 0;
        }
        if (ReplacePreview(input, wanted))
            changed.push_back(&input);
    }
    // Runs after the loop so that several changed inputs cause one realignment, not one each.
    RealignAfterPreviewChange(changed);
    if (*alive && !m_bundle.m_tornDown &&
        (m_samplingTargetToken != previousTarget || m_samplingTargetIndex != previousIndex))
        UpdateFixedValuePreview(m_samplingTargetToken, m_samplingTargetIndex);
}

// Chooses the live preview for one input from the kind of its column and the preview window.
// Several paths return without touching an existing preview; it is dropped only when the bundle is
// frozen or the input has no data set.
void ZBundleAdapters::PlanLivePreview(ZDataInput& input)
{
    ZData::IDataInfo* dataSet = input.GetDataSet();
    if (m_bundle.m_frozen || !dataSet) {
        // The time input has no index: its preview goes by the input itself.
        if (DropPreview(input))
            RealignAfterPreviewChange({&input});
        return;
    }
    if (!dataSet->IsLive())
        return;
    ZData::IDataSource* source = input.GetDataSource();
    const int type = source ? source->GetDataSourceType() : 0;
    // An input takes part when it reads the collected run, or when it is a shared time or index
    // column and some numbered input reads that run.
    bool takesPart = dataSet->GetDataSetID() == m_collectingRunId;
    if (!takesPart && ServesCollectedRun(input)) {
        for (const auto& other : m_bundle.m_inputs) {
            if (other->GetDataSet() && other->GetDataSet()->GetDataSetID() == m_collectingRunId)
                takesPart = true;
        }
    }
    if (!takesPart)
        return;

    const bool sampled = IsSampled(source);
    const double window = m_previewWindow;
    ZDataAdapterDescriptor wanted;
    // With a set start time only sampled columns are previewed. The preview has no length limit
    // and begins at minus the window: a window of 2 gives -2.
    if (m_fixedPreviewWindow && window > 0.0) {
        if (!sampled)
            return;
        // An index column holds row numbers, so the length of the window does not matter to it.
        wanted = PreviewDescriptor(ZPreviewFixedLengthAdapter::AdapterType, kWholeColumn, -window);
    } else if (type == kIndexType) {
        wanted = PreviewDescriptor(ZPreviewDataFixedValueAdapter::AdapterType, 0u, m_previewSampleCount, 0.0);
    } else if (window == 0.0) {
        if (sampled)
            wanted =
                PreviewDescriptor(ZPreviewDataFixedValueAdapter::AdapterType, 0u, m_previewSampleCount, 0.0);
        else if (IsMeasurementCode(type))
            wanted =
                PreviewDescriptor(ZPreviewDataSlidingWindowAdapter::AdapterType, 0u, m_previewSampleCount);
        else
            return;
    } else if (window > 0.0) {
        // Regular spacing: the values step evenly and every link above the
        // input keeps their steps; the step is shown in the input's unit.
        bool regular = dataSet->HasUniformDependentSpacing() && dataSet->GetDependentSpacing() > 0.0;
        // One adapter in the chain that does not keep the range makes the step unusable, and the
        // loop stops there.
        for (ZDataAdapter* link = input.GetUpstreamAdapter(); regular && link;
             link = link->GetUpstreamAdapter())
            regular = link->PreservesSourceRange();
        double step = dataSet->GetDependentSpacing();
        if (regular) {
            if (ZUnitConverterAdapter* converter = input.GetUnitConverter()) {
                // Both ends of the step are converted and subtracted, so an offset in the unit
                // conversion cancels out. From Celsius to Fahrenheit, 0 becomes 32 and 0.5 becomes
                // 32.9: the step is 0.9, where converting 0.5 alone would give 32.9.
                ZDataValue from(0.0);
                ZDataValue to(step);
                converter->ConvertForward(from);
                converter->ConvertForward(to);
                step = to.GetRawValue() - from.GetRawValue();
            }
        }
        const uint32_t fixedLength = regular ? ValuesInWindow(window, step) : 0;
        // This count comes from the spacing of the independent variable, so it also works for
        // columns whose own values are irregular: a window of 10 at a spacing of 0.5 gives 21
        // values.
        const uint32_t windowCount = dataSet->HasUniformIndependentSpacing()
                                         ? ValuesInWindow(window, dataSet->GetIndependentSpacing())
                                         : 0;
        // The fixed-length preview is preferred, but needs a sampled column with even steps. A
        // column that fails this can still get a sliding window.
        if (sampled && fixedLength > 0)
            wanted = PreviewDescriptor(ZPreviewFixedLengthAdapter::AdapterType, fixedLength, -window);
        else if (IsMeasurementCode(type) && windowCount > 0)
            wanted = PreviewDescriptor(ZPreviewDataSlidingWindowAdapter::AdapterType, 0u, windowCount);
        else
            return;
    } else {
        // A negative or NaN window previews nothing.
        return;
    }
    if (ReplacePreview(input, wanted))
        RealignAfterPreviewChange({&input});
}

// Brings an input to the wanted preview and answers whether its chain changed, so the caller knows
// to realign. An equal preview is left alone. If the old one was dropped and the new one could not
// be linked, the answer is still true.
bool ZBundleAdapters::ReplacePreview(ZDataInput& input, const ZDataAdapterDescriptor& wanted)
{
    ZDataAdapterDescriptor current;
    ZDataAdapter* preview =
        input.GetPreviewType() != 0 ? FindInputAdapter(input, input.GetPreviewType()) : nullptr;
    if (preview) {
        preview->GetDescriptor(current);
        // SamePreview compares the action too, and wanted descriptors carry SetOrAdd; without this
        // an adapter reporting another action would be rebuilt at every call.
        current.action = ZDataAdapterDescriptor::SetOrAdd;
    }
    if (preview && SamePreview(current, wanted))
        return false;
    bool changed = DropPreview(input);
    std::unique_ptr<ZDataAdapter> created = CreateAdapter(wanted);
    if (!created)
        return changed;
    ZDataAdapter* raw = created.release();
    input.AddUpstreamAdapter(raw);
    if (!raw->GetDownstreamAdapter()) {
        delete raw;
        return changed;
    }
    // Recorded only once the chain has taken the adapter, because later searches and removals find
    // the preview through this type.
    input.SetPreviewType(wanted.type);
    if (wanted.type == ZPreviewDataFixedValueAdapter::AdapterType ||
        wanted.type == ZPreviewDataFixedStringValueAdapter::AdapterType)
        input.SetNeedsAlignment(false);
    return true;
}

// Clears the input's removal mark and preview type, then deletes the adapter if the chain has one.
// True only when an adapter was deleted; realigning is left to the caller.
bool ZBundleAdapters::DropPreview(ZDataInput& input)
{
    input.SetPreviewRemovalPending(false);
    const int type = input.GetPreviewType();
    if (type == 0)
        return false;
    input.SetPreviewType(0);
    ZDataAdapter* preview = FindInputAdapter(input, type);
    if (!preview)
        return false;
    DeleteInputAdapter(input, preview);
    return true;
}

bool ZBundleAdapters::DropMarkedPreviews()
{
    bool removed = false;
    for (const auto& input : m_bundle.m_inputs) {
        // DropPreview stands on the left of the || so that it runs for every marked input, also
        // after one has already been removed.
        if (input->IsPreviewRemovalPending())
            removed = DropPreview(*input) || removed;
    }
    return removed;
}

// Makes the bundle's owners read again after chains changed: one alignment reset for the whole
// bundle if it aligns, otherwise one data-changed event per changed input. An empty list does
// nothing.
void ZBundleAdapters::RealignAfterPreviewChange(const std::vector<ZDataInput*>& changed)
{
    if (changed.empty() || m_bundle.m_tornDown)
        return;
    if (m_bundle.NeedsAlignment()) {
        // The rows shown so far are gone; they come again from row 0.
        m_bundle.ResetAlignment(6, 0, true);
        return;
    }
    const auto alive = m_bundle.m_alive;
    for (ZDataInput* input : changed) {
        const int index = m_bundle.IndexOf(*input);
        // An input the bundle does not number has no index to report, so it is passed over.
        if (index < 0)
            continue;
        const uint32_t count = m_bundle.GetInputValueCount(index);
        ZData::ZBundleDataChangedEventArgs args(0, count - 1, m_bundle.GetAlignedCount(), 3, 6, 3, false);
        m_bundle.RaiseBundleDataChanged(args);
        if (!*alive || m_bundle.m_tornDown)
            return;
    }
}

// Sets the number of kept rows as the first parameter of each preview, then refreshes the fixed
// value of the sampling target.
void ZBundleAdapters::LeadPreviewsWithKeptRows()
{
    if (m_bundle.m_inputs.empty())
        return;
    // The shortest input decides: with 12 and 10 accepted values the previews are given 10, the
    // rows that all inputs have.
    uint32_t kept = kWholeColumn;
    for (const auto& input : m_bundle.m_inputs)
        kept = std::min(kept, input->GetAcceptedDataCount());
    for (const auto& input : m_bundle.m_inputs) {
        ZDataAdapter* preview =
            input->GetPreviewType() != 0 ? FindInputAdapter(*input, input->GetPreviewType()) : nullptr;
        if (!preview)
            continue;
        ZDataAdapterDescriptor descriptor;
        preview->GetDescriptor(descriptor);
        if (descriptor.parameter1.toUInt() == kept)
            continue;
        // Taken anew for each preview and released at the end of the round, so it is free again
        // when UpdateFixedValuePreview takes it below.
        QWriteLocker chain(&m_bundle.m_chainLock);
        preview->SetParameter1(kept);
    }
    UpdateFixedValuePreview(m_samplingTargetToken, m_samplingTargetIndex);
}

void ZBundleAdapters::RemovePreview(int index)
{
    ZDataInput* input = m_bundle.GetDataInput(index);
    if (input && DropPreview(*input))
        RealignAfterPreviewChange({input});
}

void ZBundleAdapters::RemoveAllPreviews()
{
    // All previews are dropped before anything is announced, so handlers do not see a bundle with
    // some previews gone and others still in place.
    std::vector<ZDataInput*> changed;
    for (const auto& input : m_bundle.m_inputs) {
        if (DropPreview(*input))
            changed.push_back(input.get());
    }
    if (m_bundle.m_timeInput && DropPreview(*m_bundle.m_timeInput))
        changed.push_back(m_bundle.m_timeInput.get());
    RealignAfterPreviewChange(changed);
}

// Gives the fixed-value preview of the target column the value that its row holds now. Nothing
// happens without a token, without a row, or when no input or fixed preview matches.
void ZBundleAdapters::UpdateFixedValuePreview(const ZDataToken& token, int index)
{
    if (token.GetEUID().isNull() || index < 0)
        return;
    ZDataInput* input = m_bundle.m_editing->FindInputByToken(token);
    if (!input)
        return;
    const uint32_t at = uint32_t(index);
    if (auto* fixed = dynamic_cast<ZPreviewDataFixedValueAdapter*>(
            FindInputAdapter(*input, ZPreviewDataFixedValueAdapter::AdapterType))) {
        ZDataValue value;
        ZData::IDataSource* source = input->GetDataSource();
        if (source && source->GetDataSourceType() == kIndexType) {
            // Index columns count from 1: row index 4 previews as 5.
            value = ZDataValue(double(index) + 1.0);
        } else if (ZDataAdapter* kept = fixed->GetUpstreamAdapter()) {
            // The value kept so far, as the preview's own upstream holds it.
            kept->GetDataAtIndex(at, value);
            // Reading above the preview avoids getting back the value it supplies itself. The
            // provisional mark is taken off before the value is handed over.
            value.RemoveAttributes(ZDataValue::ProvisionalBit);
        }
        // The value is read first and the lock covers just the change, which keeps the wait for
        // reading workers short.
        QWriteLocker chain(&m_bundle.m_chainLock);
        fixed->SetFixedValue(value);
    } else if (auto* text = dynamic_cast<ZPreviewDataFixedStringValueAdapter*>(
                   FindInputAdapter(*input, ZPreviewDataFixedStringValueAdapter::AdapterType))) {
        ZStringValue value;
        if (ZDataAdapter* kept = text->GetUpstreamAdapter())
            kept->GetStringAtIndex(at, value);
        QWriteLocker chain(&m_bundle.m_chainLock);
        text->SetFixedText(value);
    }
}
