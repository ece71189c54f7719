#pragma once

// An expression tree compiled for evaluation over blocks of rows: a flat list
// of instructions, each computing the value of one node for every row of a
// block (up to kBlockRows) into arrays of doubles and flags words, so that a
// calculated column costs a few loops per block instead of a walk over the
// tree per row. Every value is computed as the evaluator's walk over one row
// computes it (CalcNodeOperations); where all values of a block are plain real
// numbers an instruction runs a loop over doubles that gives the same values.
// A column function's transform gets its block's points at once and keeps its
// state from block to block; the independent value x is carried through the
// block in instruction order, as a walk over one row carries it.
//
// Only trees whose rows cannot end the evaluation compile. These node kinds
// send the whole tree back to the evaluator's walk over one row at a time:
//   - user function calls (they change their parameters' symbols per row),
//   - assignments anywhere but at the root, and a tree reading the symbol
//     its root assigns (the symbol would change within a block),
//   - column functions whose transform needs the evaluator and does not
//     take its argument's rows from the block, or without a transform or
//     data argument,
//   - column functions inside the argument of one that takes its argument's
//     rows (smoothing): it evaluates the rows beyond the block through the
//     walk, which must be free to compute them in any order,
//   - column functions inside a branch of an if (they must see every row),
//   - nodes with a missing operand (a malformed tree),
//   - trees needing more than kRegisterLimit arrays at once.
// random() compiles to its own instruction, never shared between calls, that
// draws a value per row. Subtrees that
// read no row are computed once when the program is built, storing their
// values in the tree as the first row's walk would; those inside a branch are
// stored after the first block in which that branch is taken.
//
// A program belongs to one evaluator and one tree; Matches tells whether the
// tree still is the one compiled. Used by one thread at a time; no locks.
//
// The program finds its nodes' shapes with ZCalcBlockShapes, keeps the tree it
// compiled as a ZCalcTreeSnapshot, plans its arrays with ZCalcBlockPlanner and
// leaves the constants inside branches to ZCalcBranchConstants and the column
// functions' transforms over a block to ZCalcBlockTransformStep; it emits the
// instructions and runs them.

#include "Calculator/Evaluation/CalcBlockInstruction.h"
#include "Calculator/Evaluation/CalcBlockKernels.h"
#include "Calculator/Evaluation/ZCalcBlockShapes.h"
#include "Calculator/Evaluation/ZCalcBranchConstants.h"
#include "Calculator/Evaluation/ZCalcEvalResult.h"
#include "Calculator/Evaluation/ZCalcTreeSnapshot.h"
#include "DataStore/Contracts/CalcBinding.h"
#include "DataStore/Contracts/CalcRowValues.h"

#include <QUuid>
#include <cstdint>
#include <memory>
#include <vector>

struct CalcNode;
struct CalcSymbol;
class ICalcRowSource;
class ZCalcBlockTransformStep;
class ZCalcEvaluator;
class ZCalcTransformCall;

class ZCalcBlockProgram
{
public:
    // Rows of a block: every instruction, column read and result copy costs
    // its call once per block, so long blocks keep those costs small beside
    // the loops; a block's arrays (12 bytes a row) still stay in the
    // second-level cache.
    static constexpr int kBlockRows = 2048;
    // A tree needing more arrays at once than this is walked row by row.
    static constexpr int kRegisterLimit = 64;
    // The next block's rows are asked of the row source in slices of this
    // many rows, a few slices after each instruction: asked for all at once,
    // more lines would be on their way than the processor keeps in flight,
    // and it would wait for them.
    static constexpr int kAheadSliceRows = 32;
    static constexpr int kAheadSlicesPerStep = 2;

    ~ZCalcBlockProgram();
    ZCalcBlockProgram(const ZCalcBlockProgram&) = delete;
    ZCalcBlockProgram& operator=(const ZCalcBlockProgram&) = delete;

    // The program of the tree in the angle mode, not yet built; null when the
    // tree does not compile. Changes nothing.
    static std::unique_ptr<ZCalcBlockProgram> Analyze(CalcNode* root, bool degrees);
    // Whether the tree, as it is now, is the one analysed: the same nodes with
    // the same kinds, stored values, symbols and transforms, and the same angle
    // mode.
    bool Matches(const CalcNode* root, bool degrees) const;
    // Whether the rows from firstRow on can be computed in blocks for the run:
    // every transform can take them (CanTransformRows), and, once built, each
    // call computed once for two stands at the same row as its twin.
    bool IsReady(const QUuid& run, int firstRow);
    bool IsBuilt() const { return m_built; }
    // Whether the last Run stored constant values in the tree (so that the
    // tree no longer Matches as it did).
    bool HasStored() const { return m_hasStored; }
    // Whether Build found the tree too large for blocks.
    bool IsFailed() const { return m_failed; }
    // Emits the instructions, computing and storing the constant subtrees
    // outside branches. False when the tree needs more than kRegisterLimit
    // arrays; the constants outside branches are stored all the same, as the
    // walk over the first row stores them.
    bool Build(ZCalcEvaluator& evaluator);

