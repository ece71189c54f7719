// A datasheet equation of 20 operations over two measurements, evaluated
// through the equation macro's operation tree once per sample, beside the
// same arithmetic written by hand. Reported as samples per second; the tree
// should stay within five times the hand-written loop.
#include "Hardware/Macros/Equation/NorvaMacroCalc.h"
#include "Hardware/Macros/MacroDecodeContext.h"
#include "Hardware/Macros/NorvaMeasurementMacro.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kSamples = 4096;

const char* const kEquation =
    "([1]*2.5+[2])*0.5-[1]/3+[2]*[2]-1.5+([1]+0.25)/([2]+4)+sqrt([1]*[1]+[2]*[2])-[1]*0.125-[1]";

double ByHand(double a, double b)
{
    return (a * 2.5 + b) * 0.5 - a / 3 + b * b - 1.5 + (a + 0.25) / (b + 4) + std::sqrt(a * a + b * b) -
           a * 0.125 - a;
}

struct Inputs
{
    Inputs()
    {
        for (int k = 0; k < kSamples; ++k) {
            first.push_back(1.0 + 0.001 * k);
            second.push_back(2.0 + std::sin(0.01 * k));
        }
    }
    std::vector<double> first;
    std::vector<double> second;
};

void BM_EquationTree(benchmark::State& state)
{
    const Inputs inputs;
    NorvaMacroCalc calc;
    NorvaMeasurementMacro one;
    NorvaMeasurementMacro two;
    if (!calc.BuildFromEquation(QString::fromLatin1(kEquation)) ||
        !calc.ResolveInputs([&](int id) { return id == 1 ? &one : &two; }))
        std::abort();
    one.SetHasValue(true);
    two.SetHasValue(true);
    MacroDecodeContext context;
    // The tree must compute what the hand-written loop does.
    one.SetY(inputs.first[7]);
    two.SetY(inputs.second[7]);
    double x = 0.0;
    double y = 0.0;
    if (!calc.Evaluate(x, y, context) || std::abs(y - ByHand(inputs.first[7], inputs.second[7])) > 1e-12)
        std::abort();
    for (auto _ : state) {
        double total = 0.0;
        for (int k = 0; k < kSamples; ++k) {
            one.SetX(k * 0.01);
            one.SetY(inputs.first[size_t(k)]);
            two.SetX(k * 0.01);
            two.SetY(inputs.second[size_t(k)]);
            x = k * 0.01;
            calc.Evaluate(x, y, context);
            total += y;
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(BM_EquationTree);

void BM_EquationByHand(benchmark::State& state)
{
    const Inputs inputs;
    for (auto _ : state) {
        double total = 0.0;
        for (int k = 0; k < kSamples; ++k) {
            double a = inputs.first[size_t(k)];
            double b = inputs.second[size_t(k)];
            benchmark::DoNotOptimize(a);
            benchmark::DoNotOptimize(b);
            total += ByHand(a, b);
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(BM_EquationByHand);

} // namespace
