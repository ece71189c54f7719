// 10^4 pushes with redo on the switched-on undo stack beside the same on a
// bare QUndoStack. The stack's notice of each push is measured both as it
// runs by default (logged, to a message handler that drops it) and with its
// logging category switched off.
#include "Plot/ZUndoStack.h"

#include <QLoggingCategory>
#include <QUndoCommand>
#include <QUndoStack>
#include <benchmark/benchmark.h>

namespace {

constexpr int kPushes = 10000;

class CountingCommand : public QUndoCommand
{
public:
    explicit CountingCommand(int& value) : QUndoCommand(QStringLiteral("Count")), m_value(value) {}
    void redo() override { ++m_value; }
    void undo() override { --m_value; }

private:
    int& m_value;
};

void DropMessage(QtMsgType, const QMessageLogContext&, const QString&) {}

void RunZUndoStack(benchmark::State& state)
{
    ZUndoStack::Initialize(true);
    ZUndoStack* stack = ZUndoStack::Instance();
    int value = 0;
    for (auto _ : state) {
        for (int i = 0; i < kPushes; ++i)
            stack->Push(new CountingCommand(value));
        state.PauseTiming();
        stack->GetMainStack()->clear();
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(value);
    ZUndoStack::DestroyInstance();
}

void BM_Kinetra_ZUndoStackPush10k_Logged(benchmark::State& state)
{
    const QtMessageHandler previous = qInstallMessageHandler(&DropMessage);
    RunZUndoStack(state);
    qInstallMessageHandler(previous);
}
BENCHMARK(BM_Kinetra_ZUndoStackPush10k_Logged)->Unit(benchmark::kMillisecond);

void BM_Kinetra_ZUndoStackPush10k_LogOff(benchmark::State& state)
{
    QLoggingCategory::setFilterRules(QStringLiteral("kinetra.undo.debug=false"));
    RunZUndoStack(state);
    QLoggingCategory::setFilterRules(QString());
}
BENCHMARK(BM_Kinetra_ZUndoStackPush10k_LogOff)->Unit(benchmark::kMillisecond);

void BM_Reference_QUndoStackPush10k(benchmark::State& state)
{
    QUndoStack stack;
    int value = 0;
    for (auto _ : state) {
        for (int i = 0; i < kPushes; ++i)
            stack.push(new CountingCommand(value));
        state.PauseTiming();
        stack.clear();
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(value);
}
BENCHMARK(BM_Reference_QUndoStackPush10k)->Unit(benchmark::kMillisecond);

} // namespace
