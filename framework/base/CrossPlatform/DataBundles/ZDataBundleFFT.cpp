/*
 * Turns the samples of an inner two-column bundle into an amplitude spectrum and offers it as a
 * bundle of its own, with frequency as x and amplitude as y. Change events from the inner bundle
 * feed m_schedule, which says when a block of samples is due; the block is copied into m_buffer,
 * transformed in place there, and the bins are written to the caches of the two inputs. The
 * reading methods work on those caches and do not start a transform. m_size holds the transform
 * length N, and a change of N, axis or normalisation normally leads to a recompute. While samples
 * are selected in the inner bundle, a spectrum of the selected samples can take the place of the
 * block's.
 */
#include "DataBundles/ZDataBundleFFT.h"

#include "Analysis/ComputeAmplitudeSpectrum.h"
#include "Analysis/ZDataStatsEventArgs.h"
#include "Analysis/ZFindNearestPointEventArgs.h"
#include "Analysis/ZNearestDataPoint.h"
#include "DataBundles/ZDataBundle2D.h"
#include "DataBundles/ZDataBundleDeletedEventArgs.h"
#include "DataBundles/ZDataInput.h"
#include "DataBundles/ZFFTProperties.h"
#include "DataBundles/ZInputDataSetChangedEventArgs.h"
#include "DataBundles/ZInputDataSetDeletedEventArgs.h"
#include "DataBundles/ZInputDataSourceChangedEventArgs.h"
#include "DataBundles/ZInputDataSourceDeletedEventArgs.h"
#include "DataBundles/ZInputNumberFormatterChangedEventArgs.h"
#include "DataSources/Bases/ZDataMeasurement.h"
#include "DataSources/UserColumns/ZSnapshotMeasurement.h"
#include "DataStore/Contracts/ZBundleDataChangedEventArgs.h"
#include "DataStore/DataSet/IDataInfo.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/Repository/ZDataBundleFactory.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/Selections/ZSelectionEventArgs.h"
#include "DataStore/Selections/ZSelectionUpdatedEventArgs.h"
#include "DataStore/Values/ZUnitConversion.h"

#include <QDebug>
#include <QDomDocument>
#include <QDomElement>

#include <algorithm>
#include <cmath>
#include <limits>

using ZData::DataError;

namespace {

// Change kinds as the plain integers that bundle events carry; kFrameComplete has an effect of its
// own only in frame collection and otherwise counts as an ordinary change.
constexpr int kAppended = 1;
constexpr int kDeleted = 4;
constexpr int kFrameComplete = 8;
// The collection mode of frame (burst) collection.
constexpr int kFrameCollection = 3;
// The type code the frequency input reports as its source's.
constexpr unsigned kBufferSize = 2 * ZDataBundleFFT::LargestSampleSize;

// The lower bound of all three statistics lists is fixed at 0 here, because frequencies and
// amplitudes start there; later code replaces the Max entry and leaves Min alone.
ZDataStatsList StartList()
{
    ZDataStatsList list = ZDataStatsResult::FreshList();
    list[ZDataStatsResult::Min] = ZPhysicalQuantity(0.0, ZData::UnitType(0));
    list[ZDataStatsResult::Min].SetValid(true);
    return list;
}

// A new quantity replaces the old entry, so it must be marked valid again after each assignment.
void SetEntry(ZDataStatsList& list, int position, double value)
{
    list[position] = ZPhysicalQuantity(value, ZData::UnitType(0));
    list[position].SetValid(true);
}

// An imaginary value has no real number to give and becomes NaN, which callers can catch with
// std::isfinite, as SetFrequencyAxis does.
double ValueOf(const ZDataValue& value)
{
    return value.GetState() == ZDataValue::Imaginary ? std::numeric_limits<double>::quiet_NaN()
                                                     : value.ToDouble();
}

} // namespace

// The buffer has one element more than kBufferSize because samples are counted from element 1;
// element 0 is where the transform reports its peak. If the repository is absent or delivers
// another kind of bundle, m_inner is null and the bundle exists without a source, which is why the
// methods below test it.
ZDataBundleFFT::ZDataBundleFFT(ZData::IDataBundleOwner* owner)
    : ZComputedDataBundle(owner), m_buffer(kBufferSize + 1, 0.0), m_frequencyStats(StartList()),
      m_amplitudeStats(StartList()), m_normalizedStats(StartList())
{
    SuspendAlignment();
    DisableStatistics();
    // Normalised amplitudes are divided by the peak, so their maximum is 1 for any spectrum with a
    // positive peak and this entry need not be set again.
    SetEntry(m_normalizedStats, ZDataStatsResult::Max, 1.0);
    if (ZDataRepository* repository = ZDataRepository::Instance())
        m_inner = dynamic_cast<ZDataBundle2D*>(repository->CreateDataBundle2D(this));
    if (m_inner) {
        Subscribe();
        m_inner->DisableStatistics();
    }
    m_frequency = CreateInput();
    m_amplitude = CreateInput();
    for (ZDataInput* input : {m_frequency, m_amplitude}) {
        // Both inputs hold computed values, which TransformAndPublish appends through the write
        // cache, so they start with empty caches.
        input->CreateAlignedCaches(false);
        input->ClearAlignedCache();
    }
}

