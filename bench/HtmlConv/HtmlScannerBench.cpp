// The HTML reader's word scanner over 10 MB of mixed markup, beside the
// reference of a plain split of the same bytes on "<" and ">"; and the look-up
// of every named character reference in the library's table, beside a hash.

#include "HtmlData.h"
#include "TeskContext.h"
#include "TeskHtmlScanner.h"
#include "TeskTables.h"

#include <QByteArray>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <unordered_map>

namespace {

// Builds the text once and returns the same buffer to both byte benchmarks, so their throughput
// figures rest on identical input.
const QByteArray& Markup()
{
    static const QByteArray bytes = [] {
        const QByteArray piece =
            "<p class=\"body\">Motion graphs &amp; distance&#8211;time: walk <b>slowly</b> away, "
            "then stop.</p>\n<table border=1><tr><td>t (s)</td><td>x (m)</td></tr></table>\n"
            "<!-- a comment > here --><img src=\"pic.png\" alt=\"graph\"/>&eacute;t&eacute; &nbsp; text\n";
        QByteArray all;
        // The loop tests the size before appending and can pass 10 MiB by less than one piece, so
        // the reserve adds one piece and no append has to reallocate.
        all.reserve(10 * 1024 * 1024 + piece.size());
        while (all.size() < 10 * 1024 * 1024)
            all.append(piece);
        return all;
    }();
    return bytes;
}

void BM_ScanHtmlWord(benchmark::State& state)
{
    const QByteArray& input = Markup();
    // calloc gives a context with every byte zero and runs no constructor; all iterations share
    // it, and the matching free releases it.
    auto* context = static_cast<TeskContext*>(std::calloc(1, sizeof(TeskContext)));
    for (auto _ : state) {
        // A new HtmlData for each iteration carries no scan state over from the last pass; its
        // allocation is part of the timed work.
        auto data = std::make_unique<HtmlData>();
        data->block = reinterpret_cast<const unsigned char*>(input.constData());
        data->blockLength = input.size();
        long words = 0;
        while (TeskHtmlScanner::ScanHtmlWord(context, *data))
            ++words;
        benchmark::DoNotOptimize(words);
    }
    std::free(context);
    state.SetBytesProcessed(state.iterations() * input.size());
}
BENCHMARK(BM_ScanHtmlWord)->Unit(benchmark::kMillisecond);

// Reference: cut the same bytes into tag and text pieces at "<" and ">".
void BM_SplitOnAngles(benchmark::State& state)
{
    const QByteArray& input = Markup();
    for (auto _ : state) {
        long pieces = 0;
        int start = 0;
        for (int i = 0; i < input.size(); ++i) {
            const char c = input[i];
            if (c == '<' || c == '>') {
                // Only non-empty pieces count: in "<b>x" the "<" at 0 adds none and the ">" at 2
                // adds one for "b". A ">" inside a comment cuts there as well.
                pieces += i > start;
                start = i + 1;
            }
        }
        benchmark::DoNotOptimize(pieces);
    }
    state.SetBytesProcessed(state.iterations() * input.size());
}
BENCHMARK(BM_SplitOnAngles)->Unit(benchmark::kMillisecond);

// Each name comes from the table itself, so no look-up of an unknown name is timed.
void BM_EntityLookupTable(benchmark::State& state)
{
    for (auto _ : state) {
        long sum = 0;
        for (int i = 0; i < TeskTables::EntityCount(); ++i)
            sum += TeskTables::EntityCodePoint(TeskTables::EntityAt(i).name);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * TeskTables::EntityCount());
}
BENCHMARK(BM_EntityLookupTable);

// Reference: the same names through a hash map.
void BM_EntityLookupHash(benchmark::State& state)
{
    std::unordered_map<std::string, int> map;
    for (int i = 0; i < TeskTables::EntityCount(); ++i)
        map.emplace(TeskTables::EntityAt(i).name, TeskTables::EntityAt(i).codePoint);
    // The names become strings before the timed loop, so the hash look-up is measured without
    // their construction; the array limits the table to 300 entries.
    std::string names[300];
    for (int i = 0; i < TeskTables::EntityCount(); ++i)
        names[i] = TeskTables::EntityAt(i).name;
    for (auto _ : state) {
        long sum = 0;
        // Every name was inserted above, so find cannot return end and its result is read without
        // a test.
        for (int i = 0; i < TeskTables::EntityCount(); ++i)
            sum += map.find(names[i])->second;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * TeskTables::EntityCount());
}
BENCHMARK(BM_EntityLookupHash);

} // namespace
