#pragma once

#include "Firmware/Jam/IJamHost.h"
#include "Firmware/Jam/JamInterpreter.h"
#include "Firmware/Jam/JamTap.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// A host that records every clock the interpreter gives (TMS, TDI, and
// whether it came as a single clock or inside a block), follows the TAP state
// those clocks lead to, and keeps what PRINT, EXPORT and the messages said.
// TDO comes from a function of the clock's index (0 by default).
class RecordingJamHost : public IJamHost
{
public:
    struct Clock
    {
        int tms;
        int tdi;
        int call; // index of the host call that gave it
    };
    struct Call
    {
        bool block;
        int count;
    };

    int ClockTck(int tms, int tdi, int) override
    {
        calls.push_back({false, 1});
        return Step(tms, tdi);
    }
    void ShiftBlock(int count, const std::uint8_t* tms, const std::uint8_t* tdi, std::uint8_t* tdo) override
    {
        calls.push_back({true, count});
        for (int i = 0; i < count; ++i) {
            const int out = Step((tms[i >> 3] >> (i & 7)) & 1, (tdi[i >> 3] >> (i & 7)) & 1);
            if (tdo) {
                if (out)
                    tdo[i >> 3] = std::uint8_t(tdo[i >> 3] | (1U << (i & 7)));
                else
                    tdo[i >> 3] = std::uint8_t(tdo[i >> 3] & ~(1U << (i & 7)));
            }
        }
    }
    void WaitMicroseconds(std::int64_t microseconds) override { waitedUs += microseconds; }
    bool Failed() const override { return false; }
    void Export(const std::string& key, long value) override
    {
        printed.push_back(key + "=" + std::to_string(value));
    }
    int SetFrequency(long) override { return 0; }
    void PrintText(const std::string& text) override { printed.push_back(text); }
    void Message(const std::string& text) override { messages.push_back(text); }

    // The TMS values of clocks [from, to).
    std::vector<int> Tms(size_t from, size_t to) const
    {
        std::vector<int> out;
        for (size_t i = from; i < to && i < clocks.size(); ++i)
            out.push_back(clocks[i].tms);
        return out;
    }

    std::vector<Clock> clocks;
    std::vector<Call> calls;
    std::vector<std::string> printed;
    std::vector<std::string> messages;
    std::int64_t waitedUs = 0;
    int state = JamTap::kReset; // five TMS 1 clocks lead here from anywhere
    std::function<int(size_t index)> tdo;

private:
    int Step(int tms, int tdi)
    {
        const int out = tdo ? tdo(clocks.size()) : 0;
        clocks.push_back({tms, tdi, int(calls.size()) - 1});
        state = JamTap::NextState(state, tms);
        return out;
    }
};

// The outcome of one program run on a recording host.
struct JamRunResult
{
    int status = 0;
    int line = 0;
    int exitCode = 0;
};

inline JamRunResult RunJamProgram(RecordingJamHost& host, const std::string& program,
                                  const char* action = nullptr, std::vector<std::string> definitions = {},
                                  std::int64_t workspace = 0, std::int64_t budget = 0)
{
    JamInterpreter interpreter(host, reinterpret_cast<const std::uint8_t*>(program.data()),
                               std::int32_t(program.size()), workspace, action, std::move(definitions));
    if (budget > 0)
        interpreter.SetStatementBudget(budget);
    JamRunResult r;
    r.status = interpreter.Run();
    r.line = interpreter.GetErrorLine();
    r.exitCode = interpreter.GetExitCode();
    return r;
}
