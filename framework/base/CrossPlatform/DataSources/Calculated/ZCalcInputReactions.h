#pragma once

#include "DataSources/Bases/ZDataMeasurement.h"

#include <QUuid>

#include <cstdint>

class ZCalculationMeasurement;
class ZDataSet;

namespace ZData {
class IDataMeasurement;
class IDataSource;
class ZDataSetAddedEventArgs;
class ZDataSetDeletedEventArgs;
} // namespace ZData

// How a calculated column answers its inputs between full rebuilds: whether
// a run can be computed (and what it waits for), new and returning input
// data sets, a run computed again, an input of one run rebound, and the
// rebuild of every output when an input's data sets change its analysis.
// GUI thread.
class ZCalcInputReactions
{
public:
    explicit ZCalcInputReactions(ZCalculationMeasurement& column) : m_column(column) {}

    // Whether every input has its data set of the run; missing counts the
    // inputs that lack theirs; outputId is the output data set of the run.
    bool CanComputeRun(const QUuid& dataSetId, int32_t dataGroup, int32_t runNumber, int32_t& missing,
                       QUuid& outputId);
    // CanComputeRun for an id already listed in the per-run inputs: false
    // when it is not listed (ok then says nothing); ok is whether every
    // listed data set exists.
    bool CanComputeMappedRun(const QUuid& dataSetId, int32_t& missing, QUuid& outputId, bool& ok) const;
    bool AddRunForInputDataSet(int32_t input, const QUuid& dataSetId, int32_t dataGroup, int32_t runNumber);
    bool CreateAndComputeRunDataSet(const QUuid& id, int32_t dataGroup, int32_t runNumber,
                                    bool recordingPending);
    // An input data set the awaited run waited for arrived; the run is made
    // when none is missing any more. True when the id was awaited.
    bool OnAwaitedDataSetArrived(const QUuid& id);
    void CreateAndComputeDataSetForInput(const QUuid& id, int32_t dataGroup, int32_t runNumber);
    bool RecomputeRun(const QUuid& outputId, bool refreshStorage);
    void RebuildOutputs(bool flag);
    void ReplaceRunInput(const QUuid& outputId, int32_t runNumber, int32_t input, const QUuid& newDataSetId);

    // The input at index reads a source that does not follow runs, is the
    // container sourceId and has exactly count data sets.
    bool InputHasDataSetCount(const QUuid& sourceId, int32_t input, int32_t count) const;
    // How many inputs name the data set, and how many of them find it.
    bool CountInputsNamingDataSet(const QUuid& id, int32_t& naming, int32_t& finding) const;
    // The run number of the own data set id, else of the first input that
    // has it (its index in input, else -1); 0 when none has it.
    int32_t FindInputRunNumber(const QUuid& id, int32_t& input) const;

    // What the column's associations report of input index: a data set
    // added, deleted (associationDataSetId: the one the association follows)
    // or brought back.
    void OnInputDataSetAdded(int32_t index, ZData::IDataMeasurement& source,
                             ZData::ZDataSetAddedEventArgs& args);
    void OnInputDataSetDeleted(int32_t index, const QUuid& associationDataSetId,
                               ZData::IDataMeasurement& source, ZData::ZDataSetDeletedEventArgs& args);
    void OnInputDataSetUndeleted(int32_t index, ZData::IDataMeasurement& source, ZDataSet& undeleted);
    // The source of input index was deleted: the outputs stop and go (a
    // hidden calculated input's computed ones only); without a way back its
    // association goes too.
    void OnInputSourceDeleted(int32_t index, ZData::IDataSource& source, bool canUndelete);
    // An input's source came back: once every input is there again the
    // column is rebuilt.
    void OnInputSourceUndeleted();
    // An input data set stopped growing: the output of that id ends its
    // collection once no input data set of the id still grows.
    void OnInputCollectionEnded(ZDataSet& dataSet);

    // The column's deferred create-and-compute requests: two are the same
    // when kind, data set and mode agree; carrying one out makes the run's
    // output, the input data set's output or rebuilds every output. False
    // for a record that is no such request.
    static bool IsSameRequest(const ZDataMeasurement::QueuedEvent& a, const ZDataMeasurement::QueuedEvent& b);
    bool CarryOutRequest(ZDataMeasurement::QueuedEvent& record);

private:
    bool AllNamedDataSetsExist() const;
    // Every run-following input is user data that does not follow runs.
    bool ReadsUntrackedUserDataOnly() const;

    ZCalculationMeasurement& m_column;
};
