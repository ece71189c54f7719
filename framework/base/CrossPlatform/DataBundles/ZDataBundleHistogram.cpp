/*
 * Counts how often the values of one measured column fall into bins of equal width and offers the
 * result as points: bins as x, counts as y. The column is bound on an inner one-input bundle, to
 * which calls about binding, tracking and data sets are forwarded. When that bundle reports new
 * data, Rebuild reads its values, has m_bins count them and writes left edges and raw counts into
 * this bundle's own two inputs. Stacking, normalisation and the side-by-side shift are applied
 * only when points are read, so changing them needs no new binning. Events of the inner bundle are
 * raised again here, several under another input index, because one column stands behind both
 * inputs.
 */
#include "DataBundles/ZDataBundleHistogram.h"

#include "Analysis/ZDataStatsEventArgs.h"
#include "Analysis/ZFindNearestPointEventArgs.h"
#include "Analysis/ZNearestDataPointHistogram.h"
#include "DataBundles/ZDataBundle1D.h"
#include "DataBundles/ZDataInput.h"
#include "DataBundles/ZHistogramAnchors.h"
#include "DataBundles/ZInputDataSetChangedEventArgs.h"
#include "DataBundles/ZInputDataSetDeletedEventArgs.h"
#include "DataBundles/ZInputDataSourceChangedEventArgs.h"
#include "DataBundles/ZInputDataSourceDeletedEventArgs.h"
#include "DataBundles/ZInputDataSourceReplacedEventArgs.h"
#include "DataBundles/ZInputNumberFormatterChangedEventArgs.h"
#include "DataBundles/ZInputUnitChangedEventArgs.h"
#include "DataSources/UserColumns/ZSnapshotMeasurement.h"
#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/Contracts/ZBundleDataChangedEventArgs.h"
#include "DataStore/Repository/ZDataBundleFactory.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/Values/ZUnitConversion.h"

#include <QDomElement>
#include <QLocale>

#include <algorithm>
#include <cmath>

using ZData::DataError;

namespace {

// Save and Load both find the settings by this element name; changing it makes settings saved
// earlier unreadable.
const QString kHistogramProperties = QStringLiteral("BundleHistogramProperties");
// Save writes the mode as a plain number, so changing these values would change the meaning of
// stored modes.
constexpr int kStacked = 2;
constexpr int kSideBySide = 0;
// What the counts report: no unit, and the type code of a column of counts.
constexpr int kCountUnit = 256;
constexpr int kCountSourceType = 1003;

QString Flag(bool on)
{
    return on ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
}

// The comparison is exact: "true" in small letters, an empty text or a missing attribute reads as
// false. Load therefore asks hasAttribute first where a missing flag must not change the setting.
bool ReadFlag(const QString& text)
{
    return text == QLatin1String("TRUE") || text == QLatin1String("1");
}

// The quantity carries unit code 0 and is marked valid explicitly.
ZPhysicalQuantity Valid(double value)
{
    ZPhysicalQuantity quantity(value, ZData::UnitType(0));
    quantity.SetValid(true);
    return quantity;
}

} // namespace

ZDataBundleHistogram::ZDataBundleHistogram(ZData::IDataBundleOwner* owner)
    : ZComputedDataBundle(owner), m_countRange(ZDataStatsResult::FreshList())
{
    SuspendAlignment();
    DisableStatistics();
    // m_inner stays null when there is no repository or when the bundle it makes is not a
    // ZDataBundle1D. The forwarding methods check for that and then do nothing, return an empty
    // answer or fall back on the base class.
    if (ZDataRepository* repository = ZDataRepository::Instance())
        m_inner = dynamic_cast<ZDataBundle1D*>(repository->CreateDataBundle1D(this));
    if (m_inner) {
        SetInnerSubscribed(true);
        // No previews on the column: their values would be binned as
        // measured ones.
        m_inner->SetPreviewEnabled(false);
    }
    m_binInput = CreateInput();
    m_countInput = CreateInput();
    // These two inputs hold computed values. Rebuild fills their caches, so they start out empty.
    for (ZDataInput* input : {m_binInput, m_countInput}) {
        input->CreateAlignedCaches(false);
        input->ClearAlignedCache();
    }
    // Gives GetInputStatisticsResult a list to return before the first Rebuild.
    m_statistics.statistics = ZDataStatsResult::FreshList();
}

