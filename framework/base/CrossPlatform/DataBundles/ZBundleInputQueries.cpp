/*
 * Answers questions about a bundle's inputs by index and passes small settings on to them. Nearly
 * all methods fetch the input or its source through the bundle, return a neutral value when it is
 * missing, and otherwise let the input, its source or the repository answer. Work that changes a
 * binding or a tracking mode goes back through the bundle's own methods. The only state is the
 * reference to the bundle, which must outlive this object. Neutral values differ between methods,
 * so a caller that must tell a missing input from a real answer should look at each one.
 */
#include "DataBundles/ZBundleInputQueries.h"

#include "DataBundles/ZDataBundle.h"

#include "DataAdapters/ZAdapterOffset.h"
#include "DataAdapters/ZDataAdapterDescriptor.h"
#include "DataAdapters/ZQuickCalcAdapter.h"
#include "DataAdapters/ZSmoothAdapter.h"
#include "DataBundles/ZBundleDump.h"
#include "DataBundles/ZDataInput.h"
#include "DataBundles/ZInputNumberFormatterChangedEventArgs.h"
#include "DataBundles/ZRecoverableDataListener.h"
#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/Contracts/IIndependentMeasurement.h"
#include "DataStore/Contracts/ISingleValueDataSource.h"
#include "DataStore/DataSet/IDataInfo.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "Foundation/Process/ZDataSymbol.h"

ZBundleInputQueries::ZBundleInputQueries(ZDataBundle& bundle) : m_bundle(bundle) {}

// A missing input gives UnitType(-1), while GetTokenUnitValue below reports no match as 0; the two
// must not be tested alike.
ZData::UnitType ZBundleInputQueries::GetInputUnit(int index) const
{
    const ZDataInput* input = m_bundle.GetDataInput(index);
    return input ? input->GetUnit() : ZData::UnitType(-1);
}

void ZBundleInputQueries::SetInputNumberFormatter(int index, const ZNumberFormatter& formatter)
{
    if (ZDataInput* input = m_bundle.GetDataInput(index))
        input->SetNumberFormatter(formatter, false);
}

ZNumberFormatter ZBundleInputQueries::GetInputNumberFormatter(int index) const
{
    const ZDataInput* input = m_bundle.GetDataInput(index);
    return input ? input->GetNumberFormatter() : ZNumberFormatter();
}

// Reads the source's own formatter, which may differ from the one set on the input. An input
// without a source gets a default one, just like a missing input.
ZNumberFormatter ZBundleInputQueries::GetInputSourceNumberFormatter(int index) const
{
    const ZDataInput* input = m_bundle.GetDataInput(index);
    ZData::IDataSource* source = input ? input->GetDataSource() : nullptr;
    return source ? source->GetNumberFormatter() : ZNumberFormatter();
}

void ZBundleInputQueries::ResetInputNumberFormatter(int index)
{
    if (ZDataInput* input = m_bundle.GetDataInput(index))
        input->ResetNumberFormatter();
}

// The old formatter comes as an argument, but the new one is read from the input, so this must be
// called after the input has taken the new one. Once the bundle is torn down, no event is raised.
void ZBundleInputQueries::OnNumberFormatterChanged(ZDataInput& input, const ZNumberFormatter& oldFormatter)
{
    if (m_bundle.m_tornDown)
        return;
    ZData::ZInputNumberFormatterChangedEventArgs args(input.GetInputIndex(), oldFormatter,
                                                      input.GetNumberFormatter(), 0);
    m_bundle.RaiseInputNumberFormatterChanged(args);
}

// False also stands for a missing input, so it does not prove that a custom format was set.
bool ZBundleInputQueries::IsInputUsingDefaultNumberFormat(int index) const
{
    const ZDataInput* input = m_bundle.GetDataInput(index);
    return input && input->IsUsingDefaultNumberFormat();
}

