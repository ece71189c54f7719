/*
 * Tracks a JTAG TAP controller in software and drives it through a host port, for moving between
 * states, waiting and shifting IR or DR data. The tracked state starts unset, and a reset sequence
 * makes it known before the first walk. Goto follows a table of next steps clock by clock, while
 * Scan sends its header and data as blocks and then sets the state itself. Both have to leave the
 * tracked state equal to the device's, since later walks start from it. Waits are charged against
 * a time budget, and buffers against the memory budget unless a workspace exists.
 */
#include "Firmware/Jam/JamTap.h"

#include "Firmware/Jam/IJamTapPort.h"
#include "Firmware/Jam/JamStatus.h"

#include <algorithm>

namespace {

// The order is that of the State enum, because StateCode returns the index of the name it finds.
const char* const kStateNames[16] = {"RESET",   "IDLE",    "DRSELECT", "DRCAPTURE", "DRSHIFT",   "DREXIT1",
                                     "DRPAUSE", "DREXIT2", "DRUPDATE", "IRSELECT",  "IRCAPTURE", "IRSHIFT",
                                     "IREXIT1", "IRPAUSE", "IREXIT2",  "IRUPDATE"};

// Next state for TMS 0 and TMS 1.
const int kTransitions[16][2] = {{1, 0}, {1, 2},  {3, 9},   {4, 5},   {4, 5},   {6, 8},   {6, 7},   {4, 8},
                                 {1, 2}, {10, 0}, {11, 12}, {11, 12}, {13, 15}, {13, 14}, {11, 15}, {1, 2}};

// Bit t: the next clock toward state t has TMS 1.
const std::uint16_t kPaths[16] = {0x0001, 0xFFFD, 0xFE01, 0xFFE7, 0xFFEF, 0xFF0F, 0xFFBF, 0xFF0F,
                                  0xFEFD, 0x0001, 0xF3FF, 0xF7FF, 0x87FF, 0xDFFF, 0x87FF, 0x7FFD};

constexpr std::int64_t kMaxDrPadding = 1024;
constexpr std::int64_t kMaxIrPadding = 256;
// These limits cover preamble, data and postamble together: with 100 bits of each padding, a DR
// scan in a workspace has 2048 - 200 = 1848 bits left for data.
constexpr std::int64_t kMaxDrScan = 2048;
constexpr std::int64_t kMaxIrScan = 512;

// Bytes are filled from the low bit up: bit 10 is bit 2 of byte 1.
bool GetBit(const std::vector<std::uint8_t>& bytes, std::int64_t i)
{
    return (bytes[size_t(i >> 3)] >> (i & 7)) & 1;
}
void SetBit(std::vector<std::uint8_t>& bytes, std::int64_t i, bool on)
{
    if (on)
        bytes[size_t(i >> 3)] |= std::uint8_t(1U << (i & 7));
    else
        bytes[size_t(i >> 3)] &= std::uint8_t(~(1U << (i & 7)));
}
bool GetWordBit(const JamTap::Bits& words, std::int64_t i)
{
    return (words[size_t(i >> 5)] >> (i & 31)) & 1U;
}

} // namespace

JamTap::JamTap(IJamTapPort& port, JamMemory& memory) : m_port(port), m_memory(memory) {}

// Only padding is still charged here, as Scan gives its own buffers back.
JamTap::~JamTap()
{
    m_memory.Give(m_charged);
}

int JamTap::StateCode(const std::string& name)
{
    for (int i = 0; i < 16; ++i) {
        if (name == kStateNames[i])
            return i;
    }
    return -1;
}

int JamTap::NextState(int state, int tms)
{
    return kTransitions[state][tms ? 1 : 0];
}

// Applied once per clock, this makes a whole walk: from IDLE to DRPAUSE it yields 1, 0, 1, 0 by
// way of DRSELECT, DRCAPTURE and DREXIT1.
int JamTap::PathTms(int state, int target)
{
    return (kPaths[state] >> target) & 1;
}

void JamTap::Clock(int tms)
{
    ++m_clocks;
    m_port.ClockTck(tms, 0, 0);
    if (m_state >= 0)
        m_state = NextState(m_state, tms);
}

// A run that never used the TAP has an unset state and gives no clocks here.
void JamTap::Release()
{
    if (m_state != kUnset && !m_port.Failed())
        Reset();
}

