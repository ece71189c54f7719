/*
 * Binds one column to a data source and serves its values up and down an adapter chain. BindSource
 * is the centre: it swaps the source, its event handlers and the adapter at the chain's top, and
 * SetDataSource and SetFrozen both go through it. Reads are answered from the read cache while
 * there is one and otherwise go to the adapters above. Changes to the chain hold the owner's chain
 * lock; the caches have their own m_lock, taken second where a method needs both. Source events
 * end as calls on the owner, or as local clean-up where there is no owner.
 */
#include "DataBundles/ZDataInput.h"
#include "DataBundles/ZInputStatistics.h"

#include "DataAdapters/ZConstantDataAdapter.h"
#include "DataAdapters/ZUnitConverterAdapter.h"
#include "DataBundles/IInputOwner.h"
#include "DataBundles/ZErrorOptionsChangedEventArgs.h"
#include "DataBundles/ZFrameAdapter.h"
#include "DataSources/Access/ZDataSetAdapter.h"
#include "DataSources/Access/ZDataSetReadAccess.h"
#include "DataSources/SingleValues/ZSingleValueDataSource.h"
#include "DataSources/UserColumns/IUserEnteredDataColumn.h"
#include "DataStore/Contracts/IDataMeasurement.h"
#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/Contracts/IIndependentMeasurement.h"
#include "DataStore/Contracts/ISingleValueDataSource.h"
#include "DataStore/Contracts/ZDataSetAddedEventArgs.h"
#include "DataStore/Contracts/ZDataSourceTypeChangingArgs.h"
#include "DataStore/Contracts/ZErrorChangedEventArgs.h"
#include "DataStore/Contracts/ZIndependentVariableTypeChangedEventArgs.h"
#include "DataStore/Contracts/ZNumberFormatterChangedEventArgs.h"
#include "DataStore/Contracts/ZUnitChangedEventArgs.h"
#include "DataStore/DataSet/IDataInfo.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/DataSet/ZDataSetDeletedEventArgs.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/Repository/ZDataSourceDeletedEventArgs.h"
#include "DataStore/Storage/ZReferenceCache.h"
#include "Foundation/Process/ZDataSymbol.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <limits>

using ZData::DataError;

namespace {

// Deletes an adapter taken out of a chain when its kind may be deleted.
void Discard(ZDataAdapter* adapter)
{
    if (adapter && adapter->IsRemovable())
        delete adapter;
}

} // namespace

ZDataInput::ZDataInput(IInputOwner* owner) : ZDataAdapter(InputRank), m_owner(owner) {}

ZDataInput::~ZDataInput()
{
    // The statistics go first, because their worker reads through the chain that the next steps
    // take apart. With the error inputs gone too, DisconnectSource finds none left to unbind and
    // only has to clear this input's own chain and event handlers.
    DeleteStatistics();
    m_maxErrorInput.reset();
    m_minErrorInput.reset();
    DetachSourceAdapter();
    DisconnectSource(false);
    DeleteAlignedCaches();
}

void ZDataInput::GetDescriptor(ZDataAdapterDescriptor& descriptor) const
{
    descriptor = ZDataAdapterDescriptor();
    descriptor.type = AdapterType;
    descriptor.rank = int(GetRank());
}

// ---- the chain ------------------------------------------------------------------------

// Every change of the chain below holds the owner's chain lock, so that a
// statistics worker never reads through a link while it is replaced.
QReadWriteLock* ZDataInput::ChainLock() const
{
    // Without an owner the result is null, which Qt's lockers accept and then lock nothing. The
    // owner's lock has to be recursive: BindSource, for example, holds it for writing while it
    // calls DetachSourceAdapter, which takes it for writing again.
    return m_owner ? m_owner->GetChainLock() : nullptr;
}

void ZDataInput::AddUpstreamAdapter(ZDataAdapter* adapter)
{
    QWriteLocker chain(ChainLock());
    ZDataAdapter::AddUpstreamAdapter(adapter);
    // An adapter still without a downstream after the base call did not end up in the chain, so
    // the error inputs get no copy of it.
    if (!adapter || adapter->GetDownstreamAdapter() == nullptr)
        return;
    for (ZDataInput* errorInput : {m_maxErrorInput.get(), m_minErrorInput.get()}) {
        if (!errorInput)
            continue;
        // Each error input gets a copy of its own, since one adapter can't sit in two chains. An
        // adapter that answers null to Clone stays with the value column alone.
        if (ZDataAdapter* copy = adapter->Clone())
            errorInput->AddUpstreamAdapter(copy);
    }
}