ZData::IDataInfo* ZBundleInputQueries::GetInputDataSet(int index) const
{
    const ZDataInput* input = m_bundle.GetDataInput(index);
    return input ? input->GetDataSet() : nullptr;
}

// 0 stands for no input and for no source alike.
int ZBundleInputQueries::GetInputSourceType(int index) const
{
    const ZData::IDataSource* source = m_bundle.GetInputDataSource(index);
    return source ? source->GetDataSourceType() : 0;
}

void ZBundleInputQueries::StayOnDataSet(int index)
{
    m_bundle.SetInputTrackingMode(index, 0);
}

void ZBundleInputQueries::TrackLatestDataSet(int index)
{
    m_bundle.SetInputTrackingMode(index, 3);
}

// Without resolve the input's token comes back as it is, gaps included. With it, a null EUID or
// data set id is filled from a listener that waits for the lost column or data set.
ZDataToken ZBundleInputQueries::GetInputTokenForRun(int index, int, bool resolve) const
{
    ZDataToken token = m_bundle.GetInputToken(index);
    if (!resolve || (!token.GetEUID().isNull() && !token.GetDataSetID().isNull()))
        return token;
    // The column went away: the listener waiting for its return knows it.
    for (auto it = m_bundle.m_recovery->m_listeners.rbegin(); it != m_bundle.m_recovery->m_listeners.rend();
         ++it) {
        const ZRecoverableDataListener& listener = **it;
        if (listener.GetInputIndex() != index ||
            (listener.GetKind() != ZRecoverableDataListener::DataSetDeleted &&
             listener.GetKind() != ZRecoverableDataListener::SourceDeleted))
            continue;
        // Each half is filled only when it is null, so a valid id is never overwritten. A token
        // that has its EUID but lacks a data set id keeps the EUID and source type and gains only
        // the saved id.
        if (token.GetEUID().isNull() && listener.GetSource()) {
            token.SetEUID(listener.GetSource()->GetEUID());
            token.SetSourceType(listener.GetSource()->GetDataSourceType());
        }
        if (token.GetDataSetID().isNull())
            token.SetDataSetID(listener.GetSavedId());
        // The first fitting listener ends the search even if it could fill only one of the two
        // halves.
        break;
    }
    return token;
}

ZDataToken ZBundleInputQueries::GetInputDisplayToken(int index) const
{
    const ZDataToken token = m_bundle.GetInputToken(index);
    const ZData::IDataSource* source = m_bundle.GetInputDataSource(index);
    // Columns that are not independent show their own token. An independent one is replaced by the
    // repository's token for its kind, so that two inputs reading different index columns, for
    // example, are built from the same kind.
    if (!source || !ZDataBundle::IsIndependentColumn(source->GetDataSourceType()))
        return token;
    const auto* independent = dynamic_cast<const ZData::IIndependentMeasurement*>(source);
    ZDataRepository* repository = ZDataRepository::Instance();
    // Kind 0 for a failed cast falls outside 1 to 4, so the range test below returns the input's
    // own token for it too.
    const int kind = independent ? independent->GetIndependentKind() : 0;
    if (!repository || kind < 1 || kind > 4)
        return token;
    return repository->MakeDataToken(kind);
}

// ---- index lookups by value -----------------------------------------------------------------------

ZData::DataError ZBundleInputQueries::GetIndexAtValue(int input, double value, int& index) const
{
    // Set before the checks, so each error return leaves -1 and never the caller's old number.
    index = -1;
    const ZDataInput* in = m_bundle.GetDataInput(input);
    if (!in)
        return ZData::DataError::InputIndexInvalid;
    if (!in->HasDataSetSource() || !in->GetDataSet())
        return ZData::DataError::NoDataConnection;
    // The value arrives in the input's units; FromInputUnits takes it out of them before the
    // repository compares it with the data set.
    ZDataValue converted(value);
    in->FromInputUnits(converted);
    ZDataRepository* repository = ZDataRepository::Instance();
    if (!repository)
        return ZData::DataError::NoDataConnection;
    index = repository->IndexAtValueInDataSet(in->GetDataSource()->GetEUID(),
                                              in->GetDataSet()->GetDataSetID(), converted.ToDouble());
    // NoError says that the lookup was made, not that a sample was found; the caller still has to
    // judge the index.
    return ZData::DataError::NoError;
}

