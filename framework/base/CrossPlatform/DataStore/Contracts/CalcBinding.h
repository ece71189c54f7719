#pragma once

// One binding of an expression: the data source a bound symbol (or a bound
// transform) stands for, the unit it is read in (or a run number; -1 for the
// source's own unit), the data set of the run it reads (null: the current
// run), the column of the row source that delivers its values (-1 while the
// calculated column has not placed it) and whether the calculated column added
// it itself (the independent column). A bound node holds the position of its
// binding in the expression's list.

#include <QUuid>
#include <QtGlobal>
#include <vector>

struct CalcBinding
{
    QUuid source;
    int column = -1;
    QUuid run;
    qint32 unit = -1;
    quint8 flag = 0;

    // The same column of the same run in the same unit.
    bool SameColumn(const CalcBinding& other) const
    {
        return source == other.source && unit == other.unit && run == other.run;
    }
};

using CalcBindingList = std::vector<CalcBinding>;
