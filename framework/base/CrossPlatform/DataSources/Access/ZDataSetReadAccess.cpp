/*
 * Gives the forwarded reads their target, which is null after ForgetDataSet.
 */
#include "DataSources/Access/ZDataSetReadAccess.h"

#include "DataStore/DataSet/ZDataSet.h"

ZData::IDataRead* ZDataSetReadAccess::GetReadTarget() const
{
    return m_dataSet;
}