ZData::DataError ZBundleInputQueries::GetIndexAtValueWithOffset(int input, double value, int& index) const
{
    const ZDataInput* in = m_bundle.GetDataInput(input);
    const auto* dataSet = in ? dynamic_cast<const ZDataSet*>(in->GetDataSet()) : nullptr;
    // With a zero offset of 0.5, a value of 2.0 is looked up as 2.5. A data set that is not a
    // ZDataSet adds 0.0, and a missing input is reported by GetIndexAtValue itself.
    return m_bundle.GetIndexAtValue(input, value + (dataSet ? dataSet->GetZeroOffsetValue() : 0.0), index);
}

// The offset in the input's units. 0.0 means either no offset or no ZDataSet behind the input.
double ZBundleInputQueries::GetInputZeroOffset(int input) const
{
    const ZDataInput* in = m_bundle.GetDataInput(input);
    const auto* dataSet = in ? dynamic_cast<const ZDataSet*>(in->GetDataSet()) : nullptr;
    if (!dataSet)
        return 0.0;
    ZDataValue offset(dataSet->GetZeroOffsetValue());
    in->ToInputUnits(offset);
    return offset.ToDouble();
}

bool ZBundleInputQueries::IsInputRaw(int index) const
{
    ZDataInput* input = m_bundle.GetDataInput(index);
    if (!input || !input->GetDataSet() || !input->GetDataSet()->IsRawData())
        return false;
    // Raw samples alone are not enough: a quick calculation, smoothing or offset adapter changes
    // what the input reads, so one of them makes the answer false even over a raw data set.
    for (int type : {ZQuickCalcAdapter::AdapterType, ZSmoothAdapter::AdapterType, ZAdapterOffset::OffsetType}) {
        if (input->FindAdapterOfType(type, true))
            return false;
    }
    return true;
}

// ---- what the bundle tells of its inputs ------------------------------------------------------

bool ZBundleInputQueries::AreInputSourcesReady() const
{
    // Inputs without a source are passed over, so a bundle with nothing bound counts as ready.
    for (const auto& input : m_bundle.m_inputs) {
        if (input->GetDataSource() && !input->IsSourceReady())
            return false;
    }
    return true;
}

bool ZBundleInputQueries::ContainsToken(const ZDataToken& token, int matchFlags) const
{
    ZDataRepository* repository = ZDataRepository::Instance();
    // A token without an EUID names no column, so it matches no input whatever the flags are.
    if (!repository || token.GetEUID().isNull())
        return false;
    for (const auto& input : m_bundle.m_inputs) {
        if (input->GetDataSource() && repository->CompareTokens(input->GetToken(), token, matchFlags))
            return true;
    }
    return false;
}

ZData::UnitType ZBundleInputQueries::GetTokenUnitValue(const ZDataToken& token) const
{
    ZDataRepository* repository = ZDataRepository::Instance();
    if (!repository || token.GetEUID().isNull())
        return 0;
    // The closest match wins: same column and run, then the same column (or
    // the same independent kind), then any match the repository allows.
    for (const int matchFlags : {48, 16, 1}) {
        for (const auto& input : m_bundle.m_inputs) {
            if (input->GetDataSource() && repository->CompareTokens(input->GetToken(), token, matchFlags))
                return ZDataRepository::SetTokenUnit(token, m_bundle.GetInputUnit(input->GetInputIndex()))
                    .GetUnitType();
        }
    }
    return 0;
}

