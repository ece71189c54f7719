#pragma once

#include "Render/TwoDimension/ZTwoDimensionDataRender.h"

// The statistics lines of a ZTwoDimensionDataRender: minimum, maximum, mean and
// standard deviation of each column, drawn as single-value lines on the
// column's axis, and the statistics results that move them. GUI thread only.
class ZTwoDimensionDataRenderStatistics
{
public:
    explicit ZTwoDimensionDataRenderStatistics(ZTwoDimensionDataRender& owner);
    ZTwoDimensionDataRenderStatistics(const ZTwoDimensionDataRenderStatistics&) = delete;
    ZTwoDimensionDataRenderStatistics& operator=(const ZTwoDimensionDataRenderStatistics&) = delete;

    // The line of an input's slot; null when there is none.
    ZSingleValueRenderer* GetStatisticsLine(int input, int slot) const;
    bool WantsIndependentStatistics() const;
    QColor IndependentStatisticsColour() const;
    ZSingleValueRenderer* CreateStatisticsLine(int input, int slot);
    void DeleteStatisticsLine(int input, int slot);
    void DeleteStatistics(bool independent, bool dependent);
    // For each input asked for: a flagged statistic's line is created or
    // relabelled, an unflagged one deleted.
    void CreateOrUpdateStatistics(bool independent, bool dependent);
    // The lines of each input asked for take the format of the input's
    // number formatter and relabel.
    void ApplyNumberFormatsToStatistics(bool independent, bool dependent);
    // Creates, relabels or deletes the lines as the statistics flags say (the
    // independent ones only for a column that is not time, with the non-time
    // flag), applies the bundle's latest statistics and shows them.
    void UpdateStatistics();
    // Every line is shown exactly when Active, ShowSelectedStatistics and
    // ShowRenderer are all set.
    void UpdateStatisticsVisibility();
    // Gives the lines the bundle's latest values; a line whose value is not
    // valid is hidden.
    void UpdateStatisticItems();
    // Dependent lines in the base colour; independent ones in the colour of
    // input 0's data set, else black.
    void ApplyStatisticsColours();
    void ApplyFontToStatistics();
    // The dependent standard-deviation band takes the gradient flag at once.
    void ApplyStandardDeviationGradientVisibility();
    // Every statistics line and the single-value line take the opacity.
    void ApplyStatisticsOpacity();
    void WidenAxisToStatistics(ZLinearAxis* axis, bool dependent, double minimum, double maximum);
    // A statistics result: the first one after new data may widen the axis
    // to keep the shown minimum and maximum lines in view; then the lines
    // take the values.
    void OnStatisticsReady(ZData::ZDataStatsEventArgs& args);

    // Gives every line the plot area.
    void SetPlotArea(ZPlotArea* plotArea);

private:
    ZTwoDimensionDataRender& m_render;
    // The statistics lines of input 0 and input 1 by slot; owned (their
    // parent item may delete them first, hence the guarded pointers).
    QPointer<ZSingleValueRenderer> m_statistics[2][ZTwoDimensionDataRender::StatisticSlotCount];
};