void ZDataInput::SetUpstreamAdapter(ZDataAdapter* adapter)
{
    QWriteLocker chain(ChainLock());
    // The comparison has to come before the base call, which replaces the link it looks at.
    // Setting the same adapter again leaves the caches as they are.
    const bool changed = adapter != GetUpstreamAdapter();
    ZDataAdapter::SetUpstreamAdapter(adapter);
    if (!changed)
        return;
    QWriteLocker lock(&m_lock);
    // The caches refer to the reader above; one that is gone must not be read.
    if (m_readCache || m_separateWorkCache) {
        m_readCache.reset();
        m_separateWorkCache.reset();
        // The flag is cleared while m_lock is still held. GetDataCount and ReadPlainValues look at
        // it before locking, so it has to follow every change of m_readCache.
        m_readCacheHeld.store(false, std::memory_order_release);
    }
    m_alignedCaches->ResetCachesLocked();
}

ZUnitConverterAdapter* ZDataInput::GetUnitConverter() const
{
    // The search matches the adapter by type code, which is what the static cast relies on. The
    // const_cast is there only because FindAdapterOfType is not const; nothing is changed. Without
    // a converter the result is null, and callers such as GetUnit test for that.
    return static_cast<ZUnitConverterAdapter*>(
        const_cast<ZDataInput*>(this)->FindAdapterOfType(ZUnitConverterAdapter::AdapterType, true));
}

bool ZDataInput::RemoveAdapterOfType(int type)
{
    QWriteLocker chain(ChainLock());
    ZDataAdapter* adapter =
        GetUpstreamAdapter() ? GetUpstreamAdapter()->FindAdapterOfType(type, true) : nullptr;
    if (!adapter)
        return false;
    // The adapter is unlinked before Discard may delete it, so the chain never points at freed
    // memory. The search starts above this input, so the input can't find itself.
    adapter->RemoveFromChain();
    Discard(adapter);
    return true;
}

void ZDataInput::RaiseDataChanged(ZData::IDataRead& sender, ZData::ZDataChangedEventArgs& args)
{
    // Appended values leave those already read as they were, so the caches survive an append;
    // every other kind of change resets them. This happens before the owner and the handlers are
    // told, so that whatever they read in answer does not come from old values.
    if (m_window->m_windowMode) {
        QWriteLocker lock(&m_lock);
        if (args.GetChangeType() != ZData::DataChangeType::Appended)
            m_alignedCaches->ResetCachesLocked();
    }
    if (m_owner)
        m_owner->OnDataChanged(*this, args);
    if (DataChanged.GetHandlerCount() > 0)
        DataChanged.Raise(sender, args);
}

void ZDataInput::RaiseDataCollectionStarted(ZData::IDataRead&)
{
    // The flag is set before the owner and the handlers hear of the burst, so IsBurstComplete
    // already gives the new answer when they ask. RaiseDataCollectionEnded keeps the same order.
    m_burstComplete = false;
    if (m_owner)
        m_owner->OnBurstStarted(*this);
    if (DataCollectionStarted.GetHandlerCount() > 0)
        DataCollectionStarted.Raise(*this);
}

void ZDataInput::RaiseDataCollectionEnded(ZData::IDataRead&)
{
    m_burstComplete = true;
    if (m_owner)
        m_owner->OnBurstEnded(*this);
    if (DataCollectionEnded.GetHandlerCount() > 0)
        DataCollectionEnded.Raise(*this);
}

// ---- binding ----------------------------------------------------------------------------

bool ZDataInput::HasDataSetSource() const
{
    // With no adapters the chain's end is this input itself, hence the first test. A constant
    // adapter at the top, as a single-value source has, answers false.
    ZDataAdapter* top = const_cast<ZDataInput*>(this)->FindChainEnd(true);
    return top != this && top->GetAdapterType() == ZDataSetAdapter::AdapterType;
}

void ZDataInput::SetDataSetAccessMode(int mode)
{
    // Alignment passes the mode at every step: an unchanged mode only reads
    // the chain, beside the statistics workers that read it too.
    {
        // The read lock has to be released before the write lock is taken, because a
        // QReadWriteLock can't be upgraded and the thread would wait for itself. Another thread
        // may change the chain in between, so the adapter and its mode are looked up again under
        // the write lock.
        QReadLocker chain(ChainLock());
        auto* adapter = dynamic_cast<ZDataSetAdapter*>(FindChainEnd(true));
        if (!adapter || (adapter->GetReadAccess() && adapter->GetReadAccess()->GetAccessKind() == mode))
            return;
    }
    QWriteLocker chain(ChainLock());
    // The index column's adapter shares the data-set adapter's type code but
    // has no access kinds.
    auto* adapter = dynamic_cast<ZDataSetAdapter*>(FindChainEnd(true));
    if (!adapter)
        return;
    if (adapter->GetReadAccess() && adapter->GetReadAccess()->GetAccessKind() == mode)
        return;
    adapter->SetReadAccessKind(mode);
    // What the caches hold came through the previous view, whose values and count may differ from
    // those of the new one.
    ResetCaches();
}

