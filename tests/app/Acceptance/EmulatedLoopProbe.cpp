#include "EmulatedLoopProbe.h"

#include <QAbstractEventDispatcher>
#include <QThread>

#include <algorithm>

EmulatedLoopProbe::EmulatedLoopProbe(QObject* parent) : QObject(parent)
{
    m_clock.start();
}

void EmulatedLoopProbe::Start()
{
    if (!m_attached) {
        if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(QThread::currentThread())) {
            connect(dispatcher, &QAbstractEventDispatcher::awake, this, &EmulatedLoopProbe::Awake);
            connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &EmulatedLoopProbe::AboutToBlock);
            m_attached = true;
        }
    }
    m_busyNs = 0;
    m_longestNs = 0;
    m_startNs = m_clock.nsecsElapsed();
    m_stopNs = -1;
    // The command that starts the count runs inside a busy stretch.
    m_awake = true;
    m_awakeAt = m_startNs;
    m_counting = true;
}

void EmulatedLoopProbe::Stop()
{
    if (!m_counting)
        return;
    AboutToBlock();
    m_counting = false;
    m_stopNs = m_clock.nsecsElapsed();
}

double EmulatedLoopProbe::GetBusyMs() const
{
    return m_busyNs / 1e6;
}

double EmulatedLoopProbe::GetElapsedMs() const
{
    const qint64 end = m_stopNs >= 0 ? m_stopNs : m_clock.nsecsElapsed();
    return (end - m_startNs) / 1e6;
}

void EmulatedLoopProbe::Awake()
{
    if (!m_awake) {
        m_awake = true;
        m_awakeAt = m_clock.nsecsElapsed();
    }
}

void EmulatedLoopProbe::AboutToBlock()
{
    if (!m_awake)
        return;
    m_awake = false;
    if (!m_counting)
        return;
    const qint64 busy = m_clock.nsecsElapsed() - m_awakeAt;
    m_busyNs += busy;
    m_longestNs = std::max(m_longestNs, busy);
}
