/*
 * Checks the clocks that JamTap and Jam scan and wait statements put out, as a RecordingJamHost
 * notes them. The first tests drive JamTap::Goto directly and compare its TMS walks with a search
 * over the state graph. The later ones run whole programs through RunJamProgram, many of them by
 * way of RunV1, so status, printed lines and clocks are judged together. Clock offsets in those
 * tests count from the opening six-clock reset: a DR scan from IDLE has its header at 6 to 8 and
 * its first data bit at 9.
 */
#include "Firmware/Jam/JamTap.h"
#include "Firmware/Jam/IJamTapPort.h"
#include "Firmware/Jam/JamMemory.h"
#include "Firmware/Jam/JamStatus.h"
#include "RecordingJamHost.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace {

using Bits = std::vector<int>;

// The shortest TMS walk between two states of the IEEE 1149.1 graph that
// does not pass through RESET (unless RESET is the target), by breadth-first
// search over the graph itself.
Bits ShortestWalk(int from, int to)
{
    if (from == to)
        return {};
    // A state's entry doubles as its visited mark: -1 means not reached yet, and the start points
    // at itself so that the search cannot enter it again.
    std::vector<int> previous(16, -1);
    std::vector<int> previousTms(16, 0);
    std::deque<int> queue{from};
    previous[size_t(from)] = from;
    while (!queue.empty()) {
        const int state = queue.front();
        queue.pop_front();
        for (int tms = 0; tms < 2; ++tms) {
            const int next = JamTap::NextState(state, tms);
            // Breadth-first order reaches a state by a shortest route first, so later arrivals are
            // dropped. RESET is passed over unless it is the target, since a walk through it would
            // clear the test logic.
            if (previous[size_t(next)] >= 0 || (next == JamTap::kReset && to != JamTap::kReset))
                continue;
            previous[size_t(next)] = state;
            previousTms[size_t(next)] = tms;
            queue.push_back(next);
        }
    }
    // Followed backwards from the target, so each TMS goes in at the front. From IRPAUSE to
    // DRSHIFT this gives 1,1,1,0,0.
    Bits walk;
    for (int at = to; at != from; at = previous[size_t(at)])
        walk.insert(walk.begin(), previousTms[size_t(at)]);
    return walk;
}

TEST(JamTapWalks, EveryPathIsTheShortestAvoidingReset)
{
    for (int from = 0; from < 16; ++from) {
        for (int to = 0; to < 16; ++to) {
            if (from == to)
                continue;
            // A fresh host and tap for each pair make the first Goto begin with the opening reset.
            // Only the clocks after start belong to the walk under test.
            RecordingJamHost host;
            JamMemory memory;
            JamTap tap(host, memory);
            ASSERT_EQ(tap.Goto(from), 0);
            const size_t start = host.clocks.size();
            ASSERT_EQ(tap.Goto(to), 0) << from << "->" << to;
            const Bits walk = host.Tms(start, host.clocks.size());
            EXPECT_EQ(walk, ShortestWalk(from, to)) << from << "->" << to;
            EXPECT_LE(walk.size(), 8u);
            // The state JamTap believes it is in and the one the host holds must agree, or later
            // walks would start from the wrong place.
            EXPECT_EQ(tap.GetState(), to);
            EXPECT_EQ(host.state, to);
        }
    }
}

// The first movement starts with the six-clock reset, as one block.
TEST(JamTapWalks, FirstMovementResetsInOneBlock)
{
    RecordingJamHost host;
    JamMemory memory;
    JamTap tap(host, memory);
    ASSERT_EQ(tap.Goto(JamTap::kIrPause), 0);
    ASSERT_GE(host.calls.size(), 1u);
    EXPECT_TRUE(host.calls[0].block);
    EXPECT_EQ(host.calls[0].count, 6);
    // Five ones bring a TAP to RESET from whatever state it was in, and the closing zero steps on
    // to IDLE.
    EXPECT_EQ(host.Tms(0, 6), (Bits{1, 1, 1, 1, 1, 0}));
    const size_t start = host.clocks.size();
    ASSERT_EQ(tap.Goto(JamTap::kDrShift), 0);
    // The ones pass exit2 and update to DR select, the zeros capture and shift.
    EXPECT_EQ(host.Tms(start, host.clocks.size()), (Bits{1, 1, 1, 0, 0}));
}

struct StayCase
{
    int state;
    // How many clocks a second Goto to the same state must add.
    size_t clocks;
};