bool ZDataInput::IsSourceReady() const
{
    // An unbound input counts as ready, so a column without a source does not hold up a caller
    // waiting for its inputs.
    return !m_source || m_source->IsValid();
}

double ZDataInput::GetSamplePeriod() const
{
    ZData::IDataInfo* dataSet = GetDataSet();
    if (!dataSet || !dataSet->HasUniformIndependentSpacing())
        return 0.0;
    const double period = dataSet->GetIndependentSpacing();
    // A zero, negative or NaN spacing fails the comparison and is answered as 0.0, the same as
    // having no regular period.
    return period > 0.0 ? period : 0.0;
}

bool ZDataInput::GetDataSymbol(ZDataSymbol& symbol) const
{
    if (ZData::IDataInfo* dataSet = GetDataSet()) {
        if (const ZDataSymbol* own = dataSet->GetSymbol()) {
            symbol = *own;
            return true;
        }
        // A bound data set without a symbol ends the search here; the single-value source is asked
        // only when no data set is bound.
        return false;
    }
    if (auto* single = dynamic_cast<ZSingleValueDataSource*>(m_source)) {
        symbol = single->GetDataSymbol();
        return true;
    }
    return false;
}

bool ZDataInput::HasFrameAdapter() const
{
    return const_cast<ZDataInput*>(this)->FindAdapterOfType(ZFrameAdapter::AdapterType, true) != nullptr;
}

void ZDataInput::GetFrameRange(int& first, int& count, double& origin) const
{
    first = -1;
    count = 0;
    origin = 0.0;
    const auto* frame = dynamic_cast<const ZFrameAdapter*>(
        const_cast<ZDataInput*>(this)->FindAdapterOfType(ZFrameAdapter::AdapterType, true));
    if (!frame)
        return;
    int low = -1;
    int high = -1;
    frame->GetFrameRange(low, high);
    if (low == -1 || high == -1)
        return;
    first = low;
    // Both ends belong to the frame: a frame from 5 to 9 gives first 5 and count 9 - 5 + 1 = 5,
    // and one from 5 to 5 gives count 1.
    count = high - low + 1;
    origin = frame->GetOrigin();
}

void ZDataInput::DetachSourceAdapter()
{
    QWriteLocker chain(ChainLock());
    ZDataAdapter* top = FindChainEnd(true);
    // Only a source adapter at the very top is taken out; converters and other adapters below it
    // stay for the next binding. The data set, the remembered id and the caches are cleared even
    // when there was no such adapter. A caller that still needs the remembered id must save it
    // first, as SetFrozen does.
    if (top != this && (top->GetAdapterType() == ZDataSetAdapter::AdapterType ||
                        top->GetAdapterType() == ZConstantDataAdapter::AdapterType)) {
        top->RemoveFromChain();
        Discard(top);
    }
    m_dataSet = nullptr;
    m_rememberedId = QUuid();
    DeleteAlignedCaches();
}

void ZDataInput::RemoveAllUpstreamAdapters()
{
    QWriteLocker chain(ChainLock());
    // Adapters go from the top down, so each one removed has nothing above it. The loop ends when
    // this input has no upstream, which is why every round must shorten the chain.
    while (ZDataAdapter* upstream = GetUpstreamAdapter()) {
        ZDataAdapter* top = upstream->FindChainEnd(true);
        top->RemoveFromChain();
        // A source adapter detaches its downstream only; make sure the chain shrinks.
        if (GetUpstreamAdapter() == top)
            ZDataAdapter::SetUpstreamAdapter(nullptr);
        Discard(top);
    }
}

void ZDataInput::DisconnectSource(bool keepAdapters)
{
    QWriteLocker chain(ChainLock());
    if (!keepAdapters)
        RemoveAllUpstreamAdapters();
    m_rememberedId = QUuid();
    // The handlers are removed while m_source and m_measurement are still set, because Unsubscribe
    // finds the events through them. m_dataSet is not touched here, so callers that drop the whole
    // binding run DetachSourceAdapter first.
    Unsubscribe();
    m_source = nullptr;
    m_measurement = nullptr;
    if (!keepAdapters) {
        for (ZDataInput* errorInput : {m_maxErrorInput.get(), m_minErrorInput.get()}) {
            if (errorInput) {
                errorInput->DetachSourceAdapter();
                errorInput->DisconnectSource(false);
            }
        }
        // The format is assigned directly rather than through SetNumberFormatter, so the owner is
        // not told of a format change when the input is merely unbound.
        m_formatter = ZNumberFormatter();
    }
}

