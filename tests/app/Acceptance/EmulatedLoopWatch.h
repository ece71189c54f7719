#pragma once

#include <QObject>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <pthread.h>

// Writes to the log when the GUI thread stops turning its event loop: after
// the threshold, a line with how long, and the thread's stack (it is asked
// for one by a signal, which it prints itself), again each further repeat
// interval of the same stall, and a line when the loop turns again. A game
// test that times out waiting on the program then shows where the program
// was. Made on the GUI thread; the watching runs on a thread of its own.
class EmulatedLoopWatch : public QObject
{
    Q_OBJECT

public:
    using Clock = std::chrono::steady_clock;

    explicit EmulatedLoopWatch(std::chrono::milliseconds threshold = std::chrono::seconds(10),
                               std::chrono::milliseconds repeat = std::chrono::seconds(20),
                               QObject* parent = nullptr);
    ~EmulatedLoopWatch() override;
    EmulatedLoopWatch(const EmulatedLoopWatch&) = delete;
    EmulatedLoopWatch& operator=(const EmulatedLoopWatch&) = delete;

private:
    void Watch();
    void Turned();

    const std::chrono::milliseconds m_threshold;
    const std::chrono::milliseconds m_repeat;
    const pthread_t m_guiThread;
    QTimer m_beat;
    std::atomic<Clock::rep> m_lastTurn;
    std::atomic<Clock::rep> m_reportedStall{0};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::thread m_watcher;
};
