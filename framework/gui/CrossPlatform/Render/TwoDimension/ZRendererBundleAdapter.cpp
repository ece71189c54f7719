/*
 * Gives a renderer its reads and writes on one two-dimensional bundle, held through two pointers
 * to the same object: the interface for points and sources, and the detailed class, found by a
 * cast, for inputs, errors and adapters. The second can be null while the first is not, so calls
 * test the pointer they use and fall back to a neutral answer such as zero, false or the default
 * token. Input 0 is the independent one and input 1 the dependent one. When the bundle announces
 * its deletion both pointers are cleared together, and later calls give those fallbacks. No values
 * are cached here.
 */
#include "Render/TwoDimension/ZRendererBundleAdapter.h"

#include "Analysis/ZDataStatsResult.h"
#include "DataBundles/IDataBundle2D.h"
#include "DataBundles/ZDataBundle.h"
#include "DataBundles/ZDataBundle2D.h"
#include "DataBundles/ZDataBundleDeletedEventArgs.h"
#include "DataBundles/ZDataInput.h"
#include "DataBundles/ZInputStatistics.h"
#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/DataSet/IDataInfo.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/Selections/ZSelection.h"
#include "DataStore/Selections/ZSelectionManager.h"
#include "DataStore/Selections/ZSelectionSetKey.h"
#include "DataStore/Values/ZPhysicalQuantity.h"
#include "Foundation/Process/ZDataSymbol.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

// A null bundle is accepted, since the cast of a null pointer gives null. A bundle that is not a
// ZDataBundle leaves only m_detail null: its points can still be read, while its error options
// answer as if absent.
ZRendererBundleAdapter::ZRendererBundleAdapter(ZData::IDataBundle2D* bundle)
    : m_bundle(bundle), m_detail(dynamic_cast<ZDataBundle*>(bundle))
{
    // The bundle is not owned, so this notice is what makes the adapter drop its pointers in time.
    if (m_bundle)
        m_bundle->BundleDeleted.AddHandler(MakeDelegate(this, &ZRendererBundleAdapter::OnBundleDeleted));
}

ZRendererBundleAdapter::~ZRendererBundleAdapter()
{
    // The pointer is null here if the bundle went first, which keeps the destructor from touching
    // it.
    if (m_bundle)
        m_bundle->BundleDeleted.RemoveHandler(MakeDelegate(this, &ZRendererBundleAdapter::OnBundleDeleted));
}

void ZRendererBundleAdapter::OnBundleDeleted(ZData::IDataBundle&, ZData::ZDataBundleDeletedEventArgs&)
{
    // The handler comes off while the pointer is still set; the destructor will find null later
    // and skip the removal.
    if (m_bundle)
        m_bundle->BundleDeleted.RemoveHandler(MakeDelegate(this, &ZRendererBundleAdapter::OnBundleDeleted));
    m_bundle = nullptr;
    m_detail = nullptr;
}

// Serves as the common check of the methods below: a non-null answer proves that m_detail is set,
// so they use m_detail after it without a test of their own.
ZDataInput* ZRendererBundleAdapter::Input(int input) const
{
    return m_detail ? m_detail->GetDataInput(input) : nullptr;
}

// The answer changes when the bundle goes. A caller that must unsubscribe later should keep the
// reference it subscribed to instead of asking again.
ZData::IDataBundle& ZRendererBundleAdapter::GetBundleEvents()
{
    if (m_bundle)
        return *m_bundle;
    return m_detached;
}

ZData::IDataSource* ZRendererBundleAdapter::GetInputDataSource(int input) const
{
    return m_bundle ? m_bundle->GetInputDataSource(input) : nullptr;
}

ZDataToken ZRendererBundleAdapter::GetResolvedInputToken(int input) const
{
    // Both ends are checked before the bundle is asked: with two inputs, -1 and 2 give the default
    // token, 0 and 1 go through.
    if (!m_detail || input < 0 || input >= m_detail->GetInputCount())
        return ZDataToken::DefaultToken();
    return m_detail->GetInputToken(input);
}