// Both m_source and m_measurement must be set before this call: the data-set events are hooked up
// only for a measurement, and the user-type event only for a user-entered column.
void ZDataInput::Subscribe()
{
    if (!m_source)
        return;
    m_source->DataSourceTypeChanging.AddHandler(MakeDelegate(this, &ZDataInput::OnTypeChanging));
    m_source->UnitChanged.AddHandler(MakeDelegate(this, &ZDataInput::OnUnitChanged));
    m_source->DataSourceDeleted.AddHandler(MakeDelegate(this, &ZDataInput::OnSourceDeleted));
    m_source->NumberFormatterChanged.AddHandler(MakeDelegate(this, &ZDataInput::OnNumberFormatterChanged));
    m_source->ErrorChanged.AddHandler(MakeDelegate(this, &ZDataInput::OnErrorChanged));
    if (auto* userColumn = dynamic_cast<ZData::IUserEnteredDataColumn*>(m_source))
        userColumn->UserDataTypeChanged.AddHandler(MakeDelegate(this, &ZDataInput::OnUserDataTypeChanged));
    if (m_measurement) {
        m_measurement->DataSetAdded.AddHandler(MakeDelegate(this, &ZDataInput::OnDataSetAdded));
        m_measurement->DataSetDeleted.AddHandler(MakeDelegate(this, &ZDataInput::OnDataSetDeleted));
        m_measurement->IndependentVariableTypeChanged.AddHandler(
            MakeDelegate(this, &ZDataInput::OnIndependentTypeChanged));
    }
}

// Mirrors Subscribe handler for handler. One added there and not removed here would leave the
// source calling an input that has moved on or been deleted.
void ZDataInput::Unsubscribe()
{
    if (!m_source)
        return;
    m_source->DataSourceTypeChanging.RemoveHandler(MakeDelegate(this, &ZDataInput::OnTypeChanging));
    m_source->UnitChanged.RemoveHandler(MakeDelegate(this, &ZDataInput::OnUnitChanged));
    m_source->DataSourceDeleted.RemoveHandler(MakeDelegate(this, &ZDataInput::OnSourceDeleted));
    m_source->NumberFormatterChanged.RemoveHandler(MakeDelegate(this, &ZDataInput::OnNumberFormatterChanged));
    m_source->ErrorChanged.RemoveHandler(MakeDelegate(this, &ZDataInput::OnErrorChanged));
    if (auto* userColumn = dynamic_cast<ZData::IUserEnteredDataColumn*>(m_source))
        userColumn->UserDataTypeChanged.RemoveHandler(MakeDelegate(this, &ZDataInput::OnUserDataTypeChanged));
    if (m_measurement) {
        m_measurement->DataSetAdded.RemoveHandler(MakeDelegate(this, &ZDataInput::OnDataSetAdded));
        m_measurement->DataSetDeleted.RemoveHandler(MakeDelegate(this, &ZDataInput::OnDataSetDeleted));
        m_measurement->IndependentVariableTypeChanged.RemoveHandler(
            MakeDelegate(this, &ZDataInput::OnIndependentTypeChanged));
    }
}

void ZDataInput::SetDataSource(ZData::IDataSource* source, const QUuid& dataSetId, bool keepAdapters)
{
    std::vector<ZData::IDataSource*> sources;
    if (m_owner)
        m_owner->GetGenericTokenSources(sources);
    // The old token has to be taken before BindSource, which replaces the source, data set and
    // possibly the unit it is made from. It is skipped when no column is there to be told.
    const ZDataToken oldToken = sources.empty() ? ZDataToken() : GetToken();
    const ZData::IDataSource* oldSource = m_source;
    const ZData::IDataInfo* oldDataSet = m_dataSet;
    BindSource(source, dataSetId, keepAdapters);
    // Told once the chain is whole again: a column may answer with events
    // that rebind other inputs.
    if (sources.empty())
        return;
    if (m_source != oldSource)
        TellGenericTokenSources(sources, oldToken, true);
    else if (m_measurement && m_dataSet != oldDataSet)
        TellGenericTokenSources(sources, oldToken, false);
}

