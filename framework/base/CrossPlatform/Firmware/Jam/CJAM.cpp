/*
 * Plays a Jam (STAPL) program file against a device. JAMmain resets the player's state and parses
 * the arguments; Run loads the file, checks its CRC, lists the notes if verbose and passes the
 * text to jam_run_program, where a JamInterpreter executes it. The interpreter reaches the port
 * through the nested Host, which forwards to the jam_ methods and stops driving JTAG once
 * m_hostFailed is set. Results come back as one number: 0 for success, 1 for a usage, file or port
 * failure, 100 plus an interpreter status, or 200 plus the program's exit code.
 */
#include "Firmware/Jam/CJAM.h"

#include "Firmware/Jam/IJamDelays.h"
#include "Firmware/Jam/IJamHost.h"
#include "Firmware/Jam/JamInterpreter.h"
#include "Firmware/Jam/JamStatus.h"
#include "Firmware/Jam/JamSteadyDelays.h"
#include "Firmware/Jam/JamSymbolTable.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <cctype>
#include <chrono>

namespace {

// Indexed by the interpreter's status, so the order must follow the status codes. Run checks for 1
// to 21 before it indexes; a new entry needs that range widened.
const char* const kStatusMessages[] = {"success",
                                       "out of memory",
                                       "file access error",
                                       "syntax error",
                                       "unexpected end of file",
                                       "undefined symbol",
                                       "redefined symbol",
                                       "integer overflow",
                                       "divide by zero",
                                       "CRC mismatch",
                                       "internal error",
                                       "bounds error",
                                       "type mismatch",
                                       "assignment to constant object",
                                       "NEXT statement unexpected",
                                       "POP statement unexpected",
                                       "RETURN statement unexpected",
                                       "illegal symbolic name",
                                       "vector signal name not found",
                                       "unexpected statement type (phase error)",
                                       "illegal symbol reference (scope error)",
                                       "action name not found"};

// Indexed by the program's own exit code, 0 to 7, which Run checks first.
const char* const kExitTexts[] = {"Success",
                                  "Illegal initialization values",
                                  "Unrecognized device",
                                  "Device revision is not supported",
                                  "Device programming failure",
                                  "Device is not blank",
                                  "Device verify failure",
                                  "SRAM configuration failure"};

std::string Hex4(unsigned value)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string s(4, '0');
    // Fills from the right and takes the low 16 bits: 0x1A gives "001A".
    for (int i = 3; i >= 0; --i, value >>= 4)
        s[size_t(i)] = kDigits[value & 15];
    return s;
}

std::string TwoDigits(long long v)
{
    std::string s = std::to_string(v);
    return s.size() < 2 ? "0" + s : s;
}

// What the note reader needs of a host: nothing, since it only reads statements.
class SilentHost : public IJamHost
{
public:
    int ClockTck(int, int, int) override { return 0; }
    void ShiftBlock(int, const std::uint8_t*, const std::uint8_t*, std::uint8_t*) override {}
    void WaitMicroseconds(std::int64_t) override {}
    bool Failed() const override { return false; }
    void Export(const std::string&, long) override {}
    int SetFrequency(long) override { return 0; }
    void PrintText(const std::string&) override {}
    void Message(const std::string&) override {}
};

// A key or value of a NOTE: a quoted string, or text up to a space or ';'.
bool TakeNoteField(const std::string& text, size_t* at, std::string* out)
{
    // On success the position is left just past the field, so a second call reads the next one.
    // After a failure the position may have moved over spaces.
    while (*at < text.size() && text[*at] == ' ')
        ++*at;
    if (*at >= text.size())
        return false;
    if (text[*at] == '"') {
        const size_t close = text.find('"', *at + 1);
        // A quote that is never closed fails. An empty quoted string is a valid field, whereas an
        // empty unquoted one is refused at the end of the function.
        if (close == std::string::npos)
            return false;
        *out = text.substr(*at + 1, close - *at - 1);
        *at = close + 1;
        return true;
    }
    const size_t start = *at;
    while (*at < text.size() && text[*at] != ' ' && text[*at] != ';')
        ++*at;
    *out = text.substr(start, *at - start);
    return !out->empty();
}

} // namespace

