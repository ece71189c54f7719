#pragma once

// Which inputs a calculated column reads and which runs it computes: the
// expression's bindings become associations with the input columns, each
// input is classified (runs it tracks, user data, time base), and the runs
// the column wants follow from the inputs' data sets. GUI thread; made for
// one operation on the column.

#include "DataSources/Calculated/ZCalculationMeasurement.h"

class ZCalcInputAnalysis
{
public:
    explicit ZCalcInputAnalysis(ZCalculationMeasurement& column) : m_column(column) {}

    void ResetCalculation(bool dropAssociations, bool keep);
    bool RebuildCalculation(bool keep);
    void RevalidateInputs();
    bool AnalyseInputs();
    void AnalyseInput(int32_t index, ZData::IDataSource& source, int& multi, int& multiUser,
                      bool& trackingSeen, bool& allTimeBased, bool& allGroupTimeBased);
    void AnalyseMissingInput(int32_t index, int& multi, int& multiUser);
    void AddAssociation(const QUuid& sourceId, const QUuid& dataSetId);
    void DeleteAssociations();
    int32_t IndexOfAssociation(const ZDataAssociation& association) const;
    void DetermineWantedRuns(bool preferExisting);
    int32_t CommonRuns(int32_t input, QList<QUuid>& ids) const;
    void WantedRunsFromInput(int32_t input);
    QUuid ResolveRunInputs(int32_t dataGroup, int32_t runNumber);

private:
    ZCalculationMeasurement& m_column;
};
