#pragma once

#include "Render/RenderSets/ZRenderSet.h"

// The measurements a render set shows (one token each, without a data set):
// adding one with its renderers and its source watched, removing and
// replacing them with the plot area told, and the dependent axis's label
// following the first. GUI thread only.
class ZRenderSetMeasurements
{
public:
    explicit ZRenderSetMeasurements(ZRenderSet& owner);
    ZRenderSetMeasurements(const ZRenderSetMeasurements&) = delete;
    ZRenderSetMeasurements& operator=(const ZRenderSetMeasurements&) = delete;

    // A measurement already shown gets nothing new; a run of a measurement
    // already shown is shown (created when it has no renderer), hiding the
    // measurement's other runs under ShowLatestOnly. A new measurement is
    // stored, its renderers made (by the filter when useFilter) and its
    // source watched. Property changes go through undo steps when undoable.
    void AddDataToken(const ZDataToken& token, bool createRenderers, bool useFilter,
                      const ZAvailableDataSetList& filter, bool undoable);
    // Stores the measurement-level copy and tells the plot area; false when
    // it was stored already.
    bool InsertDataTokenAndNotify(const ZDataToken& token);
    // Removes every matching measurement (no longer watching its source).
    bool RemoveDataToken(const ZDataToken& token);
    // As RemoveDataToken, telling the plot area, then the axis label follows.
    void RemoveDataTokenAndNotify(const ZDataToken& token);
    // Removes every measurement with its renderers; the axis shows none.
    void ClearDataTokens();
    // Puts a list back: the axis shows its first, its sources are watched
    // and the plot area hears of each.
    void SetDataTokens(const QList<ZDataToken>& tokens);
    bool ContainsToken(const ZDataToken& token) const;
    // The dependent axis shows the first measurement in the axis's unit.
    void UpdateDependentAxisLabel();

private:
    ZRenderSet& m_set;
};
