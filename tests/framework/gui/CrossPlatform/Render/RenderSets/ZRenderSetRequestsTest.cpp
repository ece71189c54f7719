/*
 * Checks the requests made of a render set through ZRenderSetRequests: changing the visibility of
 * a measurement's renderers, adding a run and exchanging one measurement for another. Each test
 * prepares the set first and switches undo on afterwards, so the step count reflects the request
 * alone. Both the resulting state of the set and the number of undo steps matter, since a request
 * that finds nothing to change must leave no step behind.
 */
#include "Render/RenderSets/ZRenderSetRequests.h"

#include "RenderSetTestSupport.h"

#include <gtest/gtest.h>

namespace {

class RenderSetRequestsTest : public ::testing::Test, public RenderSetFixture
{
protected:
    // Position with two runs, both shown.
    FakeRunMeasurement* ShowPositionRuns()
    {
        // Set before the token is added, so that both runs get a renderer and not just the latest.
        plot->SetBehaviorWhenNewDataSetAdded(ZRenderSet::ShowAll);
        FakeRunMeasurement* position =
            AddMeasurement(QStringLiteral("Position"), {{"Run 1", 1}, {"Run 2", 1}});
        set->AddDataTokenSimple(position->GetDataToken(), true);
        return position;
    }
    QString StepText(int index) const
    {
        return ZUndoStack::Instance()->GetMainStack()->command(index)->text();
    }

    ZRenderSetRequests requests{*set};
};

struct VisibilityCase
{
    const char* name;
    // Selects between changing the renderers directly, which leaves no steps, and recording one
    // step for each renderer that changes.
    bool undoable;
    int steps;
};

// The fixture already derives from the test base class, so only the parameter interface is added.
// TestWithParam would bring in that base a second time.
class RenderSetVisibilityRequestTest : public ::testing::WithParamInterface<VisibilityCase>,
                                       public RenderSetRequestsTest
{
};

TEST_P(RenderSetVisibilityRequestTest, OnlyRenderersOfTheTokenWhoseStateDiffersChange)
{
    FakeRunMeasurement* position = ShowPositionRuns();
    FakeRunMeasurement* velocity = AddMeasurement(QStringLiteral("Velocity"), {{"Run 1", 1}});
    set->AddDataTokenSimple(velocity->GetDataToken(), true);
    // Hidden before undo is switched on, so this change is not counted as a step.
    RendererOf(position, QStringLiteral("Run 2"))->SetShowRenderer(false);
    UndoStackOn undo;

    requests.SetRendererVisibility(position->GetDataToken(), false, GetParam().undoable);

    // Run 2 was hidden already: only Run 1 changes, the other measurement not at all.
    EXPECT_EQ(undo.Steps(), GetParam().steps);
    ZTwoDimensionDataRender* first = RendererOf(position, QStringLiteral("Run 1"));
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->showRenderer);
    // Velocity's run is the one still shown.
    EXPECT_EQ(set->CountShownRenderers(), 1);
    if (GetParam().undoable) {
        ZUndoStack::Instance()->GetMainStack()->undo();
        EXPECT_TRUE(first->showRenderer);
        // Run 2 was hidden before the request and is not part of its step, so undoing must not
        // show it.
        EXPECT_FALSE(RendererOf(position, QStringLiteral("Run 2"))->showRenderer);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, RenderSetVisibilityRequestTest,
                         ::testing::Values(VisibilityCase{"AtOnce", false, 0},
                                           VisibilityCase{"AsSteps", true, 1}),
                         [](const ::testing::TestParamInfo<VisibilityCase>& info) {
                             return info.param.name;
                         });

TEST_F(RenderSetRequestsTest, AddingARunOfAShownMeasurementIsOneMacroThatShowsIt)
{
    FakeRunMeasurement* position = ShowPositionRuns();
    position->AddRun(QStringLiteral("Run 3"), 1);
    UndoStackOn undo;

    requests.AddDataSet(position->RunToken(position->runs.back().get()));

    // Creating the renderer and showing it are grouped, so one undo takes back the whole addition.
    ASSERT_EQ(undo.Steps(), 1);
    EXPECT_EQ(StepText(0), QStringLiteral("ZRS Render Set Adding Position, Data Set Run 3 ONLY"));
    EXPECT_TRUE(ShownRunNames(position).contains(QStringLiteral("Run 3")));
    // The run belongs to a measurement the set already holds, so no second token is stored.
    EXPECT_EQ(set->GetDataTokens().size(), 1);
}

TEST_F(RenderSetRequestsTest, ReplacingAnAddedMeasurementAddsWhatIsMissingAndRemovesWhatIsThere)
{
    FakeRunMeasurement* position = ShowPositionRuns();
    FakeRunMeasurement* velocity = AddMeasurement(QStringLiteral("Velocity"), {{"Run 1", 1}});
    UndoStackOn undo;

    requests.ReplaceAddedMeasurement(axis, velocity->GetDataToken(), position->GetDataToken());

    // One step adds Velocity, which is missing, and one removes Position, which is there.
    EXPECT_EQ(undo.Steps(), 2);
    ASSERT_EQ(set->GetDataTokens().size(), 1);
    EXPECT_EQ(set->GetDataTokens().first().GetEUID(), velocity->GetEUID());

    // Both already as wanted: nothing more happens.
    requests.ReplaceAddedMeasurement(axis, velocity->GetDataToken(), position->GetDataToken());
    // Velocity is present and Position gone by now, so the repeated request leaves the count at 2.
    EXPECT_EQ(undo.Steps(), 2);
}

} // namespace
