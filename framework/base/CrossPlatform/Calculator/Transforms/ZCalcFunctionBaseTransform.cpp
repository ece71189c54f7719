/*
 * Builds the transform for a function id and supplies the default behaviour that concrete
 * transforms inherit. CreateForFunction asks LayoutOf which arguments are constants and which
 * carry data, reads the constants, lets IsCount check the first one, has Make construct the object
 * and hands it to the call record. At run time the block form falls back to TransformEachPoint,
 * which unpacks the rows and calls the virtual point form, so a subclass that writes only
 * TransformPoint still handles blocks. The evaluator forms yield no point unless a subclass
 * overrides them.
 */
#include "Calculator/Transforms/ZCalcFunctionBaseTransform.h"

#include <algorithm>

#include "Calculator/Evaluation/ZCalcTransformCall.h"
#include "Calculator/Transforms/ZCalcAverageFilterTransform.h"
#include "Calculator/Transforms/ZCalcAverageTransform.h"
#include "Calculator/Transforms/ZCalcChangeFilterTransform.h"
#include "Calculator/Transforms/ZCalcCountTransform.h"
#include "Calculator/Transforms/ZCalcDerivativeTransform.h"
#include "Calculator/Transforms/ZCalcFilterTransform.h"
#include "Calculator/Transforms/ZCalcFirstTransform.h"
#include "Calculator/Transforms/ZCalcInRangeTransform.h"
#include "Calculator/Transforms/ZCalcIndexedTransform.h"
#include "Calculator/Transforms/ZCalcIntegralTransform.h"
#include "Calculator/Transforms/ZCalcMaximumTransform.h"
#include "Calculator/Transforms/ZCalcMinimumTransform.h"
#include "Calculator/Transforms/ZCalcPeakAmpTransform.h"
#include "Calculator/Transforms/ZCalcPreviousTransform.h"
#include "Calculator/Transforms/ZCalcSmoothTransform.h"
#include "Calculator/Transforms/ZCalcStandardDeviationTransform.h"
#include "Calculator/Transforms/ZCalcSumTransform.h"
#include "Calculator/Transforms/ZCalcTimeAtValueTransform.h"
#include "Calculator/Transforms/ZCalcTimeFilterTransform.h"
#include "Calculator/Transforms/ZCalcTimeofTransform.h"
#include "Calculator/Transforms/ZCalcWaveTransform.h"
#include "Calculator/Tree/ZCalcFunctionTable.h"

#include <cmath>
#include <limits>

