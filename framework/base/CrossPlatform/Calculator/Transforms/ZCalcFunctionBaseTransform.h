#pragma once

// The base of the transforms: objects that compute a column function (average,
// integral, smoothing, the filters ...) over the points of a column one row
// after the other, keeping whatever state they need between rows. A transform
// answers each row with a code: 0 the output holds this row's point, 1 this row
// yields no point, 4 the form of the call is not supported, 6 a row came out of
// order. Values that are not real numbers never raise errors.
//
// Besides one row at a time, a transform takes the points of consecutive rows
// at once (TransformPoints): the evaluator hands over blocks of rows that way.
// The answers are those of as many calls of the point form; members whose
// rows are a hot path compute them in one loop.
//
// One instance serves one evaluation at a time (the transform call record keeps
// a copy per run for the transforms with state); no locks.

#include "Calculator/Evaluation/CalcPointRows.h"
#include "DataStore/Contracts/CalcPoint.h"

#include <QtGlobal>
#include <cmath>
#include <memory>
#include <vector>

struct CalcNode;
struct ZCalcEvalContext;
class ZCalcEvaluator;
class ZCalcTransformCall;

// Codes of the transform operations.
namespace CalcTransformCode {
enum Value : int
{
    Point = 0,
    NoPoint = 1,
    NotSupported = 4,
    OutOfOrder = 6
};
} // namespace CalcTransformCode

class ZCalcFunctionBaseTransform
{
public:
    explicit ZCalcFunctionBaseTransform(qint32 functionId) : m_functionId(functionId) {}
    virtual ~ZCalcFunctionBaseTransform() = default;
    ZCalcFunctionBaseTransform(const ZCalcFunctionBaseTransform&) = delete;
    ZCalcFunctionBaseTransform& operator=(const ZCalcFunctionBaseTransform&) = delete;

    qint32 GetFunctionId() const { return m_functionId; }

    // Whether each evaluation identity (run) needs an instance of its own.
    virtual bool IsStateful() const = 0;
    // The result depends on the current point only (computed inline).
    virtual bool IsPointwise() const { return false; }
    // The transform evaluates its argument at other rows itself.
    virtual bool NeedsEvaluator() const { return false; }
    // A transform that evaluates its argument itself, but takes the values
    // its argument has at a block's rows from the block and evaluates only
    // the rows outside it (TransformArgumentRows).
    virtual bool TakesArgumentRows() const { return false; }
    // The transform needs the row's independent value besides its input point.
    virtual bool UsesIndependentValue() const { return false; }
    // True when evaluating the row requires starting again from restartRow.
    virtual bool GetRestartRow(int row, int& restartRow) const;
    // A new instance with the same settings and fresh state.
    virtual std::unique_ptr<ZCalcFunctionBaseTransform> Clone() const = 0;

    virtual int TransformWithEvaluator(ZCalcEvaluator& evaluator, CalcNode* argument,
                                       ZCalcEvalContext& context, const CalcPoint& input, CalcPoint& output);
    // The rows firstRow .. firstRow + count - 1 of an evaluation at once, as
    // that many calls of TransformWithEvaluator would answer them one after
    // the other: input.y holds the argument's value at each of the rows (a
    // flags word with CalcBlockKernels::kMissing for a row without point),
    // input.x each row's x; context gives the run, the bindings and the row
    // source for the rows the transform evaluates itself. The
    // CalcPointRowsResult bits; the codes of the rows are written unless
    // AllPoints is answered, and a code of 2 or more ends the rows. The base
    // answers NotSupported for every row.
    virtual int TransformArgumentRows(ZCalcEvaluator& evaluator, CalcNode* argument,
                                      const ZCalcEvalContext& context, int firstRow, int count,
                                      const CalcPointRows& input, CalcPointRowsOutput& output);
    virtual int TransformWithX(int row, const ZDataValue& x, const CalcPoint& input, CalcPoint& output);
    virtual int TransformPoint(int row, const CalcPoint& input, CalcPoint& output) = 0;
    // The points of count consecutive rows numbered from row, answered as count
    // calls of TransformWithX (with the row's independent value t, for a
    // transform that uses independent values) or TransformPoint would answer
    // them, one after the other. The CalcPointRowsResult bits.
    virtual int TransformPoints(int row, int count, const CalcPointRows& input, CalcPointRowsOutput& output);
    // Whether the other transform is of the same kind with the same settings
    // and, like this one, keeps each point's x: from equal states both answer
    // every point alike, so that where two calls take the same argument one
    // may compute the rows and the other take over its state (CopyStateFrom).
    virtual bool SharesPointsWith(const ZCalcFunctionBaseTransform& other) const
    {
        Q_UNUSED(other);
        return false;
    }
    // The state of a transform this one SharesPointsWith, as if this one had
    // been given the same points.
    virtual void CopyStateFrom(const ZCalcFunctionBaseTransform& other) { Q_UNUSED(other); }

    // Makes the transform of a column function for the call's arguments and
    // gives it to the record with the argument nodes that carry the data and
    // the second operand. False (the record unchanged) when the function has no
    // transform, the number of arguments differs from the function's, or a
    // literal argument is not a constant.
    static bool CreateForFunction(ZCalcTransformCall& record, qint32 functionId,
                                  const std::vector<CalcNode*>& arguments);

protected:
    // The comparison of two real numbers that the sample values' < and >
    // make: equal within their absolute tolerance, else ordered (-1, 0, 1).
    static int CompareReal(double a, double b)
    {
        if (a == b || std::fabs(b - a) < ZDataValue::Tolerance)
            return 0;
        return a < b ? -1 : 1;
    }
    // The point-form loop of TransformPoints, from the given row on.
    int TransformEachPoint(int row, int count, const CalcPointRows& input, CalcPointRowsOutput& output);

private:
    const qint32 m_functionId;
};