// The interpreter's view of this player.
class CJAM::Host : public IJamHost
{
public:
    explicit Host(CJAM& player) : m_player(player) {}
    int ClockTck(int tms, int tdi, int readTdo) override
    {
        // After a failure no more clocks go to the port and TDO reads as 0. The interpreter can
        // learn of the failure through Failed.
        return m_player.m_hostFailed ? 0 : m_player.jam_clock_tck(tms, tdi, readTdo);
    }
    void ShiftBlock(int count, const std::uint8_t* tms, const std::uint8_t* tdi, std::uint8_t* tdo) override
    {
        // After a failure the tdo buffer is left as the caller passed it.
        if (!m_player.m_hostFailed)
            m_player.jam_shift_block(count, tms, tdi, tdo);
    }
    void WaitMicroseconds(std::int64_t microseconds) override
    {
        m_player.jam_wait_microseconds(microseconds);
    }
    bool Failed() const override { return m_player.m_hostFailed; }
    void Export(const std::string& key, long value) override { m_player.jam_export(key.c_str(), value); }
    int SetFrequency(long hertz) override { return m_player.jam_set_frequency(hertz); }
    void PrintText(const std::string& text) override { m_player.jam_print_text(text.c_str()); }
    void Message(const std::string& text) override { m_player.jam_message(text); }

private:
    CJAM& m_player;
};

void CJAM::jam_wait_microseconds(std::int64_t microseconds)
{
    GetDelays().WaitMicroseconds(microseconds);
}

void CJAM::KeepPrinted(std::string line)
{
    // Limits what a program can make the player store, by lines and by bytes. An accepted line
    // fits into the bytes left, so the subtraction doesn't go below zero. A refused line is
    // counted, and a shorter one after it may still fit.
    if (m_printed.size() >= kMaxPrintedLines || line.size() > kMaxPrintedBytes - m_printedBytes) {
        ++m_printedDropped;
        return;
    }
    m_printedBytes += line.size();
    m_printed.push_back(std::move(line));
}

void CJAM::jam_export(const char* key, long value)
{
    // Exports are kept with the printed text, in the order they occur, whether or not messages are
    // verbose: key "ID" with value 5 is kept as "ID=5".
    KeepPrinted(std::string(key) + "=" + std::to_string(value));
    if (m_verbose)
        jam_message("Export: key = \"" + std::string(key) + "\", value = " + std::to_string(value) + "\r\n");
}

int CJAM::jam_set_frequency(long hertz)
{
    // The requested rate is reported, not applied; 0 is returned for any value.
    if (m_verbose)
        jam_message("Frequency: " + std::to_string(hertz) + " Hz\r\n");
    return 0;
}

void CJAM::jam_print_text(const char* text)
{
    KeepPrinted(text);
}

int CJAM::jam_run_program(const std::uint8_t* text, std::int32_t size, std::int64_t workspace,
                          const char* action, const std::vector<std::string>& definitions,
                          std::int32_t* errorLine, int* exitCode)
{
    Host host(*this);
    JamInterpreter interpreter(host, text, size, workspace, action, definitions);
    // Without a positive budget the interpreter keeps its own default.
    if (m_budget > 0)
        interpreter.SetStatementBudget(m_budget);
    const int status = interpreter.Run();
    // The line and exit code are read after Run and copied out here, because the interpreter is
    // destroyed when this method returns. Either pointer may be null.
    if (errorLine)
        *errorLine = interpreter.GetErrorLine();
    if (exitCode)
        *exitCode = interpreter.GetExitCode();
    return status;
}

IJamDelays& CJAM::GetDelays() const
{
    // Delays set on the player take precedence; otherwise the shared system delays are used.
    return m_delays ? *m_delays : JamSteadyDelays::System();
}

void CJAM::jam_message(const std::string& text) const
{
    if (m_sink) {
        // A sink gets the text with its line ends. The debug log adds its own, so trailing ones
        // are removed for it below.
        m_sink(text);
        return;
    }
    std::string line = text;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    qDebug().noquote() << QString::fromStdString(line);
}

void CJAM::Usage() const
{
    static const char* const kLines[] = {"Usage:  jam [-h] [-v] [-d<var=val>] [-m<mem>] <filename>\r\n",
                                         "        -h : help message\r\n",
                                         "        -v : verbose messages\r\n",
                                         "        -a : action name\r\n",
                                         "        -d : initialize variable to specified value\r\n",
                                         "        -m : fixed memory buffer size in bytes\r\n",
                                         "             (by default, memory is allocated dynamically)\r\n"};
    for (const char* line : kLines)
        jam_message(line);
}

