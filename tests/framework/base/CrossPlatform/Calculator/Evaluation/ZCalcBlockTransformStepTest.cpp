// The column-function step of the block program on its own: what a call's
// transform answers for a block must come back into the program's arrays as
// the walk over one row gives it (values, flags reduced to those a node keeps,
// missing rows, the row that ends the rows, x moved to the points' x), and a
// follower must take over its leader's state and reduce x's flags.
#include "Calculator/Evaluation/ZCalcBlockTransformStep.h"
#include "Calculator/Evaluation/CalcNodeOperations.h"
#include "Calculator/Evaluation/ZCalcTransformCall.h"
#include "Calculator/Transforms/ZCalcFunctionBaseTransform.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr uint32_t kStepTestReal = ZDataValue::Real;
constexpr uint32_t kStepTestProvisional = ZDataValue::Real | ZDataValue::ProvisionalBit;
constexpr uint32_t kStepTestNoPoint = ZDataValue::Empty | CalcBlockKernels::kMissing;
constexpr int kStepTestEndCode = CalcTransformCode::NotSupported;

// Answers by the input's y: below 0 no point, 99 a code that ends the rows,
// else the point (x + 0.5, 2y). Every answer carries the provisional bit,
// which a node keeps, and the reference bit, which it does not.
class StepTestTransform : public ZCalcFunctionBaseTransform
{
public:
    StepTestTransform() : ZCalcFunctionBaseTransform(-1) {}
    bool IsStateful() const override { return false; }
    std::unique_ptr<ZCalcFunctionBaseTransform> Clone() const override
    {
        return std::make_unique<StepTestTransform>();
    }
    int TransformPoint(int row, const CalcPoint& input, CalcPoint& output) override
    {
        Q_UNUSED(row);
        const double y = input.y.GetRawValue();
        if (y < 0.0)
            return CalcTransformCode::NoPoint;
        if (y == 99.0)
            return kStepTestEndCode;
        const uint32_t bits = ZDataValue::ProvisionalBit | ZDataValue::ReferenceBit;
        output.x = ZDataValue::FromRaw(input.x.GetFlags() | bits, input.x.GetRawValue() + 0.5);
        output.y = ZDataValue::FromRaw(input.y.GetFlags() | bits, 2.0 * y);
        return CalcTransformCode::Point;
    }
    void CopyStateFrom(const ZCalcFunctionBaseTransform& other) override
    {
        Q_UNUSED(other);
        ++copies;
    }
    int copies = 0;
};

// The arrays of one block: the program's x and a register for the call.
struct StepTestBlock
{
    explicit StepTestBlock(std::vector<double> xValues)
        : xValue(std::move(xValues)), xFlags(xValue.size(), 0xDEADu), yValue(xValue.size(), -1.0),
          yFlags(xValue.size(), 0xDEADu)
    {
    }
    ZCalcBlockTransformStep::Rows X() { return {xValue.data(), xFlags.data(), true}; }
    ZCalcBlockTransformStep::Rows Y() { return {yValue.data(), yFlags.data(), true}; }

    std::vector<double> xValue;
    std::vector<uint32_t> xFlags;
    std::vector<double> yValue;
    std::vector<uint32_t> yFlags;
};

std::unique_ptr<ZCalcTransformCall> StepTestCall()
{
    auto call = std::make_unique<ZCalcTransformCall>();
    call->SetTransform(std::make_unique<StepTestTransform>());
    return call;
}

} // namespace