ZDataBundleHistogram::~ZDataBundleHistogram()
{
    // Deletion is announced first, while the inputs and the inner bundle still exist for listeners
    // that look at them.
    AnnounceDeletion();
    if (m_finder) {
        m_finder->NearestPointFound.RemoveHandler(
            MakeDelegate(this, &ZDataBundleHistogram::OnNearestPointFound));
        // The finder goes before the anchors because it was given a raw pointer to them in
        // EnsureFinder.
        m_finder.reset();
        m_anchors.reset();
    }
    ClearInputs();
    m_binInput = m_countInput = nullptr;
    if (m_inner) {
        SetInnerSubscribed(false);
        // m_inner is cleared before the inner bundle is deleted, so a call that comes back into
        // this object during the deletion meets the null checks and not a bundle that is half
        // gone. Unsubscribing has to happen earlier, as SetInnerSubscribed uses m_inner.
        ZData::IDataBundle* inner = m_inner;
        m_inner = nullptr;
        if (ZDataRepository* repository = ZDataRepository::Instance())
            repository->DeleteDataBundle(inner);
    }
}

void ZDataBundleHistogram::Register()
{
    ZDataBundleFactory::Register(ZDataBundleFactory::BundleHistogram, [](ZData::IDataBundleOwner* owner) {
        return std::unique_ptr<ZData::IDataBundle>(std::make_unique<ZDataBundleHistogram>(owner));
    });
}

// ---- the column -------------------------------------------------------------------------------

void ZDataBundleHistogram::SetInputToken(int, const ZDataToken& token)
{
    // The input index is ignored: binding the bins or the counts binds the same column, at input 0
    // of the inner bundle. The explicit Rebuild makes the bins follow the new token without
    // relying on an event from the inner bundle.
    if (!m_inner)
        return;
    m_inner->SetInputToken(0, token);
    Rebuild();
}

void ZDataBundleHistogram::AddInputAdapter(int, std::unique_ptr<ZDataAdapter> adapter)
{
    // Ownership of the adapter moves to the inner bundle; without one the adapter is destroyed
    // when this call returns.
    if (m_inner)
        m_inner->AddInputAdapter(0, std::move(adapter));
}

ZData::IDataSource* ZDataBundleHistogram::GetInputDataSource(int input) const
{
    return m_inner && (input == 0 || input == 1) ? m_inner->GetInputDataSource(0) : nullptr;
}

void ZDataBundleHistogram::ClearInput(int input)
{
    if (m_inner)
        m_inner->ClearInput(input);
}

bool ZDataBundleHistogram::ApplyAdapterDescriptor(int input, const ZDataAdapterDescriptor& descriptor)
{
    return m_inner && m_inner->ApplyAdapterDescriptor(input, descriptor);
}

ZDataToken ZDataBundleHistogram::GetInputToken(int input) const
{
    return m_inner && (input == BinInput || input == CountInput) ? m_inner->GetInputToken(0) : ZDataToken();
}

bool ZDataBundleHistogram::IsInputUnbound(int input) const
{
    // An index other than the two inputs counts as unbound, as does a histogram without an inner
    // bundle.
    return !(m_inner && (input == BinInput || input == CountInput)) || m_inner->IsInputUnbound(0);
}

void ZDataBundleHistogram::SetInputUnit(int input, ZData::UnitType unit)
{
    // Only the bins have a unit that can be set. A unit for the counts is ignored without an
    // error.
    if (m_inner && input == BinInput)
        m_inner->SetInputUnit(0, unit);
}

void ZDataBundleHistogram::StayOnDataSet(int)
{
    if (m_inner)
        m_inner->StayOnDataSet(0);
}

void ZDataBundleHistogram::TrackLatestDataSet(int)
{
    if (m_inner)
        m_inner->TrackLatestDataSet(0);
}

ZDataToken ZDataBundleHistogram::GetInputTokenForRun(int input, int run, bool resolve) const
{
    return m_inner && (input == BinInput || input == CountInput)
               ? m_inner->GetInputTokenForRun(0, run, resolve)
               : ZDataToken();
}

ZDataToken ZDataBundleHistogram::GetInputDisplayToken(int input) const
{
    return m_inner && (input == BinInput || input == CountInput) ? m_inner->GetInputDisplayToken(0)
                                                                 : ZDataToken();
}

ZData::IDataInfo* ZDataBundleHistogram::GetInputDataSet(int input) const
{
    // The data set is reported for the counts only, which matches OnInnerDataSetChanged, where a
    // change of data set is raised under CountInput.
    return m_inner && input == CountInput ? m_inner->GetInputDataSet(0) : nullptr;
}

ZData::UnitType ZDataBundleHistogram::GetInputUnit(int input) const
{
    // The count unit is also the answer for the bins when there is no inner bundle.
    return m_inner && input == BinInput ? m_inner->GetInputUnit(0) : ZData::UnitType(kCountUnit);
}

void ZDataBundleHistogram::SetInputNumberFormatter(int input, const ZNumberFormatter& formatter)
{
    // The bins share the column's number format, while the format of the counts is kept by the
    // base class. Setting, reading and resetting a format follow the same split, so they have to
    // be changed together.
    if (m_inner && input == BinInput)
        m_inner->SetInputNumberFormatter(0, formatter);
    else
        ZDataBundle::SetInputNumberFormatter(input, formatter);
}

