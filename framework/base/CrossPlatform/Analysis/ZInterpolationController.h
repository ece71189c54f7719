#pragma once

#include "Analysis/InterpolationParameters.h"
#include "Analysis/ZInterpolatedValuesResultArgs.h"
#include "Foundation/Events/ZEvent.h"
#include "Foundation/Events/ZEventHandlerHost.h"
#include "Foundation/Timers/ZTimer.h"

#include <cstdint>
#include <functional>
#include <memory>

class ZInterpolationWorker;

// Serves the interpolation requests of one bundle: an ordered x column is
// searched at once, any other is scanned by a worker thread, where a newer
// request stops a scan still running. Results come as ResultReady on the
// thread that made the controller. After 15 s without a request, a
// cancellation or a result, Idle fires once (the bundle then deletes the
// controller, which ends the worker). GUI thread.
class ZInterpolationController : public ZEventHandlerHost
{
public:
    static constexpr int64_t IdleMs = 15000;
    static constexpr int TimerIntervalMs = 1000;
    static constexpr int64_t NoDeadline = -1;
    static constexpr uint32_t BlockSize = 100000;
    // Milliseconds of a monotonic clock.
    using Clock = std::function<int64_t()>;

    // Without a clock the process's monotonic clock is used.
    explicit ZInterpolationController(Clock clock = {});
    // Stops the timer; a running scan is stopped and joined, a late result dropped.
    ~ZInterpolationController() override;
    ZInterpolationController(const ZInterpolationController&) = delete;
    ZInterpolationController& operator=(const ZInterpolationController&) = delete;

    ZEvent<ZInterpolationController&, ZData::ZInterpolatedValuesResultArgs&> ResultReady;
    ZEvent<ZInterpolationController&> Idle;

    void RequestInterpolation(const InterpolationParameters& request);
    // Forgets the pending request and stops a running scan.
    void CancelRequest();
    // As CancelRequest when the pending request names the column; in any case
    // returns only when no scan reads the column any more.
    void CancelRequestFor(const ZData::IDataRead* column);
    // False (and the record untouched) when no request is pending.
    bool GetPendingParameters(InterpolationParameters& parameters) const;

    int64_t GetDeadline() const { return m_deadline; }
    bool IsTimerActive() const { return m_timer.IsActive(); }
    bool HasWorker() const { return m_worker != nullptr; }
    ZInterpolationWorker* GetWorker() const { return m_worker.get(); }
    // The idle check the timer runs every second.
    void CheckIdle();
    // Test hook handed to the worker when it is made: called on the worker
    // thread at every cancel check of a scan.
    void SetScanCheckHook(std::function<void(uint32_t)> hook) { m_checkHook = std::move(hook); }

private:
    void OnTimer(ZTimer& timer, ZTimerElapsedEventArgs& args);
    void OnWorkerDone(InterpolationThreadCompletionArgs result);
    void SearchOrdered(const InterpolationParameters& request, ZData::ZInterpolatedValuesResultArgs& result);
    void ArmDeadline();

    Clock m_clock;
    std::unique_ptr<ZInterpolationWorker> m_worker;
    std::unique_ptr<InterpolationParameters> m_pending;
    ZTimer m_timer;
    int64_t m_deadline = NoDeadline;
    std::function<void(uint32_t)> m_checkHook;
};