// An early return hands back a result that carries only the input index. Complete is set once the
// range is known, so a complete result can still lack the mean or the deviation.
ZDataStatsResult ZRendererBundleAdapter::GetInputStatistics(int input) const
{
    ZDataStatsResult result;
    result.inputIndex = input;
    ZDataInput* in = Input(input);
    if (!in)
        return result;
    ZDataValue minimum;
    ZDataValue maximum;
    // Starts as true, so a range call that leaves the flag alone counts as having no statistics.
    bool noStatistics = true;
    if (in->GetDataRange(minimum, maximum, noStatistics) != ZData::DataError::NoError || noStatistics)
        return result;
    result.complete = true;
    result.statistics[ZDataStatsResult::Min] = ZPhysicalQuantity(minimum, in->GetUnit());
    result.statistics[ZDataStatsResult::Max] = ZPhysicalQuantity(maximum, in->GetUnit());
    // The statistics lines also draw the mean and the deviation around it.
    if (const ZInputStatistics* statistics = in->GetStatistics()) {
        const ZDataStatsList& list = statistics->GetStats().GetStatistics();
        // Each of the two is copied only if its own entry is valid. Minimum and maximum are not
        // taken from this list, as the range above has already given them.
        for (int position : {int(ZDataStatsResult::Mean), int(ZDataStatsResult::StdDev)}) {
            if (ZDataStatsResult::IsEntryValid(list, position))
                result.statistics[position] = ZDataStatsResult::Entry(list, position);
        }
    }
    return result;
}

void ZRendererBundleAdapter::FindNearestPoint(double independentValue, double dependentValue,
                                              double independentWeight, double dependentWeight, int flags)
{
    if (m_bundle)
        m_bundle->FindNearestPoint(independentValue, dependentValue, independentWeight, dependentWeight,
                                   flags != 0);
}

// An input without a source does not count against the bundle: only a source that is there and
// reports itself invalid makes the answer false. Without a bundle the answer is false as well.
bool ZRendererBundleAdapter::AreAllInputsValid() const
{
    if (!m_bundle)
        return false;
    for (int input = 0; input < 2; ++input) {
        ZData::IDataSource* source = m_bundle->GetInputDataSource(input);
        if (source && !source->IsValid())
            return false;
    }
    return true;
}

// The answer is about the repository as a whole, not this bundle's inputs, so it can be true for a
// bundle whose own data no longer grows.
bool ZRendererBundleAdapter::IsReceivingData() const
{
    if (!m_bundle)
        return false;
    ZDataRepository* repository = ZDataRepository::Instance();
    return repository && repository->IsCollecting();
}

bool ZRendererBundleAdapter::IsSourceActive() const
{
    return IsReceivingData();
}

uint32_t ZRendererBundleAdapter::GetPointCount() const
{
    if (!m_bundle)
        return 0;
    const int count = m_bundle->GetPointCount();
    // A negative count becomes 0; cast directly, -1 would turn into 4294967295 points.
    return count > 0 ? uint32_t(count) : 0;
}

bool ZRendererBundleAdapter::HasConstantIndependentStep() const
{
    // Only an ordered independent column (time or index) steps evenly with
    // the dependent data set's samples.
    if (!m_detail || !m_detail->IsInputMonotonic(0))
        return false;
    ZDataInput* dependent = Input(1);
    ZData::IDataInfo* dataSet = dependent ? dependent->GetDataSet() : nullptr;
    // A zero, negative or NaN spacing fails the comparison and counts as uneven, so
    // GetIndependentStep can use 0.0 to mean that there is no constant step.
    return dataSet && dataSet->HasUniformIndependentSpacing() && dataSet->GetIndependentSpacing() > 0.0;
}

double ZRendererBundleAdapter::GetIndependentStep() const
{
    if (!HasConstantIndependentStep())
        return 0.0;
    // The chain is used without null tests because the check above has just found both the input
    // and its data set.
    return Input(1)->GetDataSet()->GetIndependentSpacing();
}

bool ZRendererBundleAdapter::ReadPoint(uint32_t index, ZDataValue& independent, ZDataValue& dependent) const
{
    // Cleared first, so that without a bundle the caller does not keep the values of an earlier
    // point.
    independent.Clear();
    dependent.Clear();
    return m_bundle && m_bundle->ReadPointAt(index, independent, dependent) == ZData::DataError::NoError;
}

