// Base64 encoding and decoding of a 1 MB block beside Qt's own.
#include "Foundation/Bytes/Base64.h"

#include <benchmark/benchmark.h>

#include <QByteArray>

#include <vector>

namespace {

// Encoding and decoding are timed on one shared block, each beside the Qt call that does the same
// job. The block is built once on first use. All four benchmarks report throughput in raw bytes,
// not in Base64 characters, so encode and decode rates can be compared.
const QByteArray& Block()
{
    static const QByteArray block = [] {
        QByteArray b(1 << 20, '\0');
        // The unsigned product wraps at 32 bits and its top byte is kept, which spreads the values
        // without a random generator: i = 1 gives 0x9E, i = 2 gives 0x3C.
        for (int i = 0; i < b.size(); ++i)
            b[i] = char((i * 2654435761u) >> 24);
        return b;
    }();
    return block;
}

void BM_Base64Encode(benchmark::State& state)
{
    const QByteArray& block = Block();
    // Allocated once outside the loop, while toBase64 in the reference returns a new array each
    // time.
    std::vector<char> text(size_t(Base64EncodedLength(block.size()) + 1));
    for (auto _ : state)
        benchmark::DoNotOptimize(Base64Encode(block.constData(), block.size(), text.data()));
    state.SetBytesProcessed(state.iterations() * block.size());
}
BENCHMARK(BM_Base64Encode)->Unit(benchmark::kMicrosecond);

void BM_QtToBase64Reference(benchmark::State& state)
{
    const QByteArray& block = Block();
    for (auto _ : state)
        benchmark::DoNotOptimize(block.toBase64());
    state.SetBytesProcessed(state.iterations() * block.size());
}
BENCHMARK(BM_QtToBase64Reference)->Unit(benchmark::kMicrosecond);

void BM_Base64Decode(benchmark::State& state)
{
    // Qt's encoder makes the input, so this benchmark does not depend on Base64Encode.
    const QByteArray text = Block().toBase64();
    QByteArray out;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Base64Decode(text.constData(), text.size(), out));
        benchmark::DoNotOptimize(out.constData());
    }
    state.SetBytesProcessed(state.iterations() * Block().size());
}
BENCHMARK(BM_Base64Decode)->Unit(benchmark::kMicrosecond);

void BM_QtFromBase64Reference(benchmark::State& state)
{
    const QByteArray text = Block().toBase64();
    for (auto _ : state)
        benchmark::DoNotOptimize(QByteArray::fromBase64(text));
    state.SetBytesProcessed(state.iterations() * Block().size());
}
BENCHMARK(BM_QtFromBase64Reference)->Unit(benchmark::kMicrosecond);

} // namespace