int CJAM::JAMmain(int argc, char** argv)
{
    // A player can be used more than once: a port failure or printed lines from an earlier run
    // must not count for this one.
    m_verbose = false;
    m_hostFailed = false;
    m_printed.clear();
    m_printedBytes = 0;
    m_printedDropped = 0;
    jam_message("Jam (STAPL) Player Version 2.12\r\n");

    bool help = false;
    std::string path;
    bool havePath = false;
    std::string action;
    bool haveAction = false;
    std::vector<std::string> definitions;
    std::int64_t workspace = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i] ? argv[i] : "";
        bool illegal = false;
        // '/' also starts an option, as on the maker's own platform, unless the
        // argument is an absolute path here (a second '/' or an existing file).
        const bool slashOption = !arg.empty() && arg[0] == '/' && arg.find('/', 1) == std::string::npos &&
                                 !QFileInfo::exists(QString::fromStdString(arg));
        if (!arg.empty() && (arg[0] == '-' || slashOption)) {
            // An option's value is attached to its letter: "-aPROGRAM" gives the letter a and the
            // value "PROGRAM". A lone "-" gives letter 0 and is reported as illegal.
            const char letter = arg.size() > 1 ? char(std::tolower((unsigned char)arg[1])) : 0;
            std::string value = arg.size() > 2 ? arg.substr(2) : std::string();
            if ((letter == 'a' || letter == 'd') && !value.empty() && value[0] == '"')
                value.erase(0, 1);
            if (letter == 'a') {
                action = value;
                haveAction = true;
            } else if (letter == 'd') {
                // At most nine definitions are taken; a tenth is an illegal argument.
                if (definitions.size() < 9)
                    definitions.push_back(value);
                else
                    illegal = true;
            } else if (letter == 'h') {
                help = true;
            } else if (letter == 'v') {
                m_verbose = true;
            } else if (letter == 'm') {
                size_t k = 0;
                std::int64_t bytes = 0;
                // The bound is tested before each digit, so the value stays below ten times 2^40
                // plus 10 and can't overflow 64 bits. Reading stops at the first character that is
                // no digit, so "64k" counts as 64; a missing number or 0 is illegal.
                while (k < value.size() && std::isdigit((unsigned char)value[k]) &&
                       bytes < (std::int64_t(1) << 40))
                    bytes = bytes * 10 + (value[k++] - '0');
                if (bytes <= 0)
                    illegal = true;
                else
                    workspace = bytes;
            } else {
                illegal = true;
            }
        } else if (!havePath) {
            path = arg;
            havePath = true;
        } else {
            illegal = true;
        }
        if (illegal) {
            // The loop goes on, so every illegal argument is named before the usage text ends the
            // call with 1.
            jam_message("Illegal argument: \"" + arg + "\"\r\n");
            help = true;
        }
    }
    if (help || !havePath) {
        Usage();
        return 1;
    }
    // The requested workspace has the same upper limit as the program file. It is 0 when no -m was
    // given, which passes.
    if (workspace > m_fileLimit) {
        jam_message("Error: can't allocate memory (" + std::to_string(workspace / 1024) + " Kbytes)\r\n");
        return 1;
    }
    // Null says that no action was named, which differs from the empty name that a bare "-a"
    // gives.
    return Run(path, workspace, haveAction ? action.c_str() : nullptr, definitions);
}

