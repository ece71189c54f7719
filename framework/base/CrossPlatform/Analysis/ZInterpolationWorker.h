#pragma once

#include "Analysis/InterpolationParameters.h"
#include "DataStore/Values/ZDataValue.h"
#include "Foundation/Threads/ZThreadCompletionCallback.h"

#include <QMutex>
#include <QThread>
#include <QVector>
#include <QWaitCondition>

#include <atomic>
#include <functional>
#include <memory>

// The scanning thread of an interpolation controller: walks a y and an x
// column from index 0 in blocks and reports the y value at every crossing of
// the requested x. It keeps one queued request; a newer one replaces it and
// stops a running scan at its next check (every 5000 samples), which then
// reports nothing. CancelFor waits until no scan reads the named column, so
// the owner may delete or rebind it afterwards.
//
// Thread rules: Post, Cancel, CancelFor, Quit and SetCompletionCallback are
// called on the owner's thread; run and Scan on the worker.
class ZInterpolationWorker : public QThread
{
public:
    // Samples read at a time: the two columns' values and flags words of a
    // block stay in the processor's cache while the scan walks them.
    static constexpr uint32_t BlockSize = 4096;
    static constexpr uint32_t CheckInterval = 5000;

    ZInterpolationWorker();
    // Quits and joins the thread.
    ~ZInterpolationWorker() override;
    ZInterpolationWorker(const ZInterpolationWorker&) = delete;
    ZInterpolationWorker& operator=(const ZInterpolationWorker&) = delete;

    // Replaces the callback under its guard; null drops later results.
    void SetCompletionCallback(
        std::unique_ptr<ZThreadCompletionCallback<InterpolationThreadCompletionArgs>> callback);
    // Queues the request (replacing a queued one) and stops a running scan.
    void Post(const InterpolationParameters& request);
    // Stops a running scan; a queued request still runs.
    void Cancel();
    // Drops a queued request naming the column and waits until a running
    // scan that reads it has stopped.
    void CancelFor(const ZData::IDataRead* column);
    // Ends the thread after the current scan.
    void Quit();
    // Test hook: called by the worker before each scan check.
    void SetCheckHook(std::function<void(uint32_t)> hook) { m_checkHook = std::move(hook); }

protected:
    void run() override;

private:
    // The samples of one column read for a block: values and flags words.
    struct ColumnBlock
    {
        std::unique_ptr<double[]> values{new double[BlockSize]};
        std::unique_ptr<uint32_t[]> flags{new uint32_t[BlockSize]};
        bool plain = false;
        // The records of a column that cannot hand them over split.
        QVector<ZDataValue> records;
    };
    // Reads up to count samples of the column from first into block; count
    // becomes the number read. False on a read error.
    static bool ReadBlock(const ZData::IDataRead& column, uint32_t first, uint32_t& count,
                          ColumnBlock& block);
    void Scan(const InterpolationParameters& request);
    void Report(InterpolationThreadCompletionArgs& result);
    bool IsCancelled();

    QMutex m_callbackGuard;
    std::unique_ptr<ZThreadCompletionCallback<InterpolationThreadCompletionArgs>> m_callback;
    // Guards the cancel flag, the queue and the column of the running scan.
    QMutex m_stateGuard;
    QWaitCondition m_wake;
    QWaitCondition m_scanEnded;
    bool m_cancel = false;
    bool m_quit = false;
    bool m_hasQueued = false;
    InterpolationParameters m_queued;
    InterpolationParameters m_running;
    bool m_scanning = false;
    std::function<void(uint32_t)> m_checkHook;
    // The scan's blocks, kept from scan to scan (worker thread only).
    ColumnBlock m_xBlock;
    ColumnBlock m_yBlock;
};
