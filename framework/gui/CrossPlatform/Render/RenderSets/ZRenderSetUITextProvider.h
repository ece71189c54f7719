/*
 * Keeps the wording of a render set's undo steps and error fallbacks in one replaceable object
 * that holds no data. A caller either calls the operation of a text directly or passes its number
 * to GetUIText, which ends in the same operation. An override therefore takes effect both ways.
 * The markers come back unfilled, so an override has to keep the markers that the callers'
 * arguments expect.
 */
#pragma once

#include <QString>

// The render set's undo texts and fallbacks: fixed English strings beginning
// "ZRS ", not looked up in the string tables. Callers fill the placeholders
// with QString::arg. A render set may give its own.
class ZRenderSetUITextProvider
{
public:
    // The texts by number, for callers that keep the number of a text.
    enum Text
    {
        // The values are written out because callers keep them: a new text needs a new number, and
        // renumbering would make a kept number give another text.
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
        Empty = 28,
    };

    // Virtual, so that deleting a derived provider through a pointer to this class runs the
    // derived destructor.
    virtual ~ZRenderSetUITextProvider() = default;
    // The text of one of the numbers above (through the operations below, so
    // a derived set's own texts count); empty for any other number.
    QString GetUIText(int text) const;

    // QStringLiteral builds the string data at compile time, so returning these texts by value
    // costs no conversion from a char array.
    virtual QString UnknownDependentAxisText() const { return QStringLiteral("ZRS Unknown Dependent Axis"); }
    virtual QString UnknownIndependentAxisText() const
    {
        return QStringLiteral("ZRS Unknown Independent Axis");
    }
    virtual QString DependentAxisNotAvailableText() const
    {
        return QStringLiteral("ZRS Error: Dependent Axis Not Available");
    }
    virtual QString IndependentAxisNotAvailableText() const
    {
        return QStringLiteral("ZRS Error: Independent Axis Not Available");
    }
    virtual QString PlotAreaNotAvailableText() const
    {
        return QStringLiteral("ZRS Error: Plot Area Not Available");
    }
    virtual QString AdjustScalesToFitDataCommandText() const
    {
        return QStringLiteral("ZRS UICommandToAdjustScalesToFitData");
    }
    virtual QString UnknownDataSourceText() const { return QStringLiteral("ZRS Unknown Data Source"); }
    virtual QString RenderSetCreationText() const { return QStringLiteral("ZRS Render Set Creation"); }
    virtual QString RenderSetDeletionText() const { return QStringLiteral("ZRS Render Set Deletion"); }
    virtual QString ChangeDependentAxisText() const
    {
        // QString::arg fills the lowest marker left, so the old name goes in first:
        // arg("A").arg("B") gives from 'A' to 'B'. In such a chain a first name that itself
        // contains "%1" would be filled by the second call; arg(a, b) with two strings replaces
        // both in one pass.
        return QStringLiteral("ZRS Change Dependent Axis from '%1' to '%2'");
    }
    virtual QString ChangeDependentQuickCalcText() const
    {
        return QStringLiteral("ZRS Change Dependent QuickCalc from '%1' to '%2'");
    }
    virtual QString AddQuickCalcText() const { return QStringLiteral("ZRS Add '%1' QuickCalc:'%2'"); }
    virtual QString RemoveQuickCalcText() const { return QStringLiteral("ZRS Remove '%1' QuickCalc:'%2'"); }
    virtual QString ChangeDependentAxisWithCountText() const
    {
        // The L in %L2 formats a number by the default locale, so 1234 becomes 1,234 in US
        // English. This needs the count passed as a number; a count already turned into a string
        // goes in as it is. The count stands between the old name and the new one, and the
        // arguments must follow that order.
        return QStringLiteral("ZRS Change Dependent Axis from '%1' (Showing %L2 Data Sets) to '%3'");
    }
    virtual QString ChangeIndependentAxisText() const
    {
        return QStringLiteral("ZRS Change Independent Axis from '%1' to '%2'");
    }
    virtual QString ChangeIndependentAxisWithCountText() const
    {
        return QStringLiteral("ZRS Change Independent Axis from '%1' (Showing %L2 Data Sets) to '%3'");
    }
    virtual QString GraphModeDoNotAddNewDataSetsText() const
    {
        return QStringLiteral("ZRS Change Graph Mode: DoNotAddNewDataSetsAutomatically");
    }
    virtual QString GraphModeShowLatestDataSetOnlyText() const
    {
        return QStringLiteral("ZRS Change Graph Mode: Show Latest Data Set Only");
    }
    virtual QString GraphModeShowAllDataSetsText() const
    {
        return QStringLiteral("ZRS Change Graph Mode: Show ALL Data Sets");
    }
    virtual QString AddingDataSetOnlyText() const
    {
        // Here %2 has no L, so a data set number such as 1234 goes in without digit grouping,
        // unlike the counts in the "Data Sets" texts.
        return QStringLiteral("ZRS Render Set Adding %1, Data Set %2 ONLY");
    }
    virtual QString AddingDataForMeasurementText() const
    {
        return QStringLiteral("ZRS Render Set Adding Data For %1, %L2 Data Sets");
    }
    virtual QString AddingMeasurementText() const { return QStringLiteral("ZRS Render Set Adding %1"); }
    virtual QString RemovingDataSetOnlyText() const
    {
        return QStringLiteral("ZRS Render Set Removing %1, Data Set %2 ONLY");
    }
    virtual QString RemovingDataForMeasurementText() const
    {
        return QStringLiteral("ZRS Render Set Removing Data For %1, %L2 Data Sets");
    }
    virtual QString RemovingMeasurementText() const { return QStringLiteral("ZRS Render Set Removing %1"); }
    virtual QString ChangeDependentUnitText() const
    {
        // The first argument is what the unit belongs to; the old and the new unit follow as
        // second and third.
        return QStringLiteral("ZRS Change Dependent Axis Unit of Measure for '%1' from '%2' to '%3'");
    }
    // Same wording as UnknownDataSourceText, but overriding that one does not change this one.
    virtual QString UnknownDataSourceText2() const { return QStringLiteral("ZRS Unknown Data Source"); }
    virtual QString EmptyText() const { return QString(); }
};
