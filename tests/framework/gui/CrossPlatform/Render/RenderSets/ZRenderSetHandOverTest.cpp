/*
 * Checks how a render set lends its renderers and bundles to an undo command and takes them back.
 * Taking moves renderers out of the set's lists, marks them held and makes the command their
 * owner; giving back reverses this and puts each renderer in the active or the set-aside list,
 * depending on the call used. The tests share one starting state of two active renderers and one
 * set aside, and compare pointers to show that the same objects return.
 */
#include "Render/RenderSets/ZRenderSetHandOver.h"

#include "Render/Contracts/IRenderSetBundle.h"
#include "RenderSetTestSupport.h"

#include <gtest/gtest.h>

namespace {

// An undo command's side of a hand-over: it only holds what it is given.
using BorrowingCommand = QuietRendererOwner;

class RenderSetHandOverTest : public ::testing::Test, public RenderSetFixture
{
protected:
    // Position with runs "Run 1" to "Run 3", all shown; "Run 2" set aside.
    FakeRunMeasurement* ShowRunsWithOneSetAside()
    {
        plot->SetBehaviorWhenNewDataSetAdded(ZRenderSet::ShowAll);
        FakeRunMeasurement* position =
            AddMeasurement(QStringLiteral("Position"), {{"Run 1", 1}, {"Run 2", 1}, {"Run 3", 1}});
        set->AddDataTokenSimple(position->GetDataToken(), true);
        // The deletion notice is what moves the renderer from the active to the set-aside list,
        // leaving two active and one set aside.
        set->RendererDataSetDeleted(RendererOf(position, QStringLiteral("Run 2")));
        return position;
    }

    // The fixture base is constructed before the members, so set can already be dereferenced here.
    ZRenderSetHandOver handOver{*set};
    BorrowingCommand command;
};

TEST_F(RenderSetHandOverTest, SetAsideRenderersLeaveHeldAndComeBackSetAsideOwnedByTheSet)
{
    ShowRunsWithOneSetAside();
    ASSERT_EQ(set->GetSetAsideRenderers().size(), 1);
    ZTwoDimensionDataRender* setAside = set->GetSetAsideRenderers().first();
    const bool shownBefore = setAside->showRenderer;

    const ZRenderSet::RendererList taken = handOver.TakeSetAsideRenderers(&command);

    EXPECT_EQ(taken, ZRenderSet::RendererList{setAside});
    EXPECT_TRUE(set->GetSetAsideRenderers().isEmpty());
    EXPECT_EQ(set->GetActiveRenderers().size(), 2);
    EXPECT_TRUE(setAside->held);
    EXPECT_EQ(setAside->GetRendererOwner(), &command);
    // Set-aside renderers keep their look while lent: only active ones are hidden.
    EXPECT_EQ(setAside->showRenderer, shownBefore);

    handOver.GiveBackSetAsideRenderers(taken);
    // A repeated return of the same list must not enter the renderer twice; the list comparison
    // below would show a duplicate.
    handOver.GiveBackSetAsideRenderers(taken);

    EXPECT_EQ(set->GetSetAsideRenderers(), ZRenderSet::RendererList{setAside});
    EXPECT_FALSE(setAside->held);
    EXPECT_EQ(setAside->GetRendererOwner(), set);
}

TEST_F(RenderSetHandOverTest, GivingBackMovesASetAsideRendererToTheActiveListOnce)
{
    FakeRunMeasurement* position = ShowRunsWithOneSetAside();
    ZTwoDimensionDataRender* first = RendererOf(position, QStringLiteral("Run 1"));
    ZTwoDimensionDataRender* setAside = set->GetSetAsideRenderers().first();

    // Neither renderer was taken first: one is already active, the other set aside. The call adds
    // only what is missing, so 2 active become 3, not 4.
    handOver.GiveBackActiveRenderers({first, setAside});

    EXPECT_TRUE(set->GetSetAsideRenderers().isEmpty());
    EXPECT_EQ(set->GetActiveRenderers().count(first), 1);
    EXPECT_EQ(set->GetActiveRenderers().count(setAside), 1);
    EXPECT_EQ(set->GetActiveRenderers().size(), 3);
}

TEST_F(RenderSetHandOverTest, ADeletedRunReturnsToTheSetAsideListUnlessItIsActive)
{
    FakeRunMeasurement* position = ShowRunsWithOneSetAside();
    ZTwoDimensionDataRender* active = RendererOf(position, QStringLiteral("Run 3"));
    // A run token takes just that run's renderer, and unlike a set-aside one it is hidden while
    // lent.
    const ZRenderSet::RendererList taken = handOver.TakeRenderersForToken(active->GetToken(), &command);
    ASSERT_EQ(taken, ZRenderSet::RendererList{active});
    EXPECT_TRUE(active->held);
    EXPECT_FALSE(active->showRenderer);

    handOver.ReturnSetAsideRenderers(taken);

    EXPECT_FALSE(set->GetActiveRenderers().contains(active));
    EXPECT_EQ(set->GetSetAsideRenderers().count(active), 1);
    EXPECT_EQ(active->GetRendererOwner(), set);
    EXPECT_FALSE(active->held);
    // Not given back as active: it stays hidden.
    EXPECT_FALSE(active->showRenderer);
}

TEST_F(RenderSetHandOverTest, ABundleTakenOutIsTheRenderersAndComesBackOnAdoption)
{
    FakeRunMeasurement* position = ShowRunsWithOneSetAside();
    ZTwoDimensionDataRender* renderer = RendererOf(position, QStringLiteral("Run 1"));

    std::unique_ptr<IRenderSetBundle> bundle = handOver.TakeBundle(renderer);

    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(bundle->GetRendererBundle(), renderer->GetDataBundle());
    // The set no longer holds it: a second take finds nothing.
    EXPECT_EQ(handOver.TakeBundle(renderer), nullptr);

    handOver.AdoptBundle(std::move(bundle));
    // A null bundle is accepted and changes nothing, as the next take shows.
    handOver.AdoptBundle(nullptr);

    std::unique_ptr<IRenderSetBundle> again = handOver.TakeBundle(renderer);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetRendererBundle(), renderer->GetDataBundle());
    // Hand the bundle back so the renderer does not outlast it when the fixture is torn down.
    handOver.AdoptBundle(std::move(again));
}

} // namespace
