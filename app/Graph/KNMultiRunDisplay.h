#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QUuid>
#include <QVector>

// One run a multi-run display can offer: its data group, a spare number, the
// run's id and its name.
struct ZAvailableDataSetListItem
{
    int dataGroup = 4095;
    int number = 0;
    QUuid runId;
    QString runName;
};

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

    const QVector<ZAvailableDataSetListItem>& GetAvailableRuns() const { return m_availableRuns; }
    int GetCurrentRunIndex() const { return m_currentIndex; }

private:
    QVector<ZAvailableDataSetListItem> m_availableRuns;
    QList<QUuid> m_runOrder;
    QMap<QUuid, int> m_runIndex;
    bool m_listShown = false;
    int m_currentIndex = -1;
};
