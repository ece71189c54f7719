// The statistics lines of ZTwoDimensionDataRender: minimum, maximum, mean
// and standard deviation of each column, drawn as single-value lines on the
// column's axis, and the statistics results that move them.

#include "Render/ZTwoDimensionDataRender.h"

#include "Analysis/ZDataStatsEventArgs.h"
#include "Analysis/ZDataStatsResult.h"
#include "Foundation/ZDataSymbol.h"
#include "Plot/ZLinearAxis.h"
#include "Render/IRendererDataBundle.h"
#include "Render/ZPlotArea.h"
#include "Render/ZSingleValueDataRenderer.h"
#include "Render/ZSingleValueRenderer.h"

namespace {

// Keeps value lines for two inputs, 0 the independent and 1 the dependent, in
// m_statistics[input][slot]. UpdateStatistics makes or deletes lines to match the show flags, then
// settles their visibility. A new line starts hidden on a placeholder; UpdateStatisticItems takes
// the bundle's results, moves the lines and shows those whose statistic is valid.
// OnStatisticsReady reacts to new results, widening an axis first if a check is pending. The Apply
// methods push a changed font, colour, opacity or number format to lines that already exist.
constexpr int kTimeMeasurement = 1002;

// How each line is made: its line kind and placeholder value (until the
// bundle's statistics arrive), by input and slot.
struct LineRecipe
{
    int kind;
    double placeholder;
};
// Indexed by slot, from minimum to standard deviation. ModeSlot and MedianSlot have no recipe, so
// neither may be passed to CreateStatisticsLine.
constexpr LineRecipe kIndependentRecipes[] = {{2, 4.3}, {3, 4.3}, {0, 4.3}, {1, 4.3}};
constexpr LineRecipe kDependentRecipes[] = {{2, -3.2}, {3, 4.3}, {1, 4.3}, {1, 4.3}};

// Does not check the entry itself; callers test IsEntryValid first.
ZDataValue StatisticValue(const ZDataStatsList& list, int position)
{
    return ZDataValue(ZDataStatsResult::Entry(list, position).ToDouble());
}

} // namespace

// Gives null both for an input or slot out of range and for a slot that has no line at the moment.
// The renderer keeps control of the line and may delete it on the next UpdateStatistics, so
// callers should not hold on to the pointer.
ZSingleValueRenderer* ZTwoDimensionDataRender::GetStatisticsLine(int input, int slot) const
{
    if (input < 0 || input > 1 || slot < 0 || slot >= StatisticSlotCount)
        return nullptr;
    return m_statistics[input][slot].data();
}

bool ZTwoDimensionDataRender::WantsIndependentStatistics() const
{
    // The bundle is tested before its token is read, so without a bundle the answer is false. A
    // time column gets no independent lines even when the option is on.
    return showNonTimeIndependentStatistics && m_bundle &&
           m_bundle->GetResolvedInputToken(0).GetSourceType() != kTimeMeasurement;
}

QColor ZTwoDimensionDataRender::IndependentStatisticsColour() const
{
    ZDataSymbol symbol;
    // Black stands in when there is no bundle or it has no symbol for the independent input.
    if (m_bundle && m_bundle->GetInputDataSymbol(0, symbol))
        return QColor::fromRgba(symbol.GetColor());
    return QColor(Qt::black);
}

