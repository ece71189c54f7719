#include "Hardware/HardwareIdleThread.h"

#include "Hardware/NorvaHardware.h"

#include <QDebug>

void HardwareIdleThread::run()
{
    // Every pause is a wait the stop request cuts short, so that the manager
    // never waits a whole period for its thread to end.
    m_hardware.WaitIdle(NorvaHardware::kRescanIntervalMs, m_stop);
    while (!m_stop) {
        if (m_hardware.IsSuspended()) {
            const bool deadline = m_hardware.IsSuspendDeadlineArmed();
            m_hardware.Rescan();
            m_hardware.WaitIdle(deadline ? NorvaHardware::kSuspendedRescanIntervalMs : -1, m_stop, true);
        } else if (m_hardware.IsSampling()) {
            m_hardware.Run().Poll();
            m_hardware.WaitIdle(NorvaHardware::kPollIntervalMs, m_stop);
        } else {
            m_hardware.Rescan();
            m_hardware.WaitIdle(NorvaHardware::kRescanIntervalMs, m_stop);
        }
    }
    qDebug("HardwareIdleThread::exiting run()");
}
