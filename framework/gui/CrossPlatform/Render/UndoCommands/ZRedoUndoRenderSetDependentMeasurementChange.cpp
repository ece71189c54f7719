/*
 * Exchanges the renderers of two measurements in one render set, using the hold and give-back
 * helpers of the base class. Redo parks the old renderers, then either builds new ones (first
 * time) or returns those an earlier undo parked. Undo parks the new ones and hands the old ones
 * back. In both directions the independent token is settled before the axis ranges are restored,
 * and the plot area is told of the dependent token last.
 */
#include "Render/UndoCommands/ZRedoUndoRenderSetDependentMeasurementChange.h"

#include "Render/Contracts/IRenderSetBundle.h"
#include "Render/Contracts/IRenderSetOwner.h"
#include "Render/PlotArea/ZPlotArea.h"
#include "Render/RenderSets/ZRenderSet.h"
#include "Render/RenderSets/ZRenderSetLookups.h"
#include "Render/TwoDimension/ZTwoDimensionDataRender.h"

ZRedoUndoRenderSetDependentMeasurementChange::ZRedoUndoRenderSetDependentMeasurementChange(
    ZRenderSet* set, const ZDataToken& newToken, const ZDataToken& previousDependent, const QString& newName,
    bool keepOthers)
    : ZRedoUndoRenderSetMeasurementChange(set, newToken, ZDataToken::DefaultToken(), newName),
      m_previousDependentToken(previousDependent), m_keepOthers(keepOthers)
{
    // The default token passed to the base makes it read the independent token from the set
    // itself.
    BuildText(ZRenderSetUITextProvider::ChangeDependentAxis,
              ZRenderSetUITextProvider::ChangeDependentAxisShowing, GetDependentAxisLabel());
}

ZDataToken ZRedoUndoRenderSetDependentMeasurementChange::FindNaturalIndependent(ZRenderSet& set) const
{
    // The bundle is a scratch object that dies on return: the new token goes in as input 1, and
    // the partner the bundle finds for it is read from input 0.
    std::unique_ptr<IRenderSetBundle> bundle = set.CreateDataBundle();
    if (!bundle)
        return ZDataToken::DefaultToken();
    bundle->HoldInputs();
    bundle->SetInputToken(1, GetNewToken());
    bundle->BindNaturalIndependentInput();
    return bundle->GetInputToken(0);
}

void ZRedoUndoRenderSetDependentMeasurementChange::redo()
{
    ZRenderSet* set = GetRenderSet();
    if (!set)
        return;
    TakeOldFromSet(*set);
    // Must be read before GiveNewToSet, which clears the flag. It is true until an undo has parked
    // the new renderers, and so selects between creating renderers and reusing them.
    const bool first = !HoldsNew();
    if (!first)
        GiveNewToSet(*set);

    // A plot without an independent measurement gets the one that pairs
    // with the new data, on every redo.
    if (GetPreviousIndependentToken().GetEUID().isNull() && !GetNewToken().GetEUID().isNull()) {
        SetNaturalIndependentToken(FindNaturalIndependent(*set));
        if (ZPlotArea* plotArea = set->GetPlotArea())
            plotArea->SetIndependentMeasurement(GetNaturalIndependentToken());
        set->SetIndependentToken(GetNaturalIndependentToken(), true);
    }

    // An empty set (a new one) has no measurement to add.
    if (!GetNewToken().GetEUID().isNull())
        set->AddDataToken(GetNewToken(), first, IsOwnerListValid(), GetOwnerDataSets(), false);

    if (!first) {
        // The ranges come last, after the token changes above, so that what the user saw before
        // the undo is what remains.
        RestoreAfter();
    } else if (m_keepOthers) {
        // The runs of the other measurements come back beside the new one,
        // as part of this step (so that its undo takes them too).
        for (ZTwoDimensionDataRender* renderer : GetHeldOldRenderers()) {
            // The replaced measurement is skipped. With A and B shown and A, the set's first
            // token, replaced by C, the held renderers of A match and are passed over, while those
            // of B have their tokens added beside C.
            const ZDataToken token = renderer->GetToken();
            if (!ZRenderSetLookups::TokensMatch(GetReplacedToken(), token))
                set->AddDataToken(token, true, false, ZAvailableDataSetList(), false);
        }
    }
    if (IRenderSetOwner* owner = set->GetPlotArea())
        owner->OnRenderSetDependentMeasurementChanged(set, GetNewToken());
}

void ZRedoUndoRenderSetDependentMeasurementChange::undo()
{
    ZRenderSet* set = GetRenderSet();
    if (!set)
        return;
    // The ranges are noted while the new renderers are still in the set; a later redo restores
    // them.
    CaptureAfter();
    TakeNewFromSet(*set);
    if (ZPlotArea* plotArea = set->GetPlotArea())
        plotArea->SetIndependentMeasurement(GetPreviousIndependentToken());
    // Plot area and set each get the previous independent token, which also takes back a natural
    // one that redo put in.
    set->SetIndependentToken(GetPreviousIndependentToken(), true);
    GiveOldToSet(*set);
    RestoreBefore();
    if (IRenderSetOwner* owner = set->GetPlotArea())
        owner->OnRenderSetDependentMeasurementChanged(set, m_previousDependentToken);
}
