#pragma once

// A calculation thread as a calculated column runs it: while running it
// evaluates every row of the row source, again and again, through the
// expression's row evaluation, one job at a time. Stop returns only once no
// job runs; Resume lets it go on. Counts the rows it evaluated.

#include "Calculator/Evaluation/ICalcRowSource.h"
#include "DataStore/Contracts/CalcPoint.h"
#include "DataStore/Contracts/ICalculationExpression.h"

#include <QUuid>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

class FakeCalcWorker
{
public:
    FakeCalcWorker(const ICalcRowSource& rows, const QUuid& run) : m_rows(rows), m_run(run)
    {
        m_thread = std::thread([this] { Loop(); });
    }
    ~FakeCalcWorker()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_quit = true;
            m_running = false;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    FakeCalcWorker(const FakeCalcWorker&) = delete;
    FakeCalcWorker& operator=(const FakeCalcWorker&) = delete;

    // The expression the jobs evaluate (null: none). GUI thread, while stopped.
    void SetExpression(ZCalculationSupport::ICalculationExpression* expression)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_expression = expression;
    }
    void Resume()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_running = true;
        }
        m_wake.notify_all();
    }
    // Returns when the job in progress, if any, has ended.
    void Stop()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_running = false;
        m_idle.wait(lock, [this] { return !m_busy; });
    }

    long long RowsEvaluated() const { return m_rowsEvaluated.load(); }
    int JobsRun() const { return m_jobs.load(); }

private:
    void Loop()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_quit || (m_running && m_expression); });
            if (m_quit)
                return;
            ZCalculationSupport::ICalculationExpression* expression = m_expression;
            m_busy = true;
            lock.unlock();
            // One job: the rows in order; the stop flag is read under the
            // mutex after each row, no lock is held while a row evaluates.
            const int rows = m_rows.GetRowCount();
            for (int row = 0; row < rows; ++row) {
                CalcPoint point;
                expression->EvaluateAt(m_run, row, &m_rows, false, point);
                ++m_rowsEvaluated;
                std::lock_guard<std::mutex> check(m_mutex);
                if (!m_running)
                    break;
            }
            ++m_jobs;
            lock.lock();
            m_busy = false;
            m_idle.notify_all();
        }
    }

    const ICalcRowSource& m_rows;
    const QUuid m_run;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    ZCalculationSupport::ICalculationExpression* m_expression = nullptr;
    bool m_running = false;
    bool m_busy = false;
    bool m_quit = false;
    std::atomic<long long> m_rowsEvaluated{0};
    std::atomic<int> m_jobs{0};
    std::thread m_thread;
};
