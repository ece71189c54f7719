#pragma once

#include "Plot/ZScaleState.h"

#include <QPointer>
#include <QUndoCommand>

class ZLinearAxis;

// Records one change of an axis's scale state (a drag, key, wheel step or a
// plot-area change). The change has already happened when the command is
// pushed, so its first redo leaves the axis alone. Consecutive mergeable
// commands of one axis and kind fold into one step.
class UndoLinearAxisChange : public QUndoCommand
{
public:
    static constexpr int kId = 727;

    UndoLinearAxisChange(ZLinearAxis* axis, bool translate, bool mergeable);

    int id() const override { return kId; }
    void redo() override;
    void undo() override;
    bool mergeWith(const QUndoCommand* other) override;

    // False when neither end of the range moved since the before state.
    bool CaptureAfterState();
    bool RefreshBeforeState();
    void ZoomAboutPixel(double factor, int pixel, bool notify);
    void NotifyRangeChanged();

    ZLinearAxis* GetAxis() const;
    const ZScaleState& GetBeforeState() const { return m_before; }
    const ZScaleState& GetAfterState() const { return m_after; }
    void SetBeforeState(const ZScaleState& state) { m_before = state; }
    void SetAfterState(const ZScaleState& state) { m_after = state; }
    bool IsTranslate() const { return m_translate; }

private:
    bool RangeUnchanged() const;

    // Guarded: an axis may go while its command still sits on the stack.
    QPointer<QObject> m_axis;
    bool m_undone = false;
    bool m_translate = false;
    bool m_mergeable = false;
    bool m_scalesLocked = false;
    ZScaleState m_before;
    ZScaleState m_after;
};
