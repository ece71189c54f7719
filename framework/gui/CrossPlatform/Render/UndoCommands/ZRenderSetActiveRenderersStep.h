#pragma once

#include "Render/RenderSets/ZRenderSet.h"

#include <QList>
#include <QPointer>
#include <QUndoCommand>
#include <memory>

class ZTwoDimensionDataRender;

// An undo step on the renderers of one render set whose active flag was set
// when the step was built. The set is held weakly and the renderers by
// guarded pointers: a set or a renderer that is gone is skipped.
class ZRenderSetActiveRenderersStep : public QUndoCommand
{
protected:
    // Remembers the set and its active renderers now (nothing for null).
    ZRenderSetActiveRenderersStep(ZRenderSet* set, const QString& text);

    // The set, or null once it is gone.
    ZRenderSet* GetRenderSet() const;
    // The renderers remembered at construction that still exist, in order.
    ZRenderSet::RendererList GetLiveRenderers() const;

private:
    std::weak_ptr<ZRenderSet*> m_set;
    QList<QPointer<ZTwoDimensionDataRender>> m_renderers;
};
