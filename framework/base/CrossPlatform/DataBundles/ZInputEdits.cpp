/*
 * Carries out the edits of a bundle input in one fixed pattern. CheckEdit first decides whether
 * the input's binding allows the edit; if it does, the edit goes to the ZDataAdapter base of the
 * input, and Logged then writes a debug line for a failure and hands the code back to the caller.
 * When the check refuses, the adapter call is skipped, so nothing reaches the chain and the caller
 * gets the code of the check. No state is kept here besides the reference to the input, which must
 * outlive this object.
 */
#include "DataBundles/ZInputEdits.h"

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

// Gives both the number and the text of a code, so every message of this class shows errors in the
// same form. The edits insert this text first and the indices after it, so it must not itself
// contain a place marker such as %2.
QString ErrorText(DataError error)
{
    return QStringLiteral("error(%1) = %2")
        .arg(ZData::ToCode(error))
        .arg(ZData::DataErrorToString(ZData::ToCode(error)));
}

} // namespace

ZInputEdits::ZInputEdits(ZDataInput& input) : m_input(input) {}

// The tests run from cheap to specific and the first one that fails decides the code: a bad index
// is reported as InvalidIndex even when no data set is bound. Indices are not compared with the
// number of samples here, so one past the end is left to the adapter chain to judge.
DataError ZInputEdits::CheckEdit(uint32_t first, uint32_t last, EditCheck check) const
{
    // Only first is looked at for a single index; the callers pass the same index twice.
    if (check == EditCheck::Index && first == ZDataInput::NoIndex)
        return DataError::InvalidIndex;
    // A range of one sample is valid: 5 to 5 passes, while 5 to 3 gives InvalidIndex. NoIndex at
    // either end is refused before the order matters.
    if (check == EditCheck::Range &&
        (first == ZDataInput::NoIndex || last == ZDataInput::NoIndex || last < first))
        return DataError::InvalidIndex;
    if (!m_input.HasDataSetSource())
        return DataError::NoDataConnection;
    // Time and index columns refuse indexed edits. EditCheck::None skips this test, so a caller
    // that needs it without an index has to make it itself, as RecoverDeletedDataBlock does.
    if (check != EditCheck::None && m_input.m_source) {
        const int type = m_input.m_source->GetDataSourceType();
        if (type == ZData::ToCode(ZData::DataSourceType::Time) ||
            type == ZData::ToCode(ZData::DataSourceType::Index))
            return DataError::InvalidOperation;
    }
    return DataError::NoError;
}

// Returns the code unchanged so an edit can end with one return statement. The callers build the
// message before the call, so its formatting is paid for on success too.
DataError ZInputEdits::Logged(DataError error, const QString& message) const
{
    // noquote keeps QDebug from wrapping the message in quotes and escaping characters in it.
    if (error != DataError::NoError)
        qDebug().noquote() << message;
    return error;
}

// The qualified ZDataAdapter:: call bypasses virtual dispatch: it runs the base implementation
// even where ZDataInput overrides the method. Without the qualifier an override that forwards to
// this class would call itself without end.
DataError ZInputEdits::SetDataAtIndex(uint32_t index, const ZDataValue& independent,
                                      const ZDataValue& dependent)
{
    DataError error = CheckEdit(index, index, EditCheck::Index);
    if (error == DataError::NoError)
        error = m_input.ZDataAdapter::SetDataAtIndex(index, independent, dependent);
    return Logged(error,
                  QStringLiteral("ZDataInput::SetDataAtIndex: Error adding/modifying data, %1, index = %2")
                      .arg(ErrorText(error))
                      .arg(index));
}

// Takes the same path as the numeric overload; the type of the dependent value selects the
// matching adapter overload.
DataError ZInputEdits::SetDataAtIndex(uint32_t index, const ZDataValue& independent,
                                      const ZStringValue& dependent)
{
    DataError error = CheckEdit(index, index, EditCheck::Index);
    if (error == DataError::NoError)
        error = m_input.ZDataAdapter::SetDataAtIndex(index, independent, dependent);
    return Logged(error, QStringLiteral(
                             "ZDataInput::SetDataAtIndex: Error adding/modifying string data, %1, index = %2")
                             .arg(ErrorText(error))
                             .arg(index));
}

// The index names the sample before which the new one goes, as the logged beforeIndex says, so it
// is checked as a single index and not as a range.
DataError ZInputEdits::InsertDataAtIndex(uint32_t index, const ZDataValue& independent,
                                         const ZDataValue& dependent)
{
    DataError error = CheckEdit(index, index, EditCheck::Index);
    if (error == DataError::NoError)
        error = m_input.ZDataAdapter::InsertDataAtIndex(index, independent, dependent);
    return Logged(error,
                  QStringLiteral("ZDataInput::InsertDataAtIndex: Error inserting data, %1, beforeIndex = %2")
                      .arg(ErrorText(error))
                      .arg(index));
}

