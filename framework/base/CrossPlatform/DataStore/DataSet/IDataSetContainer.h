#pragma once

#include <QUuid>
#include <QtGlobal>

class ZDataToken;
class ZNumberFormatter;

namespace ZData {
class IDataMeasurement;
}

// The owner of a data set (a measurement column), as far as the data set asks
// it for settings and tells it about events of its samples. The queries may be
// called from a reader's thread while the data set holds its read lock, so an
// owner answers them without raising events or waiting for the GUI thread.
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

    // Writes the column's source EUID, source type and unit into the token;
    // the data set then writes its own id.
    virtual void FillDataToken(ZDataToken& token) const = 0;
    // The EUID of the column's source.
    virtual QUuid GetSourceEUID() const = 0;
    // The owner's option flag and its value for one data set, which the data
    // set only passes on to its readers.
    virtual bool GetOptionFlag() const = 0;
    virtual double GetValueForDataSet(const QUuid& dataSetId) const = 0;
    // Whether the owner lets readers treat that data set's evenly spaced
    // times as a grid (a column may veto it per data set).
    virtual bool AcceptsUniformSpacing(const QUuid& dataSetId) const = 0;
    // The display format of the column's values.
    virtual const ZNumberFormatter& GetNumberFormatter() const = 0;
    // The owner's public measurement interface.
    virtual ZData::IDataMeasurement* GetPublicMeasurement() const = 0;
    // Whether the owner's hardware stream is running.
    virtual bool IsStreaming() const = 0;
    // The colour (ARGB) new data symbols of the column take, when it has one.
    virtual bool HasPreferredColor() const = 0;
    virtual quint32 GetPreferredColor() const = 0;
};
