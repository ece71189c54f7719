#pragma once

#include "Render/RenderSets/ZRenderSet.h"

// The user's requests to a render set, each turned into undo steps: adding,
// removing and changing its measurements, unit and adapter changes, bulk
// property changes and curve-fit changes of its active renderers, with the
// texts those steps are named by. GUI thread only.
class ZRenderSetRequests
{
public:
    explicit ZRenderSetRequests(ZRenderSet& owner);
    ZRenderSetRequests(const ZRenderSetRequests&) = delete;
    ZRenderSetRequests& operator=(const ZRenderSetRequests&) = delete;

    // The texts of adding and removing a measurement or one of its runs.
    QString GetAddingText(const ZDataToken& token) const;
    QString GetRemovalText(const ZDataToken& token) const;
    // The name the set's first measurement shows under the descriptor's
    // quick calculation.
    QString GetQuickCalcName(const ZDataAdapterDescriptor& descriptor) const;

    // A macro named by the adding text: a measurement the set shows gets the
    // run added at once (inside the macro), another one an add step.
    void AddDataSet(const ZDataToken& token);
    // A macro named by the removal text holding the removal step.
    void RemoveMeasurement(const ZDataToken& token);
    void ChangeDependentMeasurement(const ZDataToken& newToken, const ZDataToken& current, bool keepOthers);
    void ChangeIndependentMeasurement(const ZDataToken& newToken, const ZDataToken& replaced);
    // Named by the unit's localised name.
    void ChangeUnit(int unitType);
    void ChangeAdapter(const ZDataAdapterDescriptor& descriptor);
    // The change in a macro named from and to the quick calculation.
    void ChangeAdapterFromAxis(const ZDataAdapterDescriptor& descriptor);
    // Adds addToken when the set lacks it, then removes removeToken when the
    // set has it.
    void ReplaceAddedMeasurement(ZLinearAxis* axis, const ZDataToken& addToken,
                                 const ZDataToken& removeToken);

    // One undo step per active renderer that takes part in bulk changes.
    void SetShowAreaUnderCurve(bool show);
    // choices: 0 minimum, 1 maximum, 2 mean, 3 standard deviation.
    void SetStatisticsDisplay(bool show, const QList<int>& choices, bool undoable);
    // Every active renderer matching the token whose show state differs
    // gets it, through an undo step when undoable.
    void SetRendererVisibility(const ZDataToken& token, bool show, bool undoable);
    // One undo step each, over the renderers whose active flag is set now.
    void RequestCurveFitChange(int fitType, bool add, bool option);
    void RequestCurveFitVisibility(bool show);

private:
    ZRenderSet& m_set;
};