    // Rows firstRow .. firstRow + count - 1 (count at most kBlockRows) into
    // results, for a built program that IsReady: each row's status (0 or 1),
    // x and y as the evaluator's walk gives them. The independent values are
    // given (flags words unreduced) or null for row + 1. The number of rows
    // computed: fewer only when a transform ended the rows with a code of 2 or
    // more, which the last of them then carries.
    int Run(ZCalcEvaluator& evaluator, const QUuid& run, int firstRow, int count, const double* xValues,
            const uint32_t* xFlags, const CalcBindingList* bindings, const ICalcRowSource* rowSource,
            ZCalcEvalResult* results);
    // The same rows into arrays of values.
    int Run(ZCalcEvaluator& evaluator, const QUuid& run, int firstRow, int count, const double* xValues,
            const uint32_t* xFlags, const CalcBindingList* bindings, const ICalcRowSource* rowSource,
            const CalcRowValues& values);

private:
    using Shape = ZCalcBlockShapes::Shape;
    using NodeInfo = ZCalcBlockShapes::NodeInfo;
    using Op = CalcBlockOp;
    using Operand = CalcBlockOperand;
    using Instruction = CalcBlockInstruction;
    struct Register;

    ZCalcBlockProgram() = default;

    Operand ConstantOperand(ZCalcEvaluator& evaluator, CalcNode* node,
                            const ZCalcBranchConstants::Path& path);
    Operand Emit(const Instruction& instruction);
    // An operator and the step after it in one loop; false when they must
    // run apart for this block.
    bool ComputeFused(const Instruction& instruction, const Instruction& next, int count);

    CalcBlockKernels::View ViewOf(const Operand& operand) const;
    void ReadColumn(const Instruction& instruction, int firstRow, int count, const CalcBindingList* bindings,
                    const ICalcRowSource* rowSource);
    // An operator, prefix, call, list or branch over the block (the kernels).
    void Compute(const Instruction& instruction, int count);
    // The row of a code of 2 or more, or count.
    int TransformRows(const Instruction& instruction, const QUuid& run, int firstRow, int count);
    // A follower's rows: the leader's state taken over, x moved as the
    // leader's points moved it.
    void FollowRows(const Instruction& instruction, const QUuid& run, int count);
    // Computes the rows of a block into the registers: the number of rows
    // before the one whose code ends them (m_failedRow, -1 when none).
    int Execute(const QUuid& run, int firstRow, int count, const double* xValues, const uint32_t* xFlags,
                const CalcBindingList* bindings, const ICalcRowSource* rowSource);
    // Asks the row source for up to slices more slices of the rows nextRow
    // .. nextRow + count - 1 of the columns this block read.
    void ReadAheadSlices(const ICalcRowSource* rowSource, int nextRow, int count, int slices);
    // x of the row that ended the rows.
    ZDataValue FailedX() const;
    // After the results are written: the assigned symbol and the constants of
    // the branches taken. The number of rows written.
    int Finish(ZCalcEvaluator& evaluator, int rows);

    CalcNode* m_root = nullptr;
    bool m_degrees = false;
    bool m_built = false;
    bool m_failed = false;
    ZCalcBlockShapes m_shapes;
    ZCalcTreeSnapshot m_snapshot;
    bool m_hasStored = false;
    std::vector<Instruction> m_instructions;
    Operand m_result;
    CalcSymbol* m_assigned = nullptr; // the symbol a root assignment writes
    ZCalcBranchConstants m_branchConstants;
    int m_branches = 0;

    // The arrays of the instructions' values and the independent values of
    // the block.
    std::vector<Register> m_registers;
    std::vector<char> m_plain; // per register: every row's flags are exactly Real
    std::unique_ptr<Register> m_x;
    bool m_xPlain = true;
    // Runs the column functions' transforms over a block; made by Build.
    std::unique_ptr<ZCalcBlockTransformStep> m_transformStep;
    std::vector<quint8> m_taken;  // per branch and row: the side taken (0 none)
    std::vector<int> m_followers; // the instructions that follow a leader
    int m_failedCode = 0;
    int m_failedRow = -1;
    // The read-ahead of the next block: the columns this block read, and
    // the next slice to ask for (the column's place in them, its first row).
    std::vector<int> m_aheadColumns;
    std::size_t m_aheadColumn = 0;
    int m_aheadRow = 0;
};
