#pragma once

#include "Plot/ZScaleState.h"

#include <QPointer>
#include <QUndoCommand>
#include <memory>

class ZLinearAxis;
class ZRenderSet;

// An undo step on one render set that puts both of its axes back as they
// were when the step was built. The set is held weakly: a set that is gone
// is skipped, and so is an axis that is gone.
class ZRenderSetAxesStep : public QUndoCommand
{
protected:
    // Remembers the set and the scales of its axes now (nothing for null).
    explicit ZRenderSetAxesStep(ZRenderSet* set);

    // The set, or null once it is gone.
    ZRenderSet* GetRenderSet() const;
    // Both axes back to the scales remembered at construction.
    void RestoreAxes();
    // Remembers the scales the axes have now as the step's after-state.
    void CaptureAxesAfter();
    // Both axes to the after-state; false (nothing changed) before one was
    // captured.
    bool ReapplyAxesAfter();

private:
    std::weak_ptr<ZRenderSet*> m_set;
    QPointer<ZLinearAxis> m_dependentAxis;
    QPointer<ZLinearAxis> m_independentAxis;
    ZScaleState m_dependentBefore;
    ZScaleState m_independentBefore;
    ZScaleState m_dependentAfter;
    ZScaleState m_independentAfter;
    bool m_hasAfter = false;
};