// The order matters. The deletion is announced while the members are still whole, and the finder
// is detached before the inputs it reads through this bundle are cleared. The inner bundle is
// unsubscribed before the repository deletes it, so its own deletion cannot call back into this
// object, and m_inner is already null by then.
ZDataBundleFFT::~ZDataBundleFFT()
{
    AnnounceDeletion();
    if (m_finder) {
        m_finder->NearestPointFound.RemoveHandler(MakeDelegate(this, &ZDataBundleFFT::OnNearestPointFound));
        m_finder.reset();
    }
    ClearInputs();
    m_frequency = m_amplitude = nullptr;
    if (m_inner) {
        Unsubscribe();
        ZData::IDataBundle* inner = m_inner;
        m_inner = nullptr;
        if (ZDataRepository* repository = ZDataRepository::Instance())
            repository->DeleteDataBundle(inner);
    }
}

void ZDataBundleFFT::Register()
{
    ZDataBundleFactory::Register(ZDataBundleFactory::BundleFFT, [](ZData::IDataBundleOwner* owner) {
        return std::unique_ptr<ZData::IDataBundle>(std::make_unique<ZDataBundleFFT>(owner));
    });
}

// Needs a non-null m_inner. Each handler and relay added here has its counterpart in Unsubscribe;
// a handler added to one must be added to the other, or the inner bundle keeps a delegate to a
// destroyed object.
void ZDataBundleFFT::Subscribe()
{
    ZData::IDataBundle& inner = *m_inner;
    inner.BundleDataChanged.AddHandler(MakeDelegate(this, &ZDataBundleFFT::OnInnerDataChanged));
    StartInnerRelays(inner);
    inner.SelectionAdded.AddHandler(MakeDelegate(this, &ZDataBundleFFT::OnInnerSelectionAdded));
    inner.SelectionUpdated.AddHandler(MakeDelegate(this, &ZDataBundleFFT::OnInnerSelectionUpdated));
    inner.SelectionChanged.AddHandler(MakeDelegate(this, &ZDataBundleFFT::OnInnerSelectionChanged));
    inner.SelectionDeactivated.AddHandler(MakeDelegate(this, &ZDataBundleFFT::OnInnerSelectionDeactivated));
    inner.SelectionRemoved.AddHandler(MakeDelegate(this, &ZDataBundleFFT::OnInnerSelectionRemoved));
}

void ZDataBundleFFT::Unsubscribe()
{
    ZData::IDataBundle& inner = *m_inner;
    inner.BundleDataChanged.RemoveHandler(MakeDelegate(this, &ZDataBundleFFT::OnInnerDataChanged));
    StopInnerRelays(inner);
    inner.SelectionAdded.RemoveHandler(MakeDelegate(this, &ZDataBundleFFT::OnInnerSelectionAdded));
    inner.SelectionUpdated.RemoveHandler(MakeDelegate(this, &ZDataBundleFFT::OnInnerSelectionUpdated));
    inner.SelectionChanged.RemoveHandler(MakeDelegate(this, &ZDataBundleFFT::OnInnerSelectionChanged));
    inner.SelectionDeactivated.RemoveHandler(
        MakeDelegate(this, &ZDataBundleFFT::OnInnerSelectionDeactivated));
    inner.SelectionRemoved.RemoveHandler(MakeDelegate(this, &ZDataBundleFFT::OnInnerSelectionRemoved));
}

// ---- binding --------------------------------------------------------------------------------------

void ZDataBundleFFT::SetInputToken(int, const ZDataToken& token)
{
    if (!m_inner)
        return;
    // The measured column is input 1 of the inner bundle, whichever input
    // the caller names; input 0 is its run's time column (one already bound
    // stays when no time column can be found).
    m_inner->SetInputToken(ZDataBundle2D::YInput, token);
    // The bound time column is dropped only after the repository has been shown to know a master
    // time source, so that BindMissingInput finds the input empty and can fill it for the new
    // column.
    ZDataInput* time = m_inner->GetDataInput(ZDataBundle2D::XInput);
    const bool timeBound = time && time->GetDataSource() != nullptr;
    if (timeBound && ZDataRepository::Instance() &&
        ZDataRepository::Instance()->FindDataSource(
            ZDataRepository::Instance()->GetMasterTimeToken().GetEUID()))
        m_inner->ClearInput(ZDataBundle2D::XInput);
    m_inner->BindMissingInput();
    RelayInnerDataSetDeleted(*m_inner);
}

void ZDataBundleFFT::AddInputAdapter(int input, std::unique_ptr<ZDataAdapter> adapter)
{
    if (m_inner)
        m_inner->AddInputAdapter(input, std::move(adapter));
}

void ZDataBundleFFT::ReplaceSource(const QUuid& oldEuid, const QUuid& newEuid, bool flag)
{
    if (m_inner)
        m_inner->ReplaceSource(oldEuid, newEuid, flag);
}

ZData::UnitType ZDataBundleFFT::GetInputUnit(int input) const
{
    return input == FrequencyInput ? ZData::UnitType(m_unitType) : ZDataBundle::GetInputUnit(input);
}

