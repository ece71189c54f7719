#pragma once

#include "DataStore/Values/ZDataValue.h"

#include <QUuid>
#include <QVector>

#include <cstdint>
#include <functional>
#include <vector>

// The recorded runs of a measurement column as an export reads them: the
// list of its runs and the values of one run in sample order. The real one
// reads the data repository (ZRepositoryRunSource); tests give their own.
// GUI thread.
class IExportRunSource
{
public:
    struct Run
    {
        // The run's data-group number (1 for the first run).
        uint32_t number = 0;
        QUuid dataSetId;
        // Seconds between samples when the run's time step is constant, else 0.
        double period = 0.0;
    };
    // Receives one block of values in sample order.
    using ValueSink = std::function<void(const QVector<ZDataValue>&)>;

    virtual ~IExportRunSource() = default;

    // The runs of the measurement, group by group and by run number; false
    // when the repository has no such measurement.
    virtual bool ListRuns(const QUuid& measurement, std::vector<Run>& runs) = 0;
    // Hands the run's values to the sink block by block; false when the run
    // cannot be read (the sink may have had some blocks).
    virtual bool ReadValues(const QUuid& measurement, const QUuid& dataSetId, const ValueSink& sink) = 0;
};