void ZDataInput::TellGenericTokenSources(const std::vector<ZData::IDataSource*>& sources,
                                         const ZDataToken& oldToken, bool sourceChanged)
{
    const QUuid dataSetId = m_dataSet ? m_dataSet->GetDataSetID() : QUuid();
    const ZDataToken newToken = GetToken();
    for (ZData::IDataSource* source : sources) {
        auto* generic = dynamic_cast<ZData::IIndependentMeasurement*>(source);
        if (!generic)
            continue;
        // The column this input now reads serves every column but this one:
        // it lets go of the input's old column and never takes itself.
        const bool own = source == m_source;
        // Say the input moves from column A to measurement column B, and the owner lists A, B and
        // C. A keeps no token of itself to remove and gains B; B loses A and does not gain itself;
        // C loses A and gains B. If the new source is a single value, tokens are removed but none
        // is added.
        if (sourceChanged) {
            if (!oldToken.GetEUID().isNull() && oldToken.GetEUID() != source->GetEUID())
                generic->RemoveColumnToken(oldToken);
            if (m_measurement && !own)
                generic->AddColumnToken(newToken);
        } else if (!own) {
            generic->ChangeColumnDataSet(oldToken, dataSetId);
        }
    }
}

void ZDataInput::SetFrozen(bool frozen)
{
    if (frozen == m_frozen)
        return;
    if (frozen) {
        m_frozen = true;
        // An input still waiting for a data set has only its remembered id, so that one is kept
        // for thawing instead.
        m_frozenDataSetId = m_dataSet ? m_dataSet->GetDataSetID() : m_rememberedId;
        // The statistics object goes; what it was asked for stays, to be
        // made again on thawing.
        m_statistics.reset();
        if (m_measurement && HasDataSetSource()) {
            QWriteLocker chain(ChainLock());
            // DetachSourceAdapter clears the remembered id, so it is saved here and put back below
            // if the data set can't be found.
            const QUuid remembered = m_rememberedId;
            DetachSourceAdapter();
            // Held without an adapter: nothing reads it until the input thaws.
            m_dataSet =
                m_frozenDataSetId.isNull() ? nullptr : m_measurement->GetDataSetInfo(m_frozenDataSetId);
            m_rememberedId = m_dataSet ? QUuid() : remembered;
            QWriteLocker lock(&m_lock);
            m_alignedCaches->ResetCachesLocked();
        }
        return;
    }
    // m_frozen is cleared before BindSource runs, since a frozen input would again be given the
    // data set without an adapter. Clearing m_dataSet below serves the same end: otherwise
    // BindSource would see the id it already holds and make no adapter. The other adapters are
    // kept, so the converter and the rest of the chain survive a freeze.
    m_frozen = false;
    const QUuid kept = m_frozenDataSetId;
    m_frozenDataSetId = QUuid();
    if (m_measurement) {
        // The token stays what it was while frozen: the columns the owner
        // keeps need not hear of the data set bound again.
        m_dataSet = nullptr;
        BindSource(m_source, kept, true);
    }
    // The statistics come back last, once the new source adapter is in place for them to read
    // through.
    m_statisticsLink->RestoreStatistics();
}

