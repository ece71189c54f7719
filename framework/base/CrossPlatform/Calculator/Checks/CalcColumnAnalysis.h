#pragma once

#include "Calculator/Tree/CalcPointerList.h"

#include <QtGlobal>

struct CalcNode;
class ICalcNameScopes;

// What the columns an expression reads tell of it: the source flags of each
// kind of column (model range 0x09, sensor 0x03, time 0x05, calculated 0x21,
// user-entered 0x81, other 0x01, bound transforms 0x21 with their own high
// flags, 0x10 for more than one source), the model range's continuous and
// unbounded flags, whether it reads the current run, whether every
// reference selects a data group, and the status of a mix of several-run
// user columns with other several-run columns. CalcStatus::Valid when
// nothing is wrong.
struct CalcColumnSummary
{
    quint32 sourceFlags = 0;
    quint32 flags = 0;
    qint32 status = 0;
};

class CalcColumnAnalysis
{
public:
    // `sources` answers the columns' runs and series flags; may be null.
    explicit CalcColumnAnalysis(ICalcNameScopes* sources) : m_sources(sources) {}

    // columns: the checked references to data columns; boundTransforms: the
    // column functions bound to a data set.
    CalcColumnSummary Analyse(const CalcPointerList<CalcNode>& columns,
                              const CalcPointerList<CalcNode>& boundTransforms) const;

private:
    ICalcNameScopes* m_sources;
};
