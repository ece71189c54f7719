// The statistics lines of ZTwoDimensionDataRender: minimum, maximum, mean
// and standard deviation of each column, drawn as single-value lines on the
// column's axis, and the statistics results that move them.

#include "Render/TwoDimension/ZTwoDimensionDataRenderStatistics.h"

#include "Render/TwoDimension/ZTwoDimensionDataRender.h"

#include "Analysis/ZDataStatsEventArgs.h"
#include "Analysis/ZDataStatsResult.h"
#include "Foundation/Process/ZDataSymbol.h"
#include "Plot/ZLinearAxis.h"
#include "Render/Contracts/IRendererDataBundle.h"
#include "Render/PlotArea/ZPlotArea.h"
#include "Render/SingleValue/ZSingleValueDataRenderer.h"
#include "Render/SingleValue/ZSingleValueRenderer.h"

namespace {

// The source type of a time column. WantsIndependentStatistics compares input 0's resolved token
// with it, so a time column gets no independent lines.
constexpr int kTimeMeasurement = 1002;

// How each line is made: its line kind and placeholder value (until the
// bundle's statistics arrive), by input and slot.
struct LineRecipe
{
    int kind;
    double placeholder;
};
// Both tables are indexed by slot in the order minimum, maximum, mean, standard deviation, the
// same order as the label and flag arrays below. They hold four entries, so a new slot with a line
// needs a new entry in both tables and in those arrays.
constexpr LineRecipe kIndependentRecipes[] = {{2, 4.3}, {3, 4.3}, {0, 4.3}, {1, 4.3}};
constexpr LineRecipe kDependentRecipes[] = {{2, -3.2}, {3, 4.3}, {1, 4.3}, {1, 4.3}};

// Does no validity check of its own; the callers test IsEntryValid for the position first.
ZDataValue StatisticValue(const ZDataStatsList& list, int position)
{
    return ZDataValue(ZDataStatsResult::Entry(list, position).ToDouble());
}

} // namespace

ZSingleValueRenderer* ZTwoDimensionDataRenderStatistics::GetStatisticsLine(int input, int slot) const
{
    // An index outside the array gives null, the same answer as a slot whose line was not made or
    // has been deleted.
    if (input < 0 || input > 1 || slot < 0 || slot >= ZTwoDimensionDataRender::StatisticSlotCount)
        return nullptr;
    return m_statistics[input][slot].data();
}

bool ZTwoDimensionDataRenderStatistics::WantsIndependentStatistics() const
{
    // The bundle test must stand before the token is read, since a renderer may have no bundle.
    // The token is the resolved one, so the test looks at the source type of the column actually
    // drawn.
    return m_render.showNonTimeIndependentStatistics && m_render.m_bundle &&
           m_render.m_bundle->GetResolvedInputToken(0).GetSourceType() != kTimeMeasurement;
}

QColor ZTwoDimensionDataRenderStatistics::IndependentStatisticsColour() const
{
    ZDataSymbol symbol;
    // Black stands in both when there is no bundle and when the bundle finds no symbol for input
    // 0.
    if (m_render.m_bundle && m_render.m_bundle->GetInputDataSymbol(0, symbol))
        return QColor::fromRgba(symbol.GetColor());
    return QColor(Qt::black);
}

// Makes the line from its recipe and the renderer's present settings, replacing the pointer in the
// slot without deleting what it held. Callers must therefore pass an empty slot, and one from
// minimum to standard deviation, as the recipe and label arrays end there.
ZSingleValueRenderer* ZTwoDimensionDataRenderStatistics::CreateStatisticsLine(int input, int slot)
{
    const LineRecipe& recipe = input == 0 ? kIndependentRecipes[slot] : kDependentRecipes[slot];
    const QString labels[] = {m_render.GetMinimumText(), m_render.GetMaximumText(), m_render.GetMeanText(),
                              m_render.GetStandardDeviationText()};
    SingleValueRendererSetup setup;
    setup.parent = m_render.parentWidget();
    setup.ownerRenderer = &m_render;
    // Input 0 is measured along the independent axis and input 1 along the dependent one; the
    // colour below is chosen by the same split.
    setup.axis = input == 0 ? m_render.m_independentAxis : m_render.m_dependentAxis;
    setup.plotArea = m_render.m_plotArea;
    setup.name = labels[slot];
    setup.value = ZDataValue(recipe.placeholder);
    setup.unitCode = 0;
    setup.kind = recipe.kind;
    setup.color = input == 0 ? IndependentStatisticsColour() : m_render.baseColor;
    setup.opacity = m_render.statisticsOpacity;
    setup.labelFont = m_render.ZDataRenderBasicProperties::font;
    auto* line = new ZSingleValueRenderer(setup);
    // Placeholders are never shown: the line waits for its statistic.
    line->setVisible(false);
    m_statistics[input][slot] = line;
    return line;
}

