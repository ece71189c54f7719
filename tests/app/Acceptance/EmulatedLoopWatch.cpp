#include "EmulatedLoopWatch.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <execinfo.h>
#include <unistd.h>

namespace {

constexpr int kStackSignal = SIGUSR2;

// Set once the process has begun to exit (exit() called with the loop still
// running): the leak check that follows stops every thread and must not be
// signalled, and a long check is no stall.
std::atomic<bool> g_exiting{false};

void NoteExit()
{
    g_exiting = true;
}

// Prints the interrupted thread's stack to the standard error stream (the
// program's log), the frames named from the dynamic symbol table (the
// program exports its own). Nothing here allocates, so a thread stopped
// inside the allocator still prints.
void PrintStack(int)
{
    const int savedErrno = errno;
    void* frames[64];
    const int count = backtrace(frames, 64);
    backtrace_symbols_fd(frames, count, STDERR_FILENO);
    errno = savedErrno;
}

void WriteLine(const char* text, long long ms)
{
    std::fprintf(stderr, "%s %lld ms\n", text, ms);
    std::fflush(stderr);
}

long long Ms(EmulatedLoopWatch::Clock::duration d)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
}

} // namespace

EmulatedLoopWatch::EmulatedLoopWatch(std::chrono::milliseconds threshold, std::chrono::milliseconds repeat,
                                     QObject* parent)
    : QObject(parent), m_threshold(threshold), m_repeat(repeat), m_guiThread(pthread_self()),
      m_lastTurn(Clock::now().time_since_epoch().count())
{
    // backtrace loads its unwinder on first use, which must not happen in
    // the signal handler.
    void* warm[1];
    backtrace(warm, 1);
    struct sigaction action = {};
    action.sa_handler = &PrintStack;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(kStackSignal, &action, nullptr);
    static const bool atExit = std::atexit(&NoteExit) == 0;
    Q_UNUSED(atExit)

    connect(&m_beat, &QTimer::timeout, this, &EmulatedLoopWatch::Turned);
    m_beat.start(250);
    m_watcher = std::thread([this] { Watch(); });
}

EmulatedLoopWatch::~EmulatedLoopWatch()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_watcher.join();
}

void EmulatedLoopWatch::Turned()
{
    const Clock::time_point now = Clock::now();
    const Clock::time_point last{Clock::duration(m_lastTurn.exchange(now.time_since_epoch().count()))};
    if (m_reportedStall.exchange(0) != 0)
        WriteLine("The GUI thread turned its loop again after", Ms(now - last));
}

void EmulatedLoopWatch::Watch()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_wake.wait_for(lock, std::chrono::milliseconds(500), [this] { return m_stop; })) {
        const Clock::time_point now = Clock::now();
        const Clock::time_point last{Clock::duration(m_lastTurn.load())};
        const Clock::duration stalled = now - last;
        const Clock::rep reported = m_reportedStall.load();
        const bool first = reported == 0 && stalled > m_threshold;
        const bool again = reported != 0 && stalled - Clock::duration(reported) > m_repeat;
        if ((!first && !again) || g_exiting)
            continue;
        m_reportedStall = stalled.count();
        WriteLine("The GUI thread has not turned its loop for", Ms(stalled));
        pthread_kill(m_guiThread, kStackSignal);
    }
}
