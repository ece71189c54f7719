/*
 * Holds the error bar settings of one input and works out the error of a sample from them. The
 * accuracy type picks the path: 3 reads the error from a column through a separate error input, 1
 * takes a percentage of the sample's value, and the rest give a fixed amount. SetAccuracy and
 * SetErrorToken clear the flag for the source's settings, while RefreshErrorOptionsFromSource
 * copies those settings and sets it. Throughout, bound 1 is the minimum and 0 the maximum. The
 * error inputs are owned by the input, made on first need by MakeErrorInput, and changes are
 * reported to the input's owner.
 */
#include "DataBundles/ZInputErrors.h"

#include "DataBundles/ZDataInput.h"

#include "DataBundles/IInputOwner.h"
#include "DataBundles/ZErrorOptionsChangedEventArgs.h"
#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/DataSet/IDataInfo.h"
#include "DataStore/Repository/ZDataRepository.h"

#include <algorithm>

#include <cmath>
#include <limits>

using ZData::DataError;

ZInputErrors::ZInputErrors(ZDataInput& input) : m_input(input) {}

// The bound and value are sent as zeros unless valueChanged is set, so a receiver must test that
// flag before reading them. An input without an owner reports nothing.
void ZInputErrors::NotifyErrorOptions(bool valueChanged, int which, double value)
{
    if (!m_input.m_owner)
        return;
    ZData::ZErrorOptionsChangedEventArgs args(m_input.m_inputIndex, m_showErrors, valueChanged,
                                              valueChanged ? which : 0, valueChanged ? value : 0.0,
                                              m_accuracyType);
    m_input.m_owner->OnErrorOptionsChanged(m_input, args);
}

// A type outside 0 to 3 is ignored silently, as is the current one, so the owner hears real
// changes only.
void ZInputErrors::SetAccuracyType(int type)
{
    if (type < 0 || type > 3 || type == m_accuracyType)
        return;
    // The type must be stored before the notification, since GetAccuracy(0) reads it to find the
    // value that is sent.
    m_accuracyType = type;
    NotifyErrorOptions(true, 0, GetAccuracy(0));
}

// Type 3 has no single number, so it gives 0. With type 0 and a source, both bounds get the
// source's default accuracy and the stored values are not consulted.
double ZInputErrors::GetAccuracy(int which) const
{
    if (m_accuracyType == 3)
        return 0.0;
    if (m_input.m_source && m_accuracyType == 0)
        return m_input.m_source->GetDefaultAccuracy();
    // Keeps the array index within the three slots. Type 0 gets here only without a source and
    // then reads slot 0.
    const int type = std::clamp(m_accuracyType, 0, 2);
    return which == 1 ? m_minAccuracy[type] : m_maxAccuracy[type];
}

void ZInputErrors::SetAccuracy(int which, double value)
{
    // Type 3 must be turned away: the arrays have slots 0 to 2, so it would write past their end.
    if (m_accuracyType == 3 || (which != 0 && which != 1))
        return;
    double& stored = which == 1 ? m_minAccuracy[m_accuracyType] : m_maxAccuracy[m_accuracyType];
    const double old = stored;
    stored = value;
    // Setting a value counts as leaving the source's settings even if the number stays the same;
    // only the notification depends on a difference.
    m_usingGlobalDefaultAccuracy = false;
    if (old != value)
        NotifyErrorOptions(true, which, value);
}

void ZInputErrors::SetShowErrors(bool show)
{
    if (show == m_showErrors)
        return;
    m_showErrors = show;
    NotifyErrorOptions(false, 0, 0.0);
}

// Returns the existing error input if there is one. The adapters are copied only when it is made,
// so this method does not carry later changes of the input's chain over to it.
ZDataInput* ZInputErrors::MakeErrorInput(int which)
{
    std::unique_ptr<ZDataInput>& slot = which == 1 ? m_input.m_minErrorInput : m_input.m_maxErrorInput;
    if (!slot) {
        slot = std::make_unique<ZDataInput>(m_input.m_owner);
        slot->SetInputIndex(0);
        slot->SetTrackingMode(ZDataInput::StayOnDataSet);
        // Walks up from the adapter nearest the input, so the copies are added in that order. An
        // adapter whose Clone gives null is left out of the copy.
        for (ZDataAdapter* adapter = m_input.GetUpstreamAdapter(); adapter;
             adapter = adapter->GetUpstreamAdapter()) {
            if (ZDataAdapter* copy = adapter->Clone())
                slot->AddUpstreamAdapter(copy);
        }
    }
    return slot.get();
}

ZDataInput* ZInputErrors::GetErrorInput(int which) const
{
    return which == 1 ? m_input.m_minErrorInput.get() : m_input.m_maxErrorInput.get();
}

// Binds on each call, even for an equal token, because the source pointer passed in may differ;
// the owner is told only when the token changed.
void ZInputErrors::SetErrorToken(const ZDataToken& token, int which, ZData::IDataSource* source)
{
    ZDataToken& stored = which == 1 ? m_minErrorToken : m_maxErrorToken;
    // Has to be worked out before the token is overwritten on the next step.
    const bool same = stored.GetEUID() == token.GetEUID() && stored.GetDataSetID() == token.GetDataSetID() &&
                      stored.GetUnitType() == token.GetUnitType();
    stored = token;
    ZDataInput* errorInput = MakeErrorInput(which);
    QUuid dataSetId = token.GetDataSetID();
    // A token without a data set falls back to the input's own, so the errors are read from the
    // same data set as the values.
    if (dataSetId.isNull() && m_input.m_dataSet)
        dataSetId = m_input.m_dataSet->GetDataSetID();
    errorInput->SetDataSource(source, dataSetId, true);
    m_usingGlobalDefaultAccuracy = false;
    if (!same)
        NotifyErrorOptions(true, which, 0.0);
}

