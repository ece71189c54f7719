#pragma once

#include <QMap>
#include <QStringList>

// Which entries of a plot's curve-fit menu are ticked (by menu index) and
// whether the menu is switched on, which the plot reports as its
// show-curve-fits state.
struct ZCurveFitSelections
{
    QStringList names;
    QMap<int, bool> checked;
    bool enabled = false;
    int currentIndex = -1;

    bool operator==(const ZCurveFitSelections& other) const
    {
        return names == other.names && checked == other.checked && enabled == other.enabled &&
               currentIndex == other.currentIndex;
    }
    bool operator!=(const ZCurveFitSelections& other) const { return !(*this == other); }
};