void ZDataInput::BindSource(ZData::IDataSource* source, const QUuid& dataSetId, bool keepAdapters)
{
    QWriteLocker chain(ChainLock());
    auto* measurement = dynamic_cast<ZData::IDataMeasurement*>(source);
    bool sourceChanged = false;
    bool changed = false;
    if (!measurement) {
        auto* single = dynamic_cast<ZData::ISingleValueDataSource*>(source);
        // A source that is neither a measurement nor a single value is refused before anything is
        // touched, so the present binding stays. A null source passes this test and unbinds the
        // input.
        if (source && !single)
            return;
        if (source == m_source)
            return;
        if (m_source) {
            sourceChanged = true;
            m_source->ReleaseReference();
        }
        DetachSourceAdapter();
        DisconnectSource(keepAdapters);
        m_source = source;
        m_measurement = nullptr;
        changed = true;
        if (single) {
            Subscribe();
            std::unique_ptr<ZDataAdapter> adapter;
            if (auto* implementation = dynamic_cast<ZSingleValueDataSource*>(source))
                adapter = implementation->CreateDataAdapter();
            else
                adapter = std::make_unique<ZConstantDataAdapter>(single);
            ZDataAdapter* top = FindChainEnd(true);
            // The chain takes over the adapter from here, so the unique_ptr must let go of it.
            // RemoveAllUpstreamAdapters or DetachSourceAdapter unlinks it later.
            top->AddUpstreamAdapter(adapter.release());
            ResetNumberFormatter();
            m_source->AddReference();
        }
    } else {
        if (source != m_source) {
            if (m_source) {
                sourceChanged = true;
                m_source->ReleaseReference();
            }
            DetachSourceAdapter();
            DisconnectSource(keepAdapters);
            m_source = source;
            m_measurement = measurement;
            Subscribe();
            if (!keepAdapters)
                ResetNumberFormatter();
            m_source->AddReference();
            changed = true;
        }
        // Asking for the data set already bound keeps the adapter and the caches. After a change
        // of source this is false whatever the id, because DetachSourceAdapter has cleared
        // m_dataSet.
        const bool sameDataSet = m_dataSet && m_dataSet->GetDataSetID() == dataSetId;
        if (!sameDataSet) {
            // A data-set adapter whose data set is gone still heads the chain.
            if (m_dataSet || HasDataSetSource()) {
                DetachSourceAdapter();
                changed = true;
            }
            if (!dataSetId.isNull()) {
                if (m_frozen) {
                    // Held without an adapter until the input thaws.
                    m_dataSet = m_measurement->GetDataSetInfo(dataSetId);
                    changed = changed || m_dataSet != nullptr;
                } else if (ZDataAdapter* adapter = m_measurement->CreateDataSetAdapter(dataSetId)) {
                    // The source adapter goes above every adapter the input kept.
                    FindChainEnd(true)->SetUpstreamAdapter(adapter);
                    m_dataSet = adapter->GetDataInfo();
                    changed = true;
                }
                // An id the measurement can't supply yet is remembered for a later attempt; a
                // successful binding clears it. For a null id neither happens, as nothing was
                // asked for.
                m_rememberedId = m_dataSet ? QUuid() : dataSetId;
            }
        }
    }
    // What a frozen input binds once it thaws.
    if (m_frozen)
        m_frozenDataSetId = m_measurement ? dataSetId : QUuid();
    // A format chosen for the old source should not outlive it: with the flag on, the next format
    // change of the new source replaces it through OnNumberFormatterChanged. The first binding of
    // an empty input leaves the flag alone.
    if (sourceChanged)
        m_usingDefaultFormat = true;
    if (changed) {
        QWriteLocker lock(&m_lock);
        m_alignedCaches->ResetCachesLocked();
    }
}

ZDataToken ZDataInput::GetToken() const
{
    // An unbound input still gives a token: null ids, source type 0 and the unit from GetUnit,
    // which is -1 when there is no converter either.
    return ZDataToken(m_source ? m_source->GetEUID() : QUuid(),
                      m_dataSet ? m_dataSet->GetDataSetID() : QUuid(),
                      m_source ? m_source->GetDataSourceType() : 0, GetUnit());
}

ZData::UnitType ZDataInput::GetUnit() const
{
    // A converter decides the unit the input shows, so it goes before the source's default unit.
    if (ZUnitConverterAdapter* converter = GetUnitConverter())
        return converter->GetConverterUnit();
    return m_source ? m_source->GetDefaultUnit() : ZData::UnitType(-1);
}

bool ZDataInput::IsTimeDataSet() const
{
    if (m_dataSet)
        return m_dataSet->GetIndependentVariableType() == 1;
    // No run yet: the measurement says what its runs count over.
    return m_measurement && m_measurement->GetGroupValueType(m_measurement->GetDataGroup()) == 1;
}

bool ZDataInput::IsIndependentKindTime() const
{
    QUuid independentSource;
    return m_measurement && GetIndependentKind(independentSource) == 1;
}

int ZDataInput::GetIndependentKind(QUuid& independentSource) const
{
    independentSource = QUuid();
    // The order of the tests sets the answer: 0 without a source, 2 for a source that is not a
    // measurement, and after that whatever the measurement reports. The id is cleared first, so it
    // is null on the early returns.
    if (!m_source)
        return 0;
    if (!m_measurement)
        return 2;
    if (m_dataSet) {
        const QUuid dataSetId = m_dataSet->GetDataSetID();
        independentSource = m_measurement->GetIndependentSourceID(dataSetId);
        return m_measurement->GetDataSetValueType(dataSetId);
    }
    independentSource = m_measurement->GetIndependentSourceID(QUuid());
    return m_measurement->GetGroupValueType(m_measurement->GetDataGroup());
}

bool ZDataInput::MatchesSource(const QUuid& euid) const
{
    if (euid.isNull())
        return m_source == nullptr;
    // The placeholder is tested before the real comparison, so it matches whichever source is
    // bound and fails only for an unbound input.
    if (euid == ZDataRepository::PlaceholderEUID)
        return m_source != nullptr;
    return m_source && m_source->GetEUID() == euid;
}

// ---- reads ---------------------------------------------------------------------------------

