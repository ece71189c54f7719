#pragma once

class QDomElement;
class ZCalculationMeasurement;
class ZDataSet;

// Writes a calculated column's output data sets into its saved element and
// reads them back, each by its CalcDataType: a stored data set is saved
// whole ("DataSet" with "CalcDataType" 2), a computed one by its attributes
// only ("DataSetAttributes"), an edited one with its edits
// ("DataSetTransactions" inside its attributes), and a never-saved one or
// one of the unsaved group not at all. A computed data set comes back empty,
// to be filled by the next computation; its edits wait in the column's
// pending edits until its rows are there. GUI thread.
class ZCalcSavedOutputs
{
public:
    explicit ZCalcSavedOutputs(ZCalculationMeasurement& column) : m_column(column) {}

    // Appends the outputs' elements to element.
    void Save(QDomElement& element) const;
    // Adds the outputs the element holds to the column. Without a data
    // repository (a column read outside a running program) only the data
    // sets saved whole are read.
    void Load(const QDomElement& element);
    // An output the user edited is saved with its edits from now on (a
    // stored or never-saved one keeps its kind); one whose edits were all
    // undone is computed again.
    void FollowEdit(ZDataSet& dataSet);

private:
    ZCalculationMeasurement& m_column;
};
