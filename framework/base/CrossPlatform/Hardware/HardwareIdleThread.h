#pragma once

#include <QThread>

#include <atomic>

class NorvaHardware;

// The polling thread of the hardware manager's thread mode: while a run
// samples it polls the interfaces every 50 ms, otherwise it rescans the
// devices every 1000 ms; while the hardware is suspended it rescans and then
// waits to be woken (or for 240 s while the suspension has a deadline).
class HardwareIdleThread : public QThread
{
public:
    explicit HardwareIdleThread(NorvaHardware& hardware) : m_hardware(hardware) {}

    // Asks the thread to end; the caller then wakes it and waits for it.
    void RequestStop() { m_stop = true; }

protected:
    void run() override;

private:
    NorvaHardware& m_hardware;
    std::atomic<bool> m_stop{false};
};