// A stable state loops on itself for one TMS value, so a clock can be spent there. DR select and
// DR exit1 have no such loop: any clock would leave them, so none may be given.
TEST(JamTapWalks, StayingPutClocksOnlyInStableStates)
{
    for (const StayCase& c :
         {StayCase{JamTap::kIdle, 1}, StayCase{JamTap::kDrSelect, 0}, StayCase{JamTap::kReset, 1},
          StayCase{JamTap::kIrPause, 1}, StayCase{JamTap::kDrExit1, 0}}) {
        RecordingJamHost host;
        JamMemory memory;
        JamTap tap(host, memory);
        ASSERT_EQ(tap.Goto(c.state), 0);
        const size_t start = host.clocks.size();
        ASSERT_EQ(tap.Goto(c.state), 0);
        EXPECT_EQ(host.clocks.size() - start, c.clocks) << c.state;
        EXPECT_EQ(host.state, c.state);
    }
}

// Scans as whole programs on the recording host.
JamRunResult RunV1(RecordingJamHost& host, const std::string& body)
{
    // The bodies have no ACTION or PROCEDURE, which makes them version 1 programs, and the added
    // EXIT 0 gives the status that the tests expect.
    return RunJamProgram(host, body + "EXIT 0;\n");
}

TEST(JamScans, DrScanFromIdleHeaderDataPauseAndReturn)
{
    RecordingJamHost host;
    ASSERT_EQ(RunV1(host, "BOOLEAN D[8] = HEX 5A;\nDRSCAN 8, D[7..0];\n").status, 0);
    // reset (6), header 1,0,0 (one block), 8 data bits (one block), pause clock,
    // then 1,1,0 to IDLE; the run's end resets once more.
    ASSERT_GE(host.calls.size(), 4u);
    EXPECT_EQ(host.Tms(6, 9), (Bits{1, 0, 0}));
    EXPECT_TRUE(host.calls[1].block);
    EXPECT_EQ(host.calls[1].count, 3);
    EXPECT_TRUE(host.calls[2].block);
    EXPECT_EQ(host.calls[2].count, 8);
    // The last data bit goes out with TMS 1: the clock that shifts it also leaves the shift state,
    // so eight bits take eight clocks.
    EXPECT_EQ(host.Tms(9, 17), (Bits{0, 0, 0, 0, 0, 0, 0, 1}));
    // Digit 5 is 0101 and goes out low bit first as 1,0,1,0; digit A is 1010 and goes out as
    // 0,1,0,1.
    Bits tdi;
    for (size_t i = 9; i < 17; ++i)
        tdi.push_back(host.clocks[i].tdi);
    // HEX 5A in a version 1 program: digit 0 ('5') holds D[0..3].
    EXPECT_EQ(tdi, (Bits{1, 0, 1, 0, 0, 1, 0, 1}));
    EXPECT_EQ(host.Tms(17, 21), (Bits{0, 1, 1, 0}));
    EXPECT_FALSE(host.calls[3].block);
}

TEST(JamScans, SecondScanAfterDrStopPauseStartsFromPause)
{
    RecordingJamHost host;
    ASSERT_EQ(RunV1(host, "BOOLEAN D[4];\nDRSTOP DRPAUSE;\nDRSCAN 4, D[3..0];\nDRSCAN 4, D[3..0];\n").status,
              0);
    // reset 6, header 3, data 4, pause 1 (in DRPAUSE, the stop state), then the second header.
    EXPECT_EQ(host.Tms(14, 16), (Bits{1, 0}));
    // Calls 0 to 3 are the reset, header, data and pause clock. The second header is only two
    // clocks, because DRPAUSE returns to shift through exit2 without a new capture.
    EXPECT_EQ(host.calls[4].count, 2);
}

TEST(JamScans, PreambleBitsGoFirstAsOnes)
{
    RecordingJamHost host;
    ASSERT_EQ(RunV1(host, "BOOLEAN D[8];\nPREDR 2;\nDRSCAN 8, D[7..0];\n").status, 0);
    ASSERT_GE(host.calls.size(), 3u);
    // The two preamble bits and the eight data bits go out in one block. Clocks 9 and 10 are the
    // preamble, 11 to 18 the zero data.
    EXPECT_EQ(host.calls[2].count, 10);
    EXPECT_EQ(host.clocks[9].tdi, 1);
    EXPECT_EQ(host.clocks[10].tdi, 1);
    for (size_t i = 11; i < 19; ++i)
        EXPECT_EQ(host.clocks[i].tdi, 0);
}