void ZTwoDimensionDataRenderStatistics::DeleteStatisticsLine(int input, int slot)
{
    // The guarded pointer is already null if the parent deleted the line first, and deleting null
    // does nothing, so an empty slot may be passed too.
    delete m_statistics[input][slot].data();
    m_statistics[input][slot] = nullptr;
}

void ZTwoDimensionDataRenderStatistics::DeleteStatistics(bool independent, bool dependent)
{
    for (int input = 0; input < 2; ++input) {
        if ((input == 0 && !independent) || (input == 1 && !dependent))
            continue;
        // Runs over the whole slot range, mode and median included, so no slot of the input keeps
        // a line.
        for (int slot = 0; slot < ZTwoDimensionDataRender::StatisticSlotCount; ++slot)
            DeleteStatisticsLine(input, slot);
    }
}

// Brings the set of lines in step with the flags but gives them no values: a new line stays hidden
// at its placeholder until UpdateStatisticItems runs. An input not asked for keeps its lines as
// they are.
void ZTwoDimensionDataRenderStatistics::CreateOrUpdateStatistics(bool independent, bool dependent)
{
    const bool flags[] = {m_render.showMinimumStatistic, m_render.showMaximumStatistic,
                          m_render.showMeanStatistic, m_render.showStandardDeviationStatistic};
    const QString labels[] = {m_render.GetMinimumText(), m_render.GetMaximumText(), m_render.GetMeanText(),
                              m_render.GetStandardDeviationText()};
    for (int input = 0; input < 2; ++input) {
        if ((input == 0 && !independent) || (input == 1 && !dependent))
            continue;
        for (int slot = ZTwoDimensionDataRender::MinimumSlot;
             slot <= ZTwoDimensionDataRender::StandardDeviationSlot; ++slot) {
            if (!flags[slot]) {
                DeleteStatisticsLine(input, slot);
                continue;
            }
            ZSingleValueRenderer* line = m_statistics[input][slot].data();
            // An existing line is kept and only renamed, so it holds on to its value and
            // visibility; the texts may have changed since it was made.
            if (line)
                line->SetName(labels[slot]);
            else
                line = CreateStatisticsLine(input, slot);
            // Set on old and new lines alike, so a changed gradient flag also reaches a band that
            // already exists, for both inputs.
            if (slot == ZTwoDimensionDataRender::StandardDeviationSlot) {
                // A band around the mean, its label naming the deviation.
                line->SetGradient(m_render.showStandardDeviationGradient);
                line->SetShownValue(1);
                line->SetShowBand(true);
            } else if (slot == ZTwoDimensionDataRender::MeanSlot && input == 1) {
                line->SetGradient(false);
                line->SetShowBand(false);
            }
        }
        // No line is ever made for the mode or the median.
        DeleteStatisticsLine(input, ZTwoDimensionDataRender::ModeSlot);
        DeleteStatisticsLine(input, ZTwoDimensionDataRender::MedianSlot);
    }
    // Comes last so that lines made in the loop get the input's format as well.
    ApplyNumberFormatsToStatistics(independent, dependent);
}

void ZTwoDimensionDataRenderStatistics::ApplyNumberFormatsToStatistics(bool independent, bool dependent)
{
    // The formats come from the bundle; without one the lines keep the format they have.
    if (!m_render.m_bundle)
        return;
    for (int input = 0; input < 2; ++input) {
        if ((input == 0 && !independent) || (input == 1 && !dependent))
            continue;
        const ZNumberFormatter formatter = m_render.m_bundle->GetInputNumberFormatter(input);
        for (const QPointer<ZSingleValueRenderer>& line : m_statistics[input]) {
            if (!line)
                continue;
            // The format is copied into the line's own formatter, so the label text has to be
            // rebuilt next, and the geometry after it because the new text may differ in size. The
            // repaint comes last.
            line->GetNumberFormatter().CopyFormat(formatter);
            line->UpdateLabelText();
            line->UpdateGeometry();
            line->update();
        }
    }
}

void ZTwoDimensionDataRenderStatistics::UpdateStatistics()
{
    if (m_render.showSelectedStatistics) {
        const bool independent = WantsIndependentStatistics();
        // Independent lines may remain from an earlier column or flag setting. The call below
        // skips input 0 when it is not wanted, so they have to be deleted here.
        if (!independent)
            DeleteStatistics(true, false);
        CreateOrUpdateStatistics(independent, true);
    } else {
        DeleteStatistics(true, true);
    }
    // Must follow the creation step: new lines are hidden and hold placeholders, and this call
    // gives them values and shows those that are valid.
    UpdateStatisticsVisibility();
}

