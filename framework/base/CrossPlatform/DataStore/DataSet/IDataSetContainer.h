#pragma once

#include "DataStore/Values/ZDataToken.h"
#include "Foundation/Numbers/ZNumberFormatter.h"

#include <QUuid>
#include <QtGlobal>
#include <cstdint>

namespace ZData {
class IDataMeasurement;
}

// The owner of a data set (a measurement), as far as the data set asks it for
// identity, format, colour and recording state. The queries may be called
// from a reader's thread while the data set holds its read lock, so an owner
// answers them without raising events or waiting for the GUI thread.
class IDataSetContainer
{
public:
    virtual ~IDataSetContainer() = default;

    // The owner's token (source EUID, type and unit); the data set adds its id.
    virtual ZDataToken GetContainerToken() const = 0;
    virtual QUuid GetContainerEUID() const = 0;
    // Seconds per sample: the spacing of evenly spaced time columns.
    virtual double GetContainerRate() const = 0;
    // Whether readers may treat that data set's evenly spaced times as the
    // hardware's own sample grid.
    virtual bool GetContainerHardwareFlag(const QUuid& dataSetId) const = 0;
    // Whether the owner measures without a sensor of its own, and its run
    // parameter for one data set; the data set passes both on to its readers.
    virtual bool GetContainerSensorless() const = 0;
    virtual double GetContainerRunParameter(const QUuid& dataSetId) const = 0;
    // The display format of the column's values.
    virtual ZNumberFormatter GetContainerNumberFormatter() const = 0;
    virtual int32_t GetContainerDataGroup() const = 0;
    // The owner's public interface.
    virtual ZData::IDataMeasurement* GetContainerMeasurement() const = 0;
    // The samples of a data set changed: the owner's dependents refresh later.
    virtual void NotifyContainerDataChanged() = 0;
    virtual bool IsContainerRecording() const = 0;
    // The flag copied into every data-changed event as the owner flag: set
    // while the owner finishes a run.
    virtual bool GetContainerFlag() const = 0;
    // A data set was replaced or rebuilt.
    virtual void NotifyContainerDataSetChanged() = 0;
    // Whether new data symbols take the owner's colour, and that colour.
    virtual bool GetContainerUsePreferredColor() const = 0;
    virtual quint32 GetContainerColor() const = 0;
};
