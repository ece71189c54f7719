#pragma once

#include "DataStore/IDataSetContainer.h"

// A data set owner that counts the notices it receives.
class FakeDataSetContainer : public IDataSetContainer
{
public:
    double GetSamplingPeriod() const override { return samplingPeriod; }
    bool GetOwnerState() const override { return ownerState; }
    int GetMeasurementType() const override { return measurementType; }
    void NotifyStorageFailure() override { ++storageFailures; }
    void NotifyStopReached() override { ++stopNotices; }

    double samplingPeriod = 0.1;
    bool ownerState = false;
    int measurementType = 0;
    int storageFailures = 0;
    int stopNotices = 0;
};
