/*
 * Runs whole Jam programs against a recording host and checks status, failing line, exit code and
 * printed lines. Two tables cover declarations and symbols, then control flow, through one shared
 * test body. The separate tests probe limits: nesting depth, workspace size, statement and wait
 * budgets, and the length of a statement. All but the wait budget test go through RunJamProgram;
 * that one builds the interpreter itself and sets the budget before Run.
 */
#include "Firmware/Jam/JamStatus.h"
#include "RecordingJamHost.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// A whole program and what its run must give.
struct ProgramCase
{
    // Becomes part of the test's name, so it must be unique in its table and made of letters,
    // digits or underscores.
    const char* name;
    const char* program;
    // Null where no action is named, which suits version 1 programs; a version 2 program run that
    // way fails with kJamActionNotFound.
    const char* action;
    // NAME=value texts; they give a starting value to a declared integer or switch an optional or
    // recommended procedure on or off.
    Lines definitions;
    int status;
    int line;     // of the failing statement, when status is not 0
    int exitCode; // when status is 0
    // Compared whatever the status, so output made before a failure is listed too.
    Lines printed;
};

class JamProgramTable : public ::testing::TestWithParam<ProgramCase>
{
};

TEST_P(JamProgramTable, RunsToItsStatusExitAndOutput)
{
    const ProgramCase& c = GetParam();
    RecordingJamHost host;
    const JamRunResult r = RunJamProgram(host, c.program, c.action, c.definitions);
    EXPECT_EQ(r.status, c.status);
    // Only one of line and exitCode means anything per case; the other is filled with 0 and left
    // unchecked.
    if (c.status != 0)
        EXPECT_EQ(r.line, c.line);
    else
        EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_EQ(host.printed, c.printed);
}

// Version 2 programs: one action whose procedures print.
const char* const kOptionalProgram = "ACTION RUN = PA OPTIONAL, PB RECOMMENDED, PC;\n"
                                     "PROCEDURE PA;\nPRINT \"A\";\nENDPROC;\n"
                                     "PROCEDURE PB;\nPRINT \"B\";\nENDPROC;\n"
                                     "PROCEDURE PC;\nPRINT \"C\";\nENDPROC;\n";

const char* const kScopeProgram = "ACTION RUN = P, Q;\n"
                                  "PROCEDURE P;\nINTEGER X = 3;\nENDPROC;\n"
                                  "PROCEDURE Q;\nPRINT X;\nENDPROC;\n";
// With USES P on Q, X becomes visible and still holds the 3 that P's run gave it.
const char* const kScopeUsesProgram = "ACTION RUN = P, Q;\n"
                                      "PROCEDURE P;\nINTEGER X = 3;\nENDPROC;\n"
                                      "PROCEDURE Q USES P;\nPRINT X;\nENDPROC;\n";

