#pragma once

// What one evaluation of an expression tree works with: its status, the
// independent value x and the result y, the identity of the evaluation (the data
// set being computed, which keys the per-run transform copies), the row, and
// where values come from (a fallback value, fit parameters, the row source and
// the expression's bindings). Built fresh for every top-level evaluation and
// handed down by pointer; it owns nothing it points to.

#include "DataStore/Contracts/CalcBinding.h"
#include "DataStore/Values/ZDataValue.h"

#include <QUuid>
#include <QtGlobal>

class ICalcRowSource;
struct CalcFitParameters;

// Status codes of an evaluation.
namespace CalcEvalStatus {
enum Value : int
{
    Point = 0,              // the point exists
    NoPoint = 1,            // this row yields no point
    NoExpression = 2,       // nothing can be computed (also a column function called as a plain one)
    NoEvaluator = 3,        // the expression has no evaluator
    RowOutOfRange = 4,      // no row source, or the row lies past its end
    PrerequisiteFailed = 5, // the independent value or another prerequisite could not be read
    RowsOutOfOrder = 6,     // a column function was given its rows out of order
    TransformMissing = 7    // a column function without its transform
};
} // namespace CalcEvalStatus

struct ZCalcEvalContext
{
    int status = CalcEvalStatus::Point;
    ZDataValue x = ZDataValue(0.0);
    ZDataValue y;
    QUuid identity;
    int row = 0;
    const ZDataValue* fallback = nullptr;
    const CalcFitParameters* fitParameters = nullptr;
    const ICalcRowSource* rowSource = nullptr;
    const CalcBindingList* bindings = nullptr;
};
