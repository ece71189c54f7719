#pragma once

#include <QString>

// The fixed texts of a plot area's undo steps and menus (never translated
// through the string tables). A derived plot area may return others.
class ZPlotAreaUITextProvider
{
public:
    // The texts without arguments, numbered as the owner's text table.
    enum Text
    {
        CreateDependentAxisWithData = 1,
        ChangeIndependentAxis = 2,
        ChangeIndependentAxisAgain = 3,
        LinearAxisCreation = 4,
        LinearAxisDeletion = 5,
        LinearAxisMove = 6,
        ChangeIndependentUnit = 7,
        MouseWheelZoom = 8,
        DataAreaTranslate = 9,
        HideActiveRenderers = 10,
        HideUserDataSet = 11,
        ShowUserDataSet = 12,
        LockUserDataSet = 13,
        UnlockUserDataSet = 14,
        HideRun = 15,
        ShowRun = 16,
        LockRun = 17,
        UnlockRun = 18,
        HideDataStream = 19,
        ShowDataStream = 20,
        LockDataStream = 21,
        UnlockDataStream = 22,
        AddCurveFit = 23,
        RemoveCurveFit = 24,
        ShowCurveFitsForActiveData = 26,
        HideCurveFitsForActiveData = 27,
        UpdateSelectedStatistics = 32,
        AllAxesScaleTogether = 33,
    };

    virtual ~ZPlotAreaUITextProvider() = default;

    // The text of one of the entries above; empty for any other number.
    virtual QString GetUIText(int text) const;
    // The name of a curve fit by type code, trailing blank included; empty
    // for 17 and codes outside the table.
    virtual QString GetCurveFitName(int type) const;
    // The offset texts by AffectedAxisChoice (0 both, 1 dependent, 2 independent).
    virtual QString GetIncrementOffsetsText(int choice) const;
    virtual QString GetRemoveOffsetsText(int choice) const;
    virtual QString GetSetOffsetsText(int choice) const;
    virtual QString GetIncrementOffsetsShortText(int choice) const;
};