// True when an input that is not frozen has a live data set. Frozen inputs are treated as if they
// had none, so a bundle whose inputs are all frozen answers false.
bool ZBundleInputQueries::AnyInputDataSetFlagA() const
{
    for (const auto& input : m_bundle.m_inputs) {
        const ZData::IDataInfo* dataSet = input->IsFrozen() ? nullptr : input->GetDataSet();
        if (dataSet && dataSet->IsLive())
            return true;
    }
    return false;
}

// The same walk as AnyInputDataSetFlagA, but asking IsGrowing; the two can differ for one data
// set.
bool ZBundleInputQueries::AnyInputDataSetFlagB() const
{
    for (const auto& input : m_bundle.m_inputs) {
        const ZData::IDataInfo* dataSet = input->IsFrozen() ? nullptr : input->GetDataSet();
        if (dataSet && dataSet->IsGrowing())
            return true;
    }
    return false;
}

ZData::DataError ZBundleInputQueries::ReadInputValue(int index, uint32_t at, ZStringValue& text) const
{
    const ZDataInput* input = m_bundle.GetDataInput(index);
    return input ? input->GetStringAtIndex(at, text) : ZData::DataError::InputIndexInvalid;
}

// The count is passed by reference and may come back changed from the input, so read it after the
// call. For a missing input, count and texts stay as the caller left them.
ZData::DataError ZBundleInputQueries::ReadInputRange(int index, uint32_t first, uint32_t& count,
                                                     QVector<ZStringValue>& texts) const
{
    const ZDataInput* input = m_bundle.GetDataInput(index);
    return input ? input->GetStringsAtIndex(first, count, texts) : ZData::DataError::InputIndexInvalid;
}

void ZBundleInputQueries::SetInputSourceById(int index, const QUuid& euid)
{
    ZDataInput* input = m_bundle.GetDataInput(index);
    if (!input)
        return;
    ZDataRepository* repository = ZDataRepository::Instance();
    // A null id, an id the repository does not know and an absent repository all give a null
    // source, and the call below then unbinds the input instead of leaving it as it was.
    ZData::IDataSource* source = repository && !euid.isNull() ? repository->FindDataSource(euid) : nullptr;
    // Read before the source changes, since the input's present data set is what the new source is
    // asked to show. When unbinding, a null id is passed in its place.
    const QUuid dataSetId = input->GetDataSet() ? input->GetDataSet()->GetDataSetID() : QUuid();
    m_bundle.SetInputSource(index, source, source ? dataSetId : QUuid(), false, true, false, false);
}

// A missing input counts as ready, unlike most checks here, so that a caller waiting for readiness
// does not wait for an input that is not there.
bool ZBundleInputQueries::IsInputSourceReady(int index) const
{
    const ZDataInput* input = m_bundle.GetDataInput(index);
    return !input || input->IsSourceReady();
}

// Any mode other than StayOnDataSet counts as tracking, so a mode added later would count as well.
bool ZBundleInputQueries::IsInputTracking(int index) const
{
    const ZDataInput* input = m_bundle.GetDataInput(index);
    return input && input->GetTrackingMode() != ZDataInput::StayOnDataSet;
}

bool ZBundleInputQueries::DoesInputSourceTrackRuns(int index) const
{
    const ZData::IDataSource* source = m_bundle.GetInputDataSource(index);
    return source && source->GetDataSetsTrackRuns();
}

bool ZBundleInputQueries::HasInputSource(int index) const
{
    return m_bundle.GetInputDataSource(index) != nullptr;
}

// Asks the input, not the source type: HasInputSource can be true while this is false.
// GetIndexAtValue refuses such an input with NoDataConnection.
bool ZBundleInputQueries::IsDataSetInput(int index) const
{
    const ZDataInput* input = m_bundle.GetDataInput(index);
    return input && input->HasDataSetSource();
}

bool ZBundleInputQueries::IsInputSourceEditable(int index) const
{
    const ZData::IDataSource* source = m_bundle.GetInputDataSource(index);
    return source && source->IsEditable();
}