TEST(ZCalcBlockTransformStepTest, PointsMissingRowsAndTheEndingRowComeBackAsTheWalkGivesThem)
{
    ZCalcBlockTransformStep step(8);
    const auto call = StepTestCall();
    StepTestBlock block({1.0, 2.0, 3.0, 4.0, 5.0});
    const std::vector<double> argument = {1.0, -1.0, 2.0, 99.0, 3.0};
    CalcBlockKernels::View y;
    y.values = argument.data();
    ZCalcBlockTransformStep::Rows x = block.X();
    ZCalcBlockTransformStep::Rows out = block.Y();
    int endCode = -7;

    const int end = step.TransformRows(*call, QUuid(), 0, 5, y, nullptr, x, out, endCode);

    EXPECT_EQ(end, 3);
    EXPECT_EQ(endCode, kStepTestEndCode);
    EXPECT_FALSE(out.plain);
    EXPECT_FALSE(x.plain);
    struct Expected
    {
        double y;
        uint32_t yFlags;
        double x;
        uint32_t xFlags;
    };
    const Expected rows[] = {
        {2.0, kStepTestProvisional, 1.5, kStepTestProvisional},
        {0.0, kStepTestNoPoint, 2.0, kStepTestReal},
        {4.0, kStepTestProvisional, 3.5, kStepTestProvisional},
        {0.0, kStepTestReal, 4.0, kStepTestReal}, // ends the rows: real 0, x kept
    };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(block.yValue[std::size_t(i)], rows[i].y);
        EXPECT_EQ(block.yFlags[std::size_t(i)], rows[i].yFlags);
        EXPECT_EQ(block.xValue[std::size_t(i)], rows[i].x);
        EXPECT_EQ(block.xFlags[std::size_t(i)], rows[i].xFlags);
    }
}

TEST(ZCalcBlockTransformStepTest, SingleValueArgumentsAreSpreadOverTheBlock)
{
    ZCalcBlockTransformStep step(8);
    const auto call = StepTestCall();
    StepTestBlock block({1.0, 2.0, 3.0, 4.0});
    CalcBlockKernels::View y;
    y.value = 3.0;
    CalcBlockKernels::View second;
    second.value = 7.0;
    second.flag = kStepTestProvisional;
    second.plain = false;
    ZCalcBlockTransformStep::Rows x = block.X();
    ZCalcBlockTransformStep::Rows out = block.Y();
    int endCode = -7;

    const int end = step.TransformRows(*call, QUuid(), 0, 4, y, &second, x, out, endCode);

    EXPECT_EQ(end, 4);
    EXPECT_EQ(endCode, -7);
    EXPECT_FALSE(out.plain);
    EXPECT_FALSE(x.plain);
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(block.yValue[i], 6.0);
        EXPECT_EQ(block.yFlags[i], kStepTestProvisional);
        EXPECT_EQ(block.xValue[i], 7.5); // the second argument's x, moved
        EXPECT_EQ(block.xFlags[i], kStepTestProvisional);
    }
}

TEST(ZCalcBlockTransformStepTest, FollowerTakesTheLeadersStateAndReducesXOfItsPoints)
{
    ZCalcBlockTransformStep step(8);
    const auto leader = StepTestCall();
    const auto follower = StepTestCall();
    StepTestBlock block({1.0, 2.0, 3.0});
    const uint32_t unreduced = ZDataValue::Real | ZDataValue::ReferenceBit;
    block.xFlags.assign(3, unreduced);
    const std::vector<double> leaderValues = {1.0, 0.0, 2.0};
    const std::vector<uint32_t> leaderFlags = {kStepTestReal, kStepTestNoPoint, kStepTestReal};
    CalcBlockKernels::View y;
    y.values = leaderValues.data();
    y.flags = leaderFlags.data();
    y.plain = false;
    ZCalcBlockTransformStep::Rows x{block.xValue.data(), block.xFlags.data(), false};

    step.FollowRows(*follower, *leader, QUuid(), y, x, 3);

    EXPECT_EQ(static_cast<StepTestTransform*>(follower->GetTransform())->copies, 1);
    EXPECT_EQ(block.xFlags, (std::vector<uint32_t>{kStepTestReal, unreduced, kStepTestReal}));
    EXPECT_FALSE(x.plain);

    // Once every row has a point, x is plain again.
    CalcBlockKernels::View allPoints;
    allPoints.value = 5.0;
    step.FollowRows(*follower, *leader, QUuid(), allPoints, x, 3);
    EXPECT_TRUE(x.plain);
    EXPECT_EQ(block.xValue, (std::vector<double>{1.0, 2.0, 3.0}));
}