uint32_t ZDataInput::GetDataCount() const
{
    if (m_readCacheHeld.load(std::memory_order_acquire)) {
        QReadLocker lock(&m_lock);
        // The cache is tested again under the lock, because it may have been dropped after the
        // flag was read. In that case the count comes from the chain.
        if (m_readCache)
            return m_readCache->GetCount();
    }
    return ZDataAdapter::GetDataCount();
}

uint32_t ZDataInput::GetAcceptedDataCount() const
{
    {
        // The inner block ends the lock before the call to the base class, so that no read through
        // the chain runs while m_lock is held. The other cached reads are built the same way.
        QReadLocker lock(&m_lock);
        if (m_readCache)
            return m_readCache->GetAcceptedCount();
    }
    return ZDataAdapter::GetAcceptedDataCount();
}

DataError ZDataInput::GetDataAtIndex(uint32_t index, ZDataValue& value) const
{
    {
        QReadLocker lock(&m_lock);
        if (m_readCache)
            return m_readCache->GetValue(index, value);
    }
    return ZDataAdapter::GetDataAtIndex(index, value);
}

DataError ZDataInput::GetDataAtIndices(uint32_t first, uint32_t& count, QVector<ZDataValue>& values) const
{
    {
        QReadLocker lock(&m_lock);
        if (m_readCache)
            return m_readCache->GetValues(first, count, values);
    }
    return ReadBlockThroughChain(GetUpstreamAdapter(), first, count, values);
}

bool ZDataInput::ReadPlainValues(uint32_t first, uint32_t& count, double* values, uint32_t* flags,
                                 bool& plain, DataError& error) const
{
    if (m_readCacheHeld.load(std::memory_order_acquire)) {
        QReadLocker lock(&m_lock);
        if (m_readCache)
            return false;
    }
    // Converters to the column's own unit change nothing and are passed;
    // any other adapter reads through the chain.
    const ZDataAdapter* link = GetUpstreamAdapter();
    while (const auto* converter = dynamic_cast<const ZUnitConverterAdapter*>(link)) {
        if (converter->GetConversion().Applies())
            return false;
        link = link->GetUpstreamAdapter();
    }
    const auto* head = dynamic_cast<const ZDataSetAdapter*>(link);
    const ZDataSetReadAccess* view = head ? head->GetReadAccess() : nullptr;
    ZDataSet* dataSet = view ? view->GetDataSet() : nullptr;
    // Only the live view qualifies. The index column's adapter fails the cast above, leaves
    // dataSet null and is turned away here as well.
    if (!dataSet || view->GetAccessKind() != ZDataSetReadAccess::Kind)
        return false;
    // From here the answer is true even if the read fails. True means the block was handled here,
    // and the outcome is in error, so a caller must check both.
    error = dataSet->ReadDataSplitInto(first, count, values, flags, plain);
    return true;
}

DataError ZDataInput::GetLastData(ZDataValue& value) const
{
    {
        QReadLocker lock(&m_lock);
        if (m_readCache) {
            // Count and value are read under one lock, so the last index still fits the cache. An
            // empty cache is answered first, because 0 - 1 would wrap to 4294967295.
            const uint32_t count = m_readCache->GetCount();
            return count == 0 ? DataError::InvalidIndex : m_readCache->GetValue(count - 1, value);
        }
    }
    return ZDataAdapter::GetLastData(value);
}

DataError ZDataInput::GetDataAtValue(const ZDataValue& x, uint32_t& index, ZDataValue& value) const
{
    {
        QReadLocker lock(&m_lock);
        if (m_readCache)
            return DataError::InvalidOperation;
    }
    return ZDataAdapter::GetDataAtValue(x, index, value);
}

DataError ZDataInput::GetStringAtValue(const ZDataValue& x, uint32_t& index, ZStringValue& value) const
{
    {
        QReadLocker lock(&m_lock);
        if (m_readCache)
            return DataError::InvalidOperation;
    }
    return ZDataAdapter::GetStringAtValue(x, index, value);
}

DataError ZDataInput::GetStringAtIndex(uint32_t index, ZStringValue& value) const
{
    if (!m_readCache && !GetUpstreamAdapter())
        return DataError::NoDataConnection;
    if (!m_source)
        return DataError::InvalidIndex;
    // A data set whose value type is not 1 supplies its own text through the chain. Everything
    // else, single values included, is read as a number and formatted here; if that read fails,
    // value is left untouched.
    if (m_dataSet && m_measurement && m_measurement->GetValueType() != 1)
        return ZDataAdapter::GetStringAtIndex(index, value);
    ZDataValue number;
    const DataError error = GetDataAtIndex(index, number);
    if (error == DataError::NoError)
        value = ZStringValue::FromValue(number, m_formatter);
    return error;
}

