/*
 * Checks the planner of block programs on short instruction lists written by hand, without
 * evaluating a row. An instruction's position in its list is its value number, and operands name
 * the values they read by that number until AllocateRegisters rewrites them to array numbers. The
 * tests cover the planner's decisions: which instruction may continue another's loop, which
 * operators are fused, how arrays are shared out, and which column function call can follow an
 * earlier one. Only the last test parses an expression, because it needs real transform records to
 * compare.
 */
#include "Calculator/Evaluation/ZCalcBlockPlanner.h"
#include "Calculator/Evaluation/ZCalcTransformCall.h"
#include "Calculator/Tree/CalcNode.h"
#include "framework/base/CrossPlatform/Calculator/CalcEvalFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The number is the index of the instruction that makes the value: ValueOf(2) reads what list[2]
// computes.
CalcBlockOperand ValueOf(int number)
{
    CalcBlockOperand operand;
    operand.reg = number;
    return operand;
}

// Leaves reg at its default, so the operand names no instruction and does not count as a read of
// any value.
CalcBlockOperand ConstantOf(double value)
{
    CalcBlockOperand operand;
    operand.value = value;
    return operand;
}

// Names no column, since these tests only need an instruction that makes a value without reading
// one.
CalcBlockInstruction ColumnRead()
{
    CalcBlockInstruction instruction;
    instruction.op = CalcBlockOp::ReadColumn;
    return instruction;
}

// For Prefix and Operator the code is a node type, for CallOne a function number. One-operand
// instructions leave b at its default.
CalcBlockInstruction Instruction(CalcBlockOp op, qint32 code, CalcBlockOperand a,
                                 CalcBlockOperand b = CalcBlockOperand())
{
    CalcBlockInstruction instruction;
    instruction.op = op;
    instruction.code = code;
    instruction.a = a;
    instruction.b = b;
    return instruction;
}

} // namespace