namespace {

// What the factory makes of one function: which arguments are literals (read
// as constants), which carries the data and which the second operand.
struct Layout
{
    int literals;       // arguments 0 .. literals-1 (timeAtValue: its second argument)
    int data;           // index of the data argument
    int second;         // index of the second argument, -1 when none
    bool literalsFirst; // false only for timeAtValue
};

// Gives the argument positions of a function, or false for an id without a transform. The ids here
// and in Make have to match: an id found only here ends in a null transform, and one found only
// there is never reached. For derivative, {1, 1, 2, true} reads argument 0 as a constant, takes
// the data from argument 1 and the second operand from argument 2.
bool LayoutOf(qint32 id, Layout& layout)
{
    switch (id) {
    case 34: // min
    case 35: // max
    case 36: // avg
    case 37: // stddev
    case 38: // count
    case 39: // sum
    case 42: // first
    case 56: // timeof
        layout = {0, 0, -1, true};
        return true;
    case 40: // integral
        layout = {0, 0, 1, true};
        return true;
    case 41: // derivative
        layout = {1, 1, 2, true};
        return true;
    case 43: // previous
    case 46: // peakamp
    case 49: // smooth
    case 50: // avgfilter
    case 51: // chgfilter
    case 52: // timefilter
    case 57: // valueAt
    case 58: // timeAt
    case 64: // diff
        layout = {1, 1, -1, true};
        return true;
    case 44: // period
    case 45: // amplitude
        layout = {3, 3, -1, true};
        return true;
    case 47: // limit
    case 48: // filter
    case 55: // inrange
        layout = {2, 2, -1, true};
        return true;
    // The data comes first here, so the single constant is argument 1 and literalsFirst has to be
    // false.
    case 59: // timeAtValue
        layout = {1, 0, -1, false};
        return true;
    default:
        return false;
    }
}

// Expects v to hold the constants in the order CreateForFunction read them; functions without
// constants leave v unread. The int casts rely on IsCount having passed v[0], so an id that gets
// such a cast belongs in its switch too.
std::unique_ptr<ZCalcFunctionBaseTransform> Make(qint32 id, const double* v)
{
    switch (id) {
    case 34:
        return std::make_unique<ZCalcMinimumTransform>();
    case 35:
        return std::make_unique<ZCalcMaximumTransform>();
    case 36:
        return std::make_unique<ZCalcAverageTransform>();
    case 37:
        return std::make_unique<ZCalcStandardDeviationTransform>();
    case 38:
        return std::make_unique<ZCalcCountTransform>();
    case 39:
        return std::make_unique<ZCalcSumTransform>();
    case 40:
        return std::make_unique<ZCalcIntegralTransform>();
    case 41:
        return std::make_unique<ZCalcDerivativeTransform>(int(v[0]));
    case 42:
        return std::make_unique<ZCalcFirstTransform>();
    case 43:
        return std::make_unique<ZCalcPreviousTransform>(int(v[0]), false);
    case 44:
    case 45:
        return std::make_unique<ZCalcWaveTransform>(v[0], v[1], v[2], id == 45);
    case 46:
        return std::make_unique<ZCalcPeakAmpTransform>(v[0]);
    case 47:
    case 48:
        return std::make_unique<ZCalcFilterTransform>(v[0], v[1], id == 48);
    case 49:
        return std::make_unique<ZCalcSmoothTransform>(int(v[0]));
    case 50:
        return std::make_unique<ZCalcAverageFilterTransform>(int(v[0]));
    case 51:
        return std::make_unique<ZCalcChangeFilterTransform>(v[0]);
    case 52:
        return std::make_unique<ZCalcTimeFilterTransform>(v[0]);
    case 55:
        return std::make_unique<ZCalcInRangeTransform>(v[0], v[1]);
    case 56:
        return std::make_unique<ZCalcTimeofTransform>();
    case 57:
    case 58:
        return std::make_unique<ZCalcIndexedTransform>(v[0], id == 58);
    case 59:
        return std::make_unique<ZCalcTimeAtValueTransform>(v[0]);
    case 64:
        return std::make_unique<ZCalcPreviousTransform>(int(v[0]), true);
    default:
        return nullptr;
    }
}

// Counts and windows of the factory's transforms: a positive whole number that
// fits an int (the checks refuse others; documents may still hold them).
bool IsCount(qint32 id, double value)
{
    switch (id) {
    case 41:
    case 43:
    case 49:
    case 50:
    case 64:
        // Converting a double outside the range of int is undefined, so the value is first bounded
        // to 1 .. 1073741823. NaN and the infinities are refused as well.
        return std::isfinite(value) && value >= 1.0 && value <= double(std::numeric_limits<int>::max() / 2);
    default:
        return true;
    }
}

} // namespace

bool ZCalcFunctionBaseTransform::GetRestartRow(int row, int& restartRow) const
{
    Q_UNUSED(row);
    Q_UNUSED(restartRow);
    return false;
}

int ZCalcFunctionBaseTransform::TransformWithEvaluator(ZCalcEvaluator& evaluator, CalcNode* argument,
                                                       ZCalcEvalContext& context, const CalcPoint& input,
                                                       CalcPoint& output)
{
    Q_UNUSED(evaluator);
    Q_UNUSED(argument);
    Q_UNUSED(context);
    output = input;
    return CalcTransformCode::NoPoint;
}

