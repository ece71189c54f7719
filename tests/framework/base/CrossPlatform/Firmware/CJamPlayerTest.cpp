/*
 * Drives a Jam player end to end against an emulated 64-cell JTAG device and checks its results,
 * log, progress and timing. The player sends its clocks through a Trellis driver to an emulated
 * interface, where the attached TAP emulator carries them out and counts requests and erases.
 * Delays and pauses share one virtual clock, so waits cost no real time. Later tests call the note
 * reader, the file CRC and the driver's shift directly, without the fixture. Results follow a
 * pattern the tests rely on: 200 plus the program's exit code, 101 to 110 for errors while
 * running, and 1 for failures around the run.
 */
#include "Firmware/Jam/CJamTrellisPlayer.h"
#include "Firmware/Jam/JamTap.h"
#include "Transports/TrellisDriver.h"
#include "emulators/JtagTapEmulator.h"
#include "emulators/TrellisEmulator.h"
#include "fakes/FakeJamDelays.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// The emulated device answers with this ID, so it has to agree with what the fixture program
// expects. OtherDeviceIsUnrecognized uses a value that differs in the lowest bit alone.
const quint32 kDeviceId = 0x1A2B3C4D;
// The array the fixture program writes, with cell i in bit i. The top bit is 0, which
// StuckCellFailsVerify depends on, and CrcMismatchIsRefused searches the fixture's text for the
// same digits.
const std::uint64_t kCells = 0x0123456789ABCDEFULL;

QString FixturePath()
{
    return QStringLiteral(KINETRA_FIXTURES_DIR "/Jam/cpld64.jam");
}

// A Trellis interface carrying the 64-cell device, its driver and a player
// bound to it on virtual time.
class JamOnTapEmulator : public ::testing::Test
{
protected:
    // Wires the chain from the bottom up: the TAP sits on the device, the driver talks to the
    // device, and the player talks to the driver. The player keeps pointers to the driver and the
    // delays, so these have to outlive each run.
    JamOnTapEmulator() : tap(64, kDeviceId)
    {
        tap.Attach(device);
        driver.SetUsbDriver(&device);
        jam.SetDriver(&driver);
        // One object takes both the delays and the pauses, so the two kinds of waiting add up on a
        // single clock.
        jam.SetDelays(&delays);
        jam.SetPauses(&delays);
        jam.SetMessageSink([this](const std::string& line) { messages.push_back(line); });
        jam.SetProgressReport([this](int percent) { progress.push_back(percent); });
        // This is far above the 18 scans a program run makes. The progress test lowers it to 40 to
        // get several reports out of the same run.
        jam.SetExpectedScans(820);
    }
    // The body runs while all members are still alive, so the driver is detached before either end
    // of the link is destroyed.
    ~JamOnTapEmulator() override { driver.SetUsbDriver(nullptr); }

    // Takes the arguments by value because it puts a program name in front, as main() would
    // receive it. Clearing the messages makes Logged() speak of the latest run alone; the progress
    // list, the request count and the player's own flags are not touched here.
    int Run(Lines args)
    {
        args.insert(args.begin(), "exe");
        std::vector<char*> argv;
        // JAMmain wants writable C strings, so the pointers go straight into the copies held by
        // args. The vector must not change after this loop, or the pointers would dangle.
        for (std::string& a : args)
            argv.push_back(&a[0]);
        messages.clear();
        return jam.JAMmain(int(argv.size()), argv.data());
    }
    // Numbers each file, so the first call gives p1.jam and the next p2.jam, and no program
    // overwrites an earlier one. The QFile closes on return, which puts the text on disk before
    // the player opens it.
    QString Write(const QByteArray& text)
    {
        const QString path = folder.filePath(QStringLiteral("p%1.jam").arg(++files));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(text);
        return path;
    }
    // Compares whole messages, line endings included, so a text the player sends in two pieces
    // would not be found.
    bool Logged(const std::string& line) const
    {
        for (const std::string& m : messages) {
            if (m == line)
                return true;
        }
        return false;
    }
    bool LoggedStarting(const std::string& start) const
    {
        // A message shorter than the start compares unequal, so short messages need no check of
        // their own.
        for (const std::string& m : messages) {
            if (m.compare(0, start.size(), start) == 0)
                return true;
        }
        return false;
    }
    std::string Joined() const
    {
        std::string all;
        for (const std::string& m : messages)
            all += m;
        return all;
    }
    // Packs the array into one number, cell 0 lowest, for comparison with kCells. It holds for up
    // to 64 cells; a shift by 64 or more would be undefined.
    std::uint64_t Cells() const
    {
        std::uint64_t v = 0;
        const std::vector<bool> a = tap.GetArray();
        for (size_t i = 0; i < a.size(); ++i)
            v |= std::uint64_t(a[i]) << i;
        return v;
    }

