#pragma once

#include "DataSources/UserColumns/ZUserEnteredDataTypeChangedEventArgs.h"
#include "DataStore/Contracts/IDataMeasurement.h"
#include "DataStore/Contracts/IUserEnteredDataMeasurement.h"
#include "Foundation/Events/ZEvent.h"

#include <QString>
#include <QUuid>
#include <cstdint>

namespace ZData {

class IDataInfo;

// A column whose values the user types in (a table column), as the rest of
// the program holds it: the measurement's operations, the repository's
// loading steps, and the user's own data sets. While its data sets follow
// runs, the ids it hands out for the data sets the user adds are keys that
// the column resolves to the data sets behind them. GUI thread.
class IUserEnteredDataColumn : public IDataMeasurement, public IUserEnteredDataMeasurement
{
public:
    // Data types: the values are numbers, text, or found out from what is typed.
    static constexpr int NumberData = 1;
    static constexpr int TextData = 2;
    static constexpr int AutomaticData = 3;

    ~IUserEnteredDataColumn() override = default;

    // A data set for that run when the column has none for it; id is null
    // when nothing was made.
    virtual void CreateRunDataSet(QUuid& id, const QString& name, uint32_t runNumber) = 0;
    // The next data set the user adds; id receives its id (or its key).
    virtual IDataInfo* AddDataSet(QUuid& id, const QString& name) = 0;
    virtual void DeleteUserDataSet(const QUuid& id, bool undoable) = 0;
    virtual void UndeleteUserDataSet(const QUuid& id) = 0;
    virtual void SetUserDataType(int dataType) = 0;
    virtual int GetUserDataType() const = 0;
    virtual void SetDataSetsTrackRuns(bool on) = 0;
    virtual void SetDataSetCreationFollowsRuns(bool on) = 0;
    virtual void SetDataSetDeletionFollowsRuns(bool on) = 0;
    virtual void SetNewDataSetCopiesPriorDataSet(bool on) = 0;
    virtual bool GetDataSetCreationFollowsRuns() const = 0;
    virtual bool GetDataSetDeletionFollowsRuns() const = 0;
    virtual bool GetNewDataSetCopiesPriorDataSet() const = 0;

    ZEvent<IUserEnteredDataColumn&, ZUserEnteredDataTypeChangedEventArgs&> UserDataTypeChanged;
};

} // namespace ZData
