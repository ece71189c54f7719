#pragma once

// A calculated column's output data sets and their run contexts: the wanted
// runs reconciled with the data sets the column has (kept, created, brought
// back or removed), the run bundle and worker of each output data set, and
// the storage and name of a new one. GUI thread; made for one operation on
// the column.

#include "DataSources/Calculated/ZCalculationMeasurement.h"

class ZCalcOutputRuns
{
public:
    explicit ZCalcOutputRuns(ZCalculationMeasurement& column) : m_column(column) {}

    void ListOutputRuns(QList<ZCalcWantedRun>& runs) const;
    void ReconcileOutputDataSets(bool deleteUndoable, bool keep);
    void CreateWanted(const ZCalcWantedRun& wanted);
    void RemoveOutput(const QUuid& id, bool deleteUndoable);
    bool EnsureOutputDataSet(const ZCalcWantedRun& wanted, bool& found);
    bool CreateRunContext(const QUuid& outputId, int32_t runNumber, bool startNow, bool synchronous);
    bool StartRunComputation(ZData::IDataBundlenD* bundle, const QUuid& outputId);
    void DropRunContext(const QUuid& id);
    void DestroyRunContext(ZData::IDataBundlenD* bundle, const QUuid& outputId);
    void StopAllRunContexts();
    // Every run bundle stops its updates and every worker stops; the
    // contexts stay.
    void PauseRunContexts();
    // Every run is computed again; without runs the column is rebuilt.
    void RecomputeAll(bool keep);
    void ClearComputedDataSets(bool stopWorkers);
    int32_t GetRunState(const QUuid& outputId) const;
    void CreateOutputDataSet(const QUuid& id, int32_t runNumber, int32_t dataGroup, uint32_t capacity,
                             bool copyName);
    void CopyRunName(ZDataSet& dataSet, const QUuid& id);
    // An output data set whose independent store no longer fits the column
    // (row indexes for a column whose expression uses the row number,
    // stored values otherwise) gets a new pair of stores for capacity rows.
    void RefreshOutputStorage(ZDataSet& dataSet, uint32_t capacity);
    QUuid FindOutputForInputDataSet(int32_t input, const QUuid& inputDataSetId) const;

private:
    // Adds the run bundle's input for the token; an unbound input where the
    // bundle cannot read the token's column. Its index (-1 only from a bundle
    // that takes no inputs).
    static int32_t AddRunInput(ZData::IDataBundlenD& bundle, const ZDataToken& token);

    ZCalculationMeasurement& m_column;
};