bool ZBundleInputQueries::IsInputSingleValue(int index) const
{
    const ZData::IDataSource* source = m_bundle.GetInputDataSource(index);
    return source && ZData::IsSingleValueSourceType(source->GetDataSourceType());
}

// A missing input and an unbound one differ here: the first gives false, the second true, since an
// unbound input does not yet rule a measurement out.
bool ZBundleInputQueries::IsInputMeasurementOrUnbound(int index) const
{
    const ZDataInput* input = m_bundle.GetDataInput(index);
    if (!input)
        return false;
    const ZData::IDataSource* source = input->GetDataSource();
    return !source || ZData::IsMeasurementType(source->GetDataSourceType());
}

// Built from the source and the input's unit rather than taken from GetInputToken. Without a data
// set, the token carries a null data set id but still names the column; without a source, it is
// empty.
ZDataToken ZBundleInputQueries::GetInputSourceToken(int index) const
{
    const ZDataInput* input = m_bundle.GetDataInput(index);
    ZData::IDataSource* source = input ? input->GetDataSource() : nullptr;
    if (!source)
        return ZDataToken();
    const QUuid dataSetId = input->GetDataSet() ? input->GetDataSet()->GetDataSetID() : QUuid();
    return ZDataToken(source->GetEUID(), dataSetId, source->GetDataSourceType(), input->GetUnit());
}

QString ZBundleInputQueries::GetInputUnitName(int index) const
{
    const ZDataInput* input = m_bundle.GetDataInput(index);
    const ZData::IDataSource* source = input ? input->GetDataSource() : nullptr;
    if (!source)
        return QString();
    const ZData::UnitType unit = input->GetUnit();
    // Unit 0x8000 is not sought in the list and goes straight to the source's own unit name. A
    // unit the source does not list ends there too, so a bound input gets a name from its source
    // in each case.
    if (unit != ZData::UnitType(0x8000)) {
        ZData::IDataSource::UnitList units;
        source->GetAvailableUnits(units);
        for (const auto& entry : units) {
            if (entry.first == unit)
                return entry.second;
        }
    }
    return source->GetUnitName();
}

namespace {

// The text decorated by the input's quick calculation when the flags ask.
QString DecoratedByCalculation(ZDataInput& input, const QString& text, int flags, bool unitLabel)
{
    if ((flags & ZDataBundle::DecorateWithCalculation) == 0)
        return text;
    // The cast turns both a missing adapter and one of another class into null, and the text then
    // goes back undecorated.
    const auto* calculation =
        dynamic_cast<const ZQuickCalcAdapter*>(input.FindAdapterOfType(ZQuickCalcAdapter::AdapterType, true));
    return calculation ? ZQuickCalcAdapter::DecorateText(text, calculation->GetKind(), unitLabel) : text;
}

} // namespace

// The name follows the source's naming convention, and the calculation is added only when the
// flags hold DecorateWithCalculation. Without a source the result is an empty string, not a
// decorated one.
QString ZBundleInputQueries::GetInputName(int index, int flags) const
{
    ZDataInput* input = m_bundle.GetDataInput(index);
    const ZData::IDataSource* source = input ? input->GetDataSource() : nullptr;
    if (!source)
        return QString();
    return DecoratedByCalculation(*input, source->GetDisplayName(source->GetNamingConvention(), 0), flags,
                                  false);
}

QString ZBundleInputQueries::GetInputLongName(int index, int flags) const
{
    ZDataInput* input = m_bundle.GetDataInput(index);
    const ZData::IDataSource* source = input ? input->GetDataSource() : nullptr;
    if (!source)
        return QString();
    return DecoratedByCalculation(*input, source->GetDisplayLongName(), flags, false);
}

QString ZBundleInputQueries::GetInputUnitLabel(int index, int flags) const
{
    ZDataInput* input = m_bundle.GetDataInput(index);
    if (!input || !input->GetDataSource())
        return QString();
    // Passing true tells the decoration that the text is a unit, not a name. The base text comes
    // from GetInputUnitName, so the rule for 0x8000 and unlisted units holds here too.
    return DecoratedByCalculation(*input, GetInputUnitName(index), flags, true);
}

