#pragma once

#include <QUndoCommand>

class ZDataRenderBasicProperties;

// Sets the five statistics-display flags (selected, minimum, maximum, mean,
// standard deviation) together, with one ApplyStatisticsSelection per step.
// Construction records the current flags and runs ApplyStatisticsSelection
// once. No text.
class ZRedoUndoDataPropertiesStatisticsChange : public QUndoCommand
{
public:
    ZRedoUndoDataPropertiesStatisticsChange(ZDataRenderBasicProperties* target, bool selected, bool minimum,
                                            bool maximum, bool mean, bool standardDeviation);

    void redo() override;
    void undo() override;

private:
    struct Flags
    {
        bool selected;
        bool minimum;
        bool maximum;
        bool mean;
        bool standardDeviation;
    };
    void Apply(const Flags& flags);

    ZDataRenderBasicProperties* m_target;
    Flags m_old;
    Flags m_new;
};
