#pragma once

// The column-function step of a block program: runs a call's transform over
// the rows of a block and puts what it answers back into the program's arrays,
// as the evaluator's walk over one row at a time would give it. The call's
// y becomes the points' values (a row without point is missing, a row whose
// code ends the rows real 0), and the block's independent value x moves to the
// x of each point. A call that follows another one with the same argument
// takes over its leader's state instead, reducing x's flags as the leader's
// points did.
//
// A transform that takes its argument's rows (smoothing) evaluates the rows
// beyond the block through the walk: SetWalk gives it the evaluator, bindings
// and row source of the block being run.
//
// Owns the scratch arrays a call needs (its arguments spread to a block, the
// output x, the codes and which rows have input). Belongs to one block
// program; used by one thread at a time; no locks.

#include "Calculator/Evaluation/CalcBlockKernels.h"
#include "DataStore/Contracts/CalcBinding.h"

#include <QUuid>
#include <QtGlobal>
#include <cstdint>
#include <vector>

struct CalcPointRows;
struct CalcPointRowsOutput;
class ICalcRowSource;
class ZCalcEvaluator;
class ZCalcTransformCall;

class ZCalcBlockTransformStep
{
public:
    // Rows of a block's array: values and flags words, and whether every flags
    // word is exactly Real (then the flags words need not hold anything).
    struct Rows
    {
        double* values = nullptr;
        uint32_t* flags = nullptr;
        bool plain = true;
    };

    // For blocks of up to blockRows rows.
    explicit ZCalcBlockTransformStep(int blockRows);
    ZCalcBlockTransformStep(const ZCalcBlockTransformStep&) = delete;
    ZCalcBlockTransformStep& operator=(const ZCalcBlockTransformStep&) = delete;

    // What the walk needs for the rows beyond a block; none of it is owned.
    void SetWalk(ZCalcEvaluator* evaluator, const CalcBindingList* bindings, const ICalcRowSource* rowSource);

    // The rows firstRow .. firstRow + count - 1 of the call for the run: y is
    // its data argument, second its second argument (null without one, then x
    // serves). Writes the call's values into out (out.plain whether they are
    // all plain) and moves x to the x of the points. Answers the row whose
    // code of 2 or more ends the rows, that code in endCode, or count (endCode
    // untouched).
    int TransformRows(ZCalcTransformCall& call, const QUuid& run, int firstRow, int count,
                      const CalcBlockKernels::View& y, const CalcBlockKernels::View* second, Rows& x,
                      Rows& out, int& endCode);
    // A follower's rows: the leader's state taken over; y is the leader's
    // values for the block, whose points keep their x (x's flags reduced).
    void FollowRows(ZCalcTransformCall& call, ZCalcTransformCall& leader, const QUuid& run,
                    const CalcBlockKernels::View& y, Rows& x, int count);

private:
    // The transform's answer for a transform that takes its argument's rows.
    int TransformArgumentRows(ZCalcTransformCall& call, const QUuid& run, int firstRow, int count,
                              const CalcPointRows& input, CalcPointRowsOutput& output);

    int m_blockRows = 0;
    // Arguments given as one value for the block, spread to a block's rows.
    std::vector<double> m_spreadValues[2];
    std::vector<uint32_t> m_spreadFlags[2];
    // The x the transform answers for each row.
    std::vector<double> m_outX;
    std::vector<uint32_t> m_outXFlags;
    std::vector<quint8> m_codes;
    std::vector<quint8> m_hasInput;
    ZCalcEvaluator* m_evaluator = nullptr;
    const CalcBindingList* m_bindings = nullptr;
    const ICalcRowSource* m_rowSource = nullptr;
};
