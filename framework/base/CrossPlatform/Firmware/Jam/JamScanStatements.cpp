/*
 * Carries out the statements that act on the TAP. Arguments are cut at top-level commas, the run
 * context turns the pieces into numbers and bit operands, and the checked result goes to the run's
 * TAP. Execute chooses the handler by keyword, and a keyword it does not match ends in Wait.
 * Operands point into storage of the run context, so its temporaries must stay alive until the
 * handler returns. The first non-zero status ends a statement, and settings or moves already made
 * are not undone.
 */
#include "Firmware/Jam/JamScanStatements.h"

#include "Firmware/Jam/JamRunContext.h"
#include "Firmware/Jam/JamStatus.h"

namespace {

// The caller keeps i below the operand's length; nothing is checked here.
bool OperandBit(const JamBitsOperand& operand, std::int64_t i)
{
    const std::int64_t at = operand.first + i;
    return ((*operand.words)[size_t(at >> 5)] >> (at & 31)) & 1U;
}

} // namespace

int JamScanStatements::Execute(const std::string& keyword, const std::string& arguments)
{
    if (keyword == "DRSCAN" || keyword == "IRSCAN")
        return Scan(keyword == "IRSCAN", arguments);
    if (keyword == "DRSTOP" || keyword == "IRSTOP") {
        const int state = JamTap::StateCode(JamText::Trim(arguments));
        if (state < 0)
            return kJamSyntax;
        m_run.tap.SetStopState(keyword == "IRSTOP", state);
        return kJamSuccess;
    }
    if (keyword == "PREDR")
        return Padding(JamTap::kDrPre, arguments);
    if (keyword == "POSTDR")
        return Padding(JamTap::kDrPost, arguments);
    if (keyword == "PREIR")
        return Padding(JamTap::kIrPre, arguments);
    if (keyword == "POSTIR")
        return Padding(JamTap::kIrPost, arguments);
    if (keyword == "PADDING") {
        const std::vector<std::string> counts = JamText::SplitTopLevel(arguments, ',');
        if (counts.size() != 4)
            return kJamSyntax;
        // The four counts come in this order: before and after the data register, then before and
        // after the instruction register. They are applied one at a time, so an error in the third
        // leaves the first two in force.
        static const int kOrder[4] = {JamTap::kDrPre, JamTap::kDrPost, JamTap::kIrPre, JamTap::kIrPost};
        for (int i = 0; i < 4; ++i) {
            std::int32_t count = 0;
            int status = m_run.EvaluateInteger(counts[size_t(i)], &count);
            if (status != 0)
                return status;
            if (count < 0 || count > 1000)
                return kJamSyntax;
            status = m_run.tap.SetPadding(kOrder[i], count, nullptr, 0);
            if (status != 0)
                return status;
        }
        return kJamSuccess;
    }
    if (keyword == "STATE") {
        std::string names = arguments;
        for (char& c : names) {
            if (c == ',')
                c = ' ';
        }
        size_t at = 0;
        bool any = false;
        // Names are separated by spaces, commas or both, and the TAP is sent to each state as soon
        // as its name is read. A bad name therefore stops the walk with the earlier states already
        // visited. A list without names is a syntax error.
        while (at < names.size()) {
            while (at < names.size() && names[at] == ' ')
                ++at;
            if (at >= names.size())
                break;
            size_t end = names.find(' ', at);
            if (end == std::string::npos)
                end = names.size();
            const int state = JamTap::StateCode(names.substr(at, end - at));
            if (state < 0)
                return kJamSyntax;
            const int status = m_run.tap.Goto(state);
            if (status != 0)
                return status;
            any = true;
            at = end;
        }
        return any ? kJamSuccess : kJamSyntax;
    }
    // WAIT and TRST
    return Wait(arguments);
}

