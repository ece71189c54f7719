#pragma once

#include "Render/PlotArea/ZPlotArea.h"

// Which axes a plot area has and where: the dependent axes in a left and a
// right list, the independent axis below, and their coming and going —
// added at an index, taken off (the caller owns the axis then), added on
// the side with fewer axes or deleted as one undo step with their render
// set, forgotten when they die behind the plot's back. GUI thread only.
class ZPlotAreaAxes
{
public:
    explicit ZPlotAreaAxes(ZPlotArea& owner);
    ZPlotAreaAxes(const ZPlotAreaAxes&) = delete;
    ZPlotAreaAxes& operator=(const ZPlotAreaAxes&) = delete;

    void AddDependent(ZLinearAxis* axis, const ZAxisUsage& usage);
    ZLinearAxis* RemoveDependent(const ZAxisUsage& usage);
    // A new axis and its render set on the emptier side, one undo step.
    void AddDependentOnEmptierSide();
    // False, and nothing done, for the last dependent axis or an axis that
    // is not a dependent one.
    bool DeleteDependent(ZLinearAxis* axis);
    ZAxisUsage FindUsage(ZLinearAxis* axis) const;
    ZLinearAxis* GetDependent(int role, int index) const;
    ZAxisUsage UsageForSide(int side) const;
    void SetIndependent(ZLinearAxis* axis);
    void DeleteIndependent();
    void SetDependentSnapToZero(bool snap);
    // Whether any dependent axis has the focus, is hovered or has its
    // scaling locked.
    bool AnyDependent(bool (*test)(const ZLinearAxis&)) const;
    void Forget(ZLinearAxis* axis);

private:
    // Lays out, or tells the owner of the change; false when the owner
    // deleted the plot area meanwhile.
    bool LayOutAfter(const ZAxisUsage& usage, bool added);

    ZPlotArea& m_plot;
};
