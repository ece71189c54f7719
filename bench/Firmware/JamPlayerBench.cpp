// The JAM player on a free TAP (a host that answers every request at once):
// the test fixture's program (id check, erase, program and verify of 64
// cells) run whole, counting the TAP requests it issues against the count the
// scan rules give: per scan from IDLE back to IDLE a header block, a data
// block, the pause clock and three clocks of the walk home (6 requests); one
// reset block at the first move and one at the end; one request per WAIT
// cycle. The player's CPU time per statement stands beside the reference: the
// same requests replayed into a minimal TAP model (what the requests cost
// without the player), and beside the 1 ms that each request costs on a real
// interface.
#include "Firmware/Jam/IJamHost.h"
#include "Firmware/Jam/JamInterpreter.h"
#include "Firmware/Jam/JamTap.h"

#include <QFile>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// The fixture without its two checks of what the device answers (a free TAP
// answers zeros), so that every scan of the action runs.
QByteArray Program()
{
    QFile f(QStringLiteral(KINETRA_FIXTURES_DIR "/Jam/cpld64.jam"));
    f.open(QIODevice::ReadOnly);
    QByteArray text = f.readAll();
    text.replace("IF !ID_OK THEN EXIT 6;", "REM;");
    text.replace("IF !SAME THEN EXIT 11;", "REM;");
    return text;
}

// Counts requests and keeps them, for the replay.
class FreeTap : public IJamHost
{
public:
    struct Request
    {
        int count;
        std::vector<std::uint8_t> tms;
    };
    int ClockTck(int tms, int, int) override
    {
        ++requests;
        if (keep)
            log.push_back({1, {std::uint8_t(tms)}});
        return 0;
    }
    void ShiftBlock(int count, const std::uint8_t* tms, const std::uint8_t*, std::uint8_t*) override
    {
        ++requests;
        if (keep)
            log.push_back({count, std::vector<std::uint8_t>(tms, tms + (count + 7) / 8)});
    }
    void WaitMicroseconds(std::int64_t) override {}
    bool Failed() const override { return false; }
    void Export(const std::string&, long) override {}
    int SetFrequency(long) override { return 0; }
    void PrintText(const std::string&) override {}
    void Message(const std::string&) override {}

    std::int64_t requests = 0;
    bool keep = false;
    std::vector<Request> log;
};

// The fixture's PROGRAM action: eight scans, 100 + 50 WAIT cycles, two resets.
constexpr std::int64_t kExpectedRequests = 8 * 6 + 150 + 2;

void BM_JamProgramOnFreeTap(benchmark::State& state)
{
    const QByteArray text = Program();
    std::int64_t requests = 0;
    std::int64_t statements = 0;
    for (auto _ : state) {
        FreeTap tap;
        JamInterpreter interpreter(tap, reinterpret_cast<const std::uint8_t*>(text.constData()),
                                   std::int32_t(text.size()), 0, "PROGRAM", {});
        const int status = interpreter.Run();
        if (status != 0 || interpreter.GetExitCode() != 0)
            state.SkipWithError("the program failed");
        requests = tap.requests;
        statements = interpreter.GetStatementCount();
        benchmark::DoNotOptimize(status);
    }
    state.counters["requests"] = double(requests);
    state.counters["requests_per_rule"] = double(requests) / double(kExpectedRequests);
    state.counters["statements"] = double(statements);
    // Microseconds of player time per statement.
    state.counters["us_per_statement"] =
        benchmark::Counter(double(statements) * 1e-6,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    // On a real interface every request is a USB transfer and a 1 ms pause.
    state.counters["device_ms"] = double(requests);
}
BENCHMARK(BM_JamProgramOnFreeTap)->Unit(benchmark::kMicrosecond);

// The reference: the same requests walked through a TAP model by hand.
void BM_JamRequestsReplayedIntoTapModel(benchmark::State& state)
{
    const QByteArray text = Program();
    FreeTap tap;
    tap.keep = true;
    JamInterpreter interpreter(tap, reinterpret_cast<const std::uint8_t*>(text.constData()),
                               std::int32_t(text.size()), 0, "PROGRAM", {});
    if (interpreter.Run() != 0)
        state.SkipWithError("the program failed");
    for (auto _ : state) {
        int tapState = JamTap::kReset;
        for (const FreeTap::Request& r : tap.log) {
            for (int i = 0; i < r.count; ++i)
                tapState = JamTap::NextState(tapState, (r.tms[size_t(i >> 3)] >> (i & 7)) & 1);
        }
        benchmark::DoNotOptimize(tapState);
    }
    state.counters["requests"] = double(tap.log.size());
}
BENCHMARK(BM_JamRequestsReplayedIntoTapModel)->Unit(benchmark::kMicrosecond);

} // namespace
