#pragma once

#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/Contracts/ZDataSetAddedEventArgs.h"
#include "DataStore/Contracts/ZDataSetUndeletedEventArgs.h"
#include "DataStore/Contracts/ZDataSetsTrackRunsChangedEventArgs.h"
#include "DataStore/Contracts/ZIndependentVariableTypeChangedEventArgs.h"
#include "DataStore/DataSet/ZDataSetDeletedEventArgs.h"
#include "DataStore/Values/ZDataCodes.h"

#include <QList>
#include <QMap>
#include <QUuid>
#include <cstdint>

class ZDataAdapter;
class ZDataSymbol;
class ZDataValue;

namespace ZData {

class IDataEdit;
class IDataInfo;
class IDataRead;

// A data source whose values are stored: one data set per data group and run
// number. The measurement kinds implement it; called on the GUI thread.
class IDataMeasurement : public IDataSource
{
public:
    // Data-set selection flags: the ordinary data sets, the reserved one,
    // every data set; LeavesOutPendingRun (where it applies) leaves out the
    // data set of data group 1 with data-group number -4.
    static constexpr int32_t OrdinaryDataSets = 0x01;
    static constexpr int32_t ReservedDataSet = 0x08;
    static constexpr int32_t AllDataSets = 13;
    static constexpr int32_t LeavesOutPendingRun = 0x1000;

    ~IDataMeasurement() override = default;

    // Reads of one data set; null for an id the measurement does not hold.
    virtual IDataRead* GetDataRead(const QUuid& dataSetId) = 0;
    // The read side of the latest ordinary data set of the group.
    virtual IDataRead* GetLatestDataRead(int32_t dataGroup) = 0;
    // The id of the ordinary data set with the highest run number of the
    // group; null when there is none.
    virtual QUuid GetLatestDataSetID(int32_t dataGroup) const = 0;
    virtual QUuid GetCurrentDataSetID() const = 0;
    virtual IDataEdit* GetDataEdit(const QUuid& dataSetId) = 0;
    virtual IDataInfo* GetDataSetInfo(const QUuid& dataSetId) = 0;
    virtual IDataInfo* FindDataSetInfo(int32_t dataGroup, int32_t dataGroupNumber) = 0;
    // The selected data sets (ids), group by group in ascending data-group
    // code, within a group by ascending run number; the list is cleared first.
    virtual void GetDataSets(QList<IDataInfo*>& dataSets, int32_t flags) = 0;
    virtual void GetDataSetIDs(QList<QUuid>& ids, int32_t flags) const = 0;
    // AllDataSets counts every data set; other flags count those that
    // OrdinaryDataSets and ReservedDataSet select.
    virtual int32_t CountDataSets(int32_t flags) const = 0;
    // A new adapter over that data set, owned by the caller; null for an id
    // the measurement does not hold.
    virtual ZDataAdapter* CreateDataSetAdapter(const QUuid& dataSetId) = 0;
    // The sample kind the data sets store (1 numeric hardware samples).
    virtual int32_t GetMeasurementDataType() const = 0;
    virtual int32_t GetValueType() const = 0;
    virtual bool IsHardwareReady() const = 0;
    virtual double GetHardwareRate() const = 0;
    virtual bool GetHardwareFlag(const QUuid& dataSetId) const = 0;
    virtual int32_t GetDataSetValueType(const QUuid& dataSetId) const = 0;
    virtual int32_t GetGroupValueType(int32_t dataGroup) const = 0;
    // The column whose values are the independent values of the data set of
    // that id (with a null id, of the measurement's data sets in general):
    // a calculated column over a model range, a snapshot of values over its
    // axis. Null when the data sets' own independent values serve.
    virtual QUuid GetIndependentSourceID(const QUuid& dataSetId) const
    {
        Q_UNUSED(dataSetId);
        return QUuid();
    }
    virtual double GetResolution() const = 0;
    virtual bool IsSensorless() const = 0;
    virtual double GetRunParameterValue(const QUuid& dataSetId) const = 0;
    virtual DataError GetValueRange(ZDataValue& minimum, ZDataValue& maximum) const = 0;
    virtual void SetDataMeasNeverPreviews(bool never) = 0;
    virtual void SetDataMeasExpectsFramedData(bool expects) = 0;
    // A new data set of the run number; a null id is replaced by a new one.
    // "%1" in the name stands for the run number.
    virtual void CreateDataSet(QUuid& dataSetId, const QString& name, int32_t dataGroupNumber,
                               int32_t independentVariableType) = 0;
    virtual bool GetPendingFlag() const = 0;
    virtual void RestoreDataSetSymbols(const QMap<QUuid, ZDataSymbol>& symbols) = 0;
    virtual void ApplyPreferredColor(quint32 color) = 0;

    ZEvent<IDataMeasurement&, ZDataSetAddedEventArgs&> DataSetAdded;
    ZEvent<IDataMeasurement&, ZDataSetDeletedEventArgs&> DataSetDeleted;
    ZEvent<IDataMeasurement&, ZDataSetUndeletedEventArgs&> DataSetUndeleted;
    ZEvent<IDataMeasurement&, ZDataSetsTrackRunsChangedEventArgs&> DataSetsTrackRunsChanged;
    ZEvent<IDataMeasurement&, ZIndependentVariableTypeChangedEventArgs&> IndependentVariableTypeChanged;
};

} // namespace ZData