// Expects an empty slot: the pointer stored at the end replaces the old one without deleting it,
// so CreateOrUpdateStatistics calls this just when the slot is null. Input 1 with slot 0, for
// example, gives kind 2, placeholder -3.2, the dependent axis and the renderer's base colour.
ZSingleValueRenderer* ZTwoDimensionDataRender::CreateStatisticsLine(int input, int slot)
{
    const LineRecipe& recipe = input == 0 ? kIndependentRecipes[slot] : kDependentRecipes[slot];
    const QString labels[] = {GetMinimumText(), GetMaximumText(), GetMeanText(), GetStandardDeviationText()};
    SingleValueRendererSetup setup;
    setup.parent = parentWidget();
    setup.ownerRenderer = this;
    setup.axis = input == 0 ? m_independentAxis : m_dependentAxis;
    setup.plotArea = m_plotArea;
    setup.name = labels[slot];
    setup.value = ZDataValue(recipe.placeholder);
    setup.unitCode = 0;
    setup.kind = recipe.kind;
    setup.color = input == 0 ? IndependentStatisticsColour() : baseColor;
    setup.opacity = statisticsOpacity;
    setup.labelFont = ZDataRenderBasicProperties::font;
    auto* line = new ZSingleValueRenderer(setup);
    // Placeholders are never shown: the line waits for its statistic.
    line->setVisible(false);
    m_statistics[input][slot] = line;
    return line;
}

void ZTwoDimensionDataRender::DeleteStatisticsLine(int input, int slot)
{
    // The QPointer is null if the line was never made or has already been destroyed elsewhere, and
    // deleting null does nothing, so this can be called for any valid slot.
    delete m_statistics[input][slot].data();
    m_statistics[input][slot] = nullptr;
}

void ZTwoDimensionDataRender::DeleteStatistics(bool independent, bool dependent)
{
    for (int input = 0; input < 2; ++input) {
        if ((input == 0 && !independent) || (input == 1 && !dependent))
            continue;
        for (int slot = 0; slot < StatisticSlotCount; ++slot)
            DeleteStatisticsLine(input, slot);
    }
}

// Brings the chosen inputs into line with the show flags: a slot switched off loses its line, an
// existing line is renamed, and a missing one is made. An input whose argument is false is
// skipped, not cleared, so its old lines stay until DeleteStatistics removes them.
void ZTwoDimensionDataRender::CreateOrUpdateStatistics(bool independent, bool dependent)
{
    // Flags and labels are both indexed by slot, so their order must follow the slot order from
    // minimum to standard deviation.
    const bool flags[] = {showMinimumStatistic, showMaximumStatistic, showMeanStatistic,
                          showStandardDeviationStatistic};
    const QString labels[] = {GetMinimumText(), GetMaximumText(), GetMeanText(), GetStandardDeviationText()};
    for (int input = 0; input < 2; ++input) {
        if ((input == 0 && !independent) || (input == 1 && !dependent))
            continue;
        for (int slot = MinimumSlot; slot <= StandardDeviationSlot; ++slot) {
            if (!flags[slot]) {
                DeleteStatisticsLine(input, slot);
                continue;
            }
            ZSingleValueRenderer* line = m_statistics[input][slot].data();
            if (line)
                line->SetName(labels[slot]);
            else
                line = CreateStatisticsLine(input, slot);
            if (slot == StandardDeviationSlot) {
                // A band around the mean, its label naming the deviation.
                line->SetGradient(showStandardDeviationGradient);
                line->SetShownValue(1);
                line->SetShowBand(true);
            } else if (slot == MeanSlot && input == 1) {
                // The dependent mean is made with the same kind, 1, as the standard deviation
                // line, so band and gradient are turned off explicitly to keep it a plain line.
                // The independent mean has kind 0 and is left alone.
                line->SetGradient(false);
                line->SetShowBand(false);
            }
        }
        // No line is ever made for the mode or the median.
        DeleteStatisticsLine(input, ModeSlot);
        DeleteStatisticsLine(input, MedianSlot);
    }
    // Lines made above do not have the bundle's number format yet, so formatting comes after the
    // loop.
    ApplyNumberFormatsToStatistics(independent, dependent);
}