int ZDataBundleFFT::GetInputSourceType(int input) const
{
    return input == FrequencyInput ? ZData::ToCode(ZData::DataSourceType::Frequency)
                                   : ZDataBundle::GetInputSourceType(input);
}

ZDataBundle* ZDataBundleFFT::GetInnerBundle() const
{
    return m_inner;
}

ZData::IDataBundle2D* ZDataBundleFFT::GetSourceBundle() const
{
    return m_inner;
}

// Only the frequency unit belongs to this bundle. A unit for another input goes to the inner
// bundle under the same input number, since the amplitudes are shown in the unit of the measured
// column.
void ZDataBundleFFT::SetInputUnit(int input, ZData::UnitType unit)
{
    if (input != FrequencyInput) {
        if (m_inner)
            m_inner->SetInputUnit(input, unit);
        return;
    }
    m_unitType = int(unit);
    // Hertz, kilohertz, megahertz and gigahertz; any other unit keeps the scale.
    static const double scales[] = {1.0, 1e3, 1e6, 1e9};
    // The scale is applied when points are read, while the cached frequencies and m_resolution
    // stay unscaled, so a change of unit needs no new transform. With HertzUnit + 1 the scale is
    // 1e3 and a cached 2500 is read as 2.5.
    if (m_unitType >= HertzUnit && m_unitType < HertzUnit + 4)
        m_frequencyScale = scales[m_unitType - HertzUnit];
}

// ---- reading the spectrum ---------------------------------------------------------------------

int ZDataBundleFFT::GetPointCount() const
{
    // The destructor sets both inputs to null, and a count of 0 then makes the reading methods
    // return before they touch them.
    if (!m_frequency || !m_amplitude)
        return 0;
    return int(std::max(m_frequency->GetDataCount(), m_amplitude->GetDataCount()));
}

DataError ZDataBundleFFT::ReadPoint(uint32_t index, ZStringValue& x, ZStringValue& y) const
{
    if (int64_t(index) >= GetPointCount())
        return DataError::InvalidIndex;
    const DataError error = m_frequency->GetStringAtIndex(index, x);
    return error != DataError::NoError ? error : m_amplitude->GetStringAtIndex(index, y);
}

// The index is widened to 64 bits for the comparison. As a 32-bit int, 4294967295 would become -1,
// pass the test and reach the inputs.
DataError ZDataBundleFFT::ReadPointAt(uint32_t index, ZDataValue& x, ZDataValue& y) const
{
    if (int64_t(index) >= GetPointCount())
        return DataError::InvalidIndex;
    DataError error = m_frequency->GetDataAtIndex(index, x);
    if (error != DataError::NoError)
        return error;
    x = ZDataValue(x.ToDouble() / m_frequencyScale);
    return m_amplitude->GetDataAtIndex(index, y);
}

// On return x and y have the same length, and count is that length, also on an error. If the
// frequency read fails, y is never filled, so count becomes 0.
DataError ZDataBundleFFT::ReadPointRange(uint32_t start, uint32_t& count, QVector<ZDataValue>& x,
                                         QVector<ZDataValue>& y) const
{
    x.clear();
    y.clear();
    if (int64_t(start) >= GetPointCount()) {
        count = 0;
        return DataError::InvalidIndex;
    }
    // Each read gets its own count, so that what the frequency read does to its count cannot alter
    // how many amplitudes are asked for.
    uint32_t xCount = count;
    uint32_t yCount = count;
    DataError error = m_frequency->GetDataAtIndices(start, xCount, x);
    if (error == DataError::NoError)
        error = m_amplitude->GetDataAtIndices(start, yCount, y);
    count = std::min<uint32_t>(uint32_t(std::min(x.size(), y.size())), std::min(xCount, yCount));
    x.resize(int(count));
    y.resize(int(count));
    for (ZDataValue& value : x)
        value = ZDataValue(value.ToDouble() / m_frequencyScale);
    return error;
}

DataError ZDataBundleFFT::ReadPointRange(int start, int& count, QVector<ZDataValue>& x,
                                         QVector<ZDataValue>& y) const
{
    // Negative arguments must be stopped before the cast, where -1 would turn into 4294967295.
    if (start < 0 || count < 0) {
        count = 0;
        return DataError::InvalidIndex;
    }
    uint32_t n = uint32_t(count);
    const DataError error = ReadPointRange(uint32_t(start), n, x, y);
    count = int(n);
    return error;
}

DataError ZDataBundleFFT::ReadLastPoint(ZDataValue& x, ZDataValue& y) const
{
    // The test for an empty spectrum comes first because count - 1 would otherwise wrap to the
    // largest unsigned index.
    const int count = GetPointCount();
    return count == 0 ? DataError::InvalidIndex : ReadPointAt(uint32_t(count - 1), x, y);
}

