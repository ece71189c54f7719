#pragma once

class ZCalculationMeasurement;

// Keeps a calculated column's stored and edited outputs through a change of
// its expression: before the change the stored data sets are taken out and
// the edit transactions of edited ones set aside in a holder on the
// column's stack; after it the stored ones come back and the holder becomes
// the column's pending edits, replayed into the recomputed data sets as
// their rows arrive. Edits that were loaded and not replayed yet travel in
// the holder too. GUI thread.
class ZCalcKeptDataSets
{
public:
    explicit ZCalcKeptDataSets(ZCalculationMeasurement& column) : m_column(column) {}

    // True when a stored data set was set aside.
    bool SaveStoredDataSets(bool keep);
    // False when nothing was saved; else true when the holder brought back a
    // data set or carries edits.
    bool RestoreStoredDataSets();

private:
    ZCalculationMeasurement& m_column;
};
