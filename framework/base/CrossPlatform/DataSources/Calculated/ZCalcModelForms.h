#pragma once

#include <QUuid>

#include <cstdint>
#include <memory>

class IDataStorage;
class ZCalculationMeasurement;

// The two model forms of a calculated column, in which one output data set,
// under the id of the single input's data set, is computed from that input:
// the single-data-set form (an interval store counting from 1 beside a data
// store, computed by a run context like any run) and the model-range form
// (the input's range as x values beside an evaluation store that evaluates
// the expression on demand). Either puts the column in the Model group and
// stops it following runs. GUI thread.
class ZCalcModelForms
{
public:
    explicit ZCalcModelForms(ZCalculationMeasurement& column) : m_column(column) {}

    bool BuildSingleModelDataSet();
    bool BindModelRangeInput(const QUuid& sourceId);
    bool BuildModelRangeDataSet(double begin, double end);
    // Walks from sourceId down through calculated columns that read exactly
    // one input to the model range they stand on; stops at the first source
    // of another kind, at a source the repository does not know, and at a
    // source met before (a loop), and answers the last id reached.
    static QUuid GetRootModelRangeId(const QUuid& sourceId);
    // The one output data set of a model form, made of the two stores; every
    // other own data set goes. False when it cannot be built.
    bool CreateSingleOutputDataSet(const QUuid& id, std::unique_ptr<IDataStorage> independent,
                                   std::unique_ptr<IDataStorage> dependent);
    // The single input and its single data set: the one it names, or the only
    // one its source has. False for any other number of inputs or data sets.
    bool GetSingleInputDataSet(QUuid& sourceId, QUuid& dataSetId) const;

private:
    ZCalculationMeasurement& m_column;
};
