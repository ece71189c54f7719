#pragma once

#include "Render/PlotArea/ZPlotArea.h"

// How a plot area's axes move together: the other dependent axes follow a
// dependent axis's new range or translation (translation-locked ones keep
// still) and copy its scale when it changed quietly; a drag on the data
// area translates every unlocked axis of its direction; the undo steps of a
// gesture are pushed when the drag ends and dropped on a plain click. The
// grid follows each move. GUI thread only.
class ZPlotAreaAxisMoves
{
public:
    explicit ZPlotAreaAxisMoves(ZPlotArea& owner);
    ZPlotAreaAxisMoves(const ZPlotAreaAxisMoves&) = delete;
    ZPlotAreaAxisMoves& operator=(const ZPlotAreaAxisMoves&) = delete;

    // type: ZLinearAxis::RangeChangedType or TranslatedType.
    void FollowDependent(int type, ZLinearAxis* axis);
    void CopyScaleOf(ZLinearAxis* axis);
    // True when any axis moved; each moved axis's pending step records the
    // state after the move.
    bool TranslateByPixels(double pixels, bool independent);
    void PushPendingChanges();
    void DiscardPendingChanges();

private:
    QList<ZLinearAxis*> AllAxes() const;

    ZPlotArea& m_plot;
};