void ZTwoDimensionDataRenderStatistics::UpdateStatisticsVisibility()
{
    // When the three flags are set, showing is left to UpdateStatisticItems, since a line without
    // a valid statistic must stay hidden. Otherwise the lines are hidden at once and keep their
    // values.
    if (m_render.active && m_render.showSelectedStatistics && m_render.showRenderer) {
        // Each line shows once its statistic is known.
        UpdateStatisticItems();
        return;
    }
    for (auto& lines : m_statistics) {
        for (const QPointer<ZSingleValueRenderer>& line : lines) {
            if (line)
                line->setVisible(false);
        }
    }
}

void ZTwoDimensionDataRenderStatistics::UpdateStatisticItems()
{
    // Values are applied even when this is false, so hidden lines stay up to date; only their
    // visibility depends on it.
    const bool shown =
        m_render.m_bundle && m_render.active && m_render.showSelectedStatistics && m_render.showRenderer;
    auto apply = [this, shown](int input) {
        QPointer<ZSingleValueRenderer>* lines = m_statistics[input];
        // Without a bundle an empty result takes its place. The lines are then hidden in any case,
        // because shown also requires the bundle.
        const ZDataStatsResult result =
            m_render.m_bundle ? m_render.m_bundle->GetInputStatistics(input) : ZDataStatsResult();
        const ZDataStatsList& list = result.statistics;
        // The slot number doubles as the position in the statistics list, so the slots from
        // minimum to mean must keep the same numbers as the list entries. With a valid minimum of
        // 2 and no valid mean, the minimum line moves to 2 and the mean line is hidden at its old
        // value.
        for (int slot = ZTwoDimensionDataRender::MinimumSlot; slot <= ZTwoDimensionDataRender::MeanSlot;
             ++slot) {
            if (ZSingleValueRenderer* line = lines[slot].data()) {
                const bool valid = ZDataStatsResult::IsEntryValid(list, slot);
                if (valid)
                    line->SetValue(StatisticValue(list, slot));
                line->setVisible(valid && shown);
            }
        }
        // The band needs two entries, the mean as its value and the deviation as its second value:
        // mean 5 and deviation 1.5 give 5 and 1.5. If either is not valid, neither is set and the
        // band is hidden.
        if (ZSingleValueRenderer* band = lines[ZTwoDimensionDataRender::StandardDeviationSlot].data()) {
            const bool valid = ZDataStatsResult::IsEntryValid(list, ZDataStatsResult::Mean) &&
                               ZDataStatsResult::IsEntryValid(list, ZDataStatsResult::StdDev);
            if (valid) {
                band->SetSecondValue(StatisticValue(list, ZDataStatsResult::StdDev));
                band->SetValue(StatisticValue(list, ZDataStatsResult::Mean));
            }
            band->setVisible(valid && shown);
        }
    };
    // The dependent lines are refreshed on every call, the independent ones only while they are
    // wanted; UpdateStatistics deletes them when they are not.
    apply(1);
    if (WantsIndependentStatistics())
        apply(0);
}

// Recolours existing lines only. A line made later takes its colour by the same rule in
// CreateStatisticsLine.
void ZTwoDimensionDataRenderStatistics::ApplyStatisticsColours()
{
    const QColor independentColour = IndependentStatisticsColour();
    for (int slot = 0; slot < ZTwoDimensionDataRender::StatisticSlotCount; ++slot) {
        if (ZSingleValueRenderer* line = m_statistics[1][slot].data())
            line->SetBaseColor(m_render.baseColor);
        if (ZSingleValueRenderer* line = m_statistics[0][slot].data())
            line->SetBaseColor(independentColour);
    }
}

void ZTwoDimensionDataRenderStatistics::ApplyFontToStatistics()
{
    for (auto& lines : m_statistics) {
        for (const QPointer<ZSingleValueRenderer>& line : lines) {
            if (line)
                line->SetLabelFont(m_render.ZDataRenderBasicProperties::font);
        }
    }
}

void ZTwoDimensionDataRenderStatistics::ApplyStandardDeviationGradientVisibility()
{
    // Only input 1's band is touched; the independent band takes the flag at the next
    // CreateOrUpdateStatistics.
    if (ZSingleValueRenderer* band = m_statistics[1][ZTwoDimensionDataRender::StandardDeviationSlot].data()) {
        band->SetGradient(m_render.showStandardDeviationGradient);
        band->update();
    }
}

