#pragma once

#include "Render/RenderSets/ZAvailableDataSetListItem.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QUuid>
#include <QVector>

// The run list a graph may offer beside its plot. The game's graph shows one
// run at a time and never fills it: the list stays empty and the current
// index -1.
class KNMultiRunDisplay
{
public:
    KNMultiRunDisplay() = default;
    virtual ~KNMultiRunDisplay() = default;
    KNMultiRunDisplay(const KNMultiRunDisplay&) = delete;
    KNMultiRunDisplay& operator=(const KNMultiRunDisplay&) = delete;

    const ZAvailableDataSetList& GetAvailableRuns() const { return m_availableRuns; }
    int GetCurrentRunIndex() const { return m_currentIndex; }

private:
    ZAvailableDataSetList m_availableRuns;
    QList<QUuid> m_runOrder;
    QMap<QUuid, int> m_runIndex;
    int m_currentIndex = -1;
};
