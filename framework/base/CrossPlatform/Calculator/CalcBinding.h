#pragma once

// One binding of an expression: the data source a bound symbol (or a bound
// transform) stands for, the run it reads, and the column of the row source
// that delivers its values (-1 while unbound). A bound node holds the position
// of its binding in the expression's list.

#include <QUuid>
#include <vector>

struct CalcBinding
{
    QUuid source;
    int column = -1;
    QUuid run;
};

using CalcBindingList = std::vector<CalcBinding>;
