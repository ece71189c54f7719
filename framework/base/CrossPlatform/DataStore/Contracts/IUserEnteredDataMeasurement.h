#pragma once

#include <QList>
#include <QUuid>

namespace ZData {

// A column of values the user types in: it finishes its own loading and
// creates its data sets for runs recorded by the sensor columns.
class IUserEnteredDataMeasurement
{
public:
    virtual ~IUserEnteredDataMeasurement() = default;

    virtual void FinishLoading() = 0;
    virtual void CreateRunsFor(const QList<QUuid>& runIds) = 0;
};

} // namespace ZData
