// 10^4 pushes with redo of a renderer property command beside the same
// number of pushes of a trivial command on a bare QUndoStack. The property
// command is timed on a bare QUndoStack too (same bookkeeping as the
// reference) and through the plot library's undo stack as the program runs
// it (switched off: each command runs its redo once and is deleted).
#include "Plot/ZUndoStack.h"
#include "Render/TwoDimension/ZDataRenderBasicProperties.h"
#include "Render/UndoCommands/ZRedoUndoBasicPropertyChange.h"

#include <QUndoCommand>
#include <QUndoStack>
#include <benchmark/benchmark.h>

namespace {

constexpr int kPushes = 10000;

class TrivialCommand : public QUndoCommand
{
public:
    explicit TrivialCommand(int& value) : QUndoCommand(QStringLiteral("Count")), m_value(value) {}
    void redo() override { ++m_value; }
    void undo() override { --m_value; }

private:
    int& m_value;
};

void BM_Kinetra_PropertyCommandPush10k_QUndoStack(benchmark::State& state)
{
    ZDataRenderBasicProperties target;
    QUndoStack stack;
    for (auto _ : state) {
        for (int i = 0; i < kPushes; ++i)
            stack.push(
                new ZRedoUndoBasicPropertyChange(&target, ZDataRenderBasicProperties::DataPointSizeId, i));
        state.PauseTiming();
        stack.clear();
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(target.dataPointSize);
}
BENCHMARK(BM_Kinetra_PropertyCommandPush10k_QUndoStack)->Unit(benchmark::kMillisecond);

void BM_Kinetra_PropertyCommandPush10k_ZUndoStackOff(benchmark::State& state)
{
    ZUndoStack::Initialize(false);
    ZUndoStack* stack = ZUndoStack::Instance();
    ZDataRenderBasicProperties target;
    for (auto _ : state) {
        for (int i = 0; i < kPushes; ++i)
            stack->Push(
                new ZRedoUndoBasicPropertyChange(&target, ZDataRenderBasicProperties::DataPointSizeId, i));
    }
    benchmark::DoNotOptimize(target.dataPointSize);
    ZUndoStack::DestroyInstance();
}
BENCHMARK(BM_Kinetra_PropertyCommandPush10k_ZUndoStackOff)->Unit(benchmark::kMillisecond);

void BM_Reference_TrivialCommandPush10k_QUndoStack(benchmark::State& state)
{
    QUndoStack stack;
    int value = 0;
    for (auto _ : state) {
        for (int i = 0; i < kPushes; ++i)
            stack.push(new TrivialCommand(value));
        state.PauseTiming();
        stack.clear();
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(value);
}
BENCHMARK(BM_Reference_TrivialCommandPush10k_QUndoStack)->Unit(benchmark::kMillisecond);

} // namespace