TEST(BlockPlanner, StepsAreTheOperationsOnOneValue)
{
    using CalcBlockKernels::Then;
    using namespace CalcNodeType;
    const struct
    {
        const char* name;
        CalcBlockInstruction next;
        // Whether the instruction is a step on value 4. Where it is false, the two fields below
        // are fillers and are not compared.
        bool step;
        Then then;
        // True when the followed value is the right operand, which matters for subtraction: 2 -
        // value 4 must not be computed as value 4 - 2.
        bool otherFirst;
    } cases[] = {
        {"negate", Instruction(CalcBlockOp::Prefix, UnaryMinus, ValueOf(4)), true, Then::Negate, false},
        {"bars", Instruction(CalcBlockOp::Prefix, AbsoluteValue, ValueOf(4)), true, Then::Absolute, false},
        {"plus sign", Instruction(CalcBlockOp::Prefix, UnaryPlus, ValueOf(4)), false, Then::Negate, false},
        {"another value's prefix", Instruction(CalcBlockOp::Prefix, UnaryMinus, ValueOf(3)), false,
         Then::Negate, false},
        {"abs()", Instruction(CalcBlockOp::CallOne, 21, ValueOf(4)), true, Then::AbsoluteCall, false},
        {"sqrt()", Instruction(CalcBlockOp::CallOne, 25, ValueOf(4)), false, Then::AbsoluteCall, false},
        {"value minus", Instruction(CalcBlockOp::Operator, Subtract, ValueOf(4), ConstantOf(2)), true,
         Then::Subtract, false},
        {"minus value", Instruction(CalcBlockOp::Operator, Subtract, ConstantOf(2), ValueOf(4)), true,
         Then::Subtract, true},
        {"times", Instruction(CalcBlockOp::Operator, ImplicitMultiply, ValueOf(4), ValueOf(1)), true,
         Then::Multiply, false},
        {"value on both sides", Instruction(CalcBlockOp::Operator, Add, ValueOf(4), ValueOf(4)), false,
         Then::Negate, false},
        {"a power", Instruction(CalcBlockOp::Operator, Power, ValueOf(4), ConstantOf(2)), false, Then::Negate,
         false},
        {"a column", ColumnRead(), false, Then::Negate, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CalcBlockKernels::Step step;
        ASSERT_EQ(ZCalcBlockPlanner::StepOf(c.next, 4, step), c.step);
        if (c.step) {
            EXPECT_EQ(step.then, c.then);
            EXPECT_EQ(step.otherFirst, c.otherFirst);
        }
    }
}

// -([A] + [B]) and [A] * [B] + ([A] * [B]) / 2: the sum is fused with its
// negation, the product is read twice and is not.
TEST(BlockPlanner, AnOperatorReadOnlyByTheNextStepIsFused)
{
    using namespace CalcNodeType;
    // Value 3 is the negation, the last of the four instructions.
    CalcBlockOperand result = ValueOf(3);
    std::vector<CalcBlockInstruction> negated = {
        ColumnRead(), ColumnRead(), Instruction(CalcBlockOp::Operator, Add, ValueOf(0), ValueOf(1)),
        Instruction(CalcBlockOp::Prefix, UnaryMinus, ValueOf(2))};
    ZCalcBlockPlanner(negated, result).FuseSteps();
    EXPECT_TRUE(negated[2].fuses);
    // Nothing comes after the negation that could take over its value; it is the result itself.
    EXPECT_FALSE(negated[3].fuses);

    CalcBlockOperand sum = ValueOf(4);
    // Value 2 is the product, value 3 its half and value 4 their sum, so the product is read by
    // both instructions 3 and 4.
    std::vector<CalcBlockInstruction> shared = {
        ColumnRead(), ColumnRead(), Instruction(CalcBlockOp::Operator, Multiply, ValueOf(0), ValueOf(1)),
        Instruction(CalcBlockOp::Operator, Divide, ValueOf(2), ConstantOf(2)),
        Instruction(CalcBlockOp::Operator, Add, ValueOf(2), ValueOf(3))};
    ZCalcBlockPlanner(shared, sum).FuseSteps();
    EXPECT_FALSE(shared[2].fuses) << "its value is read twice";
    EXPECT_TRUE(shared[3].fuses) << "the half is read by the sum only";
}

// A fused operator reads its operands in the next instruction's loop: the
// array that loop writes is none of them. Unfused, an array is reused as soon
// as its value is read for the last time.
TEST(BlockPlanner, ArraysAreReusedAfterTheLastReadButNeverUnderAFusedLoop)
{
    using namespace CalcNodeType;
    for (const bool fused : {false, true}) {
        SCOPED_TRACE(fused ? "fused" : "apart");
        CalcBlockOperand result = ValueOf(3);
        std::vector<CalcBlockInstruction> list = {
            ColumnRead(), ColumnRead(), Instruction(CalcBlockOp::Operator, Add, ValueOf(0), ValueOf(1)),
            Instruction(CalcBlockOp::Prefix, UnaryMinus, ValueOf(2))};
        // Set by hand instead of through FuseSteps, so that both allocations are checked on the
        // same list.
        list[2].fuses = fused;
        const int arrays = ZCalcBlockPlanner(list, result).AllocateRegisters(64);
        // The two columns and the sum take three arrays. Apart, the columns are last read by the
        // sum, so the negation can reuse one of theirs. Fused, they are still being read in the
        // negation's loop, which needs a fourth.
        EXPECT_EQ(arrays, fused ? 4 : 3);
        EXPECT_EQ(list[2].a.reg, list[0].out);
        EXPECT_EQ(list[2].b.reg, list[1].out);
        EXPECT_EQ(list[3].a.reg, list[2].out);
        EXPECT_EQ(result.reg, list[3].out);
        EXPECT_NE(list[2].out, list[0].out) << "an instruction never writes over its own input";
        EXPECT_NE(list[2].out, list[1].out);
        if (fused) {
            EXPECT_NE(list[3].out, list[0].out);
            EXPECT_NE(list[3].out, list[1].out);
        }
        for (const CalcBlockInstruction& instruction : list)
            EXPECT_LT(instruction.out, arrays);
    }
}

TEST(BlockPlanner, MoreArraysThanTheLimitAreRefused)
{
    using namespace CalcNodeType;
    // Five columns read before any of them is used, and the first sum beside
    // them: six arrays at once.
    std::vector<CalcBlockInstruction> list = {ColumnRead(), ColumnRead(), ColumnRead(), ColumnRead(),
                                              ColumnRead()};
    // Makes the running sums 0+1, 5+2, 6+3 and 7+4, which are values 5 to 8.
    for (int k = 0; k < 4; ++k)
        list.push_back(Instruction(CalcBlockOp::Operator, Add, ValueOf(k == 0 ? 0 : 4 + k), ValueOf(k + 1)));
    CalcBlockOperand result = ValueOf(8);
    // Allocation rewrites the operands in place, so the second limit needs an untouched list and
    // result.
    std::vector<CalcBlockInstruction> copy = list;
    CalcBlockOperand copyResult = result;
    EXPECT_EQ(ZCalcBlockPlanner(list, result).AllocateRegisters(5), -1);
    EXPECT_EQ(result.reg, 8) << "the result keeps its value number";
    EXPECT_EQ(ZCalcBlockPlanner(copy, copyResult).AllocateRegisters(6), 6);
    EXPECT_EQ(copyResult.reg, copy[8].out);
}

// avg([A]) twice: the second call follows the first instead of computing the
// same points again; not when it reads another value or a second argument.
TEST(BlockPlanner, ACallFollowsAnEarlierCallOverTheSamePoints)
{
    calctest::EvalFixture fixture;
    fixture.Column("A", {1, 2, 3});
    ASSERT_TRUE(fixture.Prepare("avg([A])+avg([A])"));
    const CalcNode* root = fixture.Tree();
    ASSERT_EQ(root->type, CalcNodeType::Add);
    ZCalcTransformCall* first = root->left.node->left.transform;
    ZCalcTransformCall* second = root->right.node->left.transform;
    // Equal text still gives each call its own record, so a leader has to be found by comparing
    // what the calls compute.
    ASSERT_TRUE(first && second && first != second);

    const auto call = [](ZCalcTransformCall* record, int argument) {
        CalcBlockInstruction instruction;
        instruction.op = CalcBlockOp::Transform;
        instruction.transform = record;
        instruction.a = ValueOf(argument);
        return instruction;
    };
    std::vector<CalcBlockInstruction> list = {ColumnRead(), ColumnRead(), call(first, 0)};
    CalcBlockOperand result;
    // The planner works on the list itself: the leader set on list[2] further down changes its
    // answer without a new planner.
    const ZCalcBlockPlanner planner(list, result);
    EXPECT_EQ(planner.LeaderOf(call(second, 0)), 2);
    EXPECT_EQ(planner.LeaderOf(call(first, 0)), -1) << "not itself";
    EXPECT_EQ(planner.LeaderOf(call(second, 1)), -1) << "another column";
    CalcBlockInstruction twoArguments = call(second, 0);
    twoArguments.flag = true;
    EXPECT_EQ(planner.LeaderOf(twoArguments), -1);
    list[2].leader = second;
    EXPECT_EQ(planner.LeaderOf(call(second, 0)), -1) << "a follower leads nothing";
}