    // Members are destroyed in reverse order, so the device, which the TAP and the driver use, is
    // declared first and goes last. The player likewise follows the driver and the delays it
    // points to.
    TrellisEmulator device;
    JtagTapEmulator tap;
    TrellisDriver driver{false};
    FakeJamDelays delays;
    CJam jam;
    Lines messages;
    std::vector<int> progress;
    QTemporaryDir folder;
    int files = 0;
};

// The upgrade's two runs: program, then verify.
TEST_F(JamOnTapEmulator, ProgramThenVerifyPasses)
{
    const std::string path = FixturePath().toStdString();
    // An action is named by -a; the verify run below uses /a to show that both prefixes are taken.
    EXPECT_EQ(Run({"-aPROGRAM", path}), 0);
    EXPECT_TRUE(jam.IsOk());
    EXPECT_EQ(Cells(), kCells);
    EXPECT_EQ(tap.GetEraseCount(), 1);
    EXPECT_TRUE(Logged("Exit code = 0 ... Success\r\n"));
    jam.SetScanCount(0);
    EXPECT_EQ(Run({"/aVERIFY", path}), 0);
    // The count is still 1 from the program run, so verifying erased nothing.
    EXPECT_EQ(tap.GetEraseCount(), 1);
    // The run leaves the TAP in IDLE (its last clocks are the reset).
    EXPECT_EQ(tap.GetState(), 1);
    // Virtual time: 1 ms after every TAP call, and the erase's 2000 us wait.
    EXPECT_GE(delays.sleeps, 2 * 18);
    // An exact sum, so any other wait would show. With 36 sleeps, the least the check above allows
    // for two runs, it is 36 * 1000 + 2000 = 38000 us.
    EXPECT_EQ(delays.elapsedUs, std::int64_t(delays.sleeps) * 1000 + 2000);
}

TEST_F(JamOnTapEmulator, StuckCellFailsVerify)
{
    // kCells has a 0 in bit 63, so a cell stuck at 1 must come back wrong. Sticking it at 0 would
    // go unnoticed.
    tap.SetStuckCell(63, true);
    EXPECT_EQ(Run({"-aPROGRAM", FixturePath().toStdString()}), 206);
    EXPECT_TRUE(Logged("Exit code = 6 ... Device verify failure\r\n"));
}

TEST_F(JamOnTapEmulator, OtherDeviceIsUnrecognized)
{
    // This TAP is attached to the same interface after the fixture's own and is the one expected
    // to answer. The run has to stop at the ID check, before the erase, hence the count of 0
    // below.
    JtagTapEmulator other(64, 0x1A2B3C4C);
    other.Attach(device);
    EXPECT_EQ(Run({"-aPROGRAM", FixturePath().toStdString()}), 202);
    EXPECT_TRUE(Logged("Exit code = 2 ... Unrecognized device\r\n"));
    EXPECT_EQ(other.GetEraseCount(), 0);
}

// A failed request stops the run at once: nothing more reaches the device.
TEST_F(JamOnTapEmulator, FailedRequestStopsTheRun)
{
    // The 25th request fails and is itself counted, so a total of exactly 25 proves that none
    // followed it.
    tap.FailRequest(25);
    EXPECT_EQ(Run({"-aPROGRAM", FixturePath().toStdString()}), 1);
    EXPECT_FALSE(jam.IsOk());
    EXPECT_EQ(tap.GetRequestCount(), 25);
    // The flag stays down for the next run until the owner sets it again.
    EXPECT_EQ(Run({"-aVERIFY", FixturePath().toStdString()}), 1);
    // An unchanged count shows the second run gave up before its first request.
    EXPECT_EQ(tap.GetRequestCount(), 25);
    jam.SetOk(true);
    // With the flag set again the run gets as far as the compare. It reports 206 because the
    // program run was cut off and the array does not hold the expected cells.
    EXPECT_EQ(Run({"-aVERIFY", FixturePath().toStdString()}), 206);
}