// In DeclarationRerunByGotoResets the first pass prints 0, sets X to 7 and N to 1, then jumps
// back; running the declaration again puts X back to 0, which prints, and N = 2 ends the loop. A
// definition matches the whole name in any case, so count = -5 reaches COUNT but COUNTER=5 does
// not. A dimension of 0 or below is a bounds error, while 2147483647 is a valid size that cannot
// be stored. An array given data in a DATA block is constant, and a range is assigned from high
// index to low.
INSTANTIATE_TEST_SUITE_P(
    Symbols, JamProgramTable,
    ::testing::Values(
        ProgramCase{"NameOf33Characters",
                    "INTEGER ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456;\nEXIT 0;\n",
                    nullptr,
                    {},
                    kJamIllegalName,
                    1,
                    0,
                    {}},
        ProgramCase{"NameWithDash", "INTEGER A-B;\nEXIT 0;\n", nullptr, {}, kJamIllegalName, 1, 0, {}},
        ProgramCase{"IntegerThenBoolean",
                    "INTEGER X;\nBOOLEAN X;\nEXIT 0;\n",
                    nullptr,
                    {},
                    kJamRedefinedSymbol,
                    2,
                    0,
                    {}},
        ProgramCase{"DefinitionSetsStart",
                    "INTEGER COUNT;\nPRINT COUNT;\nEXIT 0;\n",
                    nullptr,
                    {"COUNT=5"},
                    0,
                    0,
                    0,
                    {"5"}},
        ProgramCase{"DefinitionAnyCaseNegative",
                    "INTEGER COUNT;\nPRINT COUNT;\nEXIT 0;\n",
                    nullptr,
                    {"count = -5"},
                    0,
                    0,
                    0,
                    {"-5"}},
        ProgramCase{"DefinitionOfOtherName",
                    "INTEGER COUNT = 2;\nPRINT COUNT;\nEXIT 0;\n",
                    nullptr,
                    {"COUNTER=5"},
                    0,
                    0,
                    0,
                    {"2"}},
        ProgramCase{"DeclarationRerunByGotoResets",
                    "INTEGER N = 0;\nTOP: INTEGER X;\nPRINT X;\nLET X = 7;\nLET N = N + 1;\nIF N < 2 THEN "
                    "GOTO TOP;\nEXIT 0;\n",
                    nullptr,
                    {},
                    0,
                    0,
                    0,
                    {"0", "0"}},
        ProgramCase{"ConstantArrayAssignment",
                    "ACTION RUN = P;\nDATA D;\nBOOLEAN B[8] = $A5;\nENDDATA;\nPROCEDURE P USES D;\nB[0] = "
                    "1;\nENDPROC;\n",
                    "RUN",
                    {},
                    kJamConstantAssignment,
                    6,
                    0,
                    {}},
        ProgramCase{"RangeAssignmentHighToLow",
                    "ACTION RUN = P;\nPROCEDURE P;\nBOOLEAN B[3];\nB[2..0] = #101;\nPRINT B[0], B[1], "
                    "B[2];\nENDPROC;\n",
                    "RUN",
                    {},
                    0,
                    0,
                    0,
                    {"101"}},
        ProgramCase{"RangeAssignmentLowToHigh",
                    "ACTION RUN = P;\nPROCEDURE P;\nBOOLEAN B[3];\nB[0..2] = #101;\nENDPROC;\n",
                    "RUN",
                    {},
                    kJamBounds,
                    4,
                    0,
                    {}},
        ProgramCase{"ElementOutOfBounds",
                    "INTEGER A[8];\nLET A[8] = 1;\nEXIT 0;\n",
                    nullptr,
                    {},
                    kJamBounds,
                    2,
                    0,
                    {}},
        ProgramCase{"ZeroDimension", "BOOLEAN A[0];\nEXIT 0;\n", nullptr, {}, kJamBounds, 1, 0, {}},
        ProgramCase{"NegativeDimension", "INTEGER A[-4];\nEXIT 0;\n", nullptr, {}, kJamBounds, 1, 0, {}},
        ProgramCase{"HugeDimensionIsOutOfMemory",
                    "INTEGER A[2147483647];\nEXIT 0;\n",
                    nullptr,
                    {},
                    kJamOutOfMemory,
                    1,
                    0,
                    {}},
        ProgramCase{"ScopeWithoutUses", kScopeProgram, "RUN", {}, kJamScopeError, 6, 0, {}},
        ProgramCase{"ScopeWithUses", kScopeUsesProgram, "RUN", {}, 0, 0, 0, {"3"}},
        ProgramCase{"BooleanTakesOnlyBooleans",
                    "BOOLEAN B;\nLET B = 2;\nEXIT 0;\n",
                    nullptr,
                    {},
                    kJamTypeMismatch,
                    2,
                    0,
                    {}},
        ProgramCase{
            "PushPop", "INTEGER X;\nPUSH 42;\nPOP X;\nPRINT X;\nEXIT 0;\n", nullptr, {}, 0, 0, 0, {"42"}},
        ProgramCase{
            "PopWithoutPush", "INTEGER X;\nPOP X;\nEXIT 0;\n", nullptr, {}, kJamUnexpectedPop, 2, 0, {}}),
    [](const ::testing::TestParamInfo<ProgramCase>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    ControlFlow, JamProgramTable,
    ::testing::Values(
        ProgramCase{"ForDownwardRunsOnce",
                    "INTEGER I;\nFOR I = 5 TO 1;\nPRINT I;\nNEXT I;\nEXIT 0;\n",
                    nullptr,
                    {},
                    0,
                    0,
                    0,
                    {"5"}},
        ProgramCase{"ForWithStep",
                    "INTEGER I;\nFOR I = 1 TO 7 STEP 3;\nPRINT I;\nNEXT I;\nPRINT I;\nEXIT 0;\n",
                    nullptr,
                    {},
                    0,
                    0,
                    0,
                    {"1", "4", "7", "7"}},
        ProgramCase{"ForStepZero",
                    "INTEGER I;\nFOR I = 1 TO 7 STEP 0;\nEXIT 0;\n",
                    nullptr,
                    {},
                    kJamSyntax,
                    2,
                    0,
                    {}},
        ProgramCase{"NextOfOtherLoop",
                    "INTEGER I;\nINTEGER J;\nFOR I = 1 TO 2;\nNEXT J;\nEXIT 0;\n",
                    nullptr,
                    {},
                    kJamUnexpectedNext,
                    4,
                    0,
                    {}},
        ProgramCase{"ExitOutOfRange", "EXIT 40000;\n", nullptr, {}, kJamIntegerOverflow, 1, 0, {}},
        ProgramCase{"ExitCodeOfVersion1", "EXIT 6;\n", nullptr, {}, 0, 0, 6, {}},
        ProgramCase{"ExitTranslatedInVersion2",
                    "ACTION RUN = P;\nPROCEDURE P;\nEXIT 11;\nENDPROC;\n",
                    "RUN",
                    {},
                    0,
                    0,
                    6,
                    {}},
        ProgramCase{
            "ExitInsideProcedureEndsTheAction",
            "ACTION RUN = P, Q;\nPROCEDURE P;\nEXIT 4;\nENDPROC;\nPROCEDURE Q;\nPRINT \"Q\";\nENDPROC;\n",
            "RUN",
            {},
            0,
            0,
            8,
            {}},
        ProgramCase{"CrcStatementExecuted", "CRC 1234;\nEXIT 0;\n", nullptr, {}, kJamPhaseError, 1, 0, {}},
        ProgramCase{"Version2WithoutAction",
                    "NOTE \"A\" \"B\";\nACTION RUN = P;\nPROCEDURE P;\nENDPROC;\n",
                    nullptr,
                    {},
                    kJamActionNotFound,
                    2,
                    0,
                    {}},
        ProgramCase{"Version2ActionMissing",
                    "ACTION RUN = P;\nPROCEDURE P;\nENDPROC;\n",
                    "OTHER",
                    {},
                    kJamActionNotFound,
                    2,
                    0,
                    {}},
        ProgramCase{"ActionNameIgnoresCase",
                    "ACTION RUN = P;\nPROCEDURE P;\nPRINT 1;\nENDPROC;\n",
                    "run",
                    {},
                    0,
                    0,
                    0,
                    {"1"}},
        ProgramCase{"OptionalAndRecommendedDefaults", kOptionalProgram, "RUN", {}, 0, 0, 0, {"B", "C"}},
        ProgramCase{
            "OptionalAndRecommendedDefined", kOptionalProgram, "RUN", {"PA=1", "PB=0"}, 0, 0, 0, {"A", "C"}},
        ProgramCase{"Version1CallReturn",
                    "CALL SUB;\nPRINT \"after\";\nEXIT 0;\nSUB: PRINT \"in\";\nRETURN;\n",
                    nullptr,
                    {},
                    0,
                    0,
                    0,
                    {"in", "after"}},
        ProgramCase{
            "GotoMissingLabel", "GOTO NOWHERE;\nEXIT 0;\n", nullptr, {}, kJamUndefinedSymbol, 1, 0, {}},
        ProgramCase{"ReturnWithoutCall", "RETURN;\n", nullptr, {}, kJamUnexpectedReturn, 1, 0, {}},
        ProgramCase{"IfFalseSkipsItsStatement", "IF 0 THEN GARBAGE !!;\nEXIT 0;\n", nullptr, {}, 0, 0, 0, {}},
        ProgramCase{
            "IfNeedsBoolean", "IF 5 THEN EXIT 1;\nEXIT 0;\n", nullptr, {}, kJamTypeMismatch, 1, 0, {}},
        ProgramCase{"Version2CallNeedsUses",
                    "ACTION RUN = P;\nPROCEDURE P;\nCALL Q;\nENDPROC;\nPROCEDURE Q;\nENDPROC;\n",
                    "RUN",
                    {},
                    kJamScopeError,
                    3,
                    0,
                    {}},
        ProgramCase{"Version2CallWithUses",
                    "ACTION RUN = P;\nPROCEDURE P USES Q;\nCALL Q;\nPRINT 2;\nENDPROC;\nPROCEDURE Q;\nPRINT "
                    "1;\nENDPROC;\n",
                    "RUN",
                    {},
                    0,
                    0,
                    0,
                    {"1", "2"}},
        ProgramCase{"EndWithoutExit",
                    "INTEGER X;\nLET X = 1;\n' trailing comment\n\n",
                    nullptr,
                    {},
                    kJamEndOfFile,
                    2,
                    0,
                    {}},
        ProgramCase{"ByteFFEndsText",
                    "PRINT 1;\n\xFF"
                    "EXIT 0;\n",
                    nullptr,
                    {},
                    kJamEndOfFile,
                    1,
                    0,
                    {"1"}},
        ProgramCase{"LabelOf33Characters",
                    "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456: EXIT 0;\n",
                    nullptr,
                    {},
                    kJamIllegalName,
                    1,
                    0,
                    {}},
        ProgramCase{"CommentWithUtf8",
                    "' gr\xC3\xBC\xC3\x9F"
                    "e\nPRINT 1; ' \xE2\x82\xAC\nEXIT 0;\n",
                    nullptr,
                    {},
                    0,
                    0,
                    0,
                    {"1"}},
        ProgramCase{
            "ExportHandsKeyAndValue", "EXPORT \"count\", 2+3;\nEXIT 0;\n", nullptr, {}, 0, 0, 0, {"count=5"}},
        ProgramCase{
            "PrintJoinsItems", "PRINT \"v=\", 4, CHR$(65);\nEXIT 0;\n", nullptr, {}, 0, 0, 0, {"v=4A"}}),
    [](const ::testing::TestParamInfo<ProgramCase>& info) { return std::string(info.param.name); });

// Seventeen nested loops need one stack record more than there are.
TEST(JamControlStack, SeventeenthNestedForIsOutOfMemory)
{
    std::string program;
    for (int i = 0; i < 17; ++i)
        program += "INTEGER I" + std::to_string(i) + ";\n";
    for (int i = 0; i < 17; ++i)
        program += "FOR I" + std::to_string(i) + " = 1 TO 2;\n";
    program += "EXIT 0;\n";
    RecordingJamHost host;
    const JamRunResult r = RunJamProgram(host, program);
    EXPECT_EQ(r.status, kJamOutOfMemory);
    EXPECT_EQ(r.line, 17 + 17);
}

// The greatest depth that fits: sixteen records are open at once, and the run must get through
// every NEXT to reach EXIT.
TEST(JamControlStack, SixteenNestedLoopsRun)
{
    std::string program;
    for (int i = 0; i < 16; ++i)
        program += "INTEGER I" + std::to_string(i) + ";\n";
    // 1 TO 1 lets each NEXT end its loop at once; a second pass would jump back and open the inner
    // loops again.
    for (int i = 0; i < 16; ++i)
        program += "FOR I" + std::to_string(i) + " = 1 TO 1;\n";
    // Loops close innermost first, since a NEXT that names another loop than the current one is an
    // error.
    for (int i = 15; i >= 0; --i)
        program += "NEXT I" + std::to_string(i) + ";\n";
    // A code other than 0 shows that this EXIT ran.
    program += "EXIT 3;\n";
    RecordingJamHost host;
    const JamRunResult r = RunJamProgram(host, program);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.exitCode, 3);
}

