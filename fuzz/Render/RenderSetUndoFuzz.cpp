// Drives a render set's undo steps from a script over a small repository of
// two measurements with two runs each: adding and removing measurements and
// runs, unit changes, undo, redo, clearing the stack, runs deleted and
// undeleted under their renderers, and renderers destroyed by another hand,
// with recording switched on or off. After every step each renderer has
// exactly one holder (the set or one step) and is its owner; ASan and LSan
// catch the rest.
#include "Render/ZRedoUndoRenderSetUnitOfMeasureChange.h"
#include "Render/ZRenderSetRedoUndoAddOrRemoveRenderer.h"
#include "framework/gui/CrossPlatform/Render/RenderSetTestSupport.h"
#include "support/OffscreenApplication.h"

#include <QApplication>
#include <QSet>
#include <QUndoStack>

#include <cstdint>
#include <cstdlib>

namespace {

using FuzzSupport::Check;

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
    if (!stack)
        return;
    for (int i = 0; i < stack->count(); ++i) {
        const QUndoCommand* command = stack->command(i);
        QList<const QUndoCommand*> steps{command};
        for (int c = 0; c < command->childCount(); ++c)
            steps.append(command->child(c));
        for (const QUndoCommand* step : steps) {
            auto* holder = dynamic_cast<const ZRenderSetRedoUndoAddOrRemoveRenderer*>(step);
            if (!holder)
                continue;
            auto* owner = const_cast<ZRenderSetRedoUndoAddOrRemoveRenderer*>(holder);
            for (ZTwoDimensionDataRender* renderer :
                 holder->GetHeldRenderers() + holder->GetHeldDeletedRenderers())
                note(renderer, owner);
        }
    }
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
                if (auto* holder = dynamic_cast<const ZRenderSetRedoUndoAddOrRemoveRenderer*>(step))
                    all += holder->GetHeldRenderers() + holder->GetHeldDeletedRenderers();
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
        ZRenderSet* set = fixture.set;
        ZUndoStack* stack = ZUndoStack::Instance();
        while (position < size) {
            const uint8_t operation = next();
            const uint8_t argument = next();
            FakeRunMeasurement* measurement = measurements[argument & 1];
            const ZDataToken token = (argument & 2) && !measurement->runs.empty()
                                         ? measurement->RunToken(measurement->runs.front().get())
                                         : measurement->GetDataToken();
            switch (operation % 9) {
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
                        owner->RendererDataSetRemoved(renderer);
                }
                break;
            case 6:
                if (ZTwoDimensionDataRender* renderer = PickRenderer(set, argument >> 2)) {
                    if (ITwoDimensionDataRendererOwner* owner = renderer->GetRendererOwner())
                        owner->RendererRestored(renderer);
                }
                break;
            case 7:
                stack->Push(
                    new ZRedoUndoRenderSetUnitOfMeasureChange(set, 0x200 + (argument & 3), QString()));
                break;
            default:
                delete PickRenderer(set, argument >> 2);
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
