// Per-input queries and settings that a bundle computed from an inner bundle
// answers for the column it watches: unit, number format, data set, source
// type, data-set tracking and tokens.
#include "DataBundles/ZDataBundle.h"

#include "DataBundles/ZDataInput.h"
#include "DataBundles/ZInputNumberFormatterChangedEventArgs.h"
#include "DataBundles/ZRecoverableDataListener.h"
#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/Contracts/IIndependentMeasurement.h"
#include "DataStore/DataSet/IDataInfo.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/Repository/ZDataRepository.h"

// Answers per-input questions by looking up the input for an index and forwarding to it. An index
// without an input gives a neutral answer: unit -1, a default formatter, a null data set, source
// type 0 or a zero offset, while the formatter setters do nothing. The token queries start from
// the overridable GetInputToken and refine its result, one from the bundle's recoverable listeners
// and the other from the repository. The value lookups convert between the input's unit and the
// data's unit before or after they reach the data set.
ZData::UnitType ZDataBundle::GetInputUnit(int index) const
{
    const ZDataInput* input = GetDataInput(index);
    return input ? input->GetUnit() : ZData::UnitType(-1);
}

void ZDataBundle::SetInputNumberFormatter(int index, const ZNumberFormatter& formatter)
{
    if (ZDataInput* input = GetDataInput(index))
        input->SetNumberFormatter(formatter, false);
}

ZNumberFormatter ZDataBundle::GetInputNumberFormatter(int index) const
{
    const ZDataInput* input = GetDataInput(index);
    return input ? input->GetNumberFormatter() : ZNumberFormatter();
}

ZNumberFormatter ZDataBundle::GetInputSourceNumberFormatter(int index) const
{
    const ZDataInput* input = GetDataInput(index);
    ZData::IDataSource* source = input ? input->GetDataSource() : nullptr;
    return source ? source->GetNumberFormatter() : ZNumberFormatter();
}

void ZDataBundle::ResetInputNumberFormatter(int index)
{
    if (ZDataInput* input = GetDataInput(index))
        input->ResetNumberFormatter();
}

// The new formatter is read back from the input, so the input must already hold it when this is
// called; just the old one has to be passed in.
void ZDataBundle::OnNumberFormatterChanged(ZDataInput& input, const ZNumberFormatter& oldFormatter)
{
    if (m_tornDown)
        return;
    ZData::ZInputNumberFormatterChangedEventArgs args(input.GetInputIndex(), oldFormatter,
                                                      input.GetNumberFormatter(), 0);
    RaiseInputNumberFormatterChanged(args);
}

bool ZDataBundle::IsInputUsingDefaultNumberFormat(int index) const
{
    const ZDataInput* input = GetDataInput(index);
    return input && input->IsUsingDefaultNumberFormat();
}

ZData::IDataInfo* ZDataBundle::GetInputDataSet(int index) const
{
    const ZDataInput* input = GetDataInput(index);
    return input ? input->GetDataSet() : nullptr;
}

int ZDataBundle::GetInputSourceType(int index) const
{
    const ZData::IDataSource* source = GetInputDataSource(index);
    return source ? source->GetDataSourceType() : 0;
}

void ZDataBundle::StayOnDataSet(int index)
{
    // Goes through the virtual SetInputTrackingMode, so a bundle that overrides it, as the
    // histogram does, redirects this call too. Mode 0 stays; TrackLatestDataSet uses 3.
    SetInputTrackingMode(index, 0);
}

void ZDataBundle::TrackLatestDataSet(int index)
{
    SetInputTrackingMode(index, 3);
}

