// JAM programs from outside: any bytes run through the interpreter, with and
// without an action and in a small fixed workspace, on a TAP that answers
// with pseudo-random TDO. Every run must end with a status (no crash, no
// read or write outside its buffers) within its statement and memory budgets.
#include "Firmware/Jam/IJamHost.h"
#include "Firmware/Jam/JamInterpreter.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

class NoisyTap : public IJamHost
{
public:
    int ClockTck(int, int, int) override { return Next(); }
    void ShiftBlock(int count, const std::uint8_t*, const std::uint8_t*, std::uint8_t* tdo) override
    {
        if (count < 0)
            std::abort();
        if (tdo) {
            for (int i = 0; i < count; ++i) {
                if (Next())
                    tdo[i >> 3] = std::uint8_t(tdo[i >> 3] | (1U << (i & 7)));
            }
        }
    }
    void WaitMicroseconds(std::int64_t) override {}
    bool Failed() const override { return false; }
    void Export(const std::string&, long) override {}
    int SetFrequency(long) override { return 0; }
    void PrintText(const std::string&) override {}
    void Message(const std::string&) override {}

private:
    int Next()
    {
        m_state = m_state * 1103515245U + 12345U;
        return (m_state >> 16) & 1;
    }
    std::uint32_t m_state = 1;
};

void RunOnce(const std::uint8_t* data, std::int32_t size, std::int64_t workspace, const char* action)
{
    NoisyTap tap;
    JamInterpreter interpreter(tap, data, size, workspace, action, {"OPT=1", "COUNT = -3"},
                               std::int64_t(4) << 20);
    interpreter.SetStatementBudget(20000);
    const int status = interpreter.Run();
    if (status < -1 || status > 21)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 200000)
        return 0;
    const std::int32_t n = std::int32_t(size);
    RunOnce(data, n, 0, "PROGRAM");
    RunOnce(data, n, 0, nullptr);
    RunOnce(data, n, 16384, "VERIFY");
    return 0;
}