ZNumberFormatter ZDataBundleHistogram::GetInputNumberFormatter(int input) const
{
    return m_inner && input == BinInput ? m_inner->GetInputNumberFormatter(0)
                                        : ZDataBundle::GetInputNumberFormatter(input);
}

ZNumberFormatter ZDataBundleHistogram::GetInputSourceNumberFormatter(int input) const
{
    return m_inner && input == BinInput ? m_inner->GetInputSourceNumberFormatter(0)
                                        : ZDataBundle::GetInputSourceNumberFormatter(input);
}

void ZDataBundleHistogram::ResetInputNumberFormatter(int input)
{
    if (m_inner && input == BinInput)
        m_inner->ResetInputNumberFormatter(0);
    else
        ZDataBundle::ResetInputNumberFormatter(input);
}

bool ZDataBundleHistogram::IsInputUsingDefaultNumberFormat(int input) const
{
    return m_inner && (input == BinInput || input == CountInput)
               ? m_inner->IsInputUsingDefaultNumberFormat(0)
               : ZDataBundle::IsInputUsingDefaultNumberFormat(input);
}

int ZDataBundleHistogram::GetInputSourceType(int input) const
{
    if (m_inner && input == BinInput)
        return m_inner->GetInputSourceType(0);
    if (m_inner && input == CountInput)
        return kCountSourceType;
    return ZDataBundle::GetInputSourceType(input);
}

void ZDataBundleHistogram::SetInputTrackingMode(int input, int mode)
{
    if (m_inner)
        m_inner->SetInputTrackingMode(input, mode);
}

int ZDataBundleHistogram::GetInputTrackingMode(int input) const
{
    return m_inner ? m_inner->GetInputTrackingMode(input) : 0;
}

void ZDataBundleHistogram::SetAllInputTrackingMode(int mode)
{
    if (m_inner)
        m_inner->SetAllInputTrackingMode(mode);
}

int ZDataBundleHistogram::GetAllInputTrackingMode() const
{
    return m_inner ? m_inner->GetAllInputTrackingMode() : 0;
}

void ZDataBundleHistogram::SetAllInputsStayOnDataSet(bool stay)
{
    if (m_inner)
        m_inner->SetAllInputsStayOnDataSet(stay);
    else
        ZDataBundle::SetAllInputsStayOnDataSet(stay);
}

bool ZDataBundleHistogram::IsTrackingLatestDataSet() const
{
    return m_inner ? m_inner->IsTrackingLatestDataSet() : ZDataBundle::IsTrackingLatestDataSet();
}

void ZDataBundleHistogram::SetBurstMode(int mode)
{
    if (m_inner)
        m_inner->SetBurstMode(mode);
}

void ZDataBundleHistogram::SetSelectionScope(const QUuid& scope)
{
    if (m_inner)
        m_inner->SetSelectionScope(scope);
}

void ZDataBundleHistogram::ReplaceSource(const QUuid& oldEuid, const QUuid& newEuid, bool flag)
{
    if (m_inner)
        m_inner->ReplaceSource(oldEuid, newEuid, flag);
}

void ZDataBundleHistogram::SetInnerSubscribed(bool subscribed)
{
    using Self = ZDataBundleHistogram;
    // One list serves both subscribing and unsubscribing, so a handler added here is also removed
    // by the destructor. The delegate must name the same object and method in both directions.
    // m_inner must not be null.
    SetSubscribed(m_inner->BundleDataChanged, MakeDelegate(this, &Self::OnInnerDataChanged), subscribed);
    SetSubscribed(m_inner->InputSourceUnitChanged, MakeDelegate(this, &Self::OnInnerUnitChanged), subscribed);
    SetSubscribed(m_inner->InputUnitChanged, MakeDelegate(this, &Self::OnInnerInputUnitChanged), subscribed);
    SetSubscribed(m_inner->InputDataSourceDeleted, MakeDelegate(this, &Self::OnInnerSourceDeleted),
                  subscribed);
    SetSubscribed(m_inner->InputDataSourceChanged, MakeDelegate(this, &Self::OnInnerSourceChanged),
                  subscribed);
    SetSubscribed(m_inner->InputDataSourceReplaced, MakeDelegate(this, &Self::OnInnerSourceReplaced),
                  subscribed);
    SetSubscribed(m_inner->InputDataSourceRestored, MakeDelegate(this, &Self::OnInnerSourceRestored),
                  subscribed);
    SetSubscribed(m_inner->InputDataSetChanged, MakeDelegate(this, &Self::OnInnerDataSetChanged), subscribed);
    SetSubscribed(m_inner->InputDataSetFollowed, MakeDelegate(this, &Self::OnInnerDataSetFollowed),
                  subscribed);
    SetSubscribed(m_inner->InputDataSetDeleted, MakeDelegate(this, &Self::OnInnerDataSetDeleted), subscribed);
    SetSubscribed(m_inner->InputDataSetRestored, MakeDelegate(this, &Self::OnInnerDataSetRestored),
                  subscribed);
    SetSubscribed(m_inner->InputNumberFormatterChanged, MakeDelegate(this, &Self::OnInnerFormatterChanged),
                  subscribed);
}