// The result of GetDataSymbol is dropped, so a caller cannot tell whether the input had a symbol.
// Use the overload below, which returns that answer, when it matters.
ZDataSymbol ZBundleInputQueries::GetInputDataSymbol(int index) const
{
    const ZDataInput* input = m_bundle.GetDataInput(index);
    ZDataSymbol symbol;
    if (input)
        input->GetDataSymbol(symbol);
    return symbol;
}

bool ZBundleInputQueries::GetInputDataSymbol(int index, ZDataSymbol& symbol) const
{
    const ZDataInput* input = m_bundle.GetDataInput(index);
    return input && input->GetDataSymbol(symbol);
}

// Read from the smoothing adapter's first parameter. 0 is the answer when the bundle has no such
// descriptor for the input, so it can be used as a test for smoothing.
int ZBundleInputQueries::GetInputSmoothingWidth(int index) const
{
    ZDataAdapterDescriptor descriptor;
    if (!m_bundle.GetAdapterDescriptor(index, ZSmoothAdapter::AdapterType, descriptor))
        return 0;
    return descriptor.parameter1.toInt();
}

namespace {

// Passes the same pointer through when its type code fits and gives null otherwise, null source
// included. The three getters below rest on it and return the base interface, so a caller that
// needs more has to cast.
ZData::IDataSource* SourceOfType(ZData::IDataSource* source, ZData::DataSourceType type)
{
    return source && source->GetDataSourceType() == ZData::ToCode(type) ? source : nullptr;
}

} // namespace

ZData::IDataSource* ZBundleInputQueries::GetInputSensorMeasurement(int index) const
{
    return SourceOfType(m_bundle.GetInputDataSource(index), ZData::DataSourceType::SensorMeasurement);
}

ZData::IDataSource* ZBundleInputQueries::GetInputCalculationMeasurement(int index) const
{
    return SourceOfType(m_bundle.GetInputDataSource(index), ZData::DataSourceType::Calculation);
}

ZData::IDataSource* ZBundleInputQueries::GetInputUserEnteredMeasurement(int index) const
{
    return SourceOfType(m_bundle.GetInputDataSource(index), ZData::DataSourceType::UserEntered);
}

// Looks the column up by the EUID in the input's token instead of using the input's own pointer,
// so the answer is what the repository holds now under that id. It can be null while
// GetInputDataSource is not.
ZData::IDataSource* ZBundleInputQueries::GetInputSourceFromRepository(int index) const
{
    const ZDataInput* input = m_bundle.GetDataInput(index);
    ZDataRepository* repository = ZDataRepository::Instance();
    const QUuid euid = input ? input->GetToken().GetEUID() : QUuid();
    return repository && !euid.isNull() ? repository->FindDataSource(euid) : nullptr;
}

ZData::ISingleValueDataSource* ZBundleInputQueries::GetInputSingleValueSource(int index) const
{
    ZData::IDataSource* source = m_bundle.GetInputDataSource(index);
    // The type code is tested before the cast, so a class that offers the interface under another
    // type code still gives null. A source with a fitting code but without the interface gives
    // null from the cast.
    if (!source || !ZData::IsSingleValueSourceType(source->GetDataSourceType()))
        return nullptr;
    return dynamic_cast<ZData::ISingleValueDataSource*>(source);
}

// ---- accuracy and error columns ---------------------------------------------------------------

void ZBundleInputQueries::UseInputSourceDefaultAccuracy(int index)
{
    if (ZDataInput* input = m_bundle.GetDataInput(index))
        input->UseSourceDefaultAccuracy();
}

// 0.0 is returned for a missing input and can also be a real error value; check the input first if
// that matters.
double ZBundleInputQueries::GetInputErrorAt(int index, uint32_t at, int which) const
{
    const ZDataInput* input = m_bundle.GetDataInput(index);
    return input ? input->GetErrorAt(at, which) : 0.0;
}