// Takes length and data, optionally followed by either "CAPTURE target" or "COMPARE expected,
// mask, result". The operands are resolved and checked before the scan starts, so an error in the
// text leaves the port untouched.
int JamScanStatements::Scan(bool ir, const std::string& arguments)
{
    const std::vector<std::string> parts = JamText::SplitTopLevel(arguments, ',');
    if (parts.size() < 2)
        return kJamSyntax;
    std::int32_t length = 0;
    int status = m_run.EvaluateInteger(parts[0], &length);
    if (status != 0)
        return status;
    if (length < 0)
        return kJamBounds;
    JamBitsOperand data;
    status = m_run.ArrayOperand(parts[1], &data);
    if (status != 0)
        return status;
    // The data must hold the scan's bits; a longer literal is cut.
    if (data.Length() < length)
        return kJamBounds;
    if (parts.size() == 2)
        return m_run.tap.Scan(ir, length, *data.words, data.first, nullptr, 0);

    const std::string third = JamText::Trim(parts[2]);
    if (third.compare(0, 8, "CAPTURE ") == 0) {
        if (parts.size() != 3)
            return kJamSyntax;
        JamBitsOperand target;
        status = m_run.ArrayOperand(third.substr(8), &target);
        if (status != 0)
            return status;
        // A literal has no storage of the program's to receive the captured bits, so the target
        // must be an array range.
        if (target.symbol < 0)
            return kJamSyntax;
        // The target has to match the length exactly, unlike the data, which may be longer.
        if (target.Length() != length)
            return kJamBounds;
        JamSymbol& s = m_run.symbols.At(target.symbol);
        if (s.kind != kJamBooleanArray)
            return kJamConstantAssignment;
        return m_run.tap.Scan(ir, length, *data.words, data.first, &m_run.symbols.Record(s.record).words,
                              target.first);
    }
    if (third.compare(0, 8, "COMPARE ") == 0) {
        if (parts.size() != 5)
            return kJamSyntax;
        // Data, expected and mask may all be literals, which takes three of the context's
        // temporary slots in one statement.
        JamBitsOperand expected;
        JamBitsOperand mask;
        status = m_run.ArrayOperand(third.substr(8), &expected);
        if (status == 0)
            status = m_run.ArrayOperand(parts[3], &mask);
        if (status != 0)
            return status;
        // A literal grows in whole digits, so a 10-bit scan needs three hexadecimal digits, or 12
        // bits, and the top two are ignored. An array range can be written to the exact length, so
        // there a difference is an error.
        if (expected.Length() < length || mask.Length() < length ||
            (expected.symbol >= 0 && expected.Length() != length) ||
            (mask.symbol >= 0 && mask.Length() != length))
            return kJamBounds;
        int result = -1;
        status = m_run.FindSymbol(JamText::Trim(parts[4]), &result);
        if (status != 0)
            return status;
        if (m_run.symbols.At(result).kind != kJamBooleanVariable)
            return kJamTypeMismatch;
        const std::int64_t words = (std::int64_t(length) + 31) / 32 + 1;
        // Only a run without a workspace pays for the capture buffer. The charge is returned
        // before the scan's status is looked at, so a failed scan does not leave it on the budget.
        const std::int64_t charged = m_run.memory.HasWorkspace() ? 0 : words * 4;
        if (!m_run.memory.Take(charged))
            return kJamOutOfMemory;
        JamTap::Bits captured(size_t(words), 0U);
        status = m_run.tap.Scan(ir, length, *data.words, data.first, &captured, 0);
        m_run.memory.Give(charged);
        if (status != 0)
            return status;
        // Only bits set in the mask count: captured 0101 and expected 0001 agree under mask 0011,
        // since both reduce to 01. A mismatch is not an error status; it just sets the result
        // variable to 0.
        bool same = true;
        for (std::int64_t i = 0; i < length && same; ++i) {
            const bool got = (captured[size_t(i >> 5)] >> (i & 31)) & 1U;
            const bool m = OperandBit(mask, i);
            same = (got && m) == (OperandBit(expected, i) && m);
        }
        m_run.symbols.At(result).value = same ? 1 : 0;
        return kJamSuccess;
    }
    return kJamSyntax;
}

// Sets one padding count from 0 to 1000, with an optional operand for its bits. The operand may be
// longer than the count but not shorter.
int JamScanStatements::Padding(int which, const std::string& arguments)
{
    const std::vector<std::string> parts = JamText::SplitTopLevel(arguments, ',');
    if (parts.size() > 2)
        return kJamSyntax;
    std::int32_t count = 0;
    int status = m_run.EvaluateInteger(parts[0], &count);
    if (status != 0)
        return status;
    if (count < 0 || count > 1000)
        return kJamSyntax;
    if (parts.size() == 1)
        return m_run.tap.SetPadding(which, count, nullptr, 0);
    JamBitsOperand data;
    status = m_run.ArrayOperand(parts[1], &data);
    if (status != 0)
        return status;
    if (data.Length() < count)
        return kJamBounds;
    return m_run.tap.SetPadding(which, count, data.words, data.first);
}

// Items are handled from left to right, and their place gives them meaning: a state before the
// first timed item is where to wait, one after it is where to go at the end. In "IRPAUSE, 10
// CYCLES, DRPAUSE" the cycles run in IRPAUSE and the TAP then goes to DRPAUSE. At most one state
// is allowed on each side.
int JamScanStatements::Wait(const std::string& arguments)
{
    int waitState = -1;
    int endState = -1;
    bool timed = false;
    for (const std::string& raw : JamText::SplitTopLevel(arguments, ',')) {
        const std::string item = JamText::Trim(raw);
        const int state = JamTap::StateCode(item);
        if (state >= 0) {
            if (!timed) {
                if (waitState >= 0)
                    return kJamSyntax;
                waitState = state;
            } else {
                if (endState >= 0)
                    return kJamSyntax;
                endState = state;
            }
            continue;
        }
        // The unit is the last word, so the amount before it may be an expression with spaces,
        // such as "2 * N CYCLES".
        const size_t space = item.rfind(' ');
        if (space == std::string::npos)
            continue;
        const std::string unit = item.substr(space + 1);
        if (unit != "CYCLES" && unit != "USEC")
            return kJamSyntax;
        std::int32_t amount = 0;
        int status = m_run.EvaluateInteger(item.substr(0, space), &amount);
        if (status != 0)
            return status;
        timed = true;
        // Without a leading state the wait takes place in idle.
        const int in = waitState >= 0 ? waitState : JamTap::kIdle;
        status = unit == "CYCLES" ? m_run.tap.Cycles(amount, in) : m_run.tap.WaitMicroseconds(amount, in);
        if (status != 0)
            return status;
    }
    if (!timed)
        return kJamSyntax;
    if (endState >= 0 && endState != JamTap::kIdle)
        return m_run.tap.Goto(endState);
    return kJamSuccess;
}