// Reads a block into two columns of equal length, so that the same position in both belongs to one
// point. The return value is the number of pairs, which can be less than count.
uint32_t ZRendererBundleAdapter::ReadPoints(uint32_t start, uint32_t count, QVector<ZDataValue>& independent,
                                            QVector<ZDataValue>& dependent) const
{
    independent.clear();
    dependent.clear();
    if (!m_bundle || count == 0)
        return 0;
    uint32_t read = count;
    // The error code is not looked at: what arrived in the two vectors decides the result.
    m_bundle->ReadPointRange(start, read, independent, dependent);
    // The shorter column wins: 100 independent and 98 dependent values are both cut to 98, and 98
    // is returned.
    const int n = std::min(independent.size(), dependent.size());
    independent.resize(n);
    dependent.resize(n);
    return uint32_t(n);
}

// Fills arrays that belong to the caller, with values and flags apart, and returns how many
// entries may be used.
uint32_t ZRendererBundleAdapter::ReadSplitPoints(uint32_t start, uint32_t count, double* xs, uint32_t* xFlags,
                                                 double* ys, uint32_t* yFlags) const
{
    if (!m_bundle || count == 0)
        return 0;
    uint32_t read = count;
    // Only an invalid index means that nothing was read. With other errors the count left in read
    // still stands.
    if (m_bundle->ReadSplitPointRange(start, read, xs, xFlags, ys, yFlags) == ZData::DataError::InvalidIndex)
        return 0;
    // Capped at the requested count, so a caller looping over the result stays within what it
    // asked for.
    return std::min(read, count);
}

// Gives a length that can be drawn as it is: 0.2 stays 0.2, while -0.5, NaN and infinity become 0.
double ZRendererBundleAdapter::GetUncertainty(int input, uint32_t index, int side) const
{
    if (!Input(input) || (side != 0 && side != 1))
        return 0.0;
    const double error = m_detail->GetInputErrorAt(input, index, side);
    return std::isfinite(error) && error > 0.0 ? error : 0.0;
}

bool ZRendererBundleAdapter::GetShowUncertainty(int input) const
{
    return Input(input) && m_detail->GetInputShowErrors(input);
}

void ZRendererBundleAdapter::SetShowUncertainty(int input, bool show)
{
    if (Input(input))
        m_detail->SetInputShowErrors(input, show);
}

// Unlike GetUncertainty this keeps a negative number, so -0.5 comes back as -0.5; only values that
// are not finite become 0.
double ZRendererBundleAdapter::GetErrorValue(int input, int which) const
{
    if (!Input(input) || (which != 0 && which != 1))
        return 0.0;
    const double value = m_detail->GetInputAccuracy(input, which);
    return std::isfinite(value) ? value : 0.0;
}

int ZRendererBundleAdapter::GetErrorMode(int input) const
{
    return Input(input) ? m_detail->GetInputAccuracyType(input) : 0;
}

void ZRendererBundleAdapter::SetErrorValue(int input, int which, double value)
{
    if (Input(input))
        m_detail->SetInputAccuracy(input, which, value);
}

void ZRendererBundleAdapter::SetErrorMode(int input, int mode)
{
    if (Input(input))
        m_detail->SetInputAccuracyType(input, mode);
}

ZDataToken ZRendererBundleAdapter::GetErrorToken(int input, int which) const
{
    return Input(input) && (which == 0 || which == 1) ? m_detail->GetInputErrorToken(input, which)
                                                      : ZDataToken::DefaultToken();
}

void ZRendererBundleAdapter::SetErrorToken(int input, int which, const ZDataToken& token)
{
    if (Input(input))
        m_detail->SetInputErrorToken(input, which, token);
}

// Asks the source, not the bundle, so this is the mode the source proposes and can differ from
// GetErrorMode. It is held within 0 to 3: 5 becomes 3, and a missing source gives 0.
int ZRendererBundleAdapter::GetDefaultErrorMode(int input) const
{
    ZDataInput* in = Input(input);
    ZData::IDataSource* source = in ? in->GetDataSource() : nullptr;
    return source ? std::clamp(int(source->GetAccuracyType()), 0, 3) : 0;
}

ZNumberFormatter ZRendererBundleAdapter::GetInputNumberFormatter(int input) const
{
    return m_bundle && m_detail ? m_detail->GetInputNumberFormatter(input) : ZNumberFormatter();
}