double ZBundleInputQueries::GetInputSourceAccuracy(int index, int type, int which) const
{
    const ZDataInput* input = m_bundle.GetDataInput(index);
    return input ? input->GetSourceAccuracy(type, which) : 0.0;
}

double ZBundleInputQueries::GetInputAccuracy(int index, int which) const
{
    const ZDataInput* input = m_bundle.GetDataInput(index);
    return input ? input->GetAccuracy(which) : 0.0;
}

void ZBundleInputQueries::SetInputAccuracy(int index, int which, double value)
{
    if (ZDataInput* input = m_bundle.GetDataInput(index))
        input->SetAccuracy(which, value);
}

ZDataToken ZBundleInputQueries::GetInputErrorToken(int index, int which) const
{
    const ZDataInput* input = m_bundle.GetDataInput(index);
    return input ? input->GetErrorToken(which) : ZDataToken();
}

void ZBundleInputQueries::SetInputErrorToken(int index, int which, const ZDataToken& token)
{
    ZDataInput* input = m_bundle.GetDataInput(index);
    // Only the two error columns 0 and 1 exist for this call; another number is dropped without a
    // report.
    if (!input || (which != 0 && which != 1))
        return;
    ZDataRepository* repository = ZDataRepository::Instance();
    ZData::IDataSource* source =
        repository && !token.GetEUID().isNull() ? repository->FindDataSource(token.GetEUID()) : nullptr;
    // The token is handed on even when no source was found for it, with a null source beside it,
    // so an empty token is also the way to pass no column.
    input->SetErrorToken(token, which, source);
}

ZDataToken ZBundleInputQueries::GetInputSourceErrorToken(int index, int which) const
{
    const ZDataInput* input = m_bundle.GetDataInput(index);
    return input ? input->GetSourceErrorToken(which) : ZDataToken();
}

int ZBundleInputQueries::GetInputSourceAccuracyType(int index) const
{
    const ZDataInput* input = m_bundle.GetDataInput(index);
    return input ? input->GetSourceAccuracyType() : 0;
}

int ZBundleInputQueries::GetInputAccuracyType(int index) const
{
    const ZDataInput* input = m_bundle.GetDataInput(index);
    return input ? input->GetAccuracyType() : 0;
}

void ZBundleInputQueries::SetInputAccuracyType(int index, int type)
{
    if (ZDataInput* input = m_bundle.GetDataInput(index))
        input->SetAccuracyType(type);
}

ZNumberFormatter ZBundleInputQueries::GetInputErrorNumberFormatter(int index, int which) const
{
    const ZDataInput* input = m_bundle.GetDataInput(index);
    return input ? input->GetErrorNumberFormatter(which) : ZNumberFormatter();
}

// Takes no error column number, unlike the getter above: one formatter is handed to the input for
// its errors.
void ZBundleInputQueries::SetInputErrorNumberFormatter(int index, const ZNumberFormatter& formatter)
{
    if (ZDataInput* input = m_bundle.GetDataInput(index))
        input->SetErrorNumberFormatter(formatter);
}

void ZBundleInputQueries::SetInputShowErrors(int index, bool show)
{
    if (ZDataInput* input = m_bundle.GetDataInput(index))
        input->SetShowErrors(show);
}

// False for a missing input as well as for one whose errors are hidden.
bool ZBundleInputQueries::GetInputShowErrors(int index) const
{
    const ZDataInput* input = m_bundle.GetDataInput(index);
    return input && input->GetShowErrors();
}

// The dump is written by ZBundleDump from the bundle itself; parent, depth and the returned number
// pass through unchanged.
int ZBundleInputQueries::Dump(IBundleDumpSink& sink, int parent, int depth) const
{
    return ZBundleDump::Dump(m_bundle, sink, parent, depth);
}