void ZTwoDimensionDataRender::ApplyNumberFormatsToStatistics(bool independent, bool dependent)
{
    if (!m_bundle)
        return;
    for (int input = 0; input < 2; ++input) {
        if ((input == 0 && !independent) || (input == 1 && !dependent))
            continue;
        const ZNumberFormatter formatter = m_bundle->GetInputNumberFormatter(input);
        for (const QPointer<ZSingleValueRenderer>& line : m_statistics[input]) {
            if (!line)
                continue;
            // The format is copied before the label text is rebuilt from it, and the geometry
            // follows because the new text may need a different size.
            line->GetNumberFormatter().CopyFormat(formatter);
            line->UpdateLabelText();
            line->UpdateGeometry();
            line->update();
        }
    }
}

void ZTwoDimensionDataRender::UpdateStatistics()
{
    if (showSelectedStatistics) {
        const bool independent = WantsIndependentStatistics();
        // CreateOrUpdateStatistics would merely skip an unwanted independent input, so lines left
        // from an earlier column or setting are deleted here.
        if (!independent)
            DeleteStatistics(true, false);
        CreateOrUpdateStatistics(independent, true);
    } else {
        DeleteStatistics(true, true);
    }
    // Has to come last: new lines are created hidden and appear only through this call.
    UpdateStatisticsVisibility();
}

void ZTwoDimensionDataRender::UpdateStatisticsVisibility()
{
    if (active && showSelectedStatistics && showRenderer) {
        // Each line shows once its statistic is known.
        UpdateStatisticItems();
        return;
    }
    // Lines are hidden rather than deleted, so they can return with their settings when the
    // renderer is active and shown again.
    for (auto& lines : m_statistics) {
        for (const QPointer<ZSingleValueRenderer>& line : lines) {
            if (line)
                line->setVisible(false);
        }
    }
}

void ZTwoDimensionDataRender::UpdateStatisticItems()
{
    const bool shown = m_bundle && active && showSelectedStatistics && showRenderer;
    // Handles one input. Without a bundle it works on an empty result, and shown is false, so the
    // lines it visits end up hidden.
    auto apply = [this, shown](int input) {
        QPointer<ZSingleValueRenderer>* lines = m_statistics[input];
        const ZDataStatsResult result = m_bundle ? m_bundle->GetInputStatistics(input) : ZDataStatsResult();
        const ZDataStatsList& list = result.statistics;
        // The slot doubles as the position in the statistics list, so the minimum, maximum and
        // mean slots must keep the same numbers as those list positions.
        for (int slot = MinimumSlot; slot <= MeanSlot; ++slot) {
            if (ZSingleValueRenderer* line = lines[slot].data()) {
                const bool valid = ZDataStatsResult::IsEntryValid(list, slot);
                // An invalid statistic leaves the line's old value in place, but the line is
                // hidden, so the stale value is not seen.
                if (valid)
                    line->SetValue(StatisticValue(list, slot));
                line->setVisible(valid && shown);
            }
        }
        if (ZSingleValueRenderer* band = lines[StandardDeviationSlot].data()) {
            // The band needs both its centre and its width. With mean 10 and deviation 2 it gets
            // value 10 and second value 2; if either is missing it is hidden.
            const bool valid = ZDataStatsResult::IsEntryValid(list, ZDataStatsResult::Mean) &&
                               ZDataStatsResult::IsEntryValid(list, ZDataStatsResult::StdDev);
            if (valid) {
                band->SetSecondValue(StatisticValue(list, ZDataStatsResult::StdDev));
                band->SetValue(StatisticValue(list, ZDataStatsResult::Mean));
            }
            band->setVisible(valid && shown);
        }
    };
    apply(1);
    // Unwanted independent lines are not touched here; UpdateStatistics is what deletes them.
    if (WantsIndependentStatistics())
        apply(0);
}

void ZTwoDimensionDataRender::ApplyStatisticsColours()
{
    const QColor independentColour = IndependentStatisticsColour();
    for (int slot = 0; slot < StatisticSlotCount; ++slot) {
        if (ZSingleValueRenderer* line = m_statistics[1][slot].data())
            line->SetBaseColor(baseColor);
        if (ZSingleValueRenderer* line = m_statistics[0][slot].data())
            line->SetBaseColor(independentColour);
    }
}