// The string form differs from the numeric insert only in the adapter overload it reaches and in
// the logged text.
DataError ZInputEdits::InsertDataAtIndex(uint32_t index, const ZDataValue& independent,
                                         const ZStringValue& dependent)
{
    DataError error = CheckEdit(index, index, EditCheck::Index);
    if (error == DataError::NoError)
        error = m_input.ZDataAdapter::InsertDataAtIndex(index, independent, dependent);
    return Logged(error,
                  QStringLiteral("ZDataInput::InsertDataAtIndex: Error adding/modifying string data, %1, "
                                 "beforeIndex = %2")
                      .arg(ErrorText(error))
                      .arg(index));
}

// Both ends are checked together, so a reversed range is refused as a whole and never reaches the
// adapter.
DataError ZInputEdits::ClearDataRangeAtIndex(uint32_t first, uint32_t last)
{
    DataError error = CheckEdit(first, last, EditCheck::Range);
    if (error == DataError::NoError)
        error = m_input.ZDataAdapter::ClearDataRangeAtIndex(first, last);
    return Logged(error,
                  QStringLiteral("ZDataInput::ClearDataRangeAtIndex: Error clearing data range, %1, begin "
                                 "index = %2, end index = %3")
                      .arg(ErrorText(error))
                      .arg(first)
                      .arg(last));
}

// The id is handed to the adapter by reference. When the check refuses the edit, id keeps the
// value the caller gave it, so look at the returned code before using id to recover or revert.
DataError ZInputEdits::DeleteDataRangeAtIndex(QUuid& id, uint32_t first, uint32_t last, bool record)
{
    DataError error = CheckEdit(first, last, EditCheck::Range);
    if (error == DataError::NoError)
        error = m_input.ZDataAdapter::DeleteDataRangeAtIndex(id, first, last, record);
    return Logged(error,
                  QStringLiteral("ZDataInput::DeleteDataRangeAtIndex: Error deleting data range, %1, begin "
                                 "index = %2, end index = %3")
                      .arg(ErrorText(error))
                      .arg(first)
                      .arg(last));
}

// The block is named by its id, so there is no index to check and EditCheck::None is used.
DataError ZInputEdits::RecoverDeletedDataBlock(const QUuid& id)
{
    DataError error = CheckEdit(0, 0, EditCheck::None);
    // EditCheck::None leaves out the column type, so time and index columns are turned away here
    // with the same InvalidOperation the indexed edits give.
    if (error == DataError::NoError && m_input.m_source &&
        (m_input.m_source->GetDataSourceType() == ZData::ToCode(ZData::DataSourceType::Time) ||
         m_input.m_source->GetDataSourceType() == ZData::ToCode(ZData::DataSourceType::Index)))
        error = DataError::InvalidOperation;
    if (error == DataError::NoError)
        error = m_input.ZDataAdapter::RecoverDeletedDataBlock(id);
    return Logged(error, QStringLiteral("ZDataInput::RecoverDeletedDataBlock: Error deleting data range, %1, "
                                        "transaction ID = %2")
                             .arg(ErrorText(error))
                             .arg(id.toString()));
}

// Unlike RecoverDeletedDataBlock this adds no column type test of its own after CheckEdit.
DataError ZInputEdits::RevertTransaction(const QUuid& id)
{
    DataError error = CheckEdit(0, 0, EditCheck::None);
    if (error == DataError::NoError)
        error = m_input.ZDataAdapter::RevertTransaction(id);
    return Logged(error, QStringLiteral("ZDataInput::RevertTransaction: Error reverting transaction, %1, "
                                        "transaction ID = %2")
                             .arg(ErrorText(error))
                             .arg(id.toString()));
}

// As with a deletion, id is left untouched when the range check fails.
DataError ZInputEdits::ExcludeData(QUuid& id, uint32_t first, uint32_t last)
{
    DataError error = CheckEdit(first, last, EditCheck::Range);
    if (error == DataError::NoError)
        error = m_input.ZDataAdapter::ExcludeDataRangeAtIndex(id, first, last);
    return Logged(error,
                  QStringLiteral("ZDataInput::ExludeData: Error excluding data range, %1, begin index = "
                                 "%2, end index = %3")
                      .arg(ErrorText(error))
                      .arg(first)
                      .arg(last));
}

// Mirrors ExcludeData with the same range check and the same handling of id; only the adapter call
// differs.
DataError ZInputEdits::IncludeData(QUuid& id, uint32_t first, uint32_t last)
{
    DataError error = CheckEdit(first, last, EditCheck::Range);
    if (error == DataError::NoError)
        error = m_input.ZDataAdapter::IncludeDataRangeAtIndex(id, first, last);
    return Logged(error,
                  QStringLiteral("ZDataInput::ExludeData: Error including data range, %1, begin index = "
                                 "%2, end index = %3")
                      .arg(ErrorText(error))
                      .arg(first)
                      .arg(last));
}