// A workspace too small for the fixed tables fails before any statement runs;
// one that fits runs the same program.
TEST(JamWorkspace, TooSmallFailsBeforeTheFirstStatement)
{
    // The workspace size is the fifth argument: 5000 is refused and 8192 is enough.
    const std::string program = "PRINT 1;\nEXIT 0;\n";
    RecordingJamHost small;
    EXPECT_EQ(RunJamProgram(small, program, nullptr, {}, 5000).status, kJamOutOfMemory);
    EXPECT_TRUE(small.printed.empty());
    RecordingJamHost enough;
    EXPECT_EQ(RunJamProgram(enough, program, nullptr, {}, 8192).status, 0);
    EXPECT_EQ(enough.printed, Lines{"1"});
}

// The fixed tables fit in 8192, so the array alone decides. Even at one bit per element 100000
// elements take 12500 bytes, more than the whole workspace, while 1000 would take 125.
TEST(JamWorkspace, ArraysBeyondTheWorkspaceAreOutOfMemory)
{
    RecordingJamHost host;
    EXPECT_EQ(RunJamProgram(host, "BOOLEAN A[100000];\nEXIT 0;\n", nullptr, {}, 8192).status,
              kJamOutOfMemory);
    RecordingJamHost fits;
    EXPECT_EQ(RunJamProgram(fits, "BOOLEAN A[1000];\nEXIT 0;\n", nullptr, {}, 8192).status, 0);
}

