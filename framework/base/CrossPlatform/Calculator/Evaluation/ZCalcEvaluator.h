#pragma once

// Computes the value of an expression tree for one point: a constant, a value
// at a chosen independent value (curve-fit models), or one row of a calculated
// column read through a row source. Column functions are computed by the
// transforms of their call records, one instance per evaluation identity.
//
// Constant subtrees keep their value in the tree (valueState 1) and are not
// computed again; ClearNodeValues forgets them (after a change of the angle
// mode). A column function that yields no point for a row makes the row yield
// none, while the other parts of the row are still computed, so that every
// column function of the tree sees every row. The walk is iterative: trees of
// any depth are evaluated without deep recursion.
//
// The rows of a calculated column can also be asked for many at once
// (EvaluateRows): a tree that compiles to a ZCalcBlockProgram is then computed
// over blocks of rows, with the same results as row after row; other trees,
// and rows a block cannot give, are walked row by row.
//
// An evaluation writes into the tree, the symbols it assigns and the
// transforms, so one expression is evaluated by one thread at a time (the
// calculation thread for calculated columns); no locks.

#include "Calculator/Evaluation/ZCalcEvalContext.h"
#include "Calculator/Evaluation/ZCalcEvalResult.h"
#include "DataStore/Contracts/CalcBinding.h"
#include "DataStore/Values/ZDataValue.h"

#include <QUuid>
#include <cstdint>
#include <memory>
#include <vector>

struct CalcFitParameters;
struct CalcNode;
struct CalcRowValues;
struct CalcSymbol;
class ICalcNameScopes;
class ICalcRowSource;
class ZCalcBlockProgram;

class ZCalcEvaluator
{
public:
    // User functions calling each other deeper than this end the evaluation
    // with status 5.
    static constexpr int kUserCallDepthLimit = 256;

    ZCalcEvaluator();
    ~ZCalcEvaluator();
    ZCalcEvaluator(const ZCalcEvaluator&) = delete;
    ZCalcEvaluator& operator=(const ZCalcEvaluator&) = delete;

    // Angles in degrees (the expression's degree option) or radians.
    void SetAngleMode(bool degrees) { m_degrees = degrees; }
    bool GetAngleMode() const { return m_degrees; }
    // Where the units of constants' data sources are found (for constants
    // written with a unit); may be null.
    void SetNameScopes(ICalcNameScopes* scopes) { m_scopes = scopes; }

    // A constant tree; a value that is empty becomes status 1.
    ZCalcEvalResult EvaluateTree(CalcNode* root);
    // At the independent value (also the fallback of unreadable columns).
    ZCalcEvalResult EvaluateAtValue(CalcNode* root, const ZDataValue& value);
    // At the independent value with the parameters of a curve fit.
    ZCalcEvalResult EvaluateWithParameters(CalcNode* root, const ZDataValue& value,
                                           const CalcFitParameters& parameters);
    // One row of a calculated column: x is the row source's value of the
    // independent column at the row (row + 1 for column -1); status 5 when it
    // cannot be read.
    ZCalcEvalResult EvaluateAtRow(CalcNode* root, const QUuid& identity, int row, int independentColumn,
                                  const CalcBindingList* bindings, const ICalcRowSource* rowSource);
    // The rows firstRow .. firstRow + count - 1 in order, each into results as
    // EvaluateAtRow gives it, ending after the first row whose status is 2 or
    // more (which ends a calculated column). The number of rows evaluated.
    int EvaluateRows(CalcNode* root, const QUuid& identity, int firstRow, int count, int independentColumn,
                     const CalcBindingList* bindings, const ICalcRowSource* rowSource,
                     ZCalcEvalResult* results);
    // The same rows into arrays of values, for a caller that keeps only the
    // values (no result record per row).
    int EvaluateRows(CalcNode* root, const QUuid& identity, int firstRow, int count, int independentColumn,
                     const CalcBindingList* bindings, const ICalcRowSource* rowSource,
                     const CalcRowValues& values);
    // Rows EvaluateRows computes as one block, at most (and by default)
    // ZCalcBlockProgram::kBlockRows; at least 1. Smaller blocks give the same
    // values; tests use them to cross block boundaries with short columns.
    void SetBlockRows(int rows);
    int GetBlockRows() const { return m_blockRows; }
    // The value of a subtree that reads no row, computed as an evaluation
    // computes it but storing no constant value in the tree.
    ZDataValue PeekNode(CalcNode* node);
    // A node in the caller's context (the smoothing transform evaluates its
    // argument at other rows); a node without value sets the context's status
    // to 1 when it was 0.
    ZDataValue EvaluateCalcNode(CalcNode* node, ZCalcEvalContext& context);

