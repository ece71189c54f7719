#pragma once

#include "HardwareInterfaces/IZuzer.h"

#include <QDateTime>

#include <atomic>
#include <functional>

class INorvaInterface;
class NorvaHardware;

// A run of the hardware manager: starts sampling across the interfaces with
// synchronised start codes, stops it, polls the interfaces every 50 ms and
// runs the frames of a device-reported trigger. The poll holds the manager's
// sampling lock; its events wait in a NorvaPollContext until the lock is
// released.
//
// Threads: the manager's; in thread mode the poll runs on the polling thread.
class NorvaSamplingRun
{
public:
    explicit NorvaSamplingRun(NorvaHardware& hardware);
    NorvaSamplingRun(const NorvaSamplingRun&) = delete;
    NorvaSamplingRun& operator=(const NorvaSamplingRun&) = delete;

    bool IsSampling() const { return m_sampling; }
    QDateTime GetStartTime() const { return m_startTime; }
    Zuzer::ZuzerError::Enum Start(bool restarting);
    Zuzer::ZuzerError::Enum Stop(bool notify, bool restarting);
    // Stops and starts again with the reconfiguring flag set.
    void Restart();
    // Starts after a change made with sampling stopped; a failure is reported
    // as HardwareError FailedToStartSampling.
    void StartAgain();
    // One poll of every interface, and the trigger frame; only while sampling.
    void Poll();
    // Raises an event at once, or holds it with the poll's other events when
    // this thread is polling.
    static void RaiseOrHold(std::function<void()> raise);

private:
    int ReadStartCode(INorvaInterface& hardwareInterface) const;
    void HandleTrigger();
    bool IsFrameComplete();

    NorvaHardware& m_hardware;
    std::atomic<bool> m_sampling{false};
    QDateTime m_startTime;
    // When the current trigger frame began to wait for post-trigger data.
    qint64 m_triggerHandledAt = 0;
};