TEST(JamScans, IrScanHeaderFromIdleAndFromDrPause)
{
    // From IDLE two ones select DR, then IR. From DRPAUSE four are needed: exit2, update, DR
    // select, IR select. Both ways end with two zeros for capture and shift.
    RecordingJamHost host;
    ASSERT_EQ(
        RunV1(host,
              "BOOLEAN D[4];\nIRSCAN 4, D[3..0];\nDRSTOP DRPAUSE;\nDRSCAN 4, D[3..0];\nIRSCAN 4, D[3..0];\n")
            .status,
        0);
    EXPECT_EQ(host.Tms(6, 10), (Bits{1, 1, 0, 0}));
    // IR scan: 4 header + 4 data + 1 pause + 3 to IDLE = 12 after the reset;
    // the DR scan: 3 + 4 + 1 (stops in DRPAUSE); then 1,1,1,1,0,0.
    EXPECT_EQ(host.Tms(6 + 12 + 8, 6 + 12 + 8 + 6), (Bits{1, 1, 1, 1, 0, 0}));
}

TEST(JamScans, CaptureAndCompare)
{
    RecordingJamHost host;
    const std::string program = "BOOLEAN D[8] = HEX 3C;\nBOOLEAN C[8];\nBOOLEAN R;\n"
                                "DRSCAN 8, D[7..0], CAPTURE C[7..0];\n"
                                "DRSCAN 8, D[7..0], COMPARE D[7..0], 00, R;\nPRINT R;\n"
                                "DRSCAN 8, D[7..0], COMPARE D[7..0], 0FF, R;\nPRINT R;\n";
    // The compare expects 3C, which differs from the zero TDO in four bits. Mask 00 hides them and
    // R is 1; mask 0FF shows them and R is 0.
    ASSERT_EQ(RunV1(host, program).status, 0);
    // All-zero TDO: a zero mask matches, a full mask does not.
    EXPECT_EQ(host.printed, (std::vector<std::string>{"1", "0"}));
}

TEST(JamScans, CapturedBitsLandInTheTarget)
{
    RecordingJamHost host;
    // TDO is 1 on the third and fifth data clocks (after reset and header).
    host.tdo = [](size_t index) { return index == 9 + 2 || index == 9 + 4 ? 1 : 0; };
    ASSERT_EQ(
        RunV1(host,
              "BOOLEAN D[8];\nBOOLEAN C[8];\nDRSCAN 8, D[7..0], CAPTURE C[7..0];\nPRINT INT(C[7..0]);\n")
            .status,
        0);
    // The first data clock fills C[0], so the third and fifth set C[2] and C[4]: 4 + 16 = 20.
    EXPECT_EQ(host.printed, (std::vector<std::string>{"20"}));
}

TEST(JamWaits, MalformedWaitsAreSyntaxErrors)
{
    for (const char* statement : {"WAIT IDLE;", "WAIT 5 SECONDS;", "WAIT IDLE, DRPAUSE, 5 CYCLES;",
                                  "WAIT 1 CYCLES, IDLE, DRPAUSE;"}) {
        RecordingJamHost host;
        const JamRunResult r = RunJamProgram(
            host, "ACTION RUN = P;\nPROCEDURE P;\n" + std::string(statement) + "\nENDPROC;\n", "RUN");
        EXPECT_EQ(r.status, kJamSyntax) << statement;
        EXPECT_EQ(r.line, 3) << statement;
    }
}

TEST(JamWaits, CyclesClockInTheWaitState)
{
    RecordingJamHost host;
    ASSERT_EQ(RunJamProgram(host, "ACTION RUN = P;\nPROCEDURE P;\nWAIT 10 CYCLES;\nENDPROC;\n", "RUN").status,
              0);
    // reset, ten TMS 0 clocks in IDLE, the closing reset
    ASSERT_EQ(host.clocks.size(), 6u + 10u + 6u);
    // The reset already ends in IDLE, so the wait clocks follow it with no walk between.
    EXPECT_EQ(host.Tms(6, 16), Bits(10, 0));
}