    // Forgets the constant values stored in the tree.
    static void ClearNodeValues(CalcNode* root);

private:
    // A value on the evaluation stack: its double, and in one word its flags
    // (reduced to the state and the provisional bit) and whether it is
    // missing because a column function yielded no point for the row below it.
    struct Slot
    {
        double value;
        uint64_t meta;
    };
    static Slot MakeSlot(double value, uint32_t flags, bool missing = false)
    {
        return {value, uint64_t(flags) | (missing ? uint64_t(1) << 32 : 0)};
    }
    static uint32_t FlagsOf(const Slot& slot) { return uint32_t(slot.meta); }
    static bool IsMissing(const Slot& slot) { return (slot.meta >> 32) != 0; }
    // A node being evaluated: its phase, and for a user function call where
    // its arguments and the saved parameters lie.
    struct Frame
    {
        explicit Frame(CalcNode* evaluated) : node(evaluated) {}
        CalcNode* node;
        int phase = 0;
        int first = 0;
        int count = 0;
        int saved = 0;
    };
    struct SavedParameter
    {
        CalcSymbol* symbol;
        double value;
        qint32 kind;
    };

    ZCalcEvalResult Evaluate(CalcNode* root, ZCalcEvalContext& context);
    // EvaluateRows into either form of output (see ZCalcEvaluator.cpp).
    template <typename Output>
    int EvaluateRowsInto(CalcNode* root, const QUuid& identity, int firstRow, int count,
                         int independentColumn, const CalcBindingList* bindings,
                         const ICalcRowSource* rowSource, const Output& output);
    Slot Run(CalcNode* root, ZCalcEvalContext& context);
    // The value of a node that needs no frame (a leaf, a stored constant, any
    // node once the evaluation failed); for the others a slot whose flags are
    // all set.
    Slot Leaf(CalcNode* node, ZCalcEvalContext& context);
    // A node's value, or its frame when it needs one.
    void Push(CalcNode* node, ZCalcEvalContext& context);
    // Pushes the node's value and answers true, or pushes its frame and answers false.
    bool PushValue(CalcNode* node, ZCalcEvalContext& context);
    void Step(ZCalcEvalContext& context);
    // The frame's node is done: stores its value when asked (a constant), and
    // leaves the value for the frame below.
    void Complete(const Slot& slot, bool constant);
    Slot Pop();
    ZDataValue ReferenceValue(CalcNode* node, const ZCalcEvalContext& context);
    void StepCall(std::size_t i, ZCalcEvalContext& context);
    void StepUserCall(std::size_t i, ZCalcEvalContext& context);
    void StepTransform(std::size_t i, ZCalcEvalContext& context);

    bool m_degrees = false;
    ICalcNameScopes* m_scopes = nullptr;
    std::vector<Frame> m_frames;
    std::vector<Slot> m_values;
    std::vector<CalcNode*> m_userArguments;
    std::vector<SavedParameter> m_saved;
    int m_userDepth = 0;
    bool m_storeConstants = true;
    // The program of the tree last evaluated over rows, and the independent
    // values of a block.
    std::unique_ptr<ZCalcBlockProgram> m_program;
    int m_blockRows;
    std::vector<double> m_blockX;
    std::vector<uint32_t> m_blockXFlags;
};
