/*
 * Drives a render set through the measurement label of its dependent axis and checks the undo
 * steps that result. A test emits a label signal or calls the axis slot behind it; the request
 * reaches the set that owns the axis, which changes its measurements, unit or calculation and
 * pushes commands on the main undo stack. State() condenses the set into one string, compared
 * after the request and again after undoing. SetUp must have bound the axis bundle and created the
 * label before requests can be sent.
 */
#include "DataAdapters/ZDataAdapterDescriptor.h"
#include "DataAdapters/ZQuickCalcAdapter.h"
#include "Plot/ZDataSelectorGraphicsItem.h"
#include "Render/RenderSets/ZRenderSetLookups.h"
#include "Render/UndoCommands/ZRedoUndoRenderSetDependentMeasurementChange.h"
#include "Render/UndoCommands/ZRedoUndoRenderSetUnitOfMeasureChange.h"
#include "RenderSetTestSupport.h"

#include <QUndoStack>
#include <functional>
#include <gtest/gtest.h>

namespace {

// A dependent axis with the measurement label the application's axes have.
class LabelledDependentAxis : public ZLinearAxis
{
public:
    explicit LabelledDependentAxis(ZPlotArea* plotArea)
        : ZLinearAxis(plotArea, plotArea, plotArea, false, true)
    {
    }
    // SetUp casts the axis's selector to this type; with another type the label would be null and
    // no request could be emitted.
    QGraphicsWidget* CreateDataSelector() override { return new ZDataSelectorGraphicsItem(this, 0, false); }
};

// The fixture's plot with a second dependent axis, labelled, that the
// render set owns; the set shows Position in unit 0x200.
class RenderSetAxisRequests : public ::testing::Test, public RenderSetFixture
{
protected:
    void SetUp() override
    {
        position = AddMeasurement(QStringLiteral("Position"), {{"Run 1", 1}});
        velocity = AddMeasurement(QStringLiteral("Velocity"), {{"Run 1", 1}});
        labelled = new LabelledDependentAxis(plot.get());
        // The unit and token are filled in before the axis gets the bundle and builds its label,
        // so both start out from Position in 0x200.
        labelledBundle.units[1] = 0x200;
        labelledBundle.tokens[1] = position->GetDataToken();
        labelled->SetDataBundle(&labelledBundle);
        labelled->InitializeDataSelector();
        plot->AddDependentAxis(labelled, ZAxisUsage(plot.get(), ZAxisUsage::LeftDependent, -1));
        // Moves the set from the fixture's plain axis to the labelled one, so that requests from
        // this label concern the set.
        set->SetDependentAxis(labelled);
        set->AddDataTokenSimple(position->GetDataToken(), true);
        label = qobject_cast<ZDataSelectorGraphicsItem*>(labelled->GetDataSelector());
    }
    // labelledBundle is a member of this class and is destroyed before the fixture's destructor
    // resets the plot. The axis has to let go of it first, or it would be left pointing at a dead
    // bundle.
    void TearDown() override { labelled->SetDataBundle(nullptr); }

    // The set's measurements by name, and the dependent unit.
    QString State() const
    {
        // Names are joined by commas and the unit is written in hexadecimal, as in
        // "Position,Velocity in 200". A set without measurements gives " in 200", with the leading
        // blank.
        QStringList names;
        for (const ZDataToken& token : set->GetDataTokens())
            names.append(ZRenderSetLookups::MeasurementName(token));
        return names.join(QLatin1Char(',')) +
               QStringLiteral(" in %1").arg(set->GetDependentUnitType(), 0, 16);
    }
    static QUndoStack* Stack() { return ZUndoStack::Instance()->GetMainStack(); }
    static const QUndoCommand* TopStep()
    {
        // A step may be pushed as a macro, in which case its first child is the command of
        // interest. On an empty stack the index is -1, for which QUndoStack returns null, and null
        // is passed on.
        const QUndoCommand* top = Stack()->command(Stack()->count() - 1);
        return top && top->childCount() > 0 ? top->child(0) : top;
    }

