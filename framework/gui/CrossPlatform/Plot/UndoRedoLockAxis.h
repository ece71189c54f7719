#pragma once

#include <QPointer>
#include <QUndoCommand>

class IAxisPlotArea;
class ZLinearAxis;

// Locks or unlocks an axis's translation or its scaling; undo sets the
// opposite and gives the plot area back its shared origin and scale locks.
class UndoRedoLockAxis : public QUndoCommand
{
public:
    enum Lock
    {
        Translation,
        Scaling,
    };

    UndoRedoLockAxis(Lock which, IAxisPlotArea* plot, ZLinearAxis* axis, bool lock, bool originLocked,
                     bool scalesLocked);

    void redo() override;
    void undo() override;

private:
    void Apply(bool locked);

    Lock m_which;
    IAxisPlotArea* m_plot;
    QPointer<QObject> m_axis;
    bool m_lock;
    bool m_originLocked;
    bool m_scalesLocked;
};

// The translation lock of an axis as an undo step.
class UndoRedoLockAxisTranslation : public UndoRedoLockAxis
{
public:
    UndoRedoLockAxisTranslation(IAxisPlotArea* plot, ZLinearAxis* axis, bool lock, bool originLocked,
                                bool scalesLocked)
        : UndoRedoLockAxis(Translation, plot, axis, lock, originLocked, scalesLocked)
    {
    }
};

// The scaling lock of an axis as an undo step.
class UndoRedoLockAxisScaling : public UndoRedoLockAxis
{
public:
    UndoRedoLockAxisScaling(IAxisPlotArea* plot, ZLinearAxis* axis, bool lock, bool originLocked,
                            bool scalesLocked)
        : UndoRedoLockAxis(Scaling, plot, axis, lock, originLocked, scalesLocked)
    {
    }
};
