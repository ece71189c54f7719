// A datasheet equation of 20 operations over two measurements, evaluated
// through the equation macro once per sample, beside the same arithmetic
// written by hand; then the same equation as the decode loop runs it, over
// blocks of records of the two measurements, beside a hand-written loop that
// reads the records and computes the pairs. Reported as samples per second;
// the equation should stay within five times the hand-written loop.
#include "Hardware/Macros/Equation/NorvaMacroCalc.h"
#include "Hardware/Macros/MacroDecodeContext.h"
#include "Hardware/Macros/NorvaMeasurementMacro.h"
#include "fakes/FakeMacroSensor.h"

#include <benchmark/benchmark.h>

#include <QDomDocument>
#include <QtEndian>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// Each benchmark iteration handles this many samples, and every items-processed figure multiplies
// by it.
constexpr int kSamples = 4096;

// [1] and [2] name the inputs by measurement ID. This text and ByHand must stay the same formula
// term for term, because both macro benchmarks abort when sample 7 differs by more than 1e-12.
const char* const kEquation =
    "([1]*2.5+[2])*0.5-[1]/3+[2]*[2]-1.5+([1]+0.25)/([2]+4)+sqrt([1]*[1]+[2]*[2])-[1]*0.125-[1]";

// Keeps the equation's order of operations, so that rounding agrees closely with the macro's
// result. With Inputs, b stays between 1 and 3, so the divisor b + 4 is never near zero.
double ByHand(double a, double b)
{
    return (a * 2.5 + b) * 0.5 - a / 3 + b * b - 1.5 + (a + 0.25) / (b + 4) + std::sqrt(a * a + b * b) -
           a * 0.125 - a;
}

struct Inputs
{
    // The first input climbs from 1.0 to 5.095 and the second swings about 2.0. Sample 7, used for
    // the checks, is 1.007 and about 2.0699.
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
    // The equation is built before its inputs are resolved, and the || skips resolving if building
    // fails. The lookup gives `two` for any ID but 1, which is enough because the equation names
    // only 1 and 2.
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
    // Checked once before timing starts, so a wrong evaluator ends the process instead of
    // reporting a speed.
    if (!calc.Evaluate(x, y, context) || std::abs(y - ByHand(inputs.first[7], inputs.second[7])) > 1e-12)
        std::abort();
    for (auto _ : state) {
        double total = 0.0;
        for (int k = 0; k < kSamples; ++k) {
            // Feeding both inputs is timed along with evaluating, since a sample cannot be
            // computed without it.
            one.SetX(k * 0.01);
            one.SetY(inputs.first[size_t(k)]);
            two.SetX(k * 0.01);
            two.SetY(inputs.second[size_t(k)]);
            x = k * 0.01;
            calc.Evaluate(x, y, context);
            total += y;
        }
        // Gives the sum a use, so the compiler cannot drop the evaluations that lead to it.
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * kSamples);
    state.counters["instructions"] = calc.GetProgram().GetInstructionCount();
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
            // Hides the loaded values from the optimizer, so it must compute sample by sample and
            // cannot fold or vectorize the loop.
            benchmark::DoNotOptimize(a);
            benchmark::DoNotOptimize(b);
            total += ByHand(a, b);
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(BM_EquationByHand);

constexpr double kPeriod = 0.01;

// Records of the two measurements' doubles.
QByteArray Records(const Inputs& inputs)
{
    // A record is 16 bytes: the first measurement at offset 0, the second at offset 8. The loop
    // writes all 65536 bytes, so the block can start uninitialized.
    QByteArray block(16 * kSamples, Qt::Uninitialized);
    for (int k = 0; k < kSamples; ++k) {
        qToLittleEndian<double>(inputs.first[size_t(k)], block.data() + 16 * k);
        qToLittleEndian<double>(inputs.second[size_t(k)], block.data() + 16 * k + 8);
    }
    return block;
}

void BM_EquationBlockThroughMacros(benchmark::State& state)
{
    const Inputs inputs;
    QDomDocument document;
    // DataSize 8 for measurements 1 and 2 matches the two doubles of a record. The equation holds
    // no character that XML would need escaped in an attribute.
    document.setContent(
        QStringLiteral("<Sensor ID=\"1000\">"
                       "<Measurement ID=\"1\" Type=\"RawDigital\" DataSize=\"8\" Internal=\"1\"/>"
                       "<Measurement ID=\"2\" Type=\"RawDigital\" DataSize=\"8\" Internal=\"1\"/>"
                       "<Measurement ID=\"5\" Equation=\"%1\"/>"
                       "</Sensor>")
            .arg(QString::fromLatin1(kEquation)));
    FakeMacroSensor sensor(document.documentElement(), kPeriod);
    FakeMacroOwner* owner = sensor.Owner(5);
    if (!sensor.accepted || !owner)
        std::abort();
    sensor.Configure(16384, true);
    sensor.list.ResetMacros();
    const QByteArray block = Records(inputs);
    // The pairs must be what the hand-written loop computes.
    sensor.Decode(block, 0.0);
    // One value per record is expected from measurement 5, so a dropped or extra record is caught
    // as well as a wrong result.
    if (owner->values.size() != size_t(kSamples) ||
        std::abs(owner->values[7] - ByHand(inputs.first[7], inputs.second[7])) > 1e-12)
        std::abort();
    // The single values served only the check; the timed loop relies on the owner's sum alone.
    owner->keepPairs = false;
    // The checking decode covered times 0 to 40.95 s, so the timed blocks go on from 40.96 s and
    // time never steps back.
    double start = kSamples * kPeriod;
    for (auto _ : state) {
        sensor.Decode(block, start);
        start += kSamples * kPeriod;
    }
    benchmark::DoNotOptimize(owner->sum);
    state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(BM_EquationBlockThroughMacros);

void BM_EquationBlockByHand(benchmark::State& state)
{
    const Inputs inputs;
    const QByteArray block = Records(inputs);
    // Holds time and value side by side for each sample, and is allocated once so that the loop
    // times no allocation.
    std::vector<double> pairs(2 * kSamples);
    double start = 0.0;
    double sum = 0.0;
    for (auto _ : state) {
        const uchar* bytes = reinterpret_cast<const uchar*>(block.constData());
        for (int k = 0; k < kSamples; ++k) {
            const double a = qFromLittleEndian<double>(bytes + 16 * k);
            const double b = qFromLittleEndian<double>(bytes + 16 * k + 8);
            pairs[2 * size_t(k)] = start + k * kPeriod;
            pairs[2 * size_t(k) + 1] = ByHand(a, b);
        }
        // A second pass reads the values back, standing in for the receiver that sums what the
        // macros deliver.
        for (int k = 0; k < kSamples; ++k)
            sum += pairs[2 * size_t(k) + 1];
        start += kSamples * kPeriod;
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(BM_EquationBlockByHand);

} // namespace