DataError ZDataBundleFFT::GetDataAtFrequency(double frequency, ZDataValue& x, ZDataValue& y) const
{
    x.Clear();
    y.Clear();
    // Written as a negated comparison so that a NaN resolution is refused too, as is the zero of a
    // bundle without a spectrum.
    if (!(m_resolution > 0.0) || !std::isfinite(frequency) || frequency < 0.0)
        return DataError::InvalidIndex;
    // Point j carries bin j + 1: the nearest bin to the frequency.
    const double bin = std::floor(frequency / m_resolution + 0.5);
    // With a resolution of 10, a frequency of 34 gives floor(3.9) = 3 and so index 2, whose point
    // lies at 30; a frequency of 4 gives bin 0, which has no point, and is refused. The limits are
    // tested as doubles because a huge bin number would not fit the cast to uint32_t below.
    if (bin < 1.0 || bin - 1.0 >= double(GetPointCount()))
        return DataError::InvalidIndex;
    const uint32_t index = uint32_t(bin - 1.0);
    const DataError error = m_frequency->GetDataAtIndex(index, x);
    return error != DataError::NoError ? error : m_amplitude->GetDataAtIndex(index, y);
}

// For a known input this reports the theoretical range of the spectrum and not the outermost
// points: the frequency axis runs from 0 to half the sampling frequency although the first and
// last bins are not stored. For another input the arguments stay untouched and the result is still
// NoError.
DataError ZDataBundleFFT::GetInputDataRange(int input, ZDataValue& minimum, ZDataValue& maximum,
                                            bool& noStatistics) const
{
    if (input != FrequencyInput && input != AmplitudeInput)
        return DataError::NoError;
    noStatistics = false;
    if (m_schedule.GetLastPosition() != 0 && m_resolution > 0.0) {
        if (input == FrequencyInput) {
            minimum = ZDataValue(0.0);
            // Half the sampling frequency in the shown unit: 2000 with a scale of 1e3 gives an
            // upper end of 1.
            maximum = ZDataValue(m_samplingFrequency / 2.0 / m_frequencyScale);
        } else {
            minimum = ZDataValue(0.0);
            maximum = ZDataValue(m_normalization ? 1.0 : m_peak);
        }
        return DataError::NoError;
    }
    // Before a spectrum: the range of the input's own values.
    const ZDataInput* in = GetDataInput(input);
    // The limits start crossed, so the first number read replaces both. With no values, or a
    // failed read, they stay crossed and the caller gets a minimum above the maximum. A NaN is
    // passed over, because the running limit is the first argument of std::min and std::max and a
    // comparison with NaN is false.
    double low = std::numeric_limits<double>::max();
    double high = -low;
    QVector<ZDataValue> values;
    uint32_t count = in ? in->GetDataCount() : 0;
    if (count > 0 && in->GetDataAtIndices(0, count, values) == DataError::NoError) {
        for (const ZDataValue& v : values) {
            low = std::min(low, v.ToDouble());
            high = std::max(high, v.ToDouble());
        }
    }
    minimum = ZDataValue(low);
    maximum = ZDataValue(high);
    return DataError::NoError;
}

// The figures come from the lists kept up to date by the transform, so nothing is calculated here.
// The return value tells whether the input is one of the two; for another input the result carries
// no list taken from this bundle.
bool ZDataBundleFFT::GetInputStatisticsResult(int input, ZDataStatsResult& result) const
{
    result = ZDataStatsResult();
    result.complete = m_frequency && m_frequency->GetDataCount() > 0;
    result.live2 = false;
    result.inputIndex = input;
    if (input == FrequencyInput)
        result.statistics = m_frequencyStats;
    else if (input == AmplitudeInput)
        result.statistics = m_normalization ? m_normalizedStats : m_amplitudeStats;
    return input == FrequencyInput || input == AmplitudeInput;
}

// Recomputes nothing: it announces the whole present spectrum, rows 0 to count - 1, as modified,
// so that listeners read it again. An empty spectrum raises no event, since there would be no last
// row to name.
void ZDataBundleFFT::CompletePendingData()
{
    const int count = GetPointCount();
    if (count == 0)
        return;
    ZData::ZBundleDataChangedEventArgs args(0, uint32_t(count - 1), count,
                                            ZData::ToCode(ZData::DataChangeType::Modified), 1,
                                            ZData::ToCode(ZData::DataChangeType::Modified), false);
    RaiseBundleDataChanged(args);
}

// ---- the nearest point --------------------------------------------------------------------------

void ZDataBundleFFT::EnsureFinder()
{
    // The finder is built on first use. Its handler is attached before it gets its source, so no
    // result can be missed.
    if (m_finder)
        return;
    m_finder = std::make_unique<ZNearestDataPoint>();
    m_finder->NearestPointFound.AddHandler(MakeDelegate(this, &ZDataBundleFFT::OnNearestPointFound));
    m_finder->SetSource(this);
}

void ZDataBundleFFT::FindNearestPoint(double x, double y, double xScale, double yScale, bool suppress)
{
    // Without this test a late call could build a new finder on a bundle that is already being
    // taken down.
    if (IsTornDown())
        return;
    EnsureFinder();
    m_finder->FindNearestPoint(x, y, xScale, yScale, suppress);
}

void ZDataBundleFFT::StopNearestPointSearch()
{
    EnsureFinder();
    m_finder->StopSearch();
}

// Passes the finder's result on with this bundle as the sender.
void ZDataBundleFFT::OnNearestPointFound(INearestPointSource&, ZData::ZFindNearestPointEventArgs& args)
{
    if (!IsTornDown() && NearestPointFound.GetHandlerCount() > 0)
        NearestPointFound.Raise(*this, args);
}

