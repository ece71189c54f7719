/*
 * Checks the undo steps that change a render set's dependent or independent measurement, and those
 * that create or delete a render set. A dependent change swaps the set's renderers for new ones
 * and keeps the old ones in the step; undo and redo then trade the same objects back and forth,
 * together with tokens and axis ranges. At every point a renderer has one owner, the set or the
 * step, and whoever owns it last destroys it. Further tests delete runs, renderers, the set or the
 * whole plot while a step still refers to them.
 */
#include "Render/UndoCommands/UndoRenderSetCreation.h"
#include "Render/UndoCommands/UndoRenderSetDeletion.h"
#include "Render/UndoCommands/ZRedoUndoRenderSetDependentMeasurementChange.h"
#include "Render/UndoCommands/ZRedoUndoRenderSetIndependentMeasurementChange.h"
#include "RenderSetTestSupport.h"

#include <QPointer>
#include <QUndoStack>
#include <functional>
#include <gtest/gtest.h>

namespace {

using RendererList = ZRenderSet::RendererList;

class RenderSetMeasurementChange : public ::testing::Test, public RenderSetFixture
{
protected:
    void SetUp() override
    {
        // Every run gets its own renderer, so the set starts with two for Position. Velocity and
        // Force exist in the repository but are not in the set yet.
        plot->SetBehaviorWhenNewDataSetAdded(ZRenderSet::ShowAll);
        position = AddMeasurement(QStringLiteral("Position"), {{"Run 1", 1}, {"Run 2", 1}});
        velocity = AddMeasurement(QStringLiteral("Velocity"), {{"Run 1", 1}});
        force = AddMeasurement(QStringLiteral("Force"), {{"Run 1", 1}});
        set->AddDataTokenSimple(position->GetDataToken(), true);
        // Known ranges on both axes, which an undo has to bring back.
        axis->SetUnitRange(-3.0, 7.0);
        plot->GetIndependentAxis()->SetUnitRange(0.0, 20.0);
    }

    static QUndoStack* Stack() { return ZUndoStack::Instance()->GetMainStack(); }
    // The step on top of the stack (inside a macro: its first child).
    static const ZRedoUndoRenderSetMeasurementChange* TopChange()
    {
        // The newest step stays at this index after an undo, so this finds it whether it is done
        // or undone. The stack must not be empty, since command() would return null.
        const QUndoCommand* top = Stack()->command(Stack()->count() - 1);
        if (top->childCount() > 0)
            top = top->child(0);
        // Null when the step is not a measurement change.
        return dynamic_cast<const ZRedoUndoRenderSetMeasurementChange*>(top);
    }
    void ExpectSetOwnsItsRenderers() const
    {
        for (ZTwoDimensionDataRender* renderer : set->GetActiveRenderers() + set->GetSetAsideRenderers())
            EXPECT_EQ(renderer->GetRendererOwner(), set);
    }
    void ExpectRange(ZLinearAxis* onAxis, double minimum, double maximum) const
    {
        EXPECT_DOUBLE_EQ(onAxis->GetMinimum(), minimum);
        EXPECT_DOUBLE_EQ(onAxis->GetMaximum(), maximum);
    }

