/*
 * Presents one input column as a bundle that is read by row range or by latest value. The
 * constructor creates the input and caches it in m_input; SetInputSource fetches that pointer
 * again after the base has rebound the input. Change notices pass through RaiseBundleDataChanged,
 * which can drop them while the repository collects. The destructor keeps a fixed order: it
 * announces the deletion, lets go of the finder and only then clears the input.
 */
#include "DataBundles/ZDataBundle1D.h"

#include "Analysis/ZFindNearestPointEventArgs.h"
#include "Analysis/ZNearestDataPoint.h"
#include "DataAdapters/ZAdapterOffset.h"
#include "DataBundles/ZDataInput.h"
#include "DataSources/Independent/ZTimeMeasurement.h"
#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/Contracts/IIndependentMeasurement.h"
#include "DataStore/Repository/ZDataBundleFactory.h"
#include "DataStore/Repository/ZDataRepository.h"

using ZData::DataError;

ZDataBundle1D::ZDataBundle1D(ZData::IDataBundleOwner* owner) : ZDataBundle(owner)
{
    CreateInput();
    m_input = GetDataInput(0);
    // Preview values stay out of the column's statistics.
    StartInputStatistics(0, -1, false);
}

ZDataBundle1D::~ZDataBundle1D()
{
    AnnounceDeletion();
    if (m_finder) {
        // The handler is bound to this object, so it comes off before the finder goes and no late
        // result can reach a bundle that is half destroyed.
        m_finder->NearestPointFound.RemoveHandler(MakeDelegate(this, &ZDataBundle1D::OnNearestPointFound));
        m_finder.reset();
    }
    ClearInputs();
    m_input = nullptr;
}

void ZDataBundle1D::Register()
{
    ZDataBundleFactory::Register(ZDataBundleFactory::Bundle1D, [](ZData::IDataBundleOwner* owner) {
        return std::unique_ptr<ZData::IDataBundle>(std::make_unique<ZDataBundle1D>(owner));
    });
}

void ZDataBundle1D::SetInputSource(int index, ZData::IDataSource* source, const QUuid& dataSetId,
                                   bool useIdAsGiven, bool raiseEvents, bool keepData, bool replace)
{
    ZDataInput* input = GetDataInput(index);
    if (!input || input != m_input)
        return;
    // Only a time column made for a bundle goes with it; the repository's
    // own time columns stay whatever a bundle reads.
    ZData::IDataSource* timeColumn = nullptr;
    ZData::IDataSource* previous = input->GetDataSource();
    auto* independent = dynamic_cast<ZData::IIndependentMeasurement*>(previous);
    if (previous && previous->GetDataSourceType() == ZData::ToCode(ZData::DataSourceType::Time) &&
        independent && independent->HasOwnerBundle())
        timeColumn = previous;
    // The old column had to be looked up before this call, because afterwards the input may
    // already name the new one.
    ZDataBundle::SetInputSource(index, source, dataSetId, useIdAsGiven, raiseEvents, keepData, replace);
    // The base call may change the inputs, so the cached pointer is fetched again. With any count
    // other than one it becomes null, and GetValueCount then answers 0.
    m_input = GetInputCount() == 1 ? GetDataInput(0) : nullptr;
    // A time column made for this bundle goes once the input reads another.
    // The bundle forgets it first, so that a later time column is a new one
    // and not the one on its way out.
    ZDataRepository* repository = ZDataRepository::Instance();
    // Nothing is removed when the input still reads the same column, or when the repository has no
    // entry or a different object under that EUID.
    if (timeColumn && repository && m_input && m_input->GetDataSource() != timeColumn &&
        repository->FindDataSource(timeColumn->GetEUID()) == timeColumn) {
        ForgetGenericTokenSource(timeColumn);
        repository->RemoveDataSource(timeColumn);
    }
}