// ---- the spectrum ---------------------------------------------------------------------------------

void ZDataBundleFFT::OnInnerDataChanged(ZData::IDataBundle&, ZData::ZBundleDataChangedEventArgs& args)
{
    const int kind = args.GetChangeKind();
    const unsigned last = args.GetLastRow();
    // The schedule goes back before the rows of this event are counted, so that samples from
    // before a deletion or from the previous frame are not counted towards the next block.
    if (kind == kDeleted || (kind == kFrameComplete && GetCollectionMode() == kFrameCollection))
        m_schedule.Rewind();
    if (kind == kDeleted) {
        // After a deletion the old spectrum has no samples behind it. The caches are emptied and
        // the finder is told before the event goes out, so listeners that read back find no
        // points.
        m_frequency->ClearAlignedCache();
        m_amplitude->ClearAlignedCache();
        if (m_finder)
            m_finder->OnDataChangeKind(kind);
        RaiseBundleDataChanged(args);
        m_schedule.DropPending();
        return;
    }
    // TakeRows decides whether a block is due. The block is closed even when FillTransformInput
    // refuses it, and the last position is stored on both paths, after the block has been dealt
    // with.
    if (m_schedule.TakeRows(last, m_size.Get())) {
        if (FillTransformInput())
            TransformAndPublish();
        m_schedule.FinishBlock(m_size.Get());
    }
    m_schedule.SetLastPosition(last);
}

bool ZDataBundleFFT::FillTransformInput()
{
    // Prepares m_buffer, the sampling frequency and the resolution for one block. Each refusal
    // comes before the first of these is written, so after false the previous values still stand
    // and the caller must not transform.
    if (!m_inner)
        return false;
    // The block is the newest wanted rows before the last position: 1000 with 256 wanted reads
    // rows 744 to 999. Fewer than two samples give no time step, and a last position below wanted
    // would make the unsigned subtraction wrap.
    const unsigned wanted = std::min(m_schedule.GetPending(), m_size.Get());
    const unsigned lastPosition = m_schedule.GetLastPosition();
    if (wanted < 2 || lastPosition < wanted)
        return false;
    uint32_t count = wanted;
    QVector<ZDataValue> times;
    QVector<ZDataValue> values;
    if (m_inner->ReadPointRange(lastPosition - wanted, count, times, values) != DataError::NoError)
        return false;
    // Only what the read delivered is copied; the rest of the block is 0.
    const int got = int(std::min<uint32_t>(count, uint32_t(std::min(times.size(), values.size()))));
    if (got < 2)
        return false;
    // The step between the last two samples stands for the whole block, which is therefore taken
    // as evenly spaced. The test refuses equal, falling and NaN times, and also a step so small
    // that its reciprocal overflows.
    const double dt = times[got - 1].ToDouble() - times[got - 2].ToDouble();
    if (!(dt > 0.0) || !std::isfinite(1.0 / dt))
        return false;
    // The transform overwrote the buffer last time, so all of it is cleared; a block shorter than
    // N is thereby padded with zeros.
    std::fill(m_buffer.begin(), m_buffer.end(), 0.0);
    for (int i = 0; i < got && unsigned(i) < m_size.Get(); ++i)
        m_buffer[size_t(i) + 1] = ValueOf(values[i]);
    m_samplingFrequency = 1.0 / dt;
    // The resolution follows from N and not from the number of samples delivered. A step of 0.001
    // with N = 1024 gives a sampling frequency of 1000, a resolution of 0.9765625 and an upper
    // limit of 500.
    m_resolution = m_samplingFrequency / double(m_size.Get());
    SetEntry(m_frequencyStats, ZDataStatsResult::Max, m_samplingFrequency / 2.0);
    return true;
}

