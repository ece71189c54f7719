/*
 * Answers the questions a data set puts to its owner from plain public fields, so a test sets a
 * field and the next call returns it. Incoming notices change no answer and only raise a counter.
 * Getters that take a data set id also remember that id, which is why these const methods write to
 * mutable members.
 */
#pragma once

#include "DataStore/DataSet/IDataSetContainer.h"
#include "DataStore/DataSet/IDataSetRecordingOwner.h"
#include "DataStore/Values/ZDataToken.h"
#include "Foundation/Numbers/ZNumberFormatter.h"

#include <QUuid>
#include <atomic>

// A data set owner with settable answers that counts the notices it receives
// and records the data-set ids it was asked about.
class FakeDataSetContainer : public IDataSetContainer, public IDataSetRecordingOwner
{
public:
    ZDataToken GetContainerToken() const override
    {
        // Raised once per call, so a test can tell a caller that fetches the token anew from one
        // that reuses it. The token's second id is null whichever data set asks.
        ++tokenFills;
        return ZDataToken(euid, QUuid(), sourceType, unitType);
    }
    QUuid GetContainerEUID() const override { return euid; }
    double GetContainerRate() const override { return samplingPeriod; }
    bool GetContainerHardwareFlag(const QUuid& dataSetId) const override
    {
        // Each call overwrites the id before it, so a test can check only the latest; it stays
        // null until the first call.
        askedForHardwareFlagOf = dataSetId;
        return hardwareFlag;
    }
    bool GetContainerSensorless() const override { return sensorless; }
    double GetContainerRunParameter(const QUuid& dataSetId) const override
    {
        askedForRunParameterOf = dataSetId;
        return runParameter;
    }
    ZNumberFormatter GetContainerNumberFormatter() const override
    {
        ++formatterRequests;
        return formatter;
    }
    int32_t GetContainerDataGroup() const override { return dataGroup; }
    ZData::IDataMeasurement* GetContainerMeasurement() const override { return measurement; }
    void NotifyContainerDataChanged() override { ++dataChangedNotices; }
    bool IsContainerRecording() const override { return recording; }
    bool GetContainerFlag() const override { return containerFlag; }
    void NotifyContainerDataSetChanged() override { ++dataSetChangedNotices; }
    bool GetContainerUsePreferredColor() const override { return usePreferredColor; }
    // preferredColor counts only while usePreferredColor is set. With the default fields the
    // answer is 0xFFFFFFFF, not the stored 0.
    quint32 GetContainerColor() const override { return usePreferredColor ? preferredColor : 0xFFFFFFFFu; }

    void NotifyStorageFailure() override { ++storageFailures; }
    void NotifyStopReached() override { ++stopNotices; }
    bool IsStreaming() const override { return streaming; }

    double samplingPeriod = 0.1;
    bool containerFlag = false;
    bool recording = false;
    int32_t dataGroup = 1;
    int storageFailures = 0;
    int stopNotices = 0;
    int dataChangedNotices = 0;
    int dataSetChangedNotices = 0;

    QUuid euid{QStringLiteral("{0000000a-0000-0000-0000-00000000000e}")};
    int32_t sourceType = 1000;
    ZData::UnitType unitType = 7;
    bool sensorless = false;
    double runParameter = 0.0;
    bool hardwareFlag = true;
    ZNumberFormatter formatter;
    // Borrowed: this class never deletes it, so the test keeps it alive while it may be handed
    // out.
    ZData::IDataMeasurement* measurement = nullptr;
    bool streaming = false;
    bool usePreferredColor = false;
    quint32 preferredColor = 0;

    // Reads may come from several threads.
    mutable std::atomic<int> tokenFills{0};
    mutable std::atomic<int> formatterRequests{0};
    mutable QUuid askedForRunParameterOf;
    mutable QUuid askedForHardwareFlagOf;
};