// Programs that would run for ever or flood the machine end cleanly.
TEST(JamBudgets, SelfLoopEndsWhenTheStatementBudgetIsSpent)
{
    RecordingJamHost host;
    const JamRunResult r = RunJamProgram(host, "TOP: GOTO TOP;\n", nullptr, {}, 0, 10000);
    EXPECT_EQ(r.status, kJamInternal);
    EXPECT_EQ(r.line, 1);
}

// A WAIT is charged its microseconds, each cycle as the host's millisecond
// pause, and at least the floor: past the budget it is refused before any
// clock or wait, so a loop of tiny waits ends too.
TEST(JamBudgets, WaitsEndWhenTheWaitBudgetIsSpent)
{
    // The budget is 1000000 microseconds. 1000 cycles at a millisecond each use it up exactly and
    // still pass; 1001 cycles come to 1001000 and are refused whole. In the loop each wait is
    // charged kWaitFloorUs but pauses 1 microsecond, so 1000000 / kWaitFloorUs waits go through
    // before the next is refused.
    const struct
    {
        const char* what;
        const char* program;
        int status;
        // Sum of what the host was asked to wait; cycle waits add nothing here, as they show up as
        // clocks.
        std::int64_t waitedUs;
        size_t clocks; // at least, with the walk to IDLE and back
    } cases[] = {
        {"cycles within the budget", "WAIT 1000 CYCLES;\nEXIT 0;\n", 0, 0, 1000},
        {"cycles past it", "WAIT 1001 CYCLES;\nEXIT 0;\n", kJamInternal, 0, 0},
        {"microseconds past it", "WAIT 1000001 USEC;\nEXIT 0;\n", kJamInternal, 0, 0},
        {"a loop of tiny waits", "L: WAIT 1 USEC;\nGOTO L;\n", kJamInternal, 1000000 / JamTap::kWaitFloorUs,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingJamHost host;
        // Built directly because the wait budget is set between construction and Run. The text
        // goes in as raw bytes with an explicit length, counted without the closing null.
        JamInterpreter interpreter(host, reinterpret_cast<const std::uint8_t*>(c.program),
                                   std::int32_t(std::strlen(c.program)), 0, nullptr, {});
        interpreter.SetWaitBudget(1000000);
        EXPECT_EQ(interpreter.Run(), c.status);
        EXPECT_EQ(host.waitedUs, c.waitedUs);
        EXPECT_GE(host.clocks.size(), c.clocks);
        // At least 0 would hold for any run, so a 0 in the table is taken as exactly none.
        if (c.clocks == 0) {
            EXPECT_TRUE(host.clocks.empty()) << "refused before any clock";
        }
    }
}

// Without its closing quote and semicolon the statement cannot be parsed, so the run ends in a
// syntax error and prints nothing, not even a shortened text. Long array data differ: they are
// read again from the program text.
TEST(JamStatementText, LongStatementIsCutWithoutOverrun)
{
    // A PRINT of 9000 characters loses its end (and ';') in the buffer.
    RecordingJamHost host;
    const JamRunResult r = RunJamProgram(host, "PRINT \"" + std::string(9000, 'x') + "\";\nEXIT 0;\n");
    EXPECT_EQ(r.status, kJamSyntax);
    EXPECT_TRUE(host.printed.empty());
}

// Both statements are accepted and skipped: the run goes on to EXIT with status 0, each leaves one
// message in order, and no clock is sent.
TEST(JamStatementText, VectorAndVmapOnlyLog)
{
    RecordingJamHost host;
    const JamRunResult r = RunJamProgram(host, "VECTOR 1;\nVMAP 2;\nEXIT 0;\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(host.messages,
              (Lines{"VECTOR instruction is not supported\r\n", "VMAP instruction is not supported\r\n"}));
    EXPECT_TRUE(host.clocks.empty());
}

} // namespace
