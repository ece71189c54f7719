#pragma once

#include "Render/UndoCommands/ZRedoUndoRenderSetMeasurementChange.h"

// Switches a render set to another dependent measurement. The first redo
// takes the old measurement's renderers out of the set and holds them,
// gives a plot without an independent measurement the natural one of the new
// data, and adds the new measurement with fresh renderers (for the runs of
// the plot owner's list when it keeps one); with keepOthers the runs of the
// other measurements the set showed are added back. Undo holds the new
// renderers, returns the old ones with their shown and active states, the
// independent measurement and both axes as they were when the step was
// built. A later redo returns the very same new renderers and the ranges seen
// just before the undo; nothing is created again.
class ZRedoUndoRenderSetDependentMeasurementChange : public ZRedoUndoRenderSetMeasurementChange
{
public:
    // previousDependent: the dependent token the change starts from, told to
    // the plot area on undo. newName: the new measurement's name.
    ZRedoUndoRenderSetDependentMeasurementChange(ZRenderSet* set, const ZDataToken& newToken,
                                                 const ZDataToken& previousDependent, const QString& newName,
                                                 bool keepOthers);

    void redo() override;
    void undo() override;

    const ZDataToken& GetPreviousDependentToken() const { return m_previousDependentToken; }

private:
    // The independent measurement that pairs with the new data, read through
    // a bundle made for the purpose; the null token when none can be made.
    ZDataToken FindNaturalIndependent(ZRenderSet& set) const;

    ZDataToken m_previousDependentToken;
    bool m_keepOthers = false;
};
