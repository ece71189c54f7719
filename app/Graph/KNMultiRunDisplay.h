#pragma once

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
    // One run the display can offer: its data group, a spare number, the
    // run's id and its name.
    struct AvailableRun
    {
        int dataGroup = 4095;
        int number = 0;
        QUuid runId;
        QString runName;
    };

    KNMultiRunDisplay() = default;
    virtual ~KNMultiRunDisplay() = default;
    KNMultiRunDisplay(const KNMultiRunDisplay&) = delete;
    KNMultiRunDisplay& operator=(const KNMultiRunDisplay&) = delete;

    const QVector<AvailableRun>& GetAvailableRuns() const { return m_availableRuns; }
    int GetCurrentRunIndex() const { return m_currentIndex; }

private:
    QVector<AvailableRun> m_availableRuns;
    QList<QUuid> m_runOrder;
    QMap<QUuid, int> m_runIndex;
    bool m_listShown = false;
    int m_currentIndex = -1;
};
