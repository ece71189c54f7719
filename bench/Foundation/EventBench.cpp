// Raising an event beside a Qt direct signal-slot emit and a plain loop over
// std::function, with 0, 1, 4 and 32 subscribers.
#include "Foundation/Events/ZEvents.h"

#include <benchmark/benchmark.h>

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

namespace {

// The same small job, adding a value to a receiver's sum, is dispatched in three ways: through
// ZEvent, through a Qt signal and through a vector of std::function. Each benchmark creates its
// receivers and subscribes them before the timed loop, so only the dispatch is measured. With 0
// subscribers the bare cost of raising remains.
class Args : public ZEventArgs
{
public:
    int value = 0;
};

class Sender
{
public:
    ZEvent<Sender&, Args&> Changed;
};

class Receiver : public ZEventHandlerHost
{
public:
    void OnChanged(Sender&, Args& args) { sum += args.value; }
    long long sum = 0;
};

// Q_OBJECT in a .cpp file needs the moc output included at the end of that file.
class QtSender : public QObject
{
    Q_OBJECT
signals:
    void changed(int value);
};

class QtReceiver : public QObject
{
    Q_OBJECT
public slots:
    void onChanged(int value) { sum += value; }

public:
    long long sum = 0;
};

void BM_ZEventRaise(benchmark::State& state)
{
    Sender sender;
    // Held by pointer so that a receiver's address stays the same when the vector grows; the
    // handlers are bound to that address.
    std::vector<std::unique_ptr<Receiver>> receivers;
    for (int i = 0; i < state.range(0); ++i) {
        receivers.push_back(std::make_unique<Receiver>());
        sender.Changed.AddHandler(MakeDelegate(receivers.back().get(), &Receiver::OnChanged));
    }
    Args args;
    args.value = 1;
    for (auto _ : state) {
        sender.Changed.Raise(sender, args);
        // Makes the compiler treat the sums as read, so the handler's writes cannot be dropped.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ZEventRaise)->Arg(0)->Arg(1)->Arg(4)->Arg(32);

void BM_QtDirectEmit(benchmark::State& state)
{
    QtSender sender;
    std::vector<std::unique_ptr<QtReceiver>> receivers;
    for (int i = 0; i < state.range(0); ++i) {
        receivers.push_back(std::make_unique<QtReceiver>());
        // A direct connection runs the slot inside the emit, on the same thread, as a plain call
        // would; a queued one would measure the event loop instead.
        QObject::connect(&sender, &QtSender::changed, receivers.back().get(), &QtReceiver::onChanged,
                         Qt::DirectConnection);
    }
    for (auto _ : state) {
        emit sender.changed(1);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_QtDirectEmit)->Arg(0)->Arg(1)->Arg(4)->Arg(32);

void BM_StdFunctionLoop(benchmark::State& state)
{
    std::vector<std::unique_ptr<Receiver>> receivers;
    std::vector<std::function<void(Sender&, Args&)>> handlers;
    for (int i = 0; i < state.range(0); ++i) {
        receivers.push_back(std::make_unique<Receiver>());
        Receiver* r = receivers.back().get();
        // Captures the raw pointer, so the receivers must live as long as the handlers are called.
        handlers.emplace_back([r](Sender& s, Args& a) { r->OnChanged(s, a); });
    }
    Sender sender;
    Args args;
    args.value = 1;
    for (auto _ : state) {
        for (auto& handler : handlers)
            handler(sender, args);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_StdFunctionLoop)->Arg(0)->Arg(1)->Arg(4)->Arg(32);

} // namespace

#include "EventBench.moc"
