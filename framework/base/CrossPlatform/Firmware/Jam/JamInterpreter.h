#pragma once

#include "Firmware/Jam/JamDeclarations.h"
#include "Firmware/Jam/JamRunContext.h"
#include "Firmware/Jam/JamScanStatements.h"

#include <cstdint>
#include <string>
#include <vector>

class IJamHost;

// Runs one JAM program: reads it statement by statement, checks each
// statement's place (program version and phase), and carries out actions,
// procedures, DATA blocks, calls, jumps, loops, the value stack, IF and EXIT;
// declarations and the JTAG statements go to their own classes. A run that
// would go on for ever (a jump to itself) ends when its statement budget is
// spent, one that would wait for ever when its wait budget is, with status 10.
class JamInterpreter
{
public:
    static constexpr int kStackSize = 16;
    static constexpr std::int64_t kDefaultStatementBudget = 200000000;

    JamInterpreter(IJamHost& host, const std::uint8_t* text, std::int32_t size, std::int64_t workspace,
                   const char* action, std::vector<std::string> definitions,
                   std::int64_t memoryCap = JamMemory::kDefaultCap);
    JamInterpreter(const JamInterpreter&) = delete;
    JamInterpreter& operator=(const JamInterpreter&) = delete;

    // Statements, and WAIT clocks, a run may take.
    void SetStatementBudget(std::int64_t statements) { m_budget = statements; }
    // The time its WAIT statements may take in all (see JamTap).
    void SetWaitBudget(std::int64_t microseconds) { m_run.tap.SetWaitBudget(microseconds); }
    // The status; the error line and exit code are then available.
    int Run();
    std::int32_t GetErrorLine() const { return m_errorLine; }
    int GetExitCode() const { return m_exitCode; }
    // Statements executed (and read ahead while looking for a block or label).
    std::int64_t GetStatementCount() const { return m_statements; }

    // Reads the next statement into *statement (upper-cased outside strings)
    // and its label, if any: 0, 3, 4 or 17.
    int ReadStatement(std::string* statement, std::string* label);
    // The same from the offset *at, which then moves past the statement.
    int ReadStatementAt(std::int32_t* at, std::string* statement, std::string* label)
    {
        m_run.position = *at;
        const int status = ReadStatement(statement, label);
        *at = m_run.position;
        return status;
    }
    // 1 to 37 for the statement's keyword, 0 for none.
    static int KeywordCode(const std::string& statement);

private:
    enum RecordKind
    {
        kRecordFree = 0,
        kRecordFor = 1,
        kRecordPush = 2,
        kRecordCall = 3
    };
    struct StackRecord
    {
        int kind = kRecordFree;
        int variable = -1;
        std::int32_t loopPosition = 0;
        std::int32_t stop = 0;
        std::int32_t step = 0;
        std::int32_t value = 0;
        std::int32_t returnPosition = 0;
    };

    int Execute(std::string& statement, bool* done, bool* again);
    int ExecuteKeyword(int code, const std::string& statement, bool* done, bool* again);
    // Reads and executes statements until done, an error, or (stopDepth >= 0)
    // the stack has come back down to stopDepth after an end statement.
    int Loop(bool* done, int stopDepth);
    int Action(const std::string& arguments, bool* done);
    int ActionItem(const std::string& item, bool* done);
    int RunProcedure(const std::string& name, bool* done);
    int RunDataBlock(const std::string& name);
    int PrepareUses(const std::string& list);
    // Finds a block symbol, reading forward when it is not defined yet.
    int FindBlock(const std::string& name, bool afterData, int* symbol);
    int Jump(const std::string& name, bool call, bool* done);
    int Block(int code, const std::string& arguments);
    int End(int code, const std::string& arguments);
    int For(const std::string& arguments);
    int Next(const std::string& arguments);
    int Print(const std::string& arguments);
    int Exit(const std::string& arguments, bool* done);
    int Push(StackRecord record);
    int SetVersion(int version);

    JamRunContext m_run;
    JamDeclarations m_declarations;
    JamScanStatements m_scans;
    std::vector<StackRecord> m_stack;
    std::int64_t m_budget = kDefaultStatementBudget;
    std::int64_t m_statements = 0;
    std::int32_t m_errorLine = 0;
    int m_exitCode = 0;
    bool m_lastWasEnd = false;
};
