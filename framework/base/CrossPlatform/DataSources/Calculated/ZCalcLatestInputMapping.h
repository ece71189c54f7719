#pragma once

#include <QUuid>

#include <cstdint>

class ZCalculationMeasurement;

// How a calculated column feeds its runs from inputs that do not follow
// runs (user-entered data): run by run (each run reads the input's data set
// of the same number) or from the latest one (each run reads the input's
// newest data set not newer than the run, so a new data set of run 5 takes
// over runs 5 and later). GUI thread.
class ZCalcLatestInputMapping
{
public:
    explicit ZCalcLatestInputMapping(ZCalculationMeasurement& column) : m_column(column) {}

    // The input data sets of one output: named and default ones as they
    // are, a run-following input's own data set of the run, else the input's
    // data set of that number, else its latest one not newer than the run.
    // False (nothing recorded) when an input has none.
    bool ResolveOutputInputs(const QUuid& outputId, int32_t dataGroup, int32_t runNumber);
    // The latest data set of every non-tracking input, and the runs of input
    // k that can be computed, as wanted runs.
    void CollectLatestInputDataSets(int32_t k);
    void MatchNewUserDataSet(int32_t input, const QUuid& addedId, int32_t addedRun);
    void MatchDeletedUserDataSet(int32_t input, const QUuid& deletedId, int32_t deletedRun, bool undoable);
    void MatchInputDataSetForLatest(int32_t input, const QUuid& id, int32_t runNumber);
    // Rebinds every wanted run from the new data set's run on (from the one
    // after, when the old data set was not older) to the new data set.
    bool RemapRunsAfterInputChange(int32_t input, const QUuid& oldDataSetId, const QUuid& newDataSetId);
    void MapUserDataInputs();
    // The input's data set of the run (group 2); entered for the output when
    // store is set. False when the input has none.
    bool ResolveUserDataInput(const QUuid& sourceId, const QUuid& outputId, int32_t runNumber, bool store,
                              int32_t input, QUuid& found);

private:
    int32_t RunNumberOf(int32_t input, const QUuid& dataSetId) const;

    ZCalculationMeasurement& m_column;
};