DataError ZDataInput::GetLastString(ZStringValue& value) const
{
    if (!m_readCache && !GetUpstreamAdapter())
        return DataError::NoDataConnection;
    if (!m_source)
        return DataError::InvalidIndex;
    if (m_dataSet && m_measurement && m_measurement->GetValueType() != 1)
        return ZDataAdapter::GetLastString(value);
    ZDataValue number;
    const DataError error = GetLastData(number);
    if (error == DataError::NoError)
        value = ZStringValue::FromValue(number, m_formatter);
    return error;
}

// ---- ranges ------------------------------------------------------------------------------------------

void ZDataInput::ToInputUnits(ZDataValue& value) const
{
    if (ZUnitConverterAdapter* converter = GetUnitConverter())
        converter->ConvertForward(value);
}

void ZDataInput::FromInputUnits(ZDataValue& value) const
{
    if (ZUnitConverterAdapter* converter = GetUnitConverter())
        converter->ConvertBack(value);
}

// ---- number format ---------------------------------------------------------------------------------------

void ZDataInput::SetNumberFormatter(const ZNumberFormatter& formatter, bool usingDefault)
{
    const bool changed = !(formatter == m_formatter);
    if (changed) {
        // The owner is called after the new format is in place and gets the old one as an
        // argument, so it can compare the two. An equal format causes no call, though the default
        // flag is still updated.
        const ZNumberFormatter old = m_formatter;
        m_formatter = formatter;
        if (m_owner)
            m_owner->OnNumberFormatterChanged(*this, old);
    }
    m_usingDefaultFormat = usingDefault;
}

void ZDataInput::ResetNumberFormatter()
{
    SetNumberFormatter(m_source ? m_source->GetNumberFormatter() : ZNumberFormatter(), true);
}

// ---- source events
// -------------------------------------------------------------------------------------------

void ZDataInput::OnDataSetAdded(ZData::IDataMeasurement&, ZData::ZDataSetAddedEventArgs& args)
{
    if (m_owner)
        m_owner->OnDataSetAdded(*this, args);
}

void ZDataInput::OnDataSetDeleted(ZData::IDataMeasurement&, ZData::ZDataSetDeletedEventArgs& args)
{
    // The measurement reports every deleted data set, and those this input does not hold are
    // ignored. An owner decides what happens next; without one the input drops the adapter itself
    // but stays bound to the measurement.
    if (!m_dataSet || m_dataSet->GetDataSetID() != args.GetDataSetID())
        return;
    if (m_owner)
        m_owner->OnDataSetDeleted(*this, args);
    else
        DetachSourceAdapter();
}

void ZDataInput::OnSourceDeleted(ZData::IDataSource&, ZData::ZDataSourceDeletedEventArgs& args)
{
    if (m_owner) {
        // With an owner, unbinding is left entirely to it. Without one, the input clears the data
        // set and then the source, in the order DisconnectSource needs.
        m_owner->OnDataSourceDeleted(*this, args);
        return;
    }
    DetachSourceAdapter();
    DisconnectSource(false);
}

void ZDataInput::OnIndependentTypeChanged(ZData::IDataMeasurement&,
                                          ZData::ZIndependentVariableTypeChangedEventArgs& args)
{
    if (m_owner)
        m_owner->OnIndependentTypeChanged(*this, args);
}

void ZDataInput::OnTypeChanging(ZData::IDataSource&, ZData::ZDataSourceTypeChangingArgs& args)
{
    if (m_owner)
        m_owner->OnDataSourceTypeChanging(*this, args);
}

void ZDataInput::OnUserDataTypeChanged(ZData::IUserEnteredDataColumn&,
                                       ZData::ZUserEnteredDataTypeChangedEventArgs& args)
{
    if (m_owner)
        m_owner->OnUserEnteredTypeChanged(*this, args);
}

void ZDataInput::OnUnitChanged(ZData::IDataSource&, ZData::ZUnitChangedEventArgs& args)
{
    if (m_owner)
        m_owner->OnSourceUnitChanged(*this, args);
}

void ZDataInput::OnNumberFormatterChanged(ZData::IDataSource&, ZData::ZNumberFormatterChangedEventArgs&)
{
    // A format set for this input alone is kept when the source's format changes; only an input
    // that follows the source takes over the new one. OnErrorChanged applies the same rule to the
    // error settings.
    if (m_usingDefaultFormat)
        ResetNumberFormatter();
}

void ZDataInput::OnErrorChanged(ZData::IDataSource&, ZData::ZErrorChangedEventArgs&)
{
    if (m_errors->m_usingGlobalDefaultAccuracy)
        RefreshErrorOptionsFromSource();
}