double ZInputErrors::GetErrorAt(uint32_t index, int which) const
{
    // A missing error input, a failed read and an empty cell all give NaN, so an unknown error is
    // not mistaken for an error of zero.
    if (m_accuracyType == 3) {
        ZDataInput* errorInput = GetErrorInput(which);
        ZDataValue value;
        if (!errorInput || errorInput->GetDataAtIndex(index, value) != DataError::NoError || value.IsEmpty())
            return std::numeric_limits<double>::quiet_NaN();
        return std::fabs(value.ToDouble());
    }
    const double accuracy = std::fabs(GetAccuracy(which));
    // The accuracy is a percentage here: a value of -20 with accuracy 5 gives 20 * 0.01 * 5 = 1.
    // Taking absolute values keeps the error from going negative.
    if (m_accuracyType == 1) {
        ZDataValue value;
        if (m_input.GetDataAtIndex(index, value) != DataError::NoError || !value.IsRealNumber())
            return std::numeric_limits<double>::quiet_NaN();
        return std::fabs(value.ToDouble()) * 0.01 * accuracy;
    }
    return accuracy;
}

namespace {

// Gives null both for a token without an EUID and when there is no repository.
ZData::IDataSource* ErrorColumnSource(const ZDataToken& token)
{
    ZDataRepository* repository = ZDataRepository::Instance();
    return repository && !token.GetEUID().isNull() ? repository->FindDataSource(token.GetEUID()) : nullptr;
}

} // namespace

void ZInputErrors::UseSourceDefaultAccuracy()
{
    if (!m_input.m_source)
        return;
    // Both error inputs are made first so that the refresh finds them and, for type 3, binds both,
    // even one whose token is null.
    MakeErrorInput(0);
    MakeErrorInput(1);
    RefreshErrorOptionsFromSource();
}

void ZInputErrors::RefreshErrorOptionsFromSource()
{
    if (!m_input.m_source)
        return;
    // The clamp holds the type to 0 to 3, the range the other methods rely on when they index the
    // arrays.
    m_accuracyType = std::clamp(m_input.m_source->GetAccuracyType(), 0, 3);
    for (int type = 0; type < 3; ++type) {
        m_minAccuracy[type] = m_input.m_source->GetMinAccuracy(type);
        m_maxAccuracy[type] = m_input.m_source->GetMaxAccuracy(type);
    }
    m_minErrorToken = m_input.m_source->GetMinAccuracyToken();
    m_maxErrorToken = m_input.m_source->GetMaxAccuracyToken();
    if (m_accuracyType == 3) {
        // Binding goes through the error inputs made so far (or now, for a
        // token binding); the flag is set again below.
        const ZDataToken maxToken = m_maxErrorToken;
        const ZDataToken minToken = m_minErrorToken;
        for (const auto& [token, which] : {std::make_pair(maxToken, 0), std::make_pair(minToken, 1)}) {
            // An error input that already exists is rebound even for a null token, which passes it
            // a null source in place of the old column. Without one, a new input is made only for
            // a token that names a column.
            if (GetErrorInput(which) || !token.GetEUID().isNull()) {
                ZDataToken& stored = which == 1 ? m_minErrorToken : m_maxErrorToken;
                stored = token;
                ZDataInput* errorInput = MakeErrorInput(which);
                QUuid dataSetId = token.GetDataSetID();
                if (dataSetId.isNull() && m_input.m_dataSet)
                    dataSetId = m_input.m_dataSet->GetDataSetID();
                errorInput->SetDataSource(ErrorColumnSource(token), dataSetId, true);
            }
        }
    }
    m_usingGlobalDefaultAccuracy = true;
    if (m_input.m_owner) {
        ZData::ZErrorOptionsChangedEventArgs args(0, m_showErrors, false, 0, 0.0, 0);
        m_input.m_owner->OnErrorOptionsChanged(m_input, args);
    }
}

// Only types 0 to 2 have a number; type 3 takes its errors from a column and gives 0.
double ZInputErrors::GetSourceAccuracy(int type, int which) const
{
    if (!m_input.m_source || type < 0 || type > 2)
        return 0.0;
    return which == 1 ? m_input.m_source->GetMinAccuracy(type) : m_input.m_source->GetMaxAccuracy(type);
}

int ZInputErrors::GetSourceAccuracyType() const
{
    return m_input.m_source ? m_input.m_source->GetAccuracyType() : m_accuracyType;
}

ZDataToken ZInputErrors::GetSourceErrorToken(int which) const
{
    if (!m_input.m_source)
        return ZDataToken();
    return which == 1 ? m_input.m_source->GetMinAccuracyToken() : m_input.m_source->GetMaxAccuracyToken();
}

ZNumberFormatter ZInputErrors::GetErrorNumberFormatter(int which) const
{
    const ZDataInput* errorInput = GetErrorInput(which);
    return errorInput ? errorInput->GetNumberFormatter() : m_input.GetNumberFormatter();
}

void ZInputErrors::SetErrorNumberFormatter(const ZNumberFormatter& formatter)
{
    ZDataInput* maxInput = GetErrorInput(0);
    ZDataInput* minInput = GetErrorInput(1);
    if (!maxInput || !minInput)
        return;
    maxInput->SetNumberFormatter(formatter, false);
    minInput->SetNumberFormatter(formatter, false);
}