void ZDataBundleHistogram::OnInnerDataChanged(ZData::IDataBundle&, ZData::ZBundleDataChangedEventArgs& args)
{
    // The bins are renewed before the event is passed on, so a listener that reads points in its
    // handler gets the new ones. The arguments go on unchanged: they describe the change in the
    // column's values, not a range of bins.
    Rebuild();
    // Deleted values or a completed frame end a search under way.
    if (m_finder)
        m_finder->OnDataChangeKind(args.GetChangeKind());
    RaiseBundleDataChanged(args);
}

void ZDataBundleHistogram::OnInnerUnitChanged(ZData::IDataBundle&, ZData::ZInputUnitChangedEventArgs& args)
{
    // The column is read and binned again before listeners hear of the new unit.
    Rebuild();
    RaiseInputSourceUnitChanged(args);
}

void ZDataBundleHistogram::OnInnerInputUnitChanged(ZData::IDataBundle&,
                                                   ZData::ZInputUnitChangedEventArgs& args)
{
    // The bins are shown in the column's unit.
    ZData::ZInputUnitChangedEventArgs bins(BinInput, args.GetOldUnit(), args.GetNewUnit());
    RaiseInputUnitChanged(bins);
}

void ZDataBundleHistogram::OnInnerSourceDeleted(ZData::IDataBundle&,
                                                ZData::ZInputDataSourceDeletedEventArgs& args)
{
    // Both the bins and the counts lose their column.
    const auto alive = GetAliveToken();
    RaiseInputDataSourceDeleted(args);
    if (!*alive)
        return;
    ZData::ZInputDataSourceDeletedEventArgs counts(CountInput, args.GetSource(), args.IsRecoverable());
    RaiseInputDataSourceDeleted(counts);
}

void ZDataBundleHistogram::OnInnerSourceReplaced(ZData::IDataBundle&,
                                                 ZData::ZInputDataSourceReplacedEventArgs& args)
{
    RaiseInputDataSourceReplaced(args);
}

void ZDataBundleHistogram::OnInnerSourceRestored(ZData::IDataBundle&,
                                                 ZData::ZInputDataSourceChangedEventArgs& args)
{
    RaiseInputDataSourceRestored(args);
}

void ZDataBundleHistogram::OnInnerFormatterChanged(ZData::IDataBundle&,
                                                   ZData::ZInputNumberFormatterChangedEventArgs& args)
{
    RaiseInputNumberFormatterChanged(args);
}

void ZDataBundleHistogram::OnInnerDataSetDeleted(ZData::IDataBundle&,
                                                 ZData::ZInputDataSetDeletedEventArgs& args)
{
    // As with a changed data set, the loss is reported under CountInput, whatever index the inner
    // bundle used.
    ZData::ZInputDataSetDeletedEventArgs counts(CountInput, args.GetDataSetId(), args.GetDataSet(),
                                                args.IsRecoverable());
    RaiseInputDataSetDeleted(counts);
}

void ZDataBundleHistogram::OnInnerDataSetRestored(ZData::IDataBundle&,
                                                  ZData::ZInputDataSetChangedEventArgs& args)
{
    ZData::ZInputDataSetChangedEventArgs counts(CountInput, args.GetDataSetId(), args.GetNewDataSet(),
                                                args.GetOldDataSet());
    RaiseInputDataSetRestored(counts);
}

void ZDataBundleHistogram::OnInnerSourceChanged(ZData::IDataBundle&,
                                                ZData::ZInputDataSourceChangedEventArgs& args)
{
    RaiseInputDataSourceChanged(args);
}

void ZDataBundleHistogram::OnInnerDataSetChanged(ZData::IDataBundle&,
                                                 ZData::ZInputDataSetChangedEventArgs& args)
{
    // The counts (input 1) are what another data set changes.
    ZData::ZInputDataSetChangedEventArgs counts(CountInput, args.GetDataSetId(), args.GetNewDataSet(),
                                                args.GetOldDataSet());
    RaiseInputDataSetChanged(counts);
}

void ZDataBundleHistogram::OnInnerDataSetFollowed(ZData::IDataBundle&,
                                                  ZData::ZInputDataSetChangedEventArgs& args)
{
    RaiseInputDataSetFollowed(args);
}