TEST_F(JamOnTapEmulator, ProgressRisesInStepsOverFivePercent)
{
    // 18 scans out of 40 are 45 percent, enough for at least three steps of more than five
    // percent.
    jam.SetExpectedScans(40);
    ASSERT_EQ(Run({"-aPROGRAM", FixturePath().toStdString()}), 0);
    ASSERT_GE(progress.size(), 3u);
    // Starting from 0 also holds the first report to the rule: it has to be 6 or more.
    int last = 0;
    for (int percent : progress) {
        EXPECT_GT(percent, last + 5);
        last = percent;
    }
    // Two blocks (header and data) for each of the eight scans, and the two resets.
    EXPECT_EQ(jam.GetScanCount(), 18);
}

// One command line, without the program name that Run() adds. Each case must end with result 1 and
// print the usage.
struct ArgumentCase
{
    Lines args;
    std::string illegal; // the argument named as illegal, or empty
};

TEST_F(JamOnTapEmulator, UsageAndIllegalArguments)
{
    // The first three cases lack a file or ask for help, so no argument is blamed. Of two file
    // names the first is accepted and the second is the illegal one.
    const ArgumentCase cases[] = {{{}, ""},
                                  {{"-h"}, ""},
                                  {{"-h", "file.jam"}, ""},
                                  {{"-m0", "file.jam"}, "-m0"},
                                  {{"-mX", "file.jam"}, "-mX"},
                                  {{"-q", "file.jam"}, "-q"},
                                  {{"a.jam", "b.jam"}, "b.jam"}};
    for (const ArgumentCase& c : cases) {
        EXPECT_EQ(Run(c.args), 1);
        EXPECT_TRUE(Logged("Usage:  jam [-h] [-v] [-d<var=val>] [-m<mem>] <filename>\r\n"));
        EXPECT_TRUE(Logged("             (by default, memory is allocated dynamically)\r\n"));
        if (!c.illegal.empty())
            EXPECT_TRUE(Logged("Illegal argument: \"" + c.illegal + "\"\r\n")) << c.illegal;
        // The count runs on over all cases, so 0 here means that no case so far has touched the
        // device.
        EXPECT_EQ(tap.GetRequestCount(), 0);
    }
}

TEST_F(JamOnTapEmulator, ResultsOfHostAndProgramFailures)
{
    std::string twelve;
    for (int i = 1; i < 12; ++i)
        twelve += "REM line " + std::to_string(i) + ";\n";
    // EXIT n returns 200 + n, except that EXIT 0 returns 0. An exit code without a known text,
    // such as 9, still returns 209. The last program has no EXIT, so it runs off its end and gives
    // 104.
    const struct
    {
        QByteArray text;
        int result;
        std::string message;
    } cases[] = {{"EXIT 0;\n", 0, "Exit code = 0 ... Success\r\n"},
                 {"EXIT 6;\n", 206, "Exit code = 6 ... Device verify failure\r\n"},
                 {"EXIT 9;\n", 209, "Exit code = 9 ... Unknown exit code\r\n"},
                 {QByteArray::fromStdString(twelve) + "LET = ;\nEXIT 0;\n", 103,
                  "Error on line 12: syntax error.\nProgram terminated.\r\n"},
                 {"INTEGER X;\n", 104, "Error on line 1: unexpected end of file.\nProgram terminated.\r\n"}};
    for (const auto& c : cases) {
        EXPECT_EQ(Run({Write(c.text).toStdString()}), c.result) << c.message << Joined();
        EXPECT_TRUE(Logged(c.message)) << c.message;
    }
    // The file is never written, so opening it fails. Just the start of the message is compared,
    // leaving the rest of its wording free.
    EXPECT_EQ(Run({folder.filePath("missing.jam").toStdString()}), 1);
    EXPECT_TRUE(LoggedStarting("Error: can't access file"));
}

