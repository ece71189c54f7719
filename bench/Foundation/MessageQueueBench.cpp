// A round trip across threads: post work to a worker's message queue, which
// posts the answer back to the GUI thread's queue. Beside it the same round
// trip with QMetaObject::invokeMethod and queued connections.
#include "Foundation/Events/ZCallback.h"
#include "Foundation/Events/ZCallbackTemplates.h"
#include "Foundation/Threads/_ThreadWithMessageQueueQT.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QThread>

#include <memory>

namespace {

// One trip posts OnWorker to the worker's queue, and OnWorker posts OnHome back to the home queue,
// which sets the flag that the benchmark waits for. The flag is a plain bool because the waiting
// thread itself runs OnHome while it processes events. Both queue pointers are borrowed from the
// benchmark function.
struct RoundTrip
{
    _ThreadWithMessageQueueQT* worker = nullptr;
    _ThreadWithMessageQueueQT* home = nullptr;
    bool done = false;

    void OnWorker() { home->PostWork(ZCallback(new ZCallback0<RoundTrip>(this, &RoundTrip::OnHome))); }
    void OnHome() { done = true; }
};

void BM_MessageQueueRoundTrip(benchmark::State& state)
{
    std::unique_ptr<_ThreadWithMessageQueueQT> home(_ThreadWithMessageQueueQT::Create());
    // The home queue gets no thread of its own; its work runs when this thread processes events in
    // the loop below.
    home->AttachToThread(QThread::currentThread());
    std::unique_ptr<_ThreadWithMessageQueueQT> worker(_ThreadWithMessageQueueQT::Create());
    worker->StartThread(QThread::InheritPriority);
    RoundTrip trip{worker.get(), home.get()};
    const ZCallback go(new ZCallback0<RoundTrip>(&trip, &RoundTrip::OnWorker));
    for (auto _ : state) {
        // The last trip left the flag true, and without the reset the wait would end at once.
        trip.done = false;
        worker->PostWork(go);
        // One call may return after some unrelated event, so the flag is tested again.
        while (!trip.done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}
// Most of a trip is spent waiting or on the other thread, which this thread's CPU time would miss.
BENCHMARK(BM_MessageQueueRoundTrip)->UseRealTime();

void BM_InvokeMethodRoundTrip(benchmark::State& state)
{
    QObject home;
    QThread thread;
    QObject worker;
    // The outer lambda runs on the thread its context object belongs to, hence the move.
    worker.moveToThread(&thread);
    thread.start();
    bool done = false;
    for (auto _ : state) {
        done = false;
        QMetaObject::invokeMethod(
            &worker,
            [&] {
                QMetaObject::invokeMethod(
                    &home, [&] { done = true; }, Qt::QueuedConnection);
            },
            Qt::QueuedConnection);
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    // A QThread must have finished before it is destroyed.
    thread.quit();
    thread.wait();
}
BENCHMARK(BM_InvokeMethodRoundTrip)->UseRealTime();

} // namespace