    FakeRunMeasurement* position = nullptr;
    FakeRunMeasurement* velocity = nullptr;
    FakeRunMeasurement* force = nullptr;
};

TEST_F(RenderSetMeasurementChange, WithRecordingOffTheOldRenderersGoWithTheStep)
{
    // QPointer turns null when its object is destroyed, so the renderers can be checked after they
    // are gone.
    QList<QPointer<ZTwoDimensionDataRender>> old;
    for (ZTwoDimensionDataRender* renderer : set->GetActiveRenderers())
        old.append(renderer);
    ASSERT_EQ(old.size(), 2);

    // No UndoStackOn here: nothing keeps the step after it has run, so it takes the old renderers
    // with it.
    set->UserRequestDependentMeasurementChange(velocity->GetDataToken(), false);

    for (const QPointer<ZTwoDimensionDataRender>& renderer : old)
        EXPECT_TRUE(renderer.isNull());
    EXPECT_EQ(set->GetDataTokens(), QList<ZDataToken>{velocity->GetDataToken()});
    EXPECT_EQ(ActiveRunNames(velocity), QStringList{"Run 1"});
    ExpectSetOwnsItsRenderers();
}

TEST_F(RenderSetMeasurementChange, UndoReturnsTheSameRenderersAndRangesAndRedoCreatesNothing)
{
    UndoStackOn undo;
    // With an independent measurement no bundle is made to look one up, so
    // every bundle made counts a renderer.
    plot->SetIndependentMeasurement(force->GetDataToken());
    const RendererList old = set->GetActiveRenderers();
    // One shown and one hidden, so that an undo which simply shows everything would fail.
    old[1]->SetShowRenderer(false);
    set->UserRequestDependentMeasurementChange(velocity->GetDataToken(), false);
    ASSERT_EQ(undo.Steps(), 1);
    const RendererList fresh = set->GetActiveRenderers();
    ASSERT_EQ(fresh.size(), 1);
    EXPECT_EQ(TopChange()->GetHeldOldRenderers(), old);
    // Counted after the change, so a redo that built a renderer anew would raise it.
    const int bundlesMade = set->bundles.size();
    // The view the user leaves when undoing.
    axis->SetUnitRange(100.0, 200.0);
    plot->GetIndependentAxis()->SetUnitRange(5.0, 6.0);

    Stack()->undo();
    // Same pointers in the same order, not equal copies.
    EXPECT_EQ(set->GetActiveRenderers(), old);
    EXPECT_TRUE(old[0]->showRenderer);
    EXPECT_FALSE(old[1]->showRenderer);
    EXPECT_TRUE(old[0]->active);
    EXPECT_EQ(set->GetDataTokens(), QList<ZDataToken>{position->GetDataToken()});
    // Undo returns the ranges from before the change, not the ones the user has just left.
    ExpectRange(axis, -3.0, 7.0);
    ExpectRange(plot->GetIndependentAxis(), 0.0, 20.0);
    // The step now holds the new renderers, hidden, in place of the old ones.
    EXPECT_EQ(TopChange()->GetHeldNewRenderers(), fresh);
    EXPECT_FALSE(fresh[0]->showRenderer);
    ExpectSetOwnsItsRenderers();

    Stack()->redo();
    EXPECT_EQ(set->GetActiveRenderers(), fresh);
    EXPECT_EQ(set->bundles.size(), bundlesMade);
    EXPECT_TRUE(fresh[0]->showRenderer);
    EXPECT_EQ(set->GetDataTokens(), QList<ZDataToken>{velocity->GetDataToken()});
    // Redo returns the ranges that were in view at the moment of the undo, so the step must have
    // stored 100 to 200 and 5 to 6 while undoing.
    ExpectRange(axis, 100.0, 200.0);
    ExpectRange(plot->GetIndependentAxis(), 5.0, 6.0);
    ExpectSetOwnsItsRenderers();
}

TEST_F(RenderSetMeasurementChange, APlotWithoutIndependentMeasurementGetsTheNaturalOne)
{
    // Both tokens have made-up sources, as the test only compares tokens and needs no independent
    // data.
    const ZDataToken time(QUuid::createUuid(), QUuid(), 1002, 0x100);
    const ZDataToken chosen(QUuid::createUuid(), QUuid(), 1000, 0x300);
    struct Case
    {
        const char* name;
        ZDataToken plotIndependent;
        ZDataToken afterRedo;
        int holds; // the look-up's bundle is held before it is bound
    };
    // With no independent token the step looks up the natural one, time, through one held bundle
    // and sets it on plot and set. A token already chosen stays, and no look-up takes place.
    const Case cases[] = {{"none", ZDataToken(), time, 1}, {"chosen", chosen, chosen, 0}};
    for (const Case& c : cases) {
        UndoStackOn undo;
        plot->SetIndependentMeasurement(c.plotIndependent);
        // The set has to start with the same token as the plot, since both are compared after each
        // step.
        set->SetIndependentToken(c.plotIndependent, false);
        set->naturalIndependent = time;
        // The set is shared by both cases, so the count starts again for each.
        set->heldBundles = 0;
        set->UserRequestDependentMeasurementChange(velocity->GetDataToken(), false);
        EXPECT_EQ(set->heldBundles, c.holds) << c.name;
        EXPECT_EQ(plot->GetIndependentDataToken(), c.afterRedo) << c.name;
        EXPECT_EQ(set->GetIndependentToken(), c.afterRedo) << c.name;

        Stack()->undo();
        // Undo also takes back the token that the step found by itself: in the first case the plot
        // has no independent measurement again.
        EXPECT_EQ(plot->GetIndependentDataToken(), c.plotIndependent) << c.name;
        EXPECT_EQ(set->GetIndependentToken(), c.plotIndependent) << c.name;
        Stack()->redo();
        EXPECT_EQ(plot->GetIndependentDataToken(), c.afterRedo) << c.name;
        // Leaves Position in the set, so the next case starts from the same state.
        Stack()->undo();
    }
}

TEST_F(RenderSetMeasurementChange, AReplaceKeepsTheOtherMeasurementsData)
{
    set->AddDataTokenSimple(velocity->GetDataToken(), true);
    struct Case
    {
        bool keep;
        QList<ZDataToken> measurements;
    };
    // Position is the measurement replaced. With keep, Velocity stays and Force takes the first
    // place that Position had; without it, Force is all that remains.
    const Case cases[] = {
        {true, {force->GetDataToken(), velocity->GetDataToken()}},
        {false, {force->GetDataToken()}},
    };
    for (const Case& c : cases) {
        UndoStackOn undo;
        const RendererList old = set->GetActiveRenderers();
        // Two runs of Position and one of Velocity.
        ASSERT_EQ(old.size(), 3);
        set->UserRequestDependentMeasurementChange(force->GetDataToken(), c.keep);
        EXPECT_EQ(undo.Steps(), 1) << c.keep;
        EXPECT_EQ(set->GetDataTokens(), c.measurements) << c.keep;
        // Force and Velocity have one run each, so there are as many renderers as measurements: 2
        // with keep, 1 without.
        EXPECT_EQ(set->GetActiveRenderers().size(), c.measurements.size()) << c.keep;
        const RendererList fresh = set->GetActiveRenderers();

        Stack()->undo();
        EXPECT_EQ(set->GetActiveRenderers(), old) << c.keep;
        EXPECT_EQ(set->GetDataTokens(),
                  (QList<ZDataToken>{position->GetDataToken(), velocity->GetDataToken()}))
            << c.keep;
        Stack()->redo();
        EXPECT_EQ(set->GetActiveRenderers(), fresh) << c.keep;
        // Back to the three old renderers, which the next case asserts at its start.
        Stack()->undo();
        ExpectSetOwnsItsRenderers();
    }
}

TEST_F(RenderSetMeasurementChange, ADataSetDeletedWhileHeldGoesBackToTheMatchingList)
{
    UndoStackOn undo;
    const RendererList old = set->GetActiveRenderers();
    set->UserRequestDependentMeasurementChange(velocity->GetDataToken(), false);
    const ZRedoUndoRenderSetMeasurementChange* change = TopChange();
    // While the step holds a renderer it is also its owner, so notices about deleted runs reach
    // the step and not the set.
    ITwoDimensionDataRendererOwner* holder = old[0]->GetRendererOwner();
    ASSERT_EQ(holder, static_cast<const ITwoDimensionDataRendererOwner*>(change));

    // Both renderers move to the step's deleted list, then old[1] returns to the normal one when
    // its run is restored.
    EXPECT_TRUE(holder->RendererDataSetDeleted(old[0]));
    EXPECT_TRUE(holder->RendererDataSetDeleted(old[1]));
    holder->RendererDataSetUndeleted(old[1]);
    // A second deletion notice keeps the renderer held, owned by the step.
    EXPECT_TRUE(holder->RendererDataSetDeleted(old[0]));
    EXPECT_EQ(old[0]->GetRendererOwner(), holder);
    EXPECT_EQ(change->GetHeldOldRenderers(), RendererList{old[1]});
    EXPECT_EQ(change->GetHeldOldDeletedRenderers(), RendererList{old[0]});
    // Null is refused and leaves the lists alone.
    EXPECT_FALSE(holder->RendererDataSetDeleted(nullptr));

    Stack()->undo();
    // Each held list goes back to its counterpart: the renderer with a run becomes active, the one
    // without is set aside.
    EXPECT_EQ(set->GetActiveRenderers(), RendererList{old[1]});
    EXPECT_EQ(set->GetSetAsideRenderers(), RendererList{old[0]});
    ExpectSetOwnsItsRenderers();

    // The new measurement's renderer, held after the undo, the same way.
    ZTwoDimensionDataRender* fresh = change->GetHeldNewRenderers().first();
    EXPECT_TRUE(fresh->GetRendererOwner()->RendererDataSetDeleted(fresh));
    EXPECT_EQ(change->GetHeldNewDeletedRenderers(), RendererList{fresh});
    // The run was deleted while the step was undone, so redo has no renderer to make active and
    // sets the only one aside.
    Stack()->redo();
    EXPECT_TRUE(set->GetActiveRenderers().isEmpty());
    EXPECT_EQ(set->GetSetAsideRenderers(), RendererList{fresh});
    ExpectSetOwnsItsRenderers();
}

TEST_F(RenderSetMeasurementChange, ClearingTheStackInEveryStateLeavesEveryRendererOneOwner)
{
    struct Case
    {
        const char* name;
        // 0 leaves the step done, 1 undoes it, 2 undoes and redoes it.
        int undos;
        bool destroyOneHeld;
        bool deleteTheSet;
    };
    const Case cases[] = {{"done", 0, false, false},
                          {"undone", 1, false, false},
                          {"redone", 2, false, false},
                          {"one destroyed", 0, true, false},
                          {"undone, one destroyed", 1, true, false},
                          {"set gone", 0, false, true},
                          {"set gone undone", 1, false, true}};
    for (const Case& c : cases) {
        UndoStackOn undo;
        // The case before may have deleted the set, so a new one is put on the plot.
        if (!set) {
            set = new FakeBundleRenderSet(plot.get());
            set->SetDependentAxis(axis);
            plot->AddRenderSet(set);
        }
        // In the first case Position is still there from SetUp; later cases start with an empty
        // set.
        if (!set->ContainsToken(position->GetDataToken()))
            set->AddDataTokenSimple(position->GetDataToken(), true);
        set->UserRequestDependentMeasurementChange(velocity->GetDataToken(), false);
        if (c.undos >= 1)
            Stack()->undo();
        if (c.undos >= 2)
            Stack()->redo();
        if (c.destroyOneHeld) {
            const ZRedoUndoRenderSetMeasurementChange* change = TopChange();
            // A done step holds the two old renderers, an undone one the new renderer, so the
            // joined list has an entry in either state.
            const RendererList held = change->GetHeldOldRenderers() + change->GetHeldNewRenderers();
            ASSERT_FALSE(held.isEmpty()) << c.name;
            // The step must drop a renderer that is destroyed elsewhere, or clearing the stack
            // would delete it a second time. Below, the old pointer is only compared, never
            // followed.
            delete held.first();
            EXPECT_FALSE(change->GetHeldOldRenderers().contains(held.first())) << c.name;
            EXPECT_FALSE(change->GetHeldNewRenderers().contains(held.first())) << c.name;
        }
        if (c.deleteTheSet) {
            plot->RemoveRenderSet(set);
            delete set;
            set = nullptr;
            // Both directions have to run without the set. Where the step is already undone, this
            // undo does nothing and the redo is the first to meet the missing set.
            Stack()->undo();
            Stack()->redo();
        }
        // Destroys the step along with whatever it still holds; the renderers owned by the set
        // must survive this.
        Stack()->clear();
        if (set) {
            ExpectSetOwnsItsRenderers();
            // Empties the set so that the next case can add Position again.
            set->ClearDataTokens();
        }
    }
}

TEST_F(RenderSetMeasurementChange, TextsNameBothMeasurementsAndTheShownCount)
{
    UndoStackOn undo;
    plot->SetIndependentMeasurement(force->GetDataToken());
    struct Case
    {
        const char* name;
        bool empty;
        bool independent;
        QString text;
    };
    // The count in brackets appears only when the set has data: 2 for Position's two runs. An
    // empty set has no old dependent name, but Force is still named because it was set on the
    // plot.
    const Case cases[] = {
        {"dependent", false, false,
         "ZRS Change Dependent Axis from 'Position' (Showing 2 Data Sets) to 'Velocity'"},
        {"dependent, empty set", true, false, "ZRS Change Dependent Axis from '' to 'Velocity'"},
        {"independent", false, true,
         "ZRS Change Independent Axis from 'Force' (Showing 2 Data Sets) to 'Velocity'"},
        {"independent, empty set", true, true, "ZRS Change Independent Axis from 'Force' to 'Velocity'"},
    };
    FakeBundleRenderSet empty(plot.get());
    empty.SetDependentAxis(axis);
    for (const Case& c : cases) {
        ZRenderSet* target = c.empty ? static_cast<ZRenderSet*>(&empty) : set;
        if (c.independent) {
            // The step is only built for its text and never pushed, so the set stays unchanged for
            // the next case.
            ZRedoUndoRenderSetIndependentMeasurementChange change(target, velocity->GetDataToken(),
                                                                  ZDataToken(), QStringLiteral("Velocity"));
            EXPECT_EQ(change.text(), c.text) << c.name;
        } else {
            ZRedoUndoRenderSetDependentMeasurementChange change(target, velocity->GetDataToken(),
                                                                target->GetFirstDataToken(),
                                                                QStringLiteral("Velocity"), false);
            EXPECT_EQ(change.text(), c.text) << c.name;
        }
    }
    // The axis was last given to empty, which is destroyed at the end of this test, so it goes
    // back to the fixture's set.
    axis->SetOwner(set);
}

TEST_F(RenderSetMeasurementChange, TheSetsRenderersFollowAnIndependentChangeAndItsUndo)
{
    UndoStackOn undo;
    const ZDataToken before = set->GetIndependentToken();
    // Push runs the step at once and passes its ownership to the stack.
    ZUndoStack::Instance()->Push(new ZRedoUndoRenderSetIndependentMeasurementChange(
        set, force->GetDataToken(), ZDataToken(), QStringLiteral("Force")));
    EXPECT_EQ(set->GetIndependentToken(), force->GetDataToken());
    // Input 0 of a renderer's bundle is the independent one. It is rebound on the existing
    // renderers, whose number stays at two.
    EXPECT_EQ(set->bundles.first()->inner.tokens[0], force->GetDataToken());
    EXPECT_EQ(set->GetActiveRenderers().size(), 2);
    Stack()->undo();
    EXPECT_EQ(set->GetIndependentToken(), before);
    EXPECT_EQ(set->bundles.first()->inner.tokens[0], before);
}

// A render set that counts its deaths.
class CountedRenderSet : public FakeBundleRenderSet
{
public:
    CountedRenderSet(ZPlotArea* plotArea, int& deaths) : FakeBundleRenderSet(plotArea), m_deaths(deaths) {}
    ~CountedRenderSet() override { ++m_deaths; }

private:
    // A reference to the test's own counter, so it can be read after the set is gone. The counter
    // must outlive the set.
    int& m_deaths;
};

TEST_F(RenderSetMeasurementChange, AnUndoneCreationOwnsTheSetAndItsRenderersUntilTheStackIsCleared)
{
    UndoStackOn undo;
    int deaths = 0;
    auto* created = new CountedRenderSet(plot.get(), deaths);
    created->SetDependentAxis(axis);
    auto* creation = new UndoRenderSetCreation(plot.get(), velocity->GetDataToken(), created);
    EXPECT_EQ(creation->text(), QStringLiteral("ZRS Render Set Creation"));
    ZUndoStack::Instance()->Push(creation);
    ASSERT_TRUE(plot->GetRenderSets().contains(created));
    ASSERT_EQ(created->GetActiveRenderers().size(), 1);
    // Watches the renderer without owning it, to see it destroyed at the end.
    const QPointer<ZTwoDimensionDataRender> renderer = created->GetActiveRenderers().first();
    // While the step is done the set belongs to the plot.
    EXPECT_FALSE(creation->OwnsRenderSet());

    Stack()->undo();
    EXPECT_FALSE(plot->GetRenderSets().contains(created));
    // Undo takes the set off the plot, so the step becomes responsible for it and, separately, for
    // its renderers.
    EXPECT_TRUE(creation->OwnsRenderSet());
    EXPECT_TRUE(created->GetActiveRenderers().isEmpty());
    EXPECT_EQ(renderer->GetRendererOwner(), static_cast<ITwoDimensionDataRendererOwner*>(creation));
    Stack()->redo();
    EXPECT_EQ(created->GetActiveRenderers(), RendererList{renderer.data()});
    EXPECT_FALSE(creation->OwnsRenderSet());
    // The stack must be cleared in the undone state, the only one in which the step has a set to
    // destroy.
    Stack()->undo();
    EXPECT_EQ(deaths, 0);

    Stack()->clear();
    // Exactly one: a set destroyed by both step and plot would count twice.
    EXPECT_EQ(deaths, 1);
    EXPECT_TRUE(renderer.isNull());
    axis->SetOwner(set);
}

TEST_F(RenderSetMeasurementChange, ACreationDoneAndClearedStaysOnThePlot)
{
    for (const bool recording : {false, true}) {
        // Set up by hand instead of with UndoStackOn, because the case without recording has to
        // run as well.
        ZUndoStack::Initialize(recording);
        int deaths = 0;
        auto* created = new CountedRenderSet(plot.get(), deaths);
        created->SetDependentAxis(axis);
        // An empty token creates the set without any data.
        ZUndoStack::Instance()->Push(new UndoRenderSetCreation(plot.get(), ZDataToken(), created));
        ZUndoStack::Instance()->Clear();
        // Clearing a step that is done must leave the set alone, since the plot has it.
        EXPECT_EQ(deaths, 0) << recording;
        EXPECT_TRUE(plot->GetRenderSets().contains(created)) << recording;
        EXPECT_TRUE(created->GetDataTokens().isEmpty()) << recording;
        // Removed and deleted here because deaths ends with this pass of the loop; if the plot
        // destroyed the set later, its destructor would write to a counter that no longer exists.
        plot->RemoveRenderSet(created);
        delete created;
        ZUndoStack::DestroyInstance();
    }
    axis->SetOwner(set);
}

// A plain TEST, since each case destroys its plot and so needs a fixture of its own.
TEST(RenderSetStepsOfAGonePlot, DoNothingAndLeaveNothingBehind)
{
    struct Case
    {
        const char* name;
        // Pushes one step on the stack. The token is that of Velocity, which the set does not
        // contain yet.
        std::function<void(RenderSetFixture&, const ZDataToken&)> request;
        // Chosen so that the step holds something when the plot goes: an undone change holds the
        // new renderer, an undone creation the set it made. The deletion is left done.
        bool undone;
    };
    const Case cases[] = {
        {"dependent change",
         [](RenderSetFixture& f, const ZDataToken& token) {
             f.set->UserRequestDependentMeasurementChange(token, false);
         },
         true},
        {"creation",
         [](RenderSetFixture& f, const ZDataToken& token) {
             auto* created = new FakeBundleRenderSet(f.plot.get());
             created->SetDependentAxis(f.axis);
             ZUndoStack::Instance()->Push(new UndoRenderSetCreation(f.plot.get(), token, created));
         },
         true},
        {"deletion",
         [](RenderSetFixture& f, const ZDataToken&) {
             ZUndoStack::Instance()->Push(new UndoRenderSetDeletion(f.plot.get(), f.set));
         },
         false},
    };
    for (const Case& c : cases) {
        RenderSetFixture fixture;
        fixture.plot->SetBehaviorWhenNewDataSetAdded(ZRenderSet::ShowAll);
        FakeRunMeasurement* position = fixture.AddMeasurement(QStringLiteral("Position"), {{"Run 1", 1}});
        FakeRunMeasurement* velocity = fixture.AddMeasurement(QStringLiteral("Velocity"), {{"Run 1", 1}});
        fixture.set->AddDataTokenSimple(position->GetDataToken(), true);
        // Started after the set has its data, so the requested step is the one at index 0.
        ZUndoStack::Initialize(true);
        c.request(fixture, velocity->GetDataToken());
        if (c.undone)
            ZUndoStack::Instance()->Undo();
        // The held renderers are items of the plot: they go with it.
        fixture.plot.reset();
        // The pointer must not be used any more, and null keeps the fixture from following it.
        fixture.set = nullptr;
        const QUndoCommand* step = ZUndoStack::Instance()->GetMainStack()->command(0);
        // Other kinds of step give null and skip these checks. Here both lists must have emptied
        // themselves as the renderers were destroyed.
        if (auto* change = dynamic_cast<const ZRedoUndoRenderSetMeasurementChange*>(step)) {
            EXPECT_TRUE(change->GetHeldNewRenderers().isEmpty()) << c.name;
            EXPECT_TRUE(change->GetHeldOldRenderers().isEmpty()) << c.name;
        }
        // An undone step runs in both directions. For the deletion, still done, there is nothing
        // to redo and only the undo runs. Neither may touch the plot.
        ZUndoStack::Instance()->Redo();
        ZUndoStack::Instance()->Undo();
        // Destroys the step, which must not delete renderers that went with the plot.
        ZUndoStack::Instance()->Clear();
    }
}

} // namespace
