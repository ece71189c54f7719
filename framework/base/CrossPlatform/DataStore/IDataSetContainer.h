#pragma once

// The owner of a data set (a measurement column), as far as the data set asks
// it for settings and tells it about events of its samples.
class IDataSetContainer
{
public:
    virtual ~IDataSetContainer() = default;

    // Seconds per sample: the spacing of evenly spaced time columns.
    virtual double GetSamplingPeriod() const = 0;
    // The flag copied into every data-changed event as the owner flag.
    virtual bool GetOwnerState() const = 0;
    // The kind of the owner's measurement; kind 1 makes a pending start shift
    // the dependent values too.
    virtual int GetMeasurementType() const = 0;
    // A store could not grow (file error or overflow).
    virtual void NotifyStorageFailure() = 0;
    // The stop value has been reached; called once per data set.
    virtual void NotifyStopReached() = 0;
};
