#pragma once

#include "DataStore/DataSet/IDataSetContainer.h"
#include "DataStore/Values/ZDataToken.h"
#include "Foundation/ZNumberFormatter.h"

#include <QUuid>
#include <atomic>

// A data set owner with settable answers that counts the notices it receives
// and records the data-set ids it was asked about.
class FakeDataSetContainer : public IDataSetContainer
{
public:
    double GetSamplingPeriod() const override { return samplingPeriod; }
    bool GetOwnerState() const override { return ownerState; }
    int GetMeasurementType() const override { return measurementType; }
    void NotifyStorageFailure() override { ++storageFailures; }
    void NotifyStopReached() override { ++stopNotices; }

    void FillDataToken(ZDataToken& token) const override
    {
        ++tokenFills;
        token = ZDataToken(euid, QUuid(), sourceType, unitType);
    }
    QUuid GetSourceEUID() const override { return euid; }
    bool GetOptionFlag() const override { return optionFlag; }
    double GetValueForDataSet(const QUuid& dataSetId) const override
    {
        askedForValueOf = dataSetId;
        return valueForDataSet;
    }
    bool AcceptsUniformSpacing(const QUuid& dataSetId) const override
    {
        askedForSpacingOf = dataSetId;
        return acceptsUniformSpacing;
    }
    const ZNumberFormatter& GetNumberFormatter() const override
    {
        ++formatterRequests;
        return formatter;
    }
    ZData::IDataMeasurement* GetPublicMeasurement() const override { return measurement; }
    bool IsStreaming() const override { return streaming; }
    bool HasPreferredColor() const override { return hasPreferredColor; }
    quint32 GetPreferredColor() const override { return preferredColor; }

    double samplingPeriod = 0.1;
    bool ownerState = false;
    int measurementType = 0;
    int storageFailures = 0;
    int stopNotices = 0;

    QUuid euid{QStringLiteral("{0000000a-0000-0000-0000-00000000000e}")};
    int32_t sourceType = 1000;
    ZData::UnitType unitType = 7;
    bool optionFlag = false;
    double valueForDataSet = 0.0;
    bool acceptsUniformSpacing = true;
    ZNumberFormatter formatter;
    ZData::IDataMeasurement* measurement = nullptr;
    bool streaming = false;
    bool hasPreferredColor = false;
    quint32 preferredColor = 0;

    // Reads may come from several threads.
    mutable std::atomic<int> tokenFills{0};
    mutable std::atomic<int> formatterRequests{0};
    mutable QUuid askedForValueOf;
    mutable QUuid askedForSpacingOf;
};