// The bundle takes its accuracy settings from the input's source again, replacing what the setters
// above stored.
void ZRendererBundleAdapter::ResetErrorOptions(int input)
{
    if (Input(input))
        m_detail->UseInputSourceDefaultAccuracy(input);
}

void ZRendererBundleAdapter::ApplyAdapterDescriptor(int input, const ZDataAdapterDescriptor& descriptor)
{
    if (m_bundle && m_detail)
        m_detail->ApplyAdapterDescriptor(input, descriptor);
}

bool ZRendererBundleAdapter::GetAdapterDescriptor(int input, int type,
                                                  ZDataAdapterDescriptor& descriptor) const
{
    return m_bundle && m_detail && m_detail->GetAdapterDescriptor(input, type, descriptor);
}

void ZRendererBundleAdapter::SaveBundle(QDomElement& element) const
{
    // Saving needs yet another class, ZDataBundle2D. A null pointer or a bundle of another class
    // fails the cast and writes nothing; loading follows the same rule.
    if (auto* bundle = dynamic_cast<ZDataBundle2D*>(m_bundle))
        bundle->Save(element);
}

void ZRendererBundleAdapter::LoadBundle(const QDomElement& element)
{
    if (auto* bundle = dynamic_cast<ZDataBundle2D*>(m_bundle))
        bundle->Load(element);
}

ZData::IDataInfo* ZRendererBundleAdapter::GetInputDataSet(int input) const
{
    ZDataInput* in = Input(input);
    return in ? in->GetDataSet() : nullptr;
}

bool ZRendererBundleAdapter::GetInputDataSymbol(int input, ZDataSymbol& symbol) const
{
    // A run's look: the symbol the bundle answers for the input, in the data
    // set's colour. Only an input that reads a data set has one (a single
    // value is drawn in the palette's colour). A data set without a colour of
    // its own (the index column's) keeps its symbol's colour rather than
    // drawing in "no colour", which is opaque white.
    ZDataInput* in = Input(input);
    ZData::IDataInfo* dataSet = in ? in->GetDataSet() : nullptr;
    // The data set is tested first: when it is there, so is m_detail, which the second half uses.
    if (!dataSet || !m_detail->GetInputDataSymbol(input, symbol))
        return false;
    const quint32 color = dataSet->GetSymbolColor();
    if (color != ZData::IDataSource::NoColor)
        symbol.SetColor(color);
    return true;
}

bool ZRendererBundleAdapter::HasSelections(int input) const
{
    return m_detail && Input(input) && m_detail->GetInputSelectionCount(input) > 0;
}

void ZRendererBundleAdapter::SetInputUnit(int input, int unit)
{
    if (m_detail && Input(input))
        m_detail->SetInputUnit(input, ZData::UnitType(unit));
}

double ZRendererBundleAdapter::GetInputOffset(int input) const
{
    return m_detail && Input(input) ? m_detail->GetInputDateOffset(input) : 0.0;
}

// Joins the input's selections into one span that includes the gaps between them: 2 to 5 and 9 to
// 7 give 2 to 9. When nothing usable is found it returns false and leaves start and end as they
// were.
bool ZRendererBundleAdapter::GetSelectionRange(int input, double& start, double& end) const
{
    ZDataInput* in = Input(input);
    if (!in || !m_detail)
        return false;
    const std::vector<ZSelection> selections = ZSelectionManager::Instance().CopySelections(
        m_detail->GetSelectionScope(), ZSelectionSetKey(in->GetToken()));
    bool found = false;
    for (const ZSelection& selection : selections) {
        const ZDataValue& first = selection.GetBeginValue();
        const ZDataValue& last = selection.GetEndValue();
        // A selection with a begin or end that is not a real number has no span to add.
        if (!first.IsRealNumber() || !last.IsRealNumber())
            continue;
        const double low = std::min(first.GetRawValue(), last.GetRawValue());
        const double high = std::max(first.GetRawValue(), last.GetRawValue());
        // The first usable selection sets both ends, so the caller's initial values never enter
        // the comparison.
        start = found ? std::min(start, low) : low;
        end = found ? std::max(end, high) : high;
        found = true;
    }
    return found;
}