    FakeAxisDataBundle labelledBundle;
    LabelledDependentAxis* labelled = nullptr;
    ZDataSelectorGraphicsItem* label = nullptr;
    FakeRunMeasurement* position = nullptr;
    FakeRunMeasurement* velocity = nullptr;
};

TEST_F(RenderSetAxisRequests, EachLabelRequestIsAnUndoStepOfTheSet)
{
    ASSERT_NE(label, nullptr);
    ASSERT_EQ(State(), QStringLiteral("Position in 200"));

    struct Case
    {
        const char* name;
        std::function<void()> request;
        // The number of entries expected on the undo stack, which is also how many undos lead back
        // to the start.
        int steps;
        const char* after;
        // The kind of the pushed step, checked on the top step.
        std::function<bool(const QUndoCommand*)> isExpectedStep;
    };
    // With true the step must have started from Position, with false from something else.
    const auto isMeasurementChange = [this](bool fromPosition) {
        return [this, fromPosition](const QUndoCommand* step) {
            auto* change = dynamic_cast<const ZRedoUndoRenderSetDependentMeasurementChange*>(step);
            return change &&
                   (change->GetPreviousDependentToken() == position->GetDataToken()) == fromPosition;
        };
    };
    const auto isUnitChange = [](const QUndoCommand* step) {
        auto* change = dynamic_cast<const ZRedoUndoRenderSetUnitOfMeasureChange*>(step);
        return change && change->GetPreviousUnitType() == 0x200;
    };
    // The text is read from the stack's top entry and the passed step is ignored, since TopStep
    // may hand over a macro's child instead of the entry that carries the text.
    const auto hasText = [](QString text) {
        return [text](const QUndoCommand*) { return Stack()->text(Stack()->count() - 1) == text; };
    };
    ZDataAdapterDescriptor squareRoot;
    squareRoot.type = ZQuickCalcAdapter::AdapterType;
    squareRoot.parameter1 = 3;
    ZDataToken velocityToken = velocity->GetDataToken();
    ZDataToken positionToken = position->GetDataToken();
    // Each case starts from Position in 0x200. The flag of ReplaceMeasurement changes how the
    // token pair is read: with false Velocity takes Position's place, with true the same pair
    // pushes no step and leaves Position shown. A null check means that only the step count and
    // the state are compared.
    const Case cases[] = {
        {"pick", [&] { emit label->UserRequestMeasurementChange(label, velocityToken); }, 1,
         "Velocity in 200", isMeasurementChange(true)},
        {"unit", [&] { emit label->UserRequestUnitChange(label, 0x201); }, 1, "Position in 201",
         isUnitChange},
        {"remove", [&] { emit label->UserRequestRemoveMeasurement(label, positionToken); }, 1, " in 200",
         hasText(QStringLiteral("ZRS Render Set Removing Data For Position, 1 Data Sets"))},
        {"add", [&] { emit label->UserRequestAddMeasurement(label, velocityToken); }, 1,
         "Position,Velocity in 200", nullptr},
        {"replace", [&] { emit label->ReplaceMeasurement(label, velocityToken, positionToken, false); }, 1,
         "Velocity in 200", isMeasurementChange(true)},
        {"replace reversed",
         [&] { emit label->ReplaceMeasurement(label, velocityToken, positionToken, true); }, 0,
         "Position in 200", nullptr},
        // Adding the new source and removing the old: one step each.
        {"replace added",
         [&] { emit label->ReplaceAddedMeasurement(label, velocityToken, positionToken, false); }, 2,
         "Velocity in 200", nullptr},
        // A square root (quick calculation 3) on the shown column.
        {"quick calculation", [&] { labelled->SlotUserRequestAdapterChange(label, squareRoot); }, 1,
         "Position in 200", hasText(QStringLiteral("ZRS Change Dependent QuickCalc from 'Position' to 'Position'"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The bundle is shared by the cases, and a measurement pick starts from the axis token, so
        // it is put back to Position before each request.
        labelledBundle.tokens[1] = position->GetDataToken();
        UndoStackOn undo;
        c.request();
        // Must stop the test on a mismatch, because the undo loop below relies on exactly this
        // many steps.
        ASSERT_EQ(undo.Steps(), c.steps);
        EXPECT_EQ(State(), QString::fromLatin1(c.after));
        if (c.isExpectedStep) {
            EXPECT_TRUE(c.isExpectedStep(TopStep()));
        }
        // "replace added" needs two undos, one for the added source and one for the removed one;
        // the other requests need one or none.
        for (int i = 0; i < c.steps; ++i)
            Stack()->undo();
        EXPECT_EQ(State(), QStringLiteral("Position in 200"));
    }
}

TEST_F(RenderSetAxisRequests, AMeasurementPickFromTheLabelStartsFromTheAxisToken)
{
    UndoStackOn undo;
    // The axis names another column than the set's first measurement: the
    // step starts from what the axis shows.
    FakeRunMeasurement* force = AddMeasurement(QStringLiteral("Force"), {{"Run 1", 1}});
    // Only the axis token changes; the set itself still shows Position. The two now disagree,
    // which reveals the one the step starts from.
    labelledBundle.tokens[1] = force->GetDataToken();
    ZDataToken picked = velocity->GetDataToken();
    labelled->SlotUserRequestMeasurementChange(label, picked);
    auto* change = dynamic_cast<const ZRedoUndoRenderSetDependentMeasurementChange*>(TopStep());
    ASSERT_NE(change, nullptr);
    // Position here would mean that the step was built from the set's first measurement, and
    // undoing it would return to a column the axis did not show.
    EXPECT_TRUE(change->GetPreviousDependentToken() == force->GetDataToken());
}

} // namespace