ZData::IDataSource* ZDataBundle1D::GetGenericTokenSource(int kind)
{
    ZData::IDataSource* source = ZDataBundle::GetGenericTokenSource(kind);
    // The bundle's only column reads the time column itself and so is not
    // served by it: without a column to serve, the time column mirrors the
    // one it was made from.
    if (source && source->GetDataSourceType() == ZData::ToCode(ZData::DataSourceType::Time)) {
        if (auto* time = dynamic_cast<ZTimeMeasurement*>(source))
            time->AttachToParentIfUnassociated();
    }
    return source;
}

uint32_t ZDataBundle1D::GetValueCount() const
{
    return m_input ? m_input->GetDataCount() : 0;
}

DataError ZDataBundle1D::ReadValueRange(uint32_t start, uint32_t& count, QVector<ZDataValue>& values) const
{
    const uint32_t total = GetValueCount();
    // An empty column has a total of 0, so every start is refused here and the subtraction below
    // cannot wrap.
    if (start >= total)
        return DataError::InvalidIndex;
    // Comparing with what is left, and not start + count with total, avoids overflow for a huge
    // count. With 10 values, start 8 and count 5, count becomes 2.
    if (count > total - start)
        count = total - start;
    return ReadInputRangeAt(0, start, count, values);
}

DataError ZDataBundle1D::ReadLastValue(ZStringValue& value) const
{
    return m_input ? m_input->GetLastString(value) : DataError::NoDataConnection;
}

DataError ZDataBundle1D::ReadLastValueAt(ZDataValue& value) const
{
    return m_input ? m_input->GetLastData(value) : DataError::NoDataConnection;
}

void ZDataBundle1D::SetInputOffset(int index, double offset)
{
    ZDataInput* input = GetDataInput(index);
    if (!input || !input->GetDataSource())
        return;
    ZDataAdapter* found = input->FindAdapterOfType(ZAdapterOffset::OffsetType, true);
    auto* adapter = static_cast<ZAdapterOffset*>(found);
    // The adapter is added once and then reused, so a second call replaces the offset and does not
    // stack another adapter on the first.
    if (!adapter) {
        adapter = new ZAdapterOffset(ZAdapterOffset::OffsetType, 0.0);
        input->AddUpstreamAdapter(adapter);
    }
    adapter->SetOffset(offset);
}

void ZDataBundle1D::RaiseBundleDataChanged(ZData::ZBundleDataChangedEventArgs& args)
{
    // A change held back here is dropped, not kept for later.
    if (!m_recordingFlag) {
        ZDataRepository* repository = ZDataRepository::Instance();
        if (repository && repository->IsCollecting())
            return;
    }
    ZDataBundle::RaiseBundleDataChanged(args);
}

void ZDataBundle1D::CompletePendingData()
{
    const uint32_t count = GetValueCount();
    if (count == 0)
        return;
    // The marker of finished rows depends on whether the bundle trims to the common range. With 10
    // values and a marker of 6, rows 7 to 9 are queued; a marker of -1 starts at row 0.
    const int after = GetTrimToCommonRange() == 1 ? GetLastAlignedIndex() : GetLastReportedIndex();
    QueueChange(uint32_t(after + 1), count - 1, 1, 8, ZDataInput::NoIndex, 0);
    FlushAlignment();
}

void ZDataBundle1D::StopNearestPointSearch()
{
    // A stop with no earlier search still creates the finder, so HasNearestPointFinder answers
    // true from then on.
    if (!m_finder) {
        m_finder = std::make_unique<ZNearestDataPoint>();
        m_finder->NearestPointFound.AddHandler(MakeDelegate(this, &ZDataBundle1D::OnNearestPointFound));
    }
    m_finder->StopSearch();
}

void ZDataBundle1D::OnNearestPointFound(INearestPointSource&, ZData::ZFindNearestPointEventArgs& args)
{
    // A result that arrives after Teardown is not passed on.
    if (!IsTornDown() && KindNearestPointFound.GetHandlerCount() > 0)
        KindNearestPointFound.Raise(*this, args);
}