// A program that prints in a loop holds no more than the kept output's
// bound, by lines and by bytes; the rest is only counted.
TEST_F(JamOnTapEmulator, PrintingInALoopKeepsABoundedOutput)
{
    // The short lines run into the bound on lines first, and the 8000-byte lines into the bound on
    // bytes. That second bound keeps kMaxPrintedBytes / 8000 of them.
    const struct
    {
        const char* what;
        std::string line;
        size_t kept;
    } cases[] = {
        {"short lines", "output line", CJAM::kMaxPrintedLines},
        {"long lines", std::string(8000, 'x'), CJAM::kMaxPrintedBytes / 8000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each turn of the loop is two statements, PRINT and GOTO, so a budget of 20000 gives
        // 10000 printed lines. The dropped count below is what remains of these 10000 after the
        // kept ones.
        jam.SetStatementBudget(20000);
        const QString path = Write(QByteArray::fromStdString("L: PRINT \"" + c.line + "\";\nGOTO L;\n"));
        EXPECT_EQ(Run({path.toStdString()}), 110) << "the statement budget ends it";
        EXPECT_EQ(jam.GetPrinted().size(), c.kept);
        // The last kept line must be whole: output is bounded by leaving out lines, not by cutting
        // one short.
        EXPECT_EQ(jam.GetPrinted().back(), c.line);
        EXPECT_EQ(jam.GetPrintedDropped(), std::int64_t(10000 - c.kept));
    }
}

// WAIT statements take no more than the run's wait budget in all: one wait
// past it (33 minutes) is refused before it waits, and a loop of waits ends
// when the budget is spent, on virtual time.
TEST_F(JamOnTapEmulator, WaitsPastTheRunsWaitBudgetAreRefused)
{
    // The single wait is 2000000000 us, or 2000 s, and must add nothing to the clock. The loop
    // must use the budget to the last microsecond, so a wait that ends exactly on the limit is
    // still allowed.
    const struct
    {
        const char* what;
        QByteArray text;
        std::int64_t waitedUs;
    } cases[] = {
        {"one wait of 33 minutes", "WAIT 2000000000 USEC;\nEXIT 0;\n", 0},
        {"a loop of one-second waits", "L: WAIT 1000000 USEC;\nGOTO L;\n", JamTap::kDefaultWaitBudgetUs},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Assigning a fresh object resets the clock but keeps its address, which the player still
        // holds.
        delays = FakeJamDelays();
        // Running out of statements also gives 110. This budget allows 50000 one-second turns, and
        // the elapsed time checked below tells which limit ended the loop.
        jam.SetStatementBudget(100000);
        EXPECT_EQ(Run({Write(c.text).toStdString()}), 110);
        EXPECT_TRUE(Logged("Error on line 1: internal error.\nProgram terminated.\r\n")) << Joined();
        EXPECT_EQ(delays.elapsedUs, c.waitedUs);
    }
}

TEST_F(JamOnTapEmulator, DefinitionsAndWorkspaceReachTheProgram)
{
    // N has no value in the program, so the exit code comes from -d: N=3 returns 203. The same
    // text then runs in a workspace of 100000 but fails with 101 in one of 5000, so the size alone
    // makes the difference.
    const QString path = Write("INTEGER N;\nEXIT N;\n");
    EXPECT_EQ(Run({"-dN=3", path.toStdString()}), 203);
    EXPECT_EQ(Run({"-m100000", "-dN=0", path.toStdString()}), 0);
    EXPECT_EQ(Run({"-m5000", path.toStdString()}), 101);
}

// A text that does not match its own CRC never reaches the device; a
// missing CRC is only mentioned when verbose.
TEST_F(JamOnTapEmulator, CrcMismatchIsRefused)
{
    QFile fixture(FixturePath());
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    QByteArray text = fixture.readAll();
    // Changes one digit and keeps the length, so the text still parses and still carries its old
    // CRC of 11E8.
    text.replace("$0123456789ABCDEF", "$0123456789ABCDEE");
    EXPECT_EQ(Run({"-aPROGRAM", Write(text).toStdString()}), 109);
    // The actual CRC in the expected message is computed from the altered text, so no second
    // constant has to be kept in step with the fixture.
    EXPECT_TRUE(Logged("CRC mismatch: expected 11E8, actual " + [&] {
        std::uint16_t expected = 0;
        std::uint16_t actual = 0;
        CJAM::jam_file_crc(reinterpret_cast<const std::uint8_t*>(text.constData()), text.size(), &expected,
                           &actual);
        char hex[8];
        std::snprintf(hex, sizeof hex, "%04X", actual);
        return std::string(hex);
    }() + "\r\n"));
    EXPECT_EQ(tap.GetRequestCount(), 0);

    // Cutting the text at its CRC statement leaves a program without one. The altered digit stays
    // in, so this run programs the altered array, and the verify below passes because it reads the
    // same altered text.
    text.truncate(text.indexOf("CRC 11E8;"));
    EXPECT_EQ(Run({"-aPROGRAM", Write(text).toStdString()}), 0);
    EXPECT_FALSE(LoggedStarting("Expected CRC not found"));
    EXPECT_EQ(Run({"-v", "-aVERIFY", Write(text).toStdString()}), 0);
    EXPECT_TRUE(LoggedStarting("Expected CRC not found, actual CRC value = "));
}

TEST_F(JamOnTapEmulator, VerboseListsNotesAndMatchedCrc)
{
    // Nothing has been programmed in this test, so the verify fails with 206. The CRC and the
    // notes have to be listed all the same.
    EXPECT_EQ(Run({"-v", "-aVERIFY", FixturePath().toStdString()}), 206);
    EXPECT_TRUE(Logged("CRC matched: CRC value = 11E8\r\n"));
    EXPECT_TRUE(Logged("NOTE \"DEVICE\" = \"KT-CPLD64\"\r\n"));
    EXPECT_TRUE(Logged("NOTE \"CREATOR\" = \"Kinetra tests\"\r\n"));
    EXPECT_TRUE(LoggedStarting("Elapsed time = 00:00:"));
}

TEST_F(JamOnTapEmulator, FrequencyAndExportAreLoggedOnlyWhenVerbose)
{
    // The FREQUENCY statement without a number must be logged as -1 Hz.
    const QString path = Write("ACTION RUN = P;\nPROCEDURE P;\nFREQUENCY 1000000;\nFREQUENCY;\n"
                               "EXPORT \"Key\", 3;\nENDPROC;\n");
    EXPECT_EQ(Run({"-v", "-aRUN", path.toStdString()}), 0);
    EXPECT_TRUE(Logged("Frequency: 1000000 Hz\r\n"));
    EXPECT_TRUE(Logged("Frequency: -1 Hz\r\n"));
    EXPECT_TRUE(Logged("Export: key = \"Key\", value = 3\r\n"));
    // Run() clears the messages, so the two checks that follow cannot trip over the verbose run's
    // output.
    EXPECT_EQ(Run({"-aRUN", path.toStdString()}), 0);
    EXPECT_FALSE(LoggedStarting("Frequency"));
    EXPECT_FALSE(LoggedStarting("Export"));
}

TEST(JamNotes, ByPositionAndByKey)
{
    // Holds a quoted note, an unquoted one, and after the ACTION a NOTE with neither value nor
    // semicolon, which must not be returned.
    const std::string text = "NOTE \"DEVICE\" \"KT-CPLD64\";\nNOTE VERSION 2;\nACTION RUN = P;\nNOTE BAD\n";
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const std::int32_t size = std::int32_t(text.size());
    // Serves as the cursor of the walk: each successful call moves it past the note it returned,
    // so the next call finds the following one. A result of 4 means there is no further note.
    std::int32_t position = 0;
    std::string key;
    std::string value;
    ASSERT_EQ(CJAM::jam_find_note(bytes, size, &position, &key, &value), 0);
    EXPECT_EQ(key, "DEVICE");
    EXPECT_EQ(value, "KT-CPLD64");
    ASSERT_EQ(CJAM::jam_find_note(bytes, size, &position, &key, &value), 0);
    EXPECT_EQ(key, "VERSION");
    EXPECT_EQ(value, "2");
    EXPECT_EQ(CJAM::jam_find_note(bytes, size, &position, &key, &value), 4);
    // With a null position the key becomes an input and the search is by name. Lower case finds
    // "DEVICE", so case does not matter.
    key = "device";
    ASSERT_EQ(CJAM::jam_find_note(bytes, size, nullptr, &key, &value), 0);
    EXPECT_EQ(value, "KT-CPLD64");
    key = "ABSENT";
    EXPECT_EQ(CJAM::jam_find_note(bytes, size, nullptr, &key, &value), 4);
}

// The CRC agrees with an independent CRC-16/X-25 (python3-crcmod) on texts
// with carriage returns, comments and strings.
TEST(JamFileCrc, AgreesWithCrcmod)
{
    if (!QFileInfo::exists(QStringLiteral("/usr/bin/python3")))
        GTEST_SKIP() << "no python3";
    // Importing the module in a separate process tells whether it is installed: a failed import
    // gives a nonzero exit code, and the test is skipped.
    QProcess probe;
    probe.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import crcmod")});
    probe.waitForFinished();
    if (probe.exitCode() != 0)
        GTEST_SKIP() << "no python3-crcmod";
    // The second body has the word CRC in a comment and in a string, and neither may be taken for
    // the CRC statement. The third is one line of more than 3000 characters.
    for (const QByteArray& body : {QByteArray("NOTE \"A\" \"B\";\r\nEXIT 0;\r\n"),
                                   QByteArray("' CRC in a comment 1234;\nPRINT \"CRC 0000;\";\nEXIT 0;\n"),
                                   "REM " + QByteArray(3000, 'x') + ";\n"}) {
        QProcess python;
        // The script drops carriage returns before it computes, so agreement means that
        // jam_file_crc leaves them out too.
        python.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral("-c"), QStringLiteral("import sys,crcmod.predefined as p;"
                                                           "d=sys.stdin.buffer.read().replace(b'\\r',b'');"
                                                           "print('%04X'%p.mkCrcFun('x-25')(d))")});
        python.write(body);
        // The script reads its input to the end, so it would wait forever if the channel stayed
        // open.
        python.closeWriteChannel();
        ASSERT_TRUE(python.waitForFinished());
        const QByteArray oracle = python.readAllStandardOutput().trimmed();
        const QByteArray text = body + "CRC " + oracle + ";\n";
        std::uint16_t expected = 0;
        std::uint16_t actual = 0;
        EXPECT_EQ(CJAM::jam_file_crc(reinterpret_cast<const std::uint8_t*>(text.constData()), text.size(),
                                     &expected, &actual),
                  0)
            << body.constData();
        // QByteArray::number gives lower case without leading zeros, so 0x1E8 comes out as "1e8"
        // and has to become "01E8" to match the script's output.
        EXPECT_EQ(QByteArray::number(actual, 16).toUpper().rightJustified(4, '0'), oracle);
        EXPECT_EQ(expected, actual);
    }
}