void ZTwoDimensionDataRender::ApplyFontToStatistics()
{
    for (auto& lines : m_statistics) {
        for (const QPointer<ZSingleValueRenderer>& line : lines) {
            if (line)
                line->SetLabelFont(ZDataRenderBasicProperties::font);
        }
    }
}

void ZTwoDimensionDataRender::ApplyStandardDeviationGradientVisibility()
{
    if (ZSingleValueRenderer* band = m_statistics[1][StandardDeviationSlot].data()) {
        band->SetGradient(showStandardDeviationGradient);
        band->update();
    }
}

void ZTwoDimensionDataRender::ApplyStatisticsOpacity()
{
    for (auto& lines : m_statistics) {
        for (const QPointer<ZSingleValueRenderer>& line : lines) {
            if (line)
                line->SetRendererOpacity(statisticsOpacity);
        }
    }
    // This line is held outside m_statistics, so the loop above does not reach it.
    if (singleValueRenderer)
        singleValueRenderer->SetRendererOpacity(statisticsOpacity);
}

// Widens in two passes, because a pixel margin is worth a different amount of data once the axis
// has taken in the values themselves. Each end is included only if its own line is switched on.
void ZTwoDimensionDataRender::WidenAxisToStatistics(ZLinearAxis* axis, bool dependent, double minimum,
                                                    double maximum)
{
    if (showMinimumStatistic)
        axis->AutoScaleToIncludeRange(minimum, minimum);
    if (showMaximumStatistic)
        axis->AutoScaleToIncludeRange(maximum, maximum);
    // Then room for the labels, at the axis's new scale.
    QPointF low = dependent ? QPointF(0.0, minimum) : QPointF(minimum, 0.0);
    QPointF high = dependent ? QPointF(0.0, maximum) : QPointF(maximum, 0.0);
    WidenRangeByPixelMargins(low, high);
    const double widenedMinimum = dependent ? low.y() : low.x();
    const double widenedMaximum = dependent ? high.y() : high.x();
    if (showMinimumStatistic)
        axis->AutoScaleToIncludeRange(widenedMinimum, widenedMinimum);
    if (showMaximumStatistic)
        axis->AutoScaleToIncludeRange(widenedMaximum, widenedMaximum);
}

void ZTwoDimensionDataRender::OnStatisticsReady(ZData::IDataBundle&, ZData::ZDataStatsEventArgs& args)
{
    if (!showSelectedStatistics || !m_bundle)
        return;
    const ZDataStatsResult& result = args.GetResult();
    const ZDataStatsList& list = result.statistics;
    const bool bothValid = ZDataStatsResult::IsEntryValid(list, ZDataStatsResult::Min) &&
                           ZDataStatsResult::IsEntryValid(list, ZDataStatsResult::Max);
    // Read before validity is consulted, so these two may be used only where bothValid holds.
    const double minimum = ZDataStatsResult::Entry(list, ZDataStatsResult::Min).ToDouble();
    const double maximum = ZDataStatsResult::Entry(list, ZDataStatsResult::Max).ToDouble();
    bool dependentChecked = false;
    if (m_bundle->HasSelections(result.inputIndex) && dependentStatisticsCheckPending &&
        result.inputIndex == 1) {
        // The pending check is used up by this result even if its minimum or maximum is invalid
        // and the axis stays as it was.
        dependentStatisticsCheckPending = false;
        dependentChecked = true;
        if (bothValid && m_dependentAxis)
            WidenAxisToStatistics(m_dependentAxis, true, minimum, maximum);
    }
    if (!dependentChecked && independentStatisticsCheckPending && result.inputIndex == 0 && !list.isEmpty() &&
        bothValid && m_independentAxis && showNonTimeIndependentStatistics)
        WidenAxisToStatistics(m_independentAxis, false, minimum, maximum);
    // Reads the statistics from the bundle again, not from args, and runs whether or not an axis
    // was widened.
    UpdateStatisticItems();
}