TEST(JamWaits, WaitLeavesTheTapWhereItsEndStateSays)
{
    const struct
    {
        const char* statement;
        int state;
        // Microseconds the host must have been asked to wait; waits given in cycles are clocked
        // instead and leave this at 0.
        std::int64_t waited;
    } cases[] = {{"WAIT DRPAUSE, 5 CYCLES, IDLE;", JamTap::kDrPause, 0},
                 {"WAIT IDLE, 100 USEC, DRPAUSE;", JamTap::kDrPause, 100},
                 {"WAIT 10 CYCLES;", JamTap::kIdle, 0},
                 {"WAIT 250 USEC;", JamTap::kReset, 250}};
    for (const auto& c : cases) {
        RecordingJamHost host;
        JamRunResult r = RunJamProgram(
            host, "ACTION RUN = P;\nPROCEDURE P;\n" + std::string(c.statement) + "\nEXIT 0;\nENDPROC;\n",
            "RUN");
        ASSERT_EQ(r.status, 0) << c.statement;
        // The run's end resets: the state before those last six clocks is the wait's.
        int state = JamTap::kReset;
        // Written as i + 6 < size so that a short recording cannot wrap the unsigned count. The
        // plain 250 USEC wait moves no TAP, so nothing is replayed and the state stays RESET.
        for (size_t i = 0; i + 6 < host.clocks.size(); ++i)
            state = JamTap::NextState(state, host.clocks[i].tms);
        EXPECT_EQ(state, c.state) << c.statement;
        EXPECT_EQ(host.waitedUs, c.waited) << c.statement;
    }
}

TEST(JamScans, ScanErrorsAreRefusedBeforeAnyClock)
{
    const struct
    {
        const char* body;
        int status;
    } cases[] = {
        {"BOOLEAN D[4];\nDRSCAN 8, D[3..0];\n", kJamBounds},
        {"BOOLEAN D[8];\nBOOLEAN C[4];\nDRSCAN 8, D[7..0], CAPTURE C[3..0];\n", kJamBounds},
        {"BOOLEAN D[8];\nDRSCAN 8, D[7..0], CAPTURE 00;\n", kJamSyntax},
        {"BOOLEAN D[8];\nDRSCAN 8, D[7..0], SOMETHING D[7..0];\n", kJamSyntax},
        {"BOOLEAN D[8];\nINTEGER N;\nDRSCAN 8, D[7..0], COMPARE D[7..0], 0FF, N;\n", kJamTypeMismatch},
        {"DRSCAN -1, 00;\n", kJamBounds},
        {"PREDR 1001;\n", kJamSyntax},
        {"STATE NOWHERE;\n", kJamSyntax},
        {"DRSTOP NOWHERE;\n", kJamSyntax}};
    for (const auto& c : cases) {
        RecordingJamHost host;
        EXPECT_EQ(RunV1(host, c.body).status, c.status) << c.body;
        // Not even the opening reset may have been clocked, so the arguments must be checked
        // before the TAP is moved.
        EXPECT_TRUE(host.clocks.empty()) << c.body;
    }
}

TEST(JamScans, ZeroBitScanShiftsNothing)
{
    RecordingJamHost host;
    ASSERT_EQ(RunV1(host, "DRSCAN 0, 00;\n").status, 0);
    // Only the walk to IDLE (the reset) and the closing reset.
    for (const RecordingJamHost::Call& call : host.calls)
        EXPECT_EQ(call.count, 6);
}

TEST(JamScans, WorkspaceHoldsDrScansUpTo2048Bits)
{
    // 262 hex digits are 1048 bits. With PREDR 1000 the scan is 2048 bits and fits; one POSTDR bit
    // more makes 2049 and is refused.
    const std::string scan = "DRSCAN 1048, $" + std::string(262, 'F') + ";\n";
    const struct
    {
        const char* padding;
        int status;
    } cases[] = {{"PREDR 1000;\n", 0}, {"PREDR 1000;\nPOSTDR 1;\n", kJamOutOfMemory}};
    for (const auto& c : cases) {
        RecordingJamHost host;
        const std::string program =
            "ACTION RUN = P;\nPROCEDURE P;\n" + std::string(c.padding) + scan + "ENDPROC;\n";
        EXPECT_EQ(RunJamProgram(host, program, "RUN", {}, 8192).status, c.status) << c.padding;
    }
}

TEST(JamScans, WorkspaceLimitsIrScans)
{
    RecordingJamHost host;
    // 125 hex digits are 500 bits, and the preamble brings the scan to 513.
    const std::string program =
        "ACTION RUN = P;\nPROCEDURE P;\nPREIR 13;\nIRSCAN 500, $" + std::string(125, '0') + ";\nENDPROC;\n";
    EXPECT_EQ(RunJamProgram(host, program, "RUN", {}, 16384).status, kJamOutOfMemory);
    RecordingJamHost free;
    // The same program succeeds when no workspace size is passed, which shows that the size caused
    // the failure above and not the program.
    EXPECT_EQ(RunJamProgram(free, program, "RUN").status, 0);
}

} // namespace