int CJAM::Run(const std::string& path, std::int64_t workspace, const char* action,
              const std::vector<std::string>& definitions)
{
    const QString file = QString::fromStdString(path);
    const QFileInfo info(file);
    if (!info.exists()) {
        jam_message("Error: can't access file \"" + path + "\"\r\n");
        return 1;
    }
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        jam_message("Error: can't open file \"" + path + "\"\r\n");
        return 1;
    }
    const qint64 size = info.size();
    // Checked before reading, so an oversized file is never loaded. The second limit is needed
    // because sizes and positions in the program text are 32-bit.
    if (size > m_fileLimit || size > INT32_MAX) {
        jam_message("Error: can't allocate memory (" + std::to_string(size / 1024) + " Kbytes)\r\n");
        return 1;
    }
    const QByteArray bytes = in.read(size);
    // A short read is an error, since running part of a program could leave the device half
    // written.
    if (bytes.size() != size) {
        jam_message("Error reading file \"" + path + "\"\r\n");
        return 1;
    }
    in.close();
    // Points into bytes, which therefore has to live, unchanged, until the interpreter has
    // finished.
    const auto* text = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    const std::int32_t length = std::int32_t(bytes.size());

    std::uint16_t expected = 0;
    std::uint16_t actual = 0;
    const int crc = jam_file_crc(text, length, &expected, &actual);
    // A mismatch is reported even when messages aren't verbose, because it ends the run. A missing
    // or malformed CRC statement doesn't stop it here.
    if (m_verbose || crc == kJamCrcMismatch) {
        if (crc == kJamSuccess)
            jam_message("CRC matched: CRC value = " + Hex4(actual) + "\r\n");
        else if (crc == kJamEndOfFile)
            jam_message("Expected CRC not found, actual CRC value = " + Hex4(actual) + "\r\n");
        else if (crc == kJamCrcMismatch)
            jam_message("CRC mismatch: expected " + Hex4(expected) + ", actual " + Hex4(actual) + "\r\n");
        else
            jam_message("CRC function returned error code " + std::to_string(crc) + "\r\n");
    }
    // A program whose text does not match its own CRC is damaged: it must not
    // reach the device.
    if (crc == kJamCrcMismatch)
        return 100 + kJamCrcMismatch;

    if (m_verbose) {
        std::int32_t position = 0;
        std::string key;
        std::string value;
        // Each call moves position past the note it found. The loop ends at the end of the text or
        // at the first error, and neither affects the run.
        while (jam_find_note(text, length, &position, &key, &value) == 0)
            jam_message("NOTE \"" + key + "\" = \"" + value + "\"\r\n");
    }

    // A steady clock keeps the elapsed time right when the system time is changed during
    // programming.
    const auto started = std::chrono::steady_clock::now();
    std::int32_t errorLine = 0;
    int exitCode = 0;
    const int status = jam_run_program(text, length, workspace, action, definitions, &errorLine, &exitCode);
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started);

    // Tested before the other results: with a dead port, a status or exit code would rest on TDO
    // values that were not read from the device.
    if (status == kJamHostFailure || m_hostFailed) {
        jam_message("Error: the device's JTAG port stopped answering\r\n");
        return 1;
    }
    if (status != 0) {
        if (status >= 1 && status <= 21)
            jam_message("Error on line " + std::to_string(errorLine) + ": " + kStatusMessages[status] +
                        ".\nProgram terminated.\r\n");
        else
            jam_message("Unknown error code " + std::to_string(status) + "\r\n");
    } else {
        // The exit code is set by the program and can lie outside the table, so the range is
        // checked before indexing.
        const char* textOfExit = exitCode >= 0 && exitCode <= 7 ? kExitTexts[exitCode] : "Unknown exit code";
        jam_message("Exit code = " + std::to_string(exitCode) + " ... " + textOfExit + "\r\n");
    }
    if (m_verbose) {
        const long long s = elapsed.count();
        // 3725 seconds print as 01:02:05: 3725 / 3600 is 1, 62 % 60 is 2 and 3725 % 60 is 5.
        jam_message("Elapsed time = " + TwoDigits(s / 3600) + ":" + TwoDigits((s / 60) % 60) + ":" +
                    TwoDigits(s % 60) + "\r\n");
    }
    // The offsets keep the two kinds of failure apart: interpreter status 3 returns 103, exit code
    // 5 returns 205.
    if (status != 0)
        return 100 + status;
    return exitCode != 0 ? 200 + exitCode : 0;
}