// Expects N samples in m_buffer from element 1 on, with m_resolution matching N. A failed
// transform leaves the caches as they were and raises nothing.
void ZDataBundleFFT::TransformAndPublish()
{
    if (!ComputeAmplitudeSpectrum(m_buffer.data(), m_size.Get()))
        return;
    // After the transform, element 0 holds the index of the element with the peak, not the peak
    // itself; an index outside the buffer counts as a peak of 0.
    const size_t peakElement = size_t(m_buffer[0]);
    m_peak = peakElement < m_buffer.size() ? m_buffer[peakElement] : 0.0;
    // Taken before the caches are emptied, because the event below compares the old count with the
    // new.
    const uint32_t before = m_frequency->GetDataCount();
    m_frequency->ClearAlignedCache();
    m_amplitude->ClearAlignedCache();
    SetEntry(m_amplitudeStats, ZDataStatsResult::Max, m_peak);
    // Bins 1 .. N/2 - 2 at k x fs / N; a zero peak normalises to 0.
    for (unsigned bin = 1; bin + 2 <= m_size.Get() / 2; ++bin) {
        // Bin k lies in element k + 1 and becomes point k - 1, the layout GetDataAtFrequency
        // counts on. For N = 16 the loop runs over bins 1 to 6 and stores six points; bin 0, the
        // constant part, is left out.
        double amplitude = m_buffer[bin + 1];
        if (m_normalization)
            amplitude = m_peak > 0.0 ? amplitude / m_peak : 0.0;
        m_amplitude->AppendToWriteCache(ZDataValue(amplitude));
        m_frequency->AppendToWriteCache(ZDataValue(double(bin) * m_resolution));
    }
    // Both caches are flushed before the points are counted and announced, so that listeners can
    // read the appended values.
    m_frequency->FlushWriteCache();
    m_amplitude->FlushWriteCache();
    const int count = GetPointCount();
    if (m_finder)
        m_finder->OnDataChangeKind(ZData::ToCode(ZData::DataChangeType::Modified));
    // A handler of the event may destroy this bundle. The token is held in a local variable and
    // tested first afterwards, before any member is touched.
    const auto alive = GetAliveToken();
    // A spectrum that grew is announced as appended, any other as modified. Going from N = 16 to
    // 32 raises the count from 6 to 14 and is reported as kAppended, with the range still covering
    // all rows from 0.
    ZData::ZBundleDataChangedEventArgs changed(
        0, uint32_t(std::max(count - 1, 0)), count,
        uint32_t(count) > before ? kAppended : ZData::ToCode(ZData::DataChangeType::Modified), 1,
        ZData::ToCode(ZData::DataChangeType::Modified), false);
    RaiseBundleDataChanged(changed);
    if (!*alive || IsTornDown() || InputStatisticsChanged.GetHandlerCount() == 0)
        return;
    // This event carries the input and the complete flag but no figures; those are available from
    // GetInputStatisticsResult.
    ZDataStatsResult result;
    result.complete = true;
    result.inputIndex = AmplitudeInput;
    ZData::ZDataStatsEventArgs stats(result);
    InputStatisticsChanged.Raise(*this, stats);
}

// Computes the spectrum anew from samples already in the inner bundle, without waiting for rows.
// Without a data set, or with a first row that is unreadable or half empty, it returns early and
// the present spectrum stays.
void ZDataBundleFFT::RecomputeSpectrum()
{
    if (!m_inner)
        return;
    ZData::IDataInfo* dataSet = m_inner->GetDataInput(ZDataBundle2D::XInput)
                                    ? m_inner->GetDataInput(ZDataBundle2D::XInput)->GetDataSet()
                                    : nullptr;
    if (!dataSet || dataSet->GetDataSetID().isNull())
        return;
    ZDataValue time;
    ZDataValue value;
    if (m_inner->ReadPointAt(0, time, value) != DataError::NoError || time.IsEmpty() || value.IsEmpty())
        return;
    // Must come before FillTransformInput, which takes the length and position of its block from
    // the schedule.
    m_schedule.PrepareRecompute(m_size.Get());
    if (FillTransformInput())
        TransformAndPublish();
}

void ZDataBundleFFT::RestartSpectrum()
{
    // The recompute comes first because it works from the schedule's present state, which Restart
    // then resets.
    RecomputeSpectrum();
    m_schedule.Restart();
}

void ZDataBundleFFT::SetNormalization(bool normalize)
{
    // The cache holds amplitudes that are already normalised or already raw, so switching needs a
    // new transform and not just a new flag.
    m_normalization = normalize;
    RecomputeSpectrum();
}

// ---- the selection spectrum ------------------------------------------------------------------------

void ZDataBundleFFT::OnInnerSelectionAdded(ZData::IDataBundle& sender, ZData::ZSelectionEventArgs&)
{
    OnSelectionEdited(sender);
}

void ZDataBundleFFT::OnInnerSelectionUpdated(ZData::IDataBundle& sender, ZData::ZSelectionUpdatedEventArgs&)
{
    OnSelectionEdited(sender);
}

void ZDataBundleFFT::OnInnerSelectionChanged(ZData::IDataBundle& sender, ZData::ZSelectionEventArgs&)
{
    OnSelectionEdited(sender);
}

void ZDataBundleFFT::OnInnerSelectionDeactivated(ZData::IDataBundle& sender, ZData::ZSelectionEventArgs&)
{
    if (&sender == static_cast<ZData::IDataBundle*>(m_inner) && m_inner->HasSelections())
        LeaveSelectionSpectrum();
}

void ZDataBundleFFT::OnInnerSelectionRemoved(ZData::IDataBundle& sender, ZData::ZSelectionEventArgs&)
{
    if (&sender == static_cast<ZData::IDataBundle*>(m_inner))
        LeaveSelectionSpectrum();
}

void ZDataBundleFFT::OnSelectionEdited(ZData::IDataBundle& sender)
{
    // The cast makes both sides addresses of the same base class. With no inner bundle it yields
    // null, which no sender's address equals, so m_inner is not used in that case.
    if (&sender != static_cast<ZData::IDataBundle*>(m_inner) || !m_inner->HasSelections())
        return;
    ComputeSelectionSpectrum();
    m_selectionSpectrum = true;
}

void ZDataBundleFFT::LeaveSelectionSpectrum()
{
    // The flag decides which of the two spectra SetFrequencyAxis recomputes after a change of N,
    // so it is cleared when the block's spectrum returns.
    m_selectionSpectrum = false;
    RecomputeSpectrum();
}