int ZCalcFunctionBaseTransform::TransformArgumentRows(ZCalcEvaluator& evaluator, CalcNode* argument,
                                                      const ZCalcEvalContext& context, int firstRow,
                                                      int count, const CalcPointRows& input,
                                                      CalcPointRowsOutput& output)
{
    Q_UNUSED(evaluator);
    Q_UNUSED(argument);
    Q_UNUSED(context);
    Q_UNUSED(firstRow);
    Q_UNUSED(input);
    // The returned 0 lacks the AllPoints bit, which sends the caller to the codes, so each of them
    // has to be filled in.
    std::fill(output.codes, output.codes + count, quint8(CalcTransformCode::NotSupported));
    return 0;
}

// Drops x, so a transform that has no use for it needs to implement TransformPoint only.
int ZCalcFunctionBaseTransform::TransformWithX(int row, const ZDataValue& x, const CalcPoint& input,
                                               CalcPoint& output)
{
    Q_UNUSED(x);
    return TransformPoint(row, input, output);
}

int ZCalcFunctionBaseTransform::TransformPoints(int row, int count, const CalcPointRows& input,
                                                CalcPointRowsOutput& output)
{
    return TransformEachPoint(row, count, input, output);
}

// Calls the virtual point form in ascending row order, which transforms with state depend on. It
// does not stop at a row without a point: codes and outputs are written for all count rows.
int ZCalcFunctionBaseTransform::TransformEachPoint(int row, int count, const CalcPointRows& input,
                                                   CalcPointRowsOutput& output)
{
    const auto flags = [](const uint32_t* array, int i) {
        // A null flags array stands for a block whose values are all plain reals.
        return array ? array[i] : uint32_t(ZDataValue::Real);
    };
    // Selects the point form for the whole block; input.t is read only when this is true.
    const bool withX = UsesIndependentValue();
    // Survives only while each row answers Point: codes 0, 1, 0 give 0, while a block of no rows
    // gives AllPoints.
    int result = CalcPointRowsResult::AllPoints;
    for (int i = 0; i < count; ++i) {
        const CalcPoint point{ZDataValue::FromRaw(flags(input.xFlags, i), input.x[i]),
                              ZDataValue::FromRaw(flags(input.yFlags, i), input.y[i])};
        CalcPoint answer;
        const int code =
            withX ? TransformWithX(row + i, ZDataValue::FromRaw(flags(input.tFlags, i), input.t[i]), point,
                                   answer)
                  : TransformPoint(row + i, point, answer);
        output.x[i] = answer.x.GetRawValue();
        output.xFlags[i] = answer.x.GetFlags();
        output.y[i] = answer.y.GetRawValue();
        output.yFlags[i] = answer.y.GetFlags();
        output.codes[i] = quint8(code);
        if (code != CalcTransformCode::Point)
            result = 0;
    }
    return result;
}

bool ZCalcFunctionBaseTransform::CreateForFunction(ZCalcTransformCall& record, qint32 functionId,
                                                   const std::vector<CalcNode*>& arguments)
{
    Layout layout{};
    // The arguments are indexed below without further bounds checks, so the positions in LayoutOf
    // have to lie within the count that ZCalcFunctionTable gives for the same id.
    if (!LayoutOf(functionId, layout) ||
        int(arguments.size()) != ZCalcFunctionTable::ArgumentCount(functionId))
        return false;
    // Three is the largest number of constants in LayoutOf (period and amplitude); a function with
    // more needs a larger array.
    double values[3] = {0.0, 0.0, 0.0};
    for (int i = 0; i < layout.literals; ++i) {
        const int position = layout.literalsFirst ? i : 1;
        if (!ZCalcTransformCall::ConstantArgument(arguments[std::size_t(position)], values[i]))
            return false;
    }
    // Only the first constant can be a count: the functions that IsCount tests have exactly one.
    if (layout.literals > 0 && !IsCount(functionId, values[0]))
        return false;
    std::unique_ptr<ZCalcFunctionBaseTransform> transform = Make(functionId, values);
    if (!transform)
        return false;
    // The refusals all come before this line, so a false answer never leaves the record half
    // filled.
    record.SetTransform(std::move(transform));
    record.SetDataArgument(arguments[std::size_t(layout.data)]);
    record.SetSecondArgument(layout.second >= 0 ? arguments[std::size_t(layout.second)] : nullptr);
    return true;
}
