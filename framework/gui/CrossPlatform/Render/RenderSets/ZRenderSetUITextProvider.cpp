/*
 * Turns the number of a text into the text itself by calling the virtual operation that belongs to
 * it, with the placeholders still unfilled.
 */
#include "Render/RenderSets/ZRenderSetUITextProvider.h"

QString ZRenderSetUITextProvider::GetUIText(int text) const
{
    // The switch runs on a plain int, so a stored number of any value is accepted. A new
    // enumerator without a case here would silently end in the default.
    switch (text) {
    case UnknownDependentAxis: return UnknownDependentAxisText();
    case UnknownIndependentAxis: return UnknownIndependentAxisText();
    case DependentAxisNotAvailable: return DependentAxisNotAvailableText();
    case IndependentAxisNotAvailable: return IndependentAxisNotAvailableText();
    case PlotAreaNotAvailable: return PlotAreaNotAvailableText();
    case AdjustScalesToFitData: return AdjustScalesToFitDataCommandText();
    case UnknownDataSource: return UnknownDataSourceText();
    case RenderSetCreation: return RenderSetCreationText();
    case RenderSetDeletion: return RenderSetDeletionText();
    case ChangeDependentAxis: return ChangeDependentAxisText();
    case ChangeDependentQuickCalc: return ChangeDependentQuickCalcText();
    case AddQuickCalc: return AddQuickCalcText();
    case RemoveQuickCalc: return RemoveQuickCalcText();
    // The two "Showing" numbers lead to the texts with a data set count, which take three
    // arguments instead of two.
    case ChangeDependentAxisShowing: return ChangeDependentAxisWithCountText();
    case ChangeIndependentAxis: return ChangeIndependentAxisText();
    case ChangeIndependentAxisShowing: return ChangeIndependentAxisWithCountText();
    case GraphModeDoNotAdd: return GraphModeDoNotAddNewDataSetsText();
    case GraphModeLatestOnly: return GraphModeShowLatestDataSetOnlyText();
    case GraphModeShowAll: return GraphModeShowAllDataSetsText();
    case AddingDataSetOnly: return AddingDataSetOnlyText();
    case AddingDataFor: return AddingDataForMeasurementText();
    case Adding: return AddingMeasurementText();
    case RemovingDataSetOnly: return RemovingDataSetOnlyText();
    case RemovingDataFor: return RemovingDataForMeasurementText();
    case Removing: return RemovingMeasurementText();
    case ChangeDependentUnit: return ChangeDependentUnitText();
    // Numbers 7 and 27 read the same by default but go through separate operations, so a derived
    // class can change one alone.
    case UnknownDataSourceAgain: return UnknownDataSourceText2();
    case Empty: return EmptyText();
    // A caller cannot tell an unknown number from the default Empty text, as both give an empty
    // string.
    default: return QString();
    }
}
