#pragma once

#include <QString>
#include <QUuid>
#include <vector>

namespace Zuzer {

class IInterface;
class IMeasurement;

// What the data store needs of a hardware sensor: its identity, its sample
// period and whether its rate is left out of a run's recorded rates.
class ISensor
{
public:
    virtual ~ISensor() = default;

    virtual QUuid GetEUID() const = 0;
    virtual QString GetName() const = 0;
    // Seconds per sample; the argument asks for the period in effect.
    virtual double GetSamplePeriod(bool current) const = 0;
    virtual bool IsRateExcluded() const = 0;
    virtual int GetSensorId() const = 0;
    // Listed in data summaries even without a run.
    virtual bool IsAlwaysListed() const = 0;
    // Left out of the second form of sensor listing.
    virtual bool HasSecondListing() const = 0;
    // The interface the sensor is connected through; null when none.
    virtual IInterface* GetInterface() const = 0;
    virtual std::vector<IMeasurement*> GetMeasurements() const = 0;
};

} // namespace Zuzer