// ---- binning ----------------------------------------------------------------------------------

void ZDataBundleHistogram::Rebuild()
{
    // While m_doNotBin is set the present bins stay as they are. m_rebuilding stops a nested call,
    // which could arrive if reading the column makes the inner bundle report a change; such a call
    // is dropped, not queued.
    if (m_doNotBin || m_rebuilding)
        return;
    m_rebuilding = true;
    m_raw.clear();
    if (m_inner) {
        uint32_t count = m_inner->GetValueCount();
        // A failed read may leave part of the values behind. They are thrown away, so the
        // histogram becomes empty and does not show a partial count.
        if (count > 0 && m_inner->ReadValueRange(0, count, m_raw) != DataError::NoError)
            m_raw.clear();
    }
    // The returned flags say which limits moved. They are kept until the caches and statistics are
    // complete, because the events below let listeners read this bundle.
    const ZHistogramBins::Change change = m_bins.Rebuild(m_raw);
    // The loop below appends, so without clearing the new bins would follow the old ones.
    m_binInput->ClearAlignedCache();
    m_countInput->ClearAlignedCache();
    const QVector<int>& counts = m_bins.GetCounts();
    for (int bin = 0; bin < counts.size(); ++bin) {
        m_countInput->AppendToWriteCache(ZDataValue(double(counts[bin])));
        // The stored x is the left edge of the bin: with a minimum of 10 and a width of 2, bin 3
        // is stored at 16.
        m_binInput->AppendToWriteCache(ZDataValue(m_bins.GetMinimumBinValue() + bin * m_bins.GetBinWidth()));
    }
    m_binInput->FlushWriteCache();
    m_countInput->FlushWriteCache();
    m_countRange = ZDataStatsResult::FreshList();
    // The range of the counts starts at 0 and not at the smallest count, as bars stand on zero.
    m_countRange[ZDataStatsResult::Min] = Valid(0.0);
    m_countRange[ZDataStatsResult::Max] = Valid(double(m_bins.GetLargestCount()));
    // These statistics describe the column's values themselves, not the bins. Their Count entry is
    // the divisor for normalised heights outside stacked mode.
    m_statistics = m_bins.Statistics(m_raw);
    m_statistics.complete = true;
    // Cleared before the events, so a listener that changes the column in its handler causes a
    // full Rebuild.
    m_rebuilding = false;

    // Each of the next two events may end in the deletion of this bundle, so the token is tested
    // before a member is touched again.
    const auto alive = GetAliveToken();
    if (change.minimumChanged && KindValueEvent1.GetHandlerCount() > 0) {
        double minimum = m_bins.GetMinimumBinValue();
        KindValueEvent1.Raise(*this, minimum);
        if (!*alive)
            return;
    }
    if (change.maximumChanged && KindValueEvent2.GetHandlerCount() > 0) {
        double maximum = m_bins.GetMaximumBinValue();
        KindValueEvent2.Raise(*this, maximum);
        if (!*alive)
            return;
    }
    Announce();
}

void ZDataBundleHistogram::Announce()
{
    // Without listeners the arguments are not even built.
    if (IsTornDown() || InputStatisticsChanged.GetHandlerCount() == 0)
        return;
    ZData::ZDataStatsEventArgs args(m_statistics);
    InputStatisticsChanged.Raise(*this, args);
}

bool ZDataBundleHistogram::GetInputStatisticsResult(int input, ZDataStatsResult& result) const
{
    // The general fields are filled in for an unknown input too; only the return value tells that
    // it has no statistics.
    result = ZDataStatsResult();
    result.complete = true;
    result.live2 = false;
    result.inputIndex = input;
    if (input == BinInput) {
        result.statistics = m_statistics.statistics;
        result.values = m_statistics.values;
        return true;
    }
    if (input == CountInput) {
        result.statistics = m_countRange;
        if (m_normalization) {
            // The largest count is scaled by the same divisor as the heights. Outside stacked
            // mode, a largest count of 5 among 20 values gives a maximum of 0.25. A total of 0
            // gives 0, which avoids the division.
            const double total =
                m_binMode == kStacked
                    ? m_normalizationTotal
                    : ZDataStatsResult::Entry(m_statistics.statistics, ZDataStatsResult::Count).ToDouble();
            const double largest = m_countRange[ZDataStatsResult::Max].ToDouble();
            result.statistics[ZDataStatsResult::Max] = Valid(total > 0.0 ? largest / total : 0.0);
        }
        return true;
    }
    return false;
}

// ---- presenting the bins ----------------------------------------------------------------------