void JamTap::Reset()
{
    // Low bit first this is TMS 1,1,1,1,1,0: five ones reach RESET from whatever state the device
    // is in, and the zero steps to IDLE.
    const std::uint8_t tms = 0x1F;
    const std::uint8_t tdi = 0;
    m_clocks += 6;
    m_port.ShiftBlock(6, &tms, &tdi, nullptr);
    m_state = kIdle;
}

int JamTap::Goto(int target)
{
    if (target < 0 || target > 15)
        return kJamInternal;
    if (m_state == kUnset)
        Reset();
    // Already there: the states that can hold themselves get one clock that keeps them, TMS 1 in
    // RESET and TMS 0 in the others. The remaining states would be left by a clock, so they get
    // none.
    if (m_state == target) {
        if (target == kReset)
            Clock(1);
        else if (target == kIdle || target == kDrShift || target == kDrPause || target == kIrShift ||
                 target == kIrPause)
            Clock(0);
        return kJamSuccess;
    }
    // The longest walk takes eight clocks, for example DRPAUSE to IREXIT2, so the bound of nine
    // only stops a walk that goes astray.
    for (int i = 0; i < 9 && m_state != target && !m_port.Failed(); ++i)
        Clock(PathTms(m_state, target));
    // A port failure also counts as success here; the failure remains with the port, which the
    // caller can ask.
    return m_state == target || m_port.Failed() ? kJamSuccess : kJamInternal;
}

// Unlike Goto, this gives no clock when the state already matches, so Cycles gives exactly count
// clocks once it has arrived.
int JamTap::MoveTo(int state)
{
    // An unknown state is only reset: the reset already ends in IDLE.
    if (m_state == kUnset)
        Reset();
    return m_state == state ? kJamSuccess : Goto(state);
}

bool JamTap::ChargeWait(std::int64_t microseconds)
{
    // A wait of 0 is charged 100 microseconds. Comparing with what is left, rather than adding
    // first, keeps a huge wait from overflowing the sum.
    const std::int64_t charge = std::max(microseconds, kWaitFloorUs);
    if (charge > m_waitBudgetUs - m_waitChargedUs)
        return false;
    m_waitChargedUs += charge;
    return true;
}

int JamTap::Cycles(std::int64_t count, int waitState)
{
    // Counts past the budget are refused before they are multiplied.
    if (count > m_clockBudget - m_clocks || count > m_waitBudgetUs / kClockPauseUs ||
        !ChargeWait(count * kClockPauseUs))
        return kJamInternal;
    int status = MoveTo(waitState);
    if (status != 0)
        return status;
    // RESET is held by TMS 1, the other stable states by TMS 0.
    const int tms = waitState == kReset ? 1 : 0;
    for (std::int64_t i = 0; i < count && !m_port.Failed(); ++i)
        Clock(tms);
    return kJamSuccess;
}

int JamTap::WaitMicroseconds(std::int64_t microseconds, int waitState)
{
    if (!ChargeWait(microseconds))
        return kJamInternal;
    // With an unset state the wait passes without a clock, whereas Cycles would reset first.
    if (m_state != kUnset && m_state != waitState) {
        const int status = Goto(waitState);
        if (status != 0)
            return status;
    }
    if (microseconds > 0)
        m_port.WaitMicroseconds(microseconds);
    return kJamSuccess;
}

int JamTap::SetPadding(int which, std::int64_t count, const Bits* source, std::int64_t first)
{
    // A negative count leaves the present padding as it is.
    if (count < 0)
        return kJamSuccess;
    const bool ir = which == kIrPre || which == kIrPost;
    if (m_memory.HasWorkspace() && count > (ir ? kMaxIrPadding : kMaxDrPadding))
        return kJamOutOfMemory;
    const std::int64_t bytes = (count + 7) / 8;
    // Storage only grows, and only the growth is charged: going from 10 bits to 20 takes one byte
    // more. The count is kept apart from the size, so shorter padding later ignores the bytes left
    // over.
    if (bytes > std::int64_t(m_pad[which].size())) {
        const std::int64_t more = bytes - std::int64_t(m_pad[which].size());
        if (!m_memory.HasWorkspace()) {
            if (!m_memory.Take(more))
                return kJamOutOfMemory;
            m_charged += more;
        }
        m_pad[which].resize(size_t(bytes), 0);
    }
    m_padCount[which] = count;
    for (std::int64_t i = 0; i < count; ++i)
        SetBit(m_pad[which], i, source ? GetWordBit(*source, first + i) : true);
    return kJamSuccess;
}