void ZDataBundleFFT::ComputeSelectionSpectrum()
{
    // Collects the first N selected samples in row order and packs them without gaps: selected
    // rows 5, 6 and 9 go to elements 1, 2 and 3 and are transformed as if evenly spaced. Unused
    // elements stay 0.
    if (!m_inner)
        return;
    std::fill(m_buffer.begin(), m_buffer.end(), 0.0);
    const uint32_t points = uint32_t(std::max(m_inner->GetPointCount(), 0));
    unsigned taken = 0;
    for (uint32_t index = 0; index < points && taken < m_size.Get(); ++index) {
        ZDataValue time;
        ZDataValue value;
        if (m_inner->ReadPointAt(index, time, value) != DataError::NoError)
            break;
        // A row with both cells empty is taken as the end of the data, whereas a row with one
        // empty cell is skipped and the search goes on.
        if (time.IsEmpty() && value.IsEmpty())
            break;
        if (time.IsEmpty() || value.IsEmpty())
            continue;
        // Selecting either cell selects the sample. The counter is raised before use because
        // samples start at element 1.
        if (time.HasAttributes(ZDataValue::SelectedBit) || value.HasAttributes(ZDataValue::SelectedBit))
            m_buffer[size_t(++taken)] = ValueOf(value);
    }
    // The sample interval at the newest samples; without it the sampling
    // frequency stays, and the resolution follows it for the current N.
    ZDataValue earlierTime;
    ZDataValue laterTime;
    ZDataValue unused;
    double dt = 0.0;
    const unsigned lastPosition = m_schedule.GetLastPosition();
    // Below two the unsigned subtractions would wrap. The step stays 0 when either read fails, and
    // the test below then keeps the old sampling frequency.
    if (lastPosition >= 2 &&
        m_inner->ReadPointAt(lastPosition - 2, earlierTime, unused) == DataError::NoError &&
        m_inner->ReadPointAt(lastPosition - 1, laterTime, unused) == DataError::NoError)
        dt = laterTime.ToDouble() - earlierTime.ToDouble();
    if (dt > 0.0 && std::isfinite(1.0 / dt)) {
        m_samplingFrequency = 1.0 / dt;
        SetEntry(m_frequencyStats, ZDataStatsResult::Max, m_samplingFrequency / 2.0);
    }
    m_resolution = m_samplingFrequency / double(m_size.Get());
    TransformAndPublish();
}

// ---- choosing N -----------------------------------------------------------------------------------

void ZDataBundleFFT::AfterSampleSizeChange(unsigned old)
{
    // The schedule counts rows towards a block of N samples, so it has to learn of a new N before
    // the next recompute.
    m_schedule.OnSampleSizeChanged(old, m_size.Get());
}

void ZDataBundleFFT::DoubleSampleSize()
{
    if (m_size.Double())
        RecomputeSpectrum();
}

void ZDataBundleFFT::HalveSampleSize()
{
    if (m_size.Halve())
        RecomputeSpectrum();
}

// Sets N without recomputing, so the spectrum shown stays until the next transform. A count above
// the maximum is refused and N is unchanged.
bool ZDataBundleFFT::SetIdealSampleRequired(unsigned count)
{
    if (count > m_size.GetMaximum())
        return false;
    m_size.Set(count);
    return true;
}

void ZDataBundleFFT::SetFrequencyAxis(double minimum, double maximum, const ZDataValue& samplingFrequency,
                                      bool force)
{
    const double fs = ValueOf(samplingFrequency);
    const unsigned old = m_size.Get();
    // The upper limit of the statistics follows a usable sampling frequency even when N stays the
    // same; an imaginary value arrives as NaN and leaves it alone.
    if (std::isfinite(fs) && fs > 0.0)
        SetEntry(m_frequencyStats, ZDataStatsResult::Max, fs / 2.0);
    if (m_size.FitToAxis(minimum, maximum, fs, force)) {
        AfterSampleSizeChange(old);
        if (m_selectionSpectrum)
            ComputeSelectionSpectrum();
        else
            RecomputeSpectrum();
    }
    // The new axis is stored after the fit and the recompute, and also when N did not change.
    m_size.SetAxis(minimum, maximum);
}

void ZDataBundleFFT::SetMaximumSampleSize(unsigned size)
{
    // The old N is read before the maximum changes, since a lower maximum can pull N down and the
    // schedule needs both sizes.
    const unsigned old = m_size.Get();
    if (!m_size.SetMaximum(size, m_samplingFrequency))
        return;
    AfterSampleSizeChange(old);
    RecomputeSpectrum();
}

// ---- snapshots -------------------------------------------------------------------------------------