double ZDataBundleHistogram::StackBase(int bin) const
{
    // A bin without a usable base stands on 0. That covers an index outside the list, an entry
    // that is not a real number and the empty list that SetBinMode leaves.
    return bin >= 0 && bin < m_stackBase.size() && m_stackBase[bin].IsRealNumber()
               ? m_stackBase[bin].ToDouble()
               : 0.0;
}

double ZDataBundleHistogram::Height(int bin, double count) const
{
    // The base is added first and the sum divided afterwards. For a count of 4 on a base of 6,
    // stacked mode gives 10, or 0.5 when normalised by a stack total of 20. Outside stacked mode
    // the base is ignored: the height is 4, or 0.25 for a column of 16 values.
    if (!m_normalization)
        return m_binMode == kStacked ? count + StackBase(bin) : count;
    if (m_binMode == kStacked)
        return m_normalizationTotal > 0.0 ? (count + StackBase(bin)) / m_normalizationTotal : 0.0;
    const double total = ZDataStatsResult::Entry(m_statistics.statistics, ZDataStatsResult::Count).ToDouble();
    return total > 0.0 ? count / total : 0.0;
}

DataError ZDataBundleHistogram::GetBinCount(int index, ZDataValue& count) const
{
    // Gives the plain count, whatever the bin mode and normalisation are.
    const QVector<int>& counts = m_bins.GetCounts();
    if (index < 0 || index >= counts.size())
        return DataError::InvalidIndex;
    count = ZDataValue(double(counts[index]));
    return DataError::NoError;
}

DataError ZDataBundleHistogram::ReadPoint(uint32_t index, ZStringValue& x, ZStringValue& y) const
{
    // The texts come from the cached inputs, so they show the left edge and the plain count.
    // ReadPointAt differs: it gives the bin centre and the height as drawn. The index is widened
    // to 64 bits so that a large unsigned value cannot turn negative and pass the test.
    if (int64_t(index) >= m_bins.GetBinCount())
        return DataError::InvalidIndex;
    const DataError error = m_binInput->GetStringAtIndex(index, x);
    return error != DataError::NoError ? error : m_countInput->GetStringAtIndex(index, y);
}

DataError ZDataBundleHistogram::ReadPointAt(uint32_t index, ZDataValue& x, ZDataValue& y) const
{
    const QVector<int>& counts = m_bins.GetCounts();
    if (int64_t(index) >= counts.size())
        return DataError::InvalidIndex;
    x = ZDataValue(m_bins.GetBinCentre(int(index)));
    y = ZDataValue(Height(int(index), double(counts[int(index)])));
    return DataError::NoError;
}

DataError ZDataBundleHistogram::ReadLastPoint(ZDataValue& x, ZDataValue& y) const
{
    const int count = m_bins.GetBinCount();
    // The test for no bins comes first because count - 1 would wrap round to a huge unsigned
    // index.
    return count == 0 ? DataError::InvalidIndex : ReadPointAt(uint32_t(count - 1), x, y);
}

DataError ZDataBundleHistogram::ReadPointRange(uint32_t start, uint32_t& count, QVector<ZDataValue>& x,
                                               QVector<ZDataValue>& y) const
{
    // Both lists are emptied even when the call fails. On return, count holds the number of points
    // delivered, not the number asked for.
    x.clear();
    y.clear();
    const QVector<int>& counts = m_bins.GetCounts();
    if (int64_t(start) >= counts.size()) {
        count = 0;
        return DataError::InvalidIndex;
    }
    const double width = m_bins.GetBinWidth();
    // In side-by-side mode each bin is divided among the group's bars, and x is the left edge of
    // this bundle's bar. With a width of 6, a group of 3 and position 1 the shift is 2, so a bin
    // that starts at 10 is drawn from 12. A group size of 0 means no shift.
    const double offset =
        m_binMode == kSideBySide && m_groupSize > 0 ? m_groupPosition * (width / m_groupSize) : 0.0;
    // The sum is formed in 64 bits so that a very large count cannot overflow. With 8 bins, a
    // start of 5 and a count of 10, the end is 8 and 3 points are returned.
    const uint32_t end = uint32_t(std::min<int64_t>(int64_t(start) + count, counts.size()));
    for (uint32_t bin = start; bin < end; ++bin) {
        x.append(ZDataValue(m_bins.GetMinimumBinValue() + bin * width + offset));
        y.append(ZDataValue(Height(int(bin), double(counts[int(bin)]))));
    }
    count = end - start;
    return DataError::NoError;
}

