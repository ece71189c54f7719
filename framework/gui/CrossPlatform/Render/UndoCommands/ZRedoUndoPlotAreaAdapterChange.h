#pragma once

#include "DataAdapters/ZDataAdapterDescriptor.h"

#include <QPointer>
#include <QUndoCommand>

class ZPlotArea;

// Adds, removes or sets an adapter on the independent input of every
// renderer of a plot's render sets (redo) and applies the change that
// reverses it (undo). The requested descriptor is kept whole, all three
// parameters included; the reverse is worked out when the step is built from
// the adapter of the same type then on the first renderer's independent
// input (the empty descriptor, which changes nothing, without one). Does
// nothing while the plot area has no independent axis or is gone.
class ZRedoUndoPlotAreaAdapterChange : public QUndoCommand
{
public:
    ZRedoUndoPlotAreaAdapterChange(ZPlotArea* plotArea, const ZDataAdapterDescriptor& descriptor);

    void redo() override;
    void undo() override;

    const ZDataAdapterDescriptor& GetDescriptor() const { return m_descriptor; }
    const ZDataAdapterDescriptor& GetInverseDescriptor() const { return m_inverse; }

private:
    void Apply(const ZDataAdapterDescriptor& descriptor);

    QPointer<ZPlotArea> m_plotArea;
    ZDataAdapterDescriptor m_descriptor;
    ZDataAdapterDescriptor m_inverse;
};
