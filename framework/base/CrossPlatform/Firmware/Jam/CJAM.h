#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class IJamDelays;

// The JAM (STAPL) player: loads a JAM program file, checks its CRC, runs the
// requested action through the interpreter and reports the outcome as a
// result code: 0 success, 1 a failure of the host (arguments, memory, file,
// or the device's JTAG requests), 100 + status for an interpreter error,
// 200 + exit code for a program that exited with a failure. A subclass
// supplies the TAP clocks. Runs on the caller's thread; one run at a time.
class CJAM
{
public:
    // The entry point with a command line: [-a<action>] [-d<NAME=value>]...
    // [-m<bytes>] [-v] [-h] <file>; argv[0] is ignored. Callable again.
    int JAMmain(int argc, char** argv);

    // One TCK cycle; the TDO level sampled in it.
    virtual int jam_clock_tck(int tms, int tdi, int read_tdo) = 0;
    // count cycles, TMS and TDI from bit i of the strings; TDO into tdo_bits when not null.
    virtual int jam_shift_block(int count, const unsigned char* tms_bits, const unsigned char* tdi_bits,
                                unsigned char* tdo_bits) = 0;

    // The CRC-16/X-25 of a program text (carriage returns left out, the CRC
    // statement's own digits left out) and the CRC it states: 0 when they
    // match, 9 when they differ, 4 when the text states none, 3 for a
    // malformed CRC statement.
    static int jam_file_crc(const std::uint8_t* text, std::int32_t size, std::uint16_t* expected,
                            std::uint16_t* actual);
    // NOTE statements: with position, the note at or after *position (which
    // then moves past it); without, the first note whose key matches key
    // (ignoring case). 0 found, 4 none left, 3 malformed.
    static int jam_find_note(const std::uint8_t* text, std::int32_t size, std::int32_t* position,
                             std::string* key, std::string* value);

    // Runs a loaded program: the status, with the line of the failing
    // statement or the program's exit code.
    int jam_run_program(const std::uint8_t* text, std::int32_t size, std::int64_t workspace,
                        const char* action, const std::vector<std::string>& definitions,
                        std::int32_t* errorLine, int* exitCode);

    // ---- Host services the interpreter calls
    // A wait on the steady clock (the delays seam).
    void jam_wait_microseconds(std::int64_t microseconds);
    // Logged when verbose.
    void jam_export(const char* key, long value);
    // Logged when verbose; the clock rate is fixed by the interface, so always 0.
    int jam_set_frequency(long hertz);
    // PRINT output: kept for GetPrinted(), not shown.
    void jam_print_text(const char* text);

    // ---- Seams
    // Where messages go (the log by default).
    void SetMessageSink(std::function<void(const std::string&)> sink) { m_sink = std::move(sink); }
    void SetDelays(IJamDelays* delays) { m_delays = delays; }
    IJamDelays& GetDelays() const;
    // Statements (and WAIT clocks) a run may take before it is stopped.
    void SetStatementBudget(std::int64_t statements) { m_budget = statements; }
    // Files larger than this are refused as out of memory.
    void SetFileSizeLimit(std::int64_t bytes) { m_fileLimit = bytes; }
    // What PRINT and EXPORT statements produced in the last run: the first
    // kMaxPrintedLines lines, within kMaxPrintedBytes; what comes after is
    // only counted, so that a program printing in a loop holds no memory.
    static constexpr size_t kMaxPrintedLines = 1000;
    static constexpr size_t kMaxPrintedBytes = 64 * 1024;
    const std::vector<std::string>& GetPrinted() const { return m_printed; }
    std::int64_t GetPrintedDropped() const { return m_printedDropped; }

protected:
    CJAM() = default;
    ~CJAM() = default;
    CJAM(const CJAM&) = delete;
    CJAM& operator=(const CJAM&) = delete;

    // The host lost the device: the run stops after the current step.
    void jam_host_failed() { m_hostFailed = true; }
    void jam_message(const std::string& text) const;

private:
    class Host;
    int Run(const std::string& path, std::int64_t workspace, const char* action,
            const std::vector<std::string>& definitions);
    void Usage() const;
    void KeepPrinted(std::string line);

    std::function<void(const std::string&)> m_sink;
    IJamDelays* m_delays = nullptr;
    std::int64_t m_budget = 0;
    std::int64_t m_fileLimit = std::int64_t(64) << 20;
    bool m_verbose = false;
    bool m_hostFailed = false;
    std::vector<std::string> m_printed;
    size_t m_printedBytes = 0;
    std::int64_t m_printedDropped = 0;
};