DataError ZDataBundleHistogram::ReadAnchorPoints(uint32_t start, int& count, QVector<ZDataValue>& x,
                                                 QVector<ZDataValue>& y, bool tops) const
{
    x.clear();
    y.clear();
    const QVector<int>& counts = m_bins.GetCounts();
    // count is signed here, unlike in ReadPointRange, so a negative request has to be refused as
    // well.
    if (count < 0 || int64_t(start) >= counts.size()) {
        count = 0;
        return DataError::InvalidIndex;
    }
    const double width = m_bins.GetBinWidth();
    const int end = int(std::min<int64_t>(int64_t(start) + count, counts.size()));
    for (int bin = int(start); bin < end; ++bin) {
        const double edge = m_bins.GetMinimumBinValue() + bin * width;
        const double c = double(counts[bin]);
        double centre = edge + width / 2.0;
        if (m_binMode == kSideBySide) {
            const double share = m_groupSize > 0 ? width / m_groupSize : 0.0;
            // The extra 0.5 moves from the edge of the bar to its middle. An edge of 10, a width
            // of 6, a group of 3 and position 1 give a share of 2 and a centre of 13.
            centre = edge + share * (m_groupPosition + 0.5);
        }
        double height = Height(bin, c);
        if (m_binMode == kStacked) {
            // Only stacked bars distinguish tops from middles. A count of 4 on a base of 6 has its
            // top at 10 and its middle at 8; with a normalisation total of 20 these become 0.5 and
            // 0.4. In other modes the height from the line above is used, whatever tops says.
            height = tops ? StackBase(bin) + c : StackBase(bin) + c / 2.0;
            if (m_normalization)
                height = m_normalizationTotal > 0.0 ? height / m_normalizationTotal : 0.0;
        }
        x.append(ZDataValue(centre));
        y.append(ZDataValue(height));
    }
    count = end - int(start);
    return DataError::NoError;
}

DataError ZDataBundleHistogram::ReadStackTops(uint32_t start, int& count, QVector<ZDataValue>& x,
                                              QVector<ZDataValue>& y) const
{
    x.clear();
    y.clear();
    const QVector<int>& counts = m_bins.GetCounts();
    if (count < 0 || int64_t(start) >= counts.size()) {
        count = 0;
        return DataError::InvalidIndex;
    }
    const int end = int(std::min<int64_t>(int64_t(start) + count, counts.size()));
    for (int bin = int(start); bin < end; ++bin) {
        x.append(ZDataValue(m_bins.GetMinimumBinValue() + bin * m_bins.GetBinWidth()));
        // The tops stay in plain counts even when normalisation is on. Height and ReadAnchorPoints
        // also add a base before they divide, so bases and tops are on the same scale.
        y.append(ZDataValue(double(counts[bin]) + StackBase(bin)));
    }
    count = end - int(start);
    return DataError::NoError;
}

void ZDataBundleHistogram::SetBinMode(int mode)
{
    m_binMode = mode;
    // The bases belong to the former arrangement, so bars stand on 0 until new ones are supplied.
    // No event is raised here, in contrast to SetNormalization.
    m_stackBase.clear();
}

void ZDataBundleHistogram::SetBarGroup(unsigned size, unsigned position)
{
    // Positions count from 0: position 0 starts at the left edge of the bin, and a position equal
    // to the size would already lie in the next bin. No event is raised.
    m_groupSize = size;
    m_groupPosition = position;
}

void ZDataBundleHistogram::SetNormalization(bool normalize)
{
    m_normalization = normalize;
    const int count = m_bins.GetBinCount();
    // The counts do not change, only the heights computed from them, so an event over the whole
    // range of bins is enough and nothing is binned again. std::max keeps the last index at 0 when
    // there are no bins, where -1 would wrap to a huge unsigned number.
    ZData::ZBundleDataChangedEventArgs args(0, uint32_t(std::max(count - 1, 0)), count, 1, 8, 3, false);
    RaiseBundleDataChanged(args);
}

void ZDataBundleHistogram::CompletePendingData()
{
    const int count = m_bins.GetBinCount();
    if (count == 0)
        return;
    ZData::ZBundleDataChangedEventArgs args(0, uint32_t(count - 1), count, 3, 1, 3, false);
    RaiseBundleDataChanged(args);
}

// ---- the nearest point ------------------------------------------------------------------------

void ZDataBundleHistogram::EnsureFinder()
{
    if (m_finder)
        return;
    // Both objects are made at the first use and kept until the destructor, so the handler is
    // added only once. The finder searches the anchors and not this bundle.
    m_anchors = std::make_unique<ZHistogramAnchors>();
    m_finder = std::make_unique<ZNearestDataPointHistogram>();
    m_finder->NearestPointFound.AddHandler(MakeDelegate(this, &ZDataBundleHistogram::OnNearestPointFound));
    m_finder->SetSource(m_anchors.get());
}

void ZDataBundleHistogram::FindNearestPoint(double x, double y, double xScale, double yScale, bool suppress)
{
    if (IsTornDown())
        return;
    // Has to come before the anchors are used, since it creates them together with the finder.
    EnsureFinder();
    // The search reads the bars as they are drawn now.
    m_anchors->Take(*this, m_showBarTops);
    m_finder->FindNearestPoint(x, y, xScale, yScale, suppress);
}

