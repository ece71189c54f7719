// Drives a render set's undo steps from a script over a small repository of
// two measurements with two runs each: adding and removing measurements and
// runs, switching the dependent measurement (plainly or keeping the others),
// adapter and unit changes, curve fits added, removed, shown and hidden,
// undo, redo, clearing the stack, runs deleted and undeleted under their
// renderers, and renderers destroyed by another hand, with recording
// switched on or off. After every step each renderer has exactly one holder
// (the set or one step) and is its owner, no renderer on the plot is left
// without one, and each curve fit stands in one renderer, kept aside by
// exactly one step when it is not shown; ASan and LSan catch the rest.
#include "DataAdapters/ZDataAdapterDescriptor.h"
#include "Render/PlotArea/ZPlotArea.h"
#include "Render/UndoCommands/ZRedoUndoRenderSetAddRemoveCurveFit.h"
#include "Render/UndoCommands/ZRedoUndoRenderSetMeasurementChange.h"
#include "Render/UndoCommands/ZRedoUndoRenderSetUnitOfMeasureChange.h"
#include "Render/UndoCommands/ZRenderSetRedoUndoAddOrRemoveRenderer.h"
#include "framework/gui/CrossPlatform/Render/RenderSetTestSupport.h"
#include "support/OffscreenApplication.h"

#include <QApplication>
#include <QGraphicsItem>
#include <QSet>
#include <QUndoStack>

#include <cstdint>
#include <cstdlib>

