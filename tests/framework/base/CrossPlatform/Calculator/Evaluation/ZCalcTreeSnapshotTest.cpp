/*
 * Checks that a snapshot of an expression tree notices edits made to that tree. A table pairs an
 * expression with one edit; the loop parses the text over two three-row columns, takes the
 * snapshot, edits the live tree and expects the match to end. Taking the snapshot again makes the
 * edited tree the new reference. A null tree is tried on its own.
 */
#include "Calculator/Evaluation/ZCalcTreeSnapshot.h"
#include "Calculator/Evaluation/ZCalcTransformCall.h"
#include "Calculator/Tree/CalcNode.h"
#include "framework/base/CrossPlatform/Calculator/CalcEvalFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

using namespace calctest;

// Each change of what the evaluation of a node depends on is seen, also below
// an argument list or a column function's call record, and a tree changed
// back matches again.
TEST(TreeSnapshot, EveryChangeTheEvaluationWouldSeeEndsTheMatch)
{
    const struct
    {
        const char* text;
        const char* change;
        // Edits the tree in place and leaves the root's address as it was, so a snapshot that
        // compared only the root pointer would miss it.
        std::function<void(CalcNode*)> apply;
    } cases[] = {
        {"[A]-[B]", "operands swapped", [](CalcNode* root) { std::swap(root->left.node, root->right.node); }},
        {"[A]-[B]", "operator", [](CalcNode* root) { root->type = CalcNodeType::Add; }},
        {"[A]*2", "a number", [](CalcNode* root) { root->right.node->left.number += 1; }},
        {"[A]*2", "a stored value", [](CalcNode* root) { root->right.node->storedValue += 1.0; }},
        {"mod([A],[B])+1", "arguments swapped",
         [](CalcNode* root) {
             CalcNode* list = root->left.node->right.node;
             std::swap(list->left.node, list->right.node);
         }},
        {"avg([A]/[B])", "inside the column function's argument",
         [](CalcNode* root) {
             CalcNode* divide = root->left.transform->GetDataArgument();
             std::swap(divide->left.node, divide->right.node);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + ": " + c.change);
        EvalFixture fixture;
        fixture.Column("A", {1, 2, 3});
        fixture.Column("B", {4, 5, 6});
        ASSERT_TRUE(fixture.Prepare(c.text));
        CalcNode* root = fixture.Tree();
        ZCalcTreeSnapshot snapshot;
        snapshot.Take(root);
        // "[A]-[B]" has exactly three nodes, the operator and two operands. For "avg([A]/[B])" the
        // count reaches three only if the nodes behind the call record are counted too.
        EXPECT_GE(snapshot.GetNodeCount(), 3);
        EXPECT_TRUE(snapshot.Matches());

        c.apply(root);
        EXPECT_FALSE(snapshot.Matches());
        snapshot.Take(root);
        EXPECT_TRUE(snapshot.Matches()) << "taken again";
    }
}

TEST(TreeSnapshot, AnEmptyTreeRecordsNothingAndAlwaysMatches)
{
    ZCalcTreeSnapshot snapshot;
    snapshot.Take(nullptr);
    EXPECT_EQ(snapshot.GetNodeCount(), 0);
    EXPECT_TRUE(snapshot.Matches());
}