int JamTap::Scan(bool ir, std::int64_t length, const Bits& data, std::int64_t dataFirst, Bits* capture,
                 std::int64_t captureFirst)
{
    // Where the header starts: IDLE, or the pause state of the register last used.
    int start = kIdle;
    if (m_state >= kIrSelect)
        start = kIrPause;
    else if (m_state >= kDrSelect)
        start = kDrPause;
    int status = MoveTo(start);
    if (status != 0)
        return status;

    const std::int64_t pre = m_padCount[ir ? kIrPre : kDrPre];
    const std::int64_t post = m_padCount[ir ? kIrPost : kDrPost];
    const std::int64_t total = pre + length + post;
    if (m_memory.HasWorkspace() && total > (ir ? kMaxIrScan : kMaxDrScan))
        return kJamOutOfMemory;
    if (total <= 0)
        return kJamSuccess; // nothing to shift: the TAP stays where it is
    const std::int64_t bytes = (total + 7) / 8;
    // A workspace holds the scan buffers in its fixed tables; otherwise they
    // are charged for the length of the scan.
    const std::int64_t charged = m_memory.HasWorkspace() ? 0 : 2 * bytes;
    // The length has to fit the int that ShiftBlock takes; testing it first means nothing is
    // charged for a refused scan.
    if (total > INT32_MAX || !m_memory.Take(charged))
        return kJamOutOfMemory;
    std::vector<std::uint8_t> tdi(size_t(bytes), 0);
    std::vector<std::uint8_t> tms(size_t(bytes), 0);
    const std::vector<std::uint8_t>& preBits = m_pad[ir ? kIrPre : kDrPre];
    const std::vector<std::uint8_t>& postBits = m_pad[ir ? kIrPost : kDrPost];
    for (std::int64_t i = 0; i < pre; ++i)
        SetBit(tdi, i, GetBit(preBits, i));
    for (std::int64_t i = 0; i < length; ++i)
        SetBit(tdi, pre + i, GetWordBit(data, dataFirst + i));
    for (std::int64_t i = 0; i < post; ++i)
        SetBit(tdi, pre + length + i, GetBit(postBits, i));
    // TMS 1 goes with the last bit, which is shifted while the TAP leaves for EXIT1. With 2
    // preamble, 8 data and 3 postamble bits that is bit 12 of 13.
    SetBit(tms, total - 1, true);

    // The header into the shift state, as one block with TDI 0.
    static const std::uint8_t kHeaders[2][3] = {
        // DR from IDLE 1,0,0; from DRPAUSE 1,0; from IRPAUSE 1,1,1,0,0
        {0x01, 0x01, 0x07},
        // IR from IDLE 1,1,0,0; from DRPAUSE 1,1,1,1,0,0; from IRPAUSE 1,0
        {0x03, 0x0F, 0x01}};
    static const int kHeaderLengths[2][3] = {{3, 2, 5}, {4, 6, 2}};
    const int from = start == kIdle ? 0 : start == kDrPause ? 1 : 2;
    const std::uint8_t headerTms = kHeaders[ir ? 1 : 0][from];
    const std::uint8_t headerTdi = 0;
    m_clocks += kHeaderLengths[ir ? 1 : 0][from];
    m_port.ShiftBlock(kHeaderLengths[ir ? 1 : 0][from], &headerTms, &headerTdi, nullptr);

    std::vector<std::uint8_t> tdo;
    if (capture)
        tdo.assign(size_t(bytes), 0);
    m_clocks += total;
    m_port.ShiftBlock(int(total), tms.data(), tdi.data(), capture ? tdo.data() : nullptr);
    // The blocks bypass Clock, so the state is set by hand; the next clock then moves on to the
    // pause state.
    m_state = ir ? kIrExit1 : kDrExit1;
    Clock(0);
    m_memory.Give(charged);

    const int stop = ir ? m_irStop : m_drStop;
    if (stop != m_state && !m_port.Failed()) {
        status = Goto(stop);
        if (status != 0)
            return status;
    }
    // Only data bits are copied: in the 2, 8, 3 example, bits 2 to 9 of what came back. Other bits
    // in the capture words stay unchanged.
    if (capture) {
        for (std::int64_t i = 0; i < length; ++i) {
            const std::int64_t at = captureFirst + i;
            if (GetBit(tdo, pre + i))
                (*capture)[size_t(at >> 5)] |= 1U << (at & 31);
            else
                (*capture)[size_t(at >> 5)] &= ~(1U << (at & 31));
        }
    }
    return kJamSuccess;
}