ZData::DataError ZDataBundleFFT::CreateSnapshot(QUuid& id, int runNumber, const QString& nameTemplate)
{
    // The id is cleared first, so a bundle with nothing to analyse hands back a null id.
    id = QUuid();
    ZData::IDataSource* analysed = m_inner ? m_inner->GetInputDataSource(ZDataBundle2D::YInput) : nullptr;
    if (!analysed)
        return DataError::NoDataConnection;
    // The amplitudes are shown in the input's unit; they are stored in the
    // column's own.
    ZUnitConversion toShown;
    toShown.SetSourceUnit(analysed->GetDefaultUnit());
    toShown.SetTargetUnit(m_inner->GetDataInput(ZDataBundle2D::YInput)->GetUnit());
    const DataError stored =
        StoreResultColumns(id, ZSnapshotMeasurement::FFTSnapshot, runNumber, nameTemplate, analysed, 0.0,
                           m_amplitude, m_frequency, &toShown, nullptr);
    if (stored != DataError::NoError)
        return stored;
    // Frame collection counts while it is the present mode, or the previous one when the present
    // mode is 0. In that case the measured samples are stored as well, under the id the result
    // columns were given.
    const bool frames = GetCollectionMode() == kFrameCollection ||
                        (GetCollectionMode() == 0 && GetPreviousCollectionMode() == kFrameCollection);
    return frames ? StoreMeasuredSamples(id, runNumber, nameTemplate) : DataError::NoError;
}

DataError ZDataBundleFFT::StoreMeasuredSamples(QUuid& id, int runNumber, const QString& nameTemplate)
{
    auto* measurement = dynamic_cast<ZDataMeasurement*>(m_inner->GetInputDataSource(ZDataBundle2D::YInput));
    ZDataInput* column = m_inner->GetDataInput(ZDataBundle2D::YInput);
    ZData::IDataInfo* bound = column ? column->GetDataSet() : nullptr;
    const int aligned = m_inner->GetAlignedCount();
    // An aligned count of 0 or less must be refused before it is cast to unsigned below.
    if (!measurement || !bound || aligned <= 0)
        return DataError::NoDataConnection;
    ZDataSet* dataSet = measurement->GetDataSet(bound->GetDataSetID());
    if (!dataSet)
        return DataError::StorageBufferError;
    // Keeps the newest rows, at most the maximum sample size: 10000 aligned rows with a maximum of
    // 8192 give first = 1808 and count = 8192, while 300 rows are copied whole from row 0.
    const uint32_t count = std::min(uint32_t(aligned), m_size.GetMaximum());
    const uint32_t first = uint32_t(aligned) - count;
    return measurement->CopyDataSetRange(*dataSet, first, count, ZDataMeasurement::FFTSnapshot, runNumber,
                                         nameTemplate.arg(runNumber), ZDataSet::TimeVariable, true, 0.0, id);
}

// ---- persistence ----------------------------------------------------------------------------------

void ZDataBundleFFT::Save(QDomElement& element)
{
    SaveBundle(element);
    // The schedule's counters are saved with the settings, so that Load can put back the position
    // of the block.
    ZFFTProperties saved;
    saved.normalization = m_normalization;
    saved.idealSampleRequired = m_size.Get();
    saved.currentSampleRequired = m_schedule.GetRequired();
    saved.buffPosSize = m_schedule.GetPending();
    saved.lastBuffPos = m_schedule.GetLastPosition();
    saved.minimumXAxis = m_size.GetAxisMinimum();
    saved.maximumXAxis = m_size.GetAxisMaximum();
    saved.samplingFrequency = m_samplingFrequency;
    saved.maximumSampleSize = m_size.GetMaximum();
    saved.unitType = m_unitType;
    QDomDocument document = element.ownerDocument();
    QDomElement properties = saved.Write(document);
    // The inner bundle writes itself inside the properties element and not beside it; Load hands
    // that same element back to it.
    if (m_inner)
        m_inner->Save(properties);
    element.appendChild(properties);
}

void ZDataBundleFFT::Load(const QDomElement& element)
{
    LoadBundle(element);
    const QDomElement properties = element.firstChildElement(ZFFTProperties::ElementName());
    if (!properties.isNull()) {
        const ZFFTProperties saved = ZFFTProperties::Read(properties);
        // Sizes outside 16 .. 8192 or not powers of two (a missing one reads
        // 0) are brought into bounds before they are used.
        m_size.LoadMaximum(saved.maximumSampleSize);
        SetFrequencyAxis(saved.minimumXAxis, saved.maximumXAxis, ZDataValue(saved.samplingFrequency), true);
        m_normalization = saved.normalization;
        m_size.Set(saved.idealSampleRequired);
        m_schedule.Load(saved.currentSampleRequired, saved.buffPosSize, saved.lastBuffPos, m_size.Get());
        // A missing unit keeps the present one silently; a unit that is present but unreadable
        // keeps it too and is logged.
        if (saved.hasUnitType)
            SetInputUnit(FrequencyInput, ZData::UnitType(saved.unitType));
        else if (saved.unitTypeDamaged)
            qWarning().noquote()
                << QStringLiteral("ZDataBundleFFT::Load: damaged element %1: %2=\"%3\" is no unit; "
                                  "the frequency unit stays %4")
                       .arg(ZFFTProperties::ElementName(), QStringLiteral("BundleFFTIndependentAxisUnitType"),
                            properties.attribute(QStringLiteral("BundleFFTIndependentAxisUnitType")),
                            QString::number(m_unitType));
        if (m_inner)
            m_inner->Load(properties);
    }
    // Runs after the inner bundle is loaded, because the spectrum itself is not saved and has to
    // be computed from the inner samples. Pending rows are dropped last, as the recompute takes
    // its block length from them.
    RecomputeSpectrum();
    m_schedule.DropPending();
}