ZDataToken ZDataBundle::GetInputTokenForRun(int index, int, bool resolve) const
{
    // A token with both ids set goes back as it is, even when resolving is asked for.
    ZDataToken token = GetInputToken(index);
    if (!resolve || (!token.GetEUID().isNull() && !token.GetDataSetID().isNull()))
        return token;
    // The column went away: the listener waiting for its return knows it.
    for (auto it = m_listeners.rbegin(); it != m_listeners.rend(); ++it) {
        // New listeners are appended, so walking from the back meets the most recent deletion of
        // this input first.
        const ZRecoverableDataListener& listener = **it;
        if (listener.GetInputIndex() != index ||
            (listener.GetKind() != ZRecoverableDataListener::DataSetDeleted &&
             listener.GetKind() != ZRecoverableDataListener::SourceDeleted))
            continue;
        // The two ids are filled in separately. A token that lost just its data set keeps its own
        // EUID and source type and takes only the saved data set id.
        if (token.GetEUID().isNull() && listener.GetSource()) {
            token.SetEUID(listener.GetSource()->GetEUID());
            token.SetSourceType(listener.GetSource()->GetDataSourceType());
        }
        if (token.GetDataSetID().isNull())
            token.SetDataSetID(listener.GetSavedId());
        // Stops at the newest match even if a gap remains, so ids from an older deletion are never
        // mixed in.
        break;
    }
    return token;
}

// For an independent column the repository makes the token from the column's kind, 1 to 4; in
// other cases the input's own token is returned.
ZDataToken ZDataBundle::GetInputDisplayToken(int index) const
{
    const ZDataToken token = GetInputToken(index);
    const ZData::IDataSource* source = GetInputDataSource(index);
    if (!source || !IsIndependentColumn(source->GetDataSourceType()))
        return token;
    const auto* independent = dynamic_cast<const ZData::IIndependentMeasurement*>(source);
    ZDataRepository* repository = ZDataRepository::Instance();
    // A source that fails the cast gets kind 0, which the range check below turns into the plain
    // token.
    const int kind = independent ? independent->GetIndependentKind() : 0;
    if (!repository || kind < 1 || kind > 4)
        return token;
    return repository->MakeDataToken(kind);
}

// ---- index lookups by value -----------------------------------------------------------------------

ZData::DataError ZDataBundle::GetIndexAtValue(int input, double value, int& index) const
{
    // Set before the checks, so an error return leaves the caller with -1 and not an old index.
    index = -1;
    const ZDataInput* in = GetDataInput(input);
    if (!in)
        return ZData::DataError::InputIndexInvalid;
    if (!in->HasDataSetSource() || !in->GetDataSet())
        return ZData::DataError::NoDataConnection;
    // The value arrives in the input's unit and is converted back, because the repository searches
    // the data set's own values.
    ZDataValue converted(value);
    in->FromInputUnits(converted);
    ZDataRepository* repository = ZDataRepository::Instance();
    if (!repository)
        return ZData::DataError::NoDataConnection;
    index = repository->IndexAtValueInDataSet(in->GetDataSource()->GetEUID(),
                                              in->GetDataSet()->GetDataSetID(), converted.ToDouble());
    // NoError says that the lookup was made; its outcome is in the index alone.
    return ZData::DataError::NoError;
}

ZData::DataError ZDataBundle::GetIndexAtValueWithOffset(int input, double value, int& index) const
{
    const ZDataInput* in = GetDataInput(input);
    const auto* dataSet = in ? dynamic_cast<const ZDataSet*>(in->GetDataSet()) : nullptr;
    return GetIndexAtValue(input, value + (dataSet ? dataSet->GetZeroOffsetValue() : 0.0), index);
}

// The data set's zero offset, converted to the input's unit. It is 0.0 when there is no input or
// its data set is not a ZDataSet.
double ZDataBundle::GetInputZeroOffset(int input) const
{
    const ZDataInput* in = GetDataInput(input);
    const auto* dataSet = in ? dynamic_cast<const ZDataSet*>(in->GetDataSet()) : nullptr;
    if (!dataSet)
        return 0.0;
    ZDataValue offset(dataSet->GetZeroOffsetValue());
    in->ToInputUnits(offset);
    return offset.ToDouble();
}
