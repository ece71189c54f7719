#pragma once

class QDomElement;
class QString;
class ZUserEnteredDataMeasurement;

// A user-entered column in documents: writes and reads its settings (the
// data type, the storage of new data sets, whether data sets follow runs,
// the number format's detection, the type its values were evaluated as and
// the decimal separator they were written with) beside the measurement's
// own, and brings a loaded column up to date: its next data-set number, its
// numbers rewritten to today's decimal separator when the document names
// another, its known text entry and decimals, the runs of its data sets.
// Made over one column for one call; the column's operations of the same
// names come here. GUI thread only, as the column's loading.
class ZUserColumnPersistence
{
public:
    explicit ZUserColumnPersistence(ZUserEnteredDataMeasurement& column) : m_column(column) {}
    ZUserColumnPersistence(const ZUserColumnPersistence&) = delete;
    ZUserColumnPersistence& operator=(const ZUserColumnPersistence&) = delete;

    void Save(QDomElement& element);
    // A data type that is not one of the three reads as automatic; a
    // storage that is neither reads as numbers for a number column, text
    // otherwise; the old single "follows runs" switch sets all three.
    void Load(const QDomElement& element);
    // Registers a run for each data set when the data sets track runs.
    void FinishLoading();

private:
    void AfterLoad(bool savedAsNumbers, const QString& savedSeparator);

    ZUserEnteredDataMeasurement& m_column;
};
