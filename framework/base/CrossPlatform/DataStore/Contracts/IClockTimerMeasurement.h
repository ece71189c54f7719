#pragma once

#include "DataStore/Contracts/IDataMeasurement.h"

#include <QString>
#include <QUuid>

namespace ZData {

// A clock column: evenly spaced elapsed times, one sample per period. It
// follows the runs of the experiment or holds data sets its owner adds by
// name, optionally pre-filled to a fixed length (the time base of target
// graphs). GUI thread.
class IClockTimerMeasurement : public IDataMeasurement
{
public:
    ~IClockTimerMeasurement() override = default;

    // Seconds between two samples; false for a period that is not a positive
    // finite number, which leaves the period as it was.
    virtual bool SetPeriod(double seconds) = 0;
    virtual double GetPeriod() const = 0;
    // Adds a data set named from the format ("%1" becomes its group number)
    // and writes its id to id; a fixed-length one holds round(length / period)
    // + 1 samples from 0.0. Nothing (id untouched) while the clock follows runs.
    virtual void AddTimerDataSet(QUuid& id, const QString& nameFormat, double length) = 0;
    virtual void AddTimerDataSet(QUuid& id, const QString& nameFormat) = 0;
};

} // namespace ZData