void ZTwoDimensionDataRenderStatistics::ApplyStatisticsOpacity()
{
    for (auto& lines : m_statistics) {
        for (const QPointer<ZSingleValueRenderer>& line : lines) {
            if (line)
                line->SetRendererOpacity(m_render.statisticsOpacity);
        }
    }
    if (m_render.singleValueRenderer)
        m_render.singleValueRenderer->SetRendererOpacity(m_render.statisticsOpacity);
}

// Works in two passes, first the bare values and then the values moved outward by the pixel
// margins, because a pixel's worth in data units depends on the scale the first pass leaves. The
// axis must not be null.
void ZTwoDimensionDataRenderStatistics::WidenAxisToStatistics(ZLinearAxis* axis, bool dependent,
                                                              double minimum, double maximum)
{
    // A range with equal ends includes a single value. With minimum 2, maximum 8 and only the
    // minimum line shown, the axis is asked to include 2 but not 8.
    if (m_render.showMinimumStatistic)
        axis->AutoScaleToIncludeRange(minimum, minimum);
    if (m_render.showMaximumStatistic)
        axis->AutoScaleToIncludeRange(maximum, maximum);
    // Then room for the labels, at the axis's new scale.
    QPointF low = dependent ? QPointF(0.0, minimum) : QPointF(minimum, 0.0);
    QPointF high = dependent ? QPointF(0.0, maximum) : QPointF(maximum, 0.0);
    // Changes both points in place. The value sits in y for the dependent axis and in x for the
    // independent one, the other coordinate being 0, so the same component is read back below.
    m_render.WidenRangeByPixelMargins(low, high);
    const double widenedMinimum = dependent ? low.y() : low.x();
    const double widenedMaximum = dependent ? high.y() : high.x();
    if (m_render.showMinimumStatistic)
        axis->AutoScaleToIncludeRange(widenedMinimum, widenedMinimum);
    if (m_render.showMaximumStatistic)
        axis->AutoScaleToIncludeRange(widenedMaximum, widenedMaximum);
}

// Widens the axis first, if a check is pending, and then refreshes the lines. Results are ignored
// while statistics are off or there is no bundle.
void ZTwoDimensionDataRenderStatistics::OnStatisticsReady(ZData::ZDataStatsEventArgs& args)
{
    if (!m_render.showSelectedStatistics || !m_render.m_bundle)
        return;
    const ZDataStatsResult& result = args.GetResult();
    const ZDataStatsList& list = result.statistics;
    const bool bothValid = ZDataStatsResult::IsEntryValid(list, ZDataStatsResult::Min) &&
                           ZDataStatsResult::IsEntryValid(list, ZDataStatsResult::Max);
    // Read before the validity test has been acted on; both numbers are used only where bothValid
    // holds.
    const double minimum = ZDataStatsResult::Entry(list, ZDataStatsResult::Min).ToDouble();
    const double maximum = ZDataStatsResult::Entry(list, ZDataStatsResult::Max).ToDouble();
    bool dependentChecked = false;
    if (m_render.m_bundle->HasSelections(result.inputIndex) && m_render.dependentStatisticsCheckPending &&
        result.inputIndex == 1) {
        // Cleared even if the minimum or maximum is not valid or there is no axis, so one
        // dependent result uses up the check and later ones leave the axis alone.
        m_render.dependentStatisticsCheckPending = false;
        dependentChecked = true;
        if (bothValid && m_render.m_dependentAxis)
            WidenAxisToStatistics(m_render.m_dependentAxis, true, minimum, maximum);
    }
    if (!dependentChecked && m_render.independentStatisticsCheckPending && result.inputIndex == 0 &&
        !list.isEmpty() && bothValid && m_render.m_independentAxis &&
        m_render.showNonTimeIndependentStatistics)
        WidenAxisToStatistics(m_render.m_independentAxis, false, minimum, maximum);
    // The values are read again from the bundle, not taken from args, so the lines of both inputs
    // are refreshed whichever input the result is for.
    UpdateStatisticItems();
}

// Reaches existing lines only; a line made later takes the renderer's own plot area.
void ZTwoDimensionDataRenderStatistics::SetPlotArea(ZPlotArea* plotArea)
{
    for (auto& lines : m_statistics) {
        for (const QPointer<ZSingleValueRenderer>& line : lines) {
            if (line)
                line->SetPlotArea(plotArea);
        }
    }
}

// Keeps a reference, so the renderer must outlive this object. No line exists until
// CreateOrUpdateStatistics makes one.
ZTwoDimensionDataRenderStatistics::ZTwoDimensionDataRenderStatistics(ZTwoDimensionDataRender& owner)
    : m_render(owner)
{
}
