/*
 * Switches five statistics flags between two snapshots, the one requested and the one read from
 * the target at construction. Redo and undo differ only in the snapshot they hand to Apply. The
 * target is kept as a plain pointer, so it must outlive the step unless it is null.
 */
#include "Render/UndoCommands/ZRedoUndoDataPropertiesStatisticsChange.h"

#include "Render/TwoDimension/ZDataRenderBasicProperties.h"

ZRedoUndoDataPropertiesStatisticsChange::ZRedoUndoDataPropertiesStatisticsChange(
    ZDataRenderBasicProperties* target, bool selected, bool minimum, bool maximum, bool mean,
    bool standardDeviation)
    : m_target(target), m_old{}, m_new{selected, minimum, maximum, mean, standardDeviation}
{
    // Without a target, the old flags stay all false and are not used.
    if (!m_target)
        return;
    m_old = {m_target->showSelectedStatistics, m_target->showMinimumStatistic, m_target->showMaximumStatistic,
             m_target->showMeanStatistic, m_target->showStandardDeviationStatistic};
    m_target->ApplyStatisticsSelection();
}

void ZRedoUndoDataPropertiesStatisticsChange::redo()
{
    Apply(m_new);
}

void ZRedoUndoDataPropertiesStatisticsChange::undo()
{
    Apply(m_old);
}

void ZRedoUndoDataPropertiesStatisticsChange::Apply(const Flags& flags)
{
    if (!m_target)
        return;
    // All five fields are set before the single reaction below, so it does not run on a
    // half-changed selection.
    m_target->showSelectedStatistics = flags.selected;
    m_target->showMinimumStatistic = flags.minimum;
    m_target->showMaximumStatistic = flags.maximum;
    m_target->showMeanStatistic = flags.mean;
    m_target->showStandardDeviationStatistic = flags.standardDeviation;
    m_target->ApplyStatisticsSelection();
}