void ZDataBundleHistogram::StopNearestPointSearch()
{
    EnsureFinder();
    m_finder->StopSearch();
}

void ZDataBundleHistogram::OnNearestPointFound(INearestPointSource&, ZData::ZFindNearestPointEventArgs& args)
{
    if (IsTornDown())
        return;
    // Listeners see this bundle as the sender, not the anchors that the finder searched.
    if (NearestPointFound.GetHandlerCount() > 0)
        NearestPointFound.Raise(*this, args);
}

// ---- snapshots and persistence ----------------------------------------------------------------

DataError ZDataBundleHistogram::CreateSnapshot(QUuid& id, int runNumber, const QString& nameTemplate)
{
    // The id is reset first, so a call that fails for lack of a column leaves a null id and not
    // the caller's old one.
    id = QUuid();
    ZData::IDataSource* analysed = m_inner ? m_inner->GetInputDataSource(0) : nullptr;
    if (!analysed)
        return DataError::NoDataConnection;
    // The bins are shown in the input's unit; they are stored in the column's.
    ZUnitConversion toShown;
    // A column is bound at this point, which also means that m_inner is not null. The conversion
    // runs from the column's default unit to the unit set on the input.
    toShown.SetSourceUnit(analysed->GetDefaultUnit());
    toShown.SetTargetUnit(m_inner->GetDataInput(0)->GetUnit());
    return StoreResultColumns(id, ZSnapshotMeasurement::HistogramSnapshot, runNumber, nameTemplate, analysed,
                              m_bins.GetBinWidth() / 2.0, m_countInput, m_binInput, nullptr, &toShown);
}

void ZDataBundleHistogram::Save(QDomElement& element)
{
    SaveBundle(element);
    QDomElement properties = element.ownerDocument().createElement(kHistogramProperties);
    const QLocale c = QLocale::c();
    // 17 significant digits are enough to bring a double back exactly, and the C locale keeps the
    // decimal point independent of the user's settings.
    properties.setAttribute(QStringLiteral("BundleHistogramBinWidth"),
                            c.toString(m_bins.GetBinWidth(), 'g', 17));
    // Load reads back the width, but not this limit or the next one; Rebuild works them out from
    // the column.
    properties.setAttribute(QStringLiteral("BundleHistogramMinimumBinValue"),
                            c.toString(m_bins.GetMinimumBinValue(), 'g', 17));
    properties.setAttribute(QStringLiteral("BundleHistogramMaximumBinValue"),
                            c.toString(m_bins.GetMaximumBinValue(), 'g', 17));
    properties.setAttribute(QStringLiteral("BundleHistogramBinMode"), m_binMode);
    properties.setAttribute(QStringLiteral("BundleHistogramNormalization"), Flag(m_normalization));
    properties.setAttribute(QStringLiteral("BundleHistogramDoNOTBinData"), Flag(m_doNotBin));
    // The inner bundle is saved inside the properties element and not beside it, which keeps its
    // content apart from what SaveBundle wrote. Load hands the same element back to it.
    if (m_inner)
        m_inner->Save(properties);
    element.appendChild(properties);
}

void ZDataBundleHistogram::Load(const QDomElement& element)
{
    LoadBundle(element);
    const QDomElement properties = element.firstChildElement(kHistogramProperties);
    if (!properties.isNull()) {
        bool ok = false;
        const double width =
            QLocale::c().toDouble(properties.attribute(QStringLiteral("BundleHistogramBinWidth")), &ok);
        // A refused width (not a positive finite number) keeps the current one.
        if (ok)
            m_bins.SetBinWidth(width);
        // A missing mode keeps the current one. A text that is not a number becomes 0, which is
        // the side-by-side mode.
        if (properties.hasAttribute(QStringLiteral("BundleHistogramBinMode")))
            m_binMode = properties.attribute(QStringLiteral("BundleHistogramBinMode")).toInt();
        // Here a missing attribute switches normalisation off; the flag below keeps its current
        // value instead.
        m_normalization = ReadFlag(properties.attribute(QStringLiteral("BundleHistogramNormalization")));
        if (properties.hasAttribute(QStringLiteral("BundleHistogramDoNOTBinData")))
            m_doNotBin = ReadFlag(properties.attribute(QStringLiteral("BundleHistogramDoNOTBinData")));
        // Loaded after the width and the flags, so that a Rebuild set off by the inner bundle's
        // events already uses the restored settings, including m_doNotBin.
        if (m_inner)
            m_inner->Load(properties);
    }
    // Brings the bins up to date with the restored width even if loading the inner bundle raised
    // no event. It also runs when the element holds no histogram properties.
    Rebuild();
}