int CJAM::jam_file_crc(const std::uint8_t* text, std::int32_t size, std::uint16_t* expected,
                       std::uint16_t* actual)
{
    // A bitwise CRC-16 with the reflected polynomial 0x8408, starting at 0xFFFF and inverted at
    // the end. It covers the text before the CRC statement, or all of it when there is none.
    std::uint16_t crc = 0xFFFF;
    auto add = [&crc](int byte) {
        crc ^= std::uint16_t(byte);
        for (int b = 0; b < 8; ++b)
            crc = (crc & 1) ? std::uint16_t((crc >> 1) ^ 0x8408) : std::uint16_t(crc >> 1);
    };
    std::int32_t at = 0;
    auto next = [&]() -> int {
        // A 0xFF byte ends the text just as its size does.
        if (at >= size || text[at] == 0xFF)
            return -1;
        return text[at++];
    };
    bool comment = false;
    bool quoted = false;
    bool inStatement = false;
    // The last three characters, whether they began the statement's first word,
    // and the CRC before the 'C'.
    std::uint16_t beforeC = 0;
    int wordLength = 0;
    bool firstWord = false;
    int previous = ' ';
    std::string word;
    int status = kJamEndOfFile;
    for (;;) {
        const int c = next();
        if (c < 0)
            break;
        // Taken before the character is added, so the sum can be put back to where a word began.
        const std::uint16_t before = crc;
        // Carriage returns are left out, so converting line ends between LF and CRLF doesn't
        // change the CRC.
        if (c != '\r')
            add(c);
        // Comments and quoted strings count in the sum but aren't searched, so a ';' or the word
        // CRC inside them has no effect on the statement tracking.
        if (comment) {
            comment = c != '\n' && c != '\r';
            previous = c;
            continue;
        }
        if (quoted) {
            quoted = c != '"';
            previous = c;
            continue;
        }
        if (c == '\'') {
            comment = true;
        } else if (c == '"') {
            quoted = true;
        } else if (JamSymbolTable::IsNameCharacter(c)) {
            if (!inStatement) {
                inStatement = true;
                // A word counts as a statement's first when white space or the start of the text
                // precedes it; at is already 1 once the first character has been taken.
                firstWord = std::isspace(previous) != 0 || at == 1;
                word.clear();
                wordLength = 0;
            }
            if (firstWord) {
                // Kept for every first word, since it isn't known until the word ends whether it
                // is CRC.
                if (wordLength == 0)
                    beforeC = before;
                ++wordLength;
                word.push_back(char(c));
            }
        } else if (c == ';') {
            inStatement = false;
            firstWord = false;
        } else if (std::isspace(c) && firstWord) {
            if (word == "CRC") {
                // Takes the three letters and the blank after them out of the sum again, because
                // the stored value covers what precedes the statement.
                crc = beforeC;
                int d = next();
                while (d >= 0 && std::isspace(d))
                    d = next();
                unsigned value = 0;
                // Exactly four hex digits are read, in either case: "1A2B" gives 0x1A2B. With
                // fewer, or with a fifth before the ';', the status is a syntax error.
                for (int k = 0; k < 4; ++k) {
                    const int digit = d >= '0' && d <= '9'   ? d - '0'
                                      : d >= 'A' && d <= 'F' ? d - 'A' + 10
                                      : d >= 'a' && d <= 'f' ? d - 'a' + 10
                                                             : -1;
                    if (digit < 0) {
                        status = kJamSyntax;
                        break;
                    }
                    value = value * 16 + unsigned(digit);
                    d = next();
                }
                if (status != kJamSyntax) {
                    while (d >= 0 && std::isspace(d))
                        d = next();
                    status = d == ';' ? kJamSuccess : kJamSyntax;
                    if (expected)
                        *expected = std::uint16_t(value);
                }
                // Ends the whole scan, so text after the CRC statement isn't summed.
                break;
            }
            // The first word is something else, so the rest of the statement is passed over up to
            // its ';'.
            firstWord = false;
        } else if (firstWord) {
            firstWord = false;
        }
        previous = c;
    }
    if (actual)
        *actual = std::uint16_t(~crc);
    // The values can be compared just when the caller supplied expected; with null, a well-formed
    // CRC statement reports success.
    if (status == kJamSuccess && expected && *expected != std::uint16_t(~crc))
        return kJamCrcMismatch;
    return status;
}

int CJAM::jam_find_note(const std::uint8_t* text, std::int32_t size, std::int32_t* position, std::string* key,
                        std::string* value)
{
    // Works in two ways. With a position it returns the next note from there and moves the
    // position on. With null it searches from the start for the note whose name the caller put in
    // key, so key is then input as well as output.
    SilentHost host;
    JamInterpreter reader(host, text, size, 0, nullptr, {});
    std::int32_t start = position ? *position : 0;
    std::string statement;
    std::string label;
    for (;;) {
        const int status = reader.ReadStatementAt(&start, &statement, &label);
        if (status != 0)
            return status == kJamEndOfFile ? kJamEndOfFile : status;
        if (JamInterpreter::KeywordCode(statement) != 21)
            continue;
        // Index 4 is just past the word NOTE; the key and then the value are taken from there.
        size_t at = 4;
        std::string k;
        std::string v;
        if (!TakeNoteField(statement, &at, &k) || !TakeNoteField(statement, &at, &v))
            return kJamSyntax;
        while (at < statement.size() && statement[at] == ' ')
            ++at;
        // Nothing but spaces may stand between the value and the ';'. A malformed note ends the
        // call with a syntax error, even in a search for a different key.
        if (at >= statement.size() || statement[at] != ';')
            return kJamSyntax;
        if (!position) {
            std::string a = k;
            std::string b = *key;
            // Upper-case copies are compared, so letter case doesn't matter and the text returned
            // keeps its own spelling.
            for (char& c : a)
                c = char(std::toupper((unsigned char)c));
            for (char& c : b)
                c = char(std::toupper((unsigned char)c));
            if (a != b)
                continue;
        } else {
            *position = start;
        }
        *key = k.substr(0, 32);
        *value = v.substr(0, 256);
        // By now the key has been cut to 32 characters and the value to 256; the search above
        // compared the full key.
        return kJamSuccess;
    }
}