namespace {

using FuzzSupport::Check;

// The renderers a step holds, whichever kind of holder it is.
QList<ZTwoDimensionDataRender*> HeldBy(const QUndoCommand* step, ITwoDimensionDataRendererOwner*& owner)
{
    if (auto* holder = dynamic_cast<const ZRenderSetRedoUndoAddOrRemoveRenderer*>(step)) {
        owner = const_cast<ZRenderSetRedoUndoAddOrRemoveRenderer*>(holder);
        return holder->GetHeldRenderers() + holder->GetHeldDeletedRenderers();
    }
    if (auto* change = dynamic_cast<const ZRedoUndoRenderSetMeasurementChange*>(step)) {
        owner = const_cast<ZRedoUndoRenderSetMeasurementChange*>(change);
        return change->GetHeldOldRenderers() + change->GetHeldOldDeletedRenderers() +
               change->GetHeldNewRenderers() + change->GetHeldNewDeletedRenderers();
    }
    owner = nullptr;
    return {};
}

void EnsureApplication()
{
    FuzzSupport::EnsureOffscreenApplication("RenderSetUndoFuzz");
}

// Every renderer stands once: in the set's lists owned by the set, or held
// by one step that owns it.
void CheckOwners(ZRenderSet* set)
{
    QSet<ZTwoDimensionDataRender*> seen;
    const auto note = [&seen](ZTwoDimensionDataRender* renderer, ITwoDimensionDataRendererOwner* holder) {
        Check(renderer != nullptr);
        Check(!seen.contains(renderer));
        seen.insert(renderer);
        Check(renderer->GetRendererOwner() == holder);
    };
    for (ZTwoDimensionDataRender* renderer :
         set->GetActiveRenderers() + set->GetSetAsideRenderers() + set->GetDeletedDataRenderers())
        note(renderer, set);
    QUndoStack* stack = ZUndoStack::Instance()->GetMainStack();
    QSet<ZCurveFitDisplayItem*> keptAside;
    for (int i = 0; stack && i < stack->count(); ++i) {
        const QUndoCommand* command = stack->command(i);
        QList<const QUndoCommand*> steps{command};
        for (int c = 0; c < command->childCount(); ++c)
            steps.append(command->child(c));
        for (const QUndoCommand* step : steps) {
            ITwoDimensionDataRendererOwner* owner = nullptr;
            for (ZTwoDimensionDataRender* renderer : HeldBy(step, owner))
                note(renderer, owner);
            if (auto* fits = dynamic_cast<const ZRedoUndoRenderSetAddRemoveCurveFit*>(step)) {
                for (ZCurveFitDisplayItem* item : fits->GetHeldCurveFits()) {
                    Check(!keptAside.contains(item));
                    keptAside.insert(item);
                }
            }
        }
    }
    // No renderer on the plot is left without a holder.
    if (ZPlotArea* plot = set->GetPlotArea()) {
        for (QGraphicsItem* child : plot->GetDataArea()->childItems()) {
            if (auto* renderer = dynamic_cast<ZTwoDimensionDataRender*>(child))
                Check(seen.contains(renderer));
        }
    }
    // Every fit stands in one renderer's lists; those set aside are kept by one step.
    QSet<ZCurveFitDisplayItem*> fits;
    for (ZTwoDimensionDataRender* renderer : seen) {
        for (ZCurveFitDisplayItem* item : renderer->GetCurveFitItems() + renderer->GetCurveFitsSetAside()) {
            Check(!fits.contains(item));
            fits.insert(item);
        }
        for (ZCurveFitDisplayItem* item : renderer->GetCurveFitsSetAside())
            Check(keptAside.remove(item));
    }
    Check(keptAside.isEmpty());
}

// A renderer of the set or of a step, picked by the byte; null when none.
ZTwoDimensionDataRender* PickRenderer(ZRenderSet* set, uint8_t pick)
{
    QList<ZTwoDimensionDataRender*> all =
        set->GetActiveRenderers() + set->GetSetAsideRenderers() + set->GetDeletedDataRenderers();
    if (QUndoStack* stack = ZUndoStack::Instance()->GetMainStack()) {
        for (int i = 0; i < stack->count(); ++i) {
            const QUndoCommand* command = stack->command(i);
            for (int c = -1; c < command->childCount(); ++c) {
                const QUndoCommand* step = c < 0 ? command : command->child(c);
                ITwoDimensionDataRendererOwner* owner = nullptr;
                all += HeldBy(step, owner);
            }
        }
    }
    return all.isEmpty() ? nullptr : all.at(pick % all.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    EnsureApplication();
    if (size > 256)
        return 0;
    size_t position = 0;
    const auto next = [&]() -> uint8_t { return position < size ? data[position++] : 0; };
    ZUndoStack::Initialize((next() & 1) != 0);
    {
        RenderSetFixture fixture;
        fixture.plot->SetBehaviorWhenNewDataSetAdded(ZRenderSet::ShowAll);
        FakeRunMeasurement* measurements[2] = {
            fixture.AddMeasurement(QStringLiteral("Position"), {{"Run 1", 1}, {"Run 2", 1}}),
            fixture.AddMeasurement(QStringLiteral("Velocity"), {{"Run 1", 1}, {"Run 2", 1}})};
        fixture.set->makeFittingRenderers = true;
        ZRenderSet* set = fixture.set;
        ZUndoStack* stack = ZUndoStack::Instance();
        while (position < size) {
            const uint8_t operation = next();
            const uint8_t argument = next();
            FakeRunMeasurement* measurement = measurements[argument & 1];
            const ZDataToken token = (argument & 2) && !measurement->runs.empty()
                                         ? measurement->RunToken(measurement->runs.front().get())
                                         : measurement->GetDataToken();
            switch (operation % 13) {
            case 0:
                set->AddDataSet(token);
                break;
            case 1:
                set->UserRequestRemoveMeasurement(fixture.axis, token);
                break;
            case 2:
                stack->Undo();
                break;
            case 3:
                stack->Redo();
                break;
            case 4:
                stack->Clear();
                break;
            case 5:
                if (ZTwoDimensionDataRender* renderer = PickRenderer(set, argument >> 2)) {
                    if (ITwoDimensionDataRendererOwner* owner = renderer->GetRendererOwner())
                        owner->RendererDataSetDeleted(renderer);
                }
                break;
            case 6:
                if (ZTwoDimensionDataRender* renderer = PickRenderer(set, argument >> 2)) {
                    if (ITwoDimensionDataRendererOwner* owner = renderer->GetRendererOwner())
                        owner->RendererDataSetUndeleted(renderer);
                }
                break;
            case 7:
                stack->Push(
                    new ZRedoUndoRenderSetUnitOfMeasureChange(set, 0x200 + (argument & 3), QString()));
                break;
            case 8:
                delete PickRenderer(set, argument >> 2);
                break;
            case 9:
                set->UserRequestDependentMeasurementChange(measurement->GetDataToken(), (argument & 4) != 0);
                break;
            case 11:
                set->RequestCurveFitChange((argument >> 2) & 3, (argument & 1) != 0, false);
                break;
            case 12:
                set->RequestCurveFitVisibility((argument & 1) != 0);
                break;
            default:
                set->UserRequestAdapterChange(
                    argument & 4 ? ZDataAdapterDescriptor::MakeOffsetAdapterDescriptor(argument)
                                 : ZDataAdapterDescriptor::MakeAdapterDescriptorForType(1007));
                break;
            }
            CheckOwners(set);
        }
        stack->Clear();
        CheckOwners(set);
    }
    ZUndoStack::DestroyInstance();
    return 0;
}
