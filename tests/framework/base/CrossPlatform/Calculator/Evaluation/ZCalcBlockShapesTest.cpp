/*
 * Parses small expressions, lets ZCalcBlockShapes analyze the tree and compares what it reports
 * for the root: constant or computed per row, and whether a column function takes part. Reports on
 * a parsed tree are read only after Analyze accepts it; a null tree is refused, and a node outside
 * the analyzed tree counts as a constant.
 */
#include "Calculator/Evaluation/ZCalcBlockShapes.h"
#include "Calculator/Tree/CalcNode.h"
#include "framework/base/CrossPlatform/Calculator/CalcEvalFixture.h"

#include <gtest/gtest.h>

using namespace calctest;

TEST(BlockShapes, EachNodeIsAConstantOrComputedPerRow)
{
    using Shape = ZCalcBlockShapes::Shape;
    const struct
    {
        const char* text;
        bool compiles;
        Shape root;
        bool transforms;
        int columnFunctions;
    } cases[] = {
        {"2*3+1", true, Shape::Constant, false, 0},  {"[A]*2", true, Shape::Rows, false, 0},
        {"sin(2)+[A]", true, Shape::Rows, false, 0}, {"y=[A]+1", true, Shape::Rows, false, 0},
        {"avg([A])", true, Shape::Rows, true, 1},    {"avg([A])-max([B]*2)", true, Shape::Rows, true, 2},
        {"random()", true, Shape::Rows, false, 0},   {"y=y+[A]", false, Shape::Constant, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EvalFixture fixture;
        fixture.Column("A", {1, 2, 3});
        fixture.Column("B", {4, 5, 6});
        // Column references compute per row once bound to their columns.
        if (!fixture.Prepare(c.text))
            fixture.ParseText(c.text);
        CalcNode* root = fixture.Tree();
        ASSERT_NE(root, nullptr);
        ZCalcBlockShapes shapes;
        ASSERT_EQ(shapes.Analyze(root), c.compiles);
        // A refused tree such as "y=y+[A]" ends here, so the shape and counts in its table row are
        // never compared.
        if (!c.compiles)
            continue;
        EXPECT_EQ(shapes.InfoOf(root).shape, c.root);
        EXPECT_EQ(shapes.InfoOf(root).transforms, c.transforms);
        // One entry per call: avg([A])-max([B]*2) gives 2.
        EXPECT_EQ(int(shapes.GetTransforms().size()), c.columnFunctions);
    }
}

TEST(BlockShapes, ANodeOutsideTheTreeIsAConstantAndAnEmptyTreeDoesNotCompile)
{
    ZCalcBlockShapes shapes;
    EXPECT_FALSE(shapes.Analyze(nullptr));
    CalcNode stranger{};
    EXPECT_EQ(shapes.InfoOf(&stranger).shape, ZCalcBlockShapes::Shape::Constant);
    EXPECT_FALSE(shapes.InfoOf(&stranger).transforms);
}
