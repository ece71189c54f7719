/*
 * Answers range questions about an input's column without keeping any state: each call reads the
 * input's current source, data set, measurement and adapters. The values are brought to the
 * input's unit by the input's transforms or its unit converter.
 */
#include "DataBundles/ZInputRanges.h"

#include "DataAdapters/ZUnitConverterAdapter.h"
#include "DataBundles/ZDataInput.h"
#include "DataStore/Contracts/IDataMeasurement.h"
#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/DataSet/IDataInfo.h"

using ZData::DataError;

ZInputRanges::ZInputRanges(const ZDataInput& input) : m_input(input) {}

// Without a source both output values are left as they were.
DataError ZInputRanges::GetSourceRange(ZDataValue& minimum, ZDataValue& maximum) const
{
    const ZData::IDataSource* source = m_input.GetDataSource();
    if (!source)
        return DataError::NoDataConnection;
    minimum = ZDataValue(source->GetDefaultMinimumDisplayValue());
    maximum = ZDataValue(source->GetDefaultMaximumDisplayValue());
    m_input.TransformValue(minimum);
    m_input.TransformValue(maximum);
    return DataError::NoError;
}

bool ZInputRanges::UsesSourceRange() const
{
    const ZData::IDataInfo* dataSet = m_input.GetDataSet();
    if (m_input.IsFrozen() || !dataSet || !dataSet->HasFixedRange())
        return false;
    // One adapter that does not keep the range is enough to refuse it, since the fixed range would
    // no longer describe the values below that adapter.
    for (const ZDataAdapter* adapter = m_input.GetUpstreamAdapter(); adapter;
         adapter = adapter->GetUpstreamAdapter()) {
        if (!adapter->PreservesSourceRange())
            return false;
    }
    return true;
}

double ZInputRanges::GetSourceRangeValue() const
{
    // A result of 0 can also mean that no fixed range applies; ask UsesSourceRange to tell the two
    // apart.
    if (!UsesSourceRange())
        return 0.0;
    ZDataValue range(m_input.GetDataSet()->GetFixedRange());
    m_input.ToInputUnits(range);
    return range.ToDouble();
}

DataError ZInputRanges::GetMeasurementRange(ZDataValue& minimum, ZDataValue& maximum) const
{
    if (ZData::IDataMeasurement* measurement = m_input.GetMeasurement()) {
        const DataError error = measurement->GetValueRange(minimum, maximum);
        if (error != DataError::NoError)
            return error;
        // The measurement's range bypasses the input's chain, so the unit conversion has to be
        // applied here.
        if (ZUnitConverterAdapter* converter = m_input.GetUnitConverter()) {
            converter->ConvertForward(minimum);
            converter->ConvertForward(maximum);
        }
        return DataError::NoError;
    }
    // One value serves as both ends, so a last value of 7 gives the range 7 to 7.
    if (m_input.GetDataSource()) {
        const DataError error = m_input.GetLastData(minimum);
        maximum = minimum;
        return error;
    }
    return DataError::NoDataConnection;
}
