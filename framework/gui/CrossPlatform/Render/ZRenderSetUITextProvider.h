#pragma once

#include <QString>

// The fixed texts of a render set's undo steps (never translated through
// the string tables). A derived render set may return others.
class ZRenderSetUITextProvider
{
public:
    enum Text
    {
        UnknownDependentAxis = 1,
        UnknownIndependentAxis = 2,
        DependentAxisNotAvailable = 3,
        IndependentAxisNotAvailable = 4,
        PlotAreaNotAvailable = 5,
        AdjustScalesToFitData = 6,
        UnknownDataSource = 7,
        RenderSetCreation = 8,
        RenderSetDeletion = 9,
        ChangeDependentAxis = 10,
        ChangeDependentQuickCalc = 11,
        AddQuickCalc = 12,
        RemoveQuickCalc = 13,
        ChangeDependentAxisShowing = 14,
        ChangeIndependentAxis = 15,
        ChangeIndependentAxisShowing = 16,
        GraphModeDoNotAdd = 17,
        GraphModeLatestOnly = 18,
        GraphModeShowAll = 19,
        AddingDataSetOnly = 20,
        AddingDataFor = 21,
        Adding = 22,
        RemovingDataSetOnly = 23,
        RemovingDataFor = 24,
        Removing = 25,
        ChangeDependentUnit = 26,
        UnknownDataSourceAgain = 27,
        EmptyText = 28,
    };

    virtual ~ZRenderSetUITextProvider() = default;

    // The text of one of the entries above; empty for any other number.
    virtual QString GetUIText(int text) const;
};