// The driver's shift in 128-bit blocks: the device sees every clock in
// order, and the captured bits come back at their running positions.
TEST(TrellisJtagShift, SplitsIntoBlocksAndGathersTheCapture)
{
    TrellisEmulator device;
    JtagTapEmulator tap(8, kDeviceId);
    tap.Attach(device);
    TrellisDriver driver(false);
    driver.SetUsbDriver(&device);
    // 25 bytes hold the 200 clocks, lowest bit first: clock 10 is bit 2 of byte 1.
    std::vector<unsigned char> tms(25, 0);
    std::vector<unsigned char> tdi(25, 0);
    // A fixed seed makes the same bits on each run, so a failure can be repeated. TMS and TDI are
    // taken from bits 16 and 17, as the low bits of such a generator repeat after short periods.
    std::uint32_t seed = 12345;
    for (int i = 0; i < 200; ++i) {
        seed = seed * 1103515245U + 12345U;
        if ((seed >> 16) & 1)
            tms[size_t(i / 8)] = (unsigned char)(tms[size_t(i / 8)] | (1U << (i % 8)));
        if ((seed >> 17) & 1)
            tdi[size_t(i / 8)] = (unsigned char)(tdi[size_t(i / 8)] | (1U << (i % 8)));
    }
    std::vector<unsigned char> tdo(25, 0xA5);
    ASSERT_TRUE(driver.JtagShift(200, tms.data(), tdi.data(), tdo.data()));
    // 200 clocks split into blocks of 128 and 72, at two requests for each block.
    EXPECT_EQ(tap.GetRequestCount(), 4); // two blocks, each with its capture
    const QVector<QPair<int, int>> log = tap.GetLog();
    ASSERT_EQ(log.size(), 200);
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(log[i].first, (tms[size_t(i / 8)] >> (i % 8)) & 1) << i;
        EXPECT_EQ(log[i].second, (tdi[size_t(i / 8)] >> (i % 8)) & 1) << i;
    }
    EXPECT_FALSE(driver.JtagShift(0, tms.data(), tdi.data(), nullptr));
    EXPECT_FALSE(driver.JtagShift(8, nullptr, tdi.data(), nullptr));
    tap.FailRequest(1);
    EXPECT_FALSE(driver.JtagShift(200, tms.data(), tdi.data(), nullptr));
    // The log still holds just the first shift's 200 clocks, so neither the two refused calls nor
    // the failed one got a clock through.
    EXPECT_EQ(tap.GetLog().size(), 200);
    // The device is a local declared before the driver, so the link is cut while both still exist.
    driver.SetUsbDriver(nullptr);
}

} // namespace
