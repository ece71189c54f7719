/*
 * Covers OhausBalanceDriver from parsing one reply to running its sampling thread. BalanceOnPort
 * ties the driver to a BalanceEmulator over an in-memory serial line; other tests use a
 * pseudo-terminal or an emulated BLE device. Connect picks the protocol from the port, starts the
 * thread and sends a first command, and later commands wait for a reply line with a timeout. Since
 * the thread works on its own, the tests wait for a condition before they look at recorded
 * commands, and automatic printing follows a clock moved by hand.
 */
#include "Transports/OhausBalanceDriver.h"
#include "Transports/BLEDScanner.h"
#include "Transports/BLESocketScanner.h"
#include "Transports/IOhausBalanceEvents.h"
#include "Transports/OhausBleLink.h"
#include "Transports/SerialPort.h"
#include "emulators/BalanceEmulator.h"
#include "emulators/EmulatedSerialPort.h"
#include "support/MessageCapture.h"
#include "support/TestTimeScale.h"
#include "support/WaitUntil.h"

#include "Platform/IMonotonicClock.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <cmath>

namespace {

// An FTDI description like this one makes the driver choose the old protocol.
const char kBalanceFtdiDescription[] = "FTDIBUS\\COMPORT&VID_0403&PID_6001";

// A clock the test moves by hand, read by the sampling thread.
class BalanceTestClock : public IMonotonicClock
{
public:
    qint64 GetCounter() const override { return m_us; }
    // One count is one microsecond, which fits the factor of 1000 between counter and milliseconds
    // used below.
    qint64 GetFrequency() const override { return 1000000; }
    void AdvanceMs(double ms) { m_us += qint64(ms * 1000.0); }
    double NowMs() const { return m_us / 1000.0; }

private:
    // Atomic because the test advances it while the sampling thread reads it. It starts at one
    // second, so tests measure from a saved start and not from zero.
    std::atomic<qint64> m_us{1000000};
};

// Events come on the driver's thread; the test reads them through the getters.
class RecordingBalanceEvents : public IOhausBalanceEvents
{
public:
    void OnError(int code) override { Record(m_errors, code); }
    // Packs both numbers into one entry: 2 and 5 are stored as 2005.
    void OnDeviceError(int a, int b) override { Record(m_deviceErrors, a * 1000 + b); }
    void OnInterfaceDisconnected(int code) override { Record(m_disconnections, code); }
    QVector<int> Errors() const { return Read(m_errors); }
    QVector<int> Disconnections() const { return Read(m_disconnections); }

private:
    void Record(QVector<int>& list, int value)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        list.append(value);
    }
    QVector<int> Read(const QVector<int>& list) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Copies the elements while the lock is held, so the caller's list shares no storage with
        // the one the driver's thread appends to.
        return QVector<int>(list.cbegin(), list.cend());
    }
    // Mutable so that the const getters can lock it.
    mutable std::mutex m_mutex;
    QVector<int> m_errors, m_deviceErrors, m_disconnections;
};

// A balance on an in-memory line whose frame the balance checks in full.
struct BalanceOnPort
{
    explicit BalanceOnPort(bool oldProtocol, const IMonotonicClock* clock = nullptr)
        : balance(oldProtocol),
          port(oldProtocol ? QString::fromLatin1(kBalanceFtdiDescription) : QStringLiteral("USB"),
               QStringLiteral("ttyUSB7")),
          driver(clock)
    {
        // Closes the loop: what the driver writes goes to the balance, and what the balance
        // answers goes back to the host side of the port.
        port.SetPeer([this](const QByteArray& written) { balance.ReceiveSerial(written); });
        balance.SetSerialSink([this](const QByteArray& bytes) { port.SendToHost(bytes); });
        // The old protocol runs at 2400 and the new one at 9600; the other fields of the frame
        // differ as well.
        const EmulatedSerialPort::LineSettings wanted = oldProtocol
                                                            ? EmulatedSerialPort::LineSettings{2400, 0, 7, 2}
                                                            : EmulatedSerialPort::LineSettings{9600, 0, 8, 1};
        // The result is kept with a command as lineOk. The settings are captured by value because
        // the check runs long after this constructor has returned.
        balance.SetLineCheck([this, wanted] { return port.GetCurrentLine() == wanted; });
        driver.SetSerialPort(&port);
    }
    // The order matters: the driver is destroyed first, while the port and the balance it talks to
    // still exist.
    BalanceEmulator balance;
    EmulatedSerialPort port;
    OhausBalanceDriver driver;
};

struct WeightCase
{
    // When parsed is false, grams is not used and the test looks for an untouched output instead.
    const char* reply;
    bool parsed;
    double grams;
};

class BalanceWeightTest : public ::testing::TestWithParam<WeightCase>
{
};

TEST_P(BalanceWeightTest, APrintedWeightBecomesGrams)
{
    const WeightCase& c = GetParam();
    // A value no reply produces, so a write on the failure path would be noticed.
    double grams = -777.0;
    EXPECT_EQ(OhausBalanceDriver::ParseWeight(QString::fromLatin1(c.reply), &grams), c.parsed);
    if (c.parsed)
        EXPECT_NEAR(grams, c.grams, 1e-9);
    else
        EXPECT_EQ(grams, -777.0) << "the output is left alone";
}

// Units are converted to grams: 10 dwt is 10 * 1.55517384 = 15.5517384, and 0.250 kg is 250. A
// count of pieces passes through unchanged. A space after the minus sign is accepted. A number
// without a unit, a unit without a number and a value that is not finite are refused.
INSTANTIATE_TEST_SUITE_P(
    Replies, BalanceWeightTest,
    ::testing::Values(WeightCase{"  -12.5 g", true, -12.5}, WeightCase{"1.000 lb", true, 453.5923},
                      WeightCase{"0.5 ozt", true, 0.5 * 31.1034}, WeightCase{"2 oz", true, 2 * 28.3495},
                      WeightCase{"10 dwt", true, 15.5517384}, WeightCase{"0.250 kg", true, 250.0},
                      WeightCase{"- 3.0 g", true, -3.0}, WeightCase{"7 pcs", true, 7.0},
                      WeightCase{"12.5", false, 0.0}, WeightCase{" g", false, 0.0},
                      WeightCase{"abc g", false, 0.0}, WeightCase{"", false, 0.0},
                      WeightCase{"inf g", false, 0.0}));

TEST(BalanceUnits, UnitCodesAreFoundInTheirOrderWhateverTheCase)
{
    // As ozt begins with oz, it has to be recognised first or it would come back as 1 instead of
    // 2. Both g and kg give 0, and an unknown or empty unit gives 999.
    const QPair<const char*, int> cases[] = {{"g", 0},   {"kg", 0},  {"ozt", 2}, {"oz", 1},  {"lb", 5},
                                             {"dwt", 3}, {"pcs", 4}, {"PCS", 4}, {"%", 999}, {"", 999}};
    for (const auto& c : cases)
        EXPECT_EQ(OhausBalanceDriver::ParseUnit(QString::fromLatin1(c.first)), c.second) << c.first;
}

TEST(BalanceSerial, TheCableKindChoosesTheFrameAndTheFirstCommand)
{
    for (bool oldProtocol : {true, false}) {
        SCOPED_TRACE(oldProtocol ? "FTDI cable" : "other port");
        BalanceOnPort b(oldProtocol);
        ASSERT_TRUE(b.driver.Connect(QStringLiteral("ttyUSB7")));
        EXPECT_EQ(b.driver.IsOldProtocol(), oldProtocol);
        // The thread sends the first command by itself. Waiting for it fixes the order, so that
        // ReadWeight's command is the second.
        ASSERT_TRUE(WaitUntil([&] { return !b.balance.GetCommands().isEmpty(); }));
        double grams = 0.0;
        EXPECT_TRUE(b.driver.ReadWeight(&grams));
        EXPECT_DOUBLE_EQ(grams, 12.5);
        const QVector<BalanceEmulator::Command> commands = b.balance.GetCommands();
        ASSERT_EQ(commands.size(), 2);
        // The old protocol opens with 0A and the new one with 0P.
        EXPECT_EQ(commands[0].text, oldProtocol ? QStringLiteral("0A") : QStringLiteral("0P"));
        EXPECT_TRUE(commands[0].lineOk);
        // The line ending differs too: the old protocol ends a command with a carriage return
        // alone, the new one adds a line feed.
        EXPECT_TRUE(
            b.port.GetWrittenByHost().endsWith(oldProtocol ? QByteArray("P\r") : QByteArray("P\r\n")));
        EXPECT_TRUE(b.driver.Disconnect());
        // Disconnect returns only after the sampling thread has ended.
        EXPECT_FALSE(b.driver.isRunning());
    }
}

TEST(BalanceSerial, APseudoTerminalCarriesTheCommandsAtTheBalancesRate)
{
    for (bool oldProtocol : {true, false}) {
        SCOPED_TRACE(oldProtocol ? "FTDI cable" : "other port");
        BalanceEmulator balance(oldProtocol);
        // An empty path means that the pseudo-terminal could not be set up.
        const QString path = balance.ServeOnPty();
        ASSERT_FALSE(path.isEmpty());
        // Here the real SerialPort class is used. Its description, not its path, decides the
        // protocol.
        SerialPort port(
            oldProtocol ? QString::fromLatin1(kBalanceFtdiDescription) : QStringLiteral("USB serial"), path);
        OhausBalanceDriver driver;
        driver.SetSerialPort(&port);
        ASSERT_TRUE(driver.Connect(path));
        double grams = 0.0;
        EXPECT_TRUE(driver.ReadWeight(&grams));
        EXPECT_DOUBLE_EQ(grams, 12.5);
        // The frame is checked for each command received, not only for the first.
        for (const BalanceEmulator::Command& command : balance.GetCommands())
            EXPECT_TRUE(command.lineOk) << qPrintable(command.text);
        EXPECT_TRUE(driver.Disconnect());
    }
}

TEST(BalanceSerial, OpenAndLineFailuresAreLoggedAndFailTheConnect)
{
    // Created before the drivers so that messages logged during Connect are caught.
    MessageCapture messages;
    BalanceOnPort closed(false);
    // The emulated port is called ttyUSB7, so asking for ttyUSB9 fails at the open.
    EXPECT_FALSE(closed.driver.Connect(QStringLiteral("ttyUSB9")));
    EXPECT_TRUE(messages.GetLines().contains(QStringLiteral("Ohaus balance failed to open COM port")));

    BalanceOnPort refused(false);
    refused.port.SetRefuseLineSettings(true);
    EXPECT_FALSE(refused.driver.Connect(QStringLiteral("ttyUSB7")));
    EXPECT_TRUE(messages.GetLines().contains(QStringLiteral("Ohaus balance failed to set port params")));
    // A connect that fails at the line settings must not leave a sampling thread behind.
    EXPECT_FALSE(refused.driver.isRunning());
}

TEST(BalanceCommands, CommandsInQuickSuccessionAreAtLeast200MsApart)
{
    BalanceOnPort b(false);
    ASSERT_TRUE(b.driver.Connect(QStringLiteral("ttyUSB7")));
    // The thread's command counts as the first of four, so the gap between it and the first Tare
    // is measured as well.
    ASSERT_TRUE(WaitUntil([&] { return b.balance.GetCommands().size() == 1; }))
        << "the thread's first command";
    EXPECT_TRUE(b.driver.Tare());
    EXPECT_TRUE(b.driver.Tare());
    EXPECT_TRUE(b.driver.SetMode(3));
    ASSERT_TRUE(WaitUntil([&] { return b.balance.GetCommands().size() == 4; }));
    const QVector<BalanceEmulator::Command> commands = b.balance.GetCommands();
    EXPECT_EQ(commands[3].text, QStringLiteral("3M"));
    // Four commands give three gaps, and each is checked on the real time at which the balance
    // received the command.
    for (int i = 1; i < commands.size(); ++i)
        EXPECT_GE(commands[i].realMs - commands[i - 1].realMs, 199) << i; // whole milliseconds
    // Two equal commands in a row are both sent; the second is delayed, not merged into the first.
    EXPECT_EQ(b.balance.GetTareCount(), 2);
}

TEST(BalanceCommands, AReplyLineKeepsItsFirst31CharactersInLowerCase)
{
    BalanceOnPort b(false);
    b.balance.SetVersionLine("OHAUS-VERSION-0123456789ABCDEFGHIJKLMNOP"); // 40 characters
    ASSERT_TRUE(b.driver.Connect(QStringLiteral("ttyUSB7")));
    QString version;
    EXPECT_TRUE(b.driver.GetVersion(&version));
    // The cut comes after 14 characters of prefix, 10 digits and 7 letters, which makes 31, so the
    // text ends in g.
    EXPECT_EQ(version, QStringLiteral("ohaus-version-0123456789abcdefg"));
    EXPECT_EQ(b.balance.GetCommands().last().text, QStringLiteral("PV"));
}

TEST(BalanceLines, LinesEndAtEitherBreakSkipEmptyOnesAndSurviveSplitReads)
{
    OhausLineAssembler assembler;
    QStringList lines;
    const auto collect = [&lines](const QString& line) { lines << line; };
    // Mixes both line breaks, a blank line, a line of 40 characters and a tail without a break.
    // Leading spaces are part of a line and stay.
    const QByteArray stream = "  12.5 G\r\n\r\nNo Blank\n" + QByteArray(40, 'X') + "\rtail";
    // Fed byte by byte, in threes and in one go, the stream must give the same lines, so a break
    // split over two reads does no harm.
    for (int split : {1, 3, stream.size()}) {
        lines.clear();
        // The tail of the previous round is still pending and would otherwise be joined to the
        // first line of this one.
        assembler.Clear();
        for (int at = 0; at < stream.size(); at += split)
            assembler.Feed(stream.constData() + at, qMin(split, stream.size() - at), collect);
        EXPECT_EQ(lines, QStringList({QStringLiteral("  12.5 g"), QStringLiteral("no blank"),
                                      QString(31, QLatin1Char('x'))}))
            << split;
        // The four characters of tail have had no break yet, so they are not delivered.
        EXPECT_EQ(assembler.GetPendingLength(), 4) << "an unfinished line waits";
    }
}

TEST(BalanceCommands, ASilentBalanceTimesOutAfterTwoSecondsWithALogLine)
{
    BalanceOnPort b(false);
    b.balance.SetSilent(true);
    // Connecting works even with a silent balance, since a missing reply to the first command is
    // no connect failure.
    ASSERT_TRUE(b.driver.Connect(QStringLiteral("ttyUSB7")));
    MessageCapture messages;
    QElapsedTimer timer;
    timer.start();
    double grams = 5.0;
    EXPECT_FALSE(b.driver.ReadWeight(&grams));
    // Measured in real time, so this test takes at least the full reply timeout.
    EXPECT_GE(timer.elapsed(), OhausBalanceDriver::kReplyTimeoutMs);
    // A timeout leaves the caller's value as it was.
    EXPECT_EQ(grams, 5.0);
    EXPECT_TRUE(messages.GetLines().contains(QStringLiteral("Timed out waiting for Ohaus response")));
}

TEST(BalanceAutoPrint, WeightsAreQueuedEveryIntervalAndALatePrintIsFollowedAtOnce)
{
    BalanceTestClock clock;
    BalanceOnPort b(false, &clock);
    // The balance stamps commands with the same clock that the driver schedules by, so the times
    // can be compared exactly.
    b.balance.SetClockSource([&clock] { return clock.NowMs(); });
    ASSERT_TRUE(b.driver.Connect(QStringLiteral("ttyUSB7")));
    const double start = clock.NowMs();
    ASSERT_TRUE(b.driver.StartAutoPrint(2));
    const auto prints = [&] { return b.balance.GetCommands(QStringLiteral("P")); };
    // The first print goes out at once, without waiting for an interval. Each wait must finish
    // before the clock moves on, or a print would be stamped with a later time.
    ASSERT_TRUE(WaitUntil([&] { return prints().size() == 1; }));
    clock.AdvanceMs(2000);
    ASSERT_TRUE(WaitUntil([&] { return prints().size() == 2; }));
    clock.AdvanceMs(2000);
    ASSERT_TRUE(WaitUntil([&] { return prints().size() == 3; }));
    QVector<double> at;
    // Times relative to the start show that prints fall due on multiples of the interval, with no
    // drift added by the replies.
    for (const BalanceEmulator::Command& p : prints())
        at.append(p.clockMs - start);
    EXPECT_EQ(at, QVector<double>({0.0, 2000.0, 4000.0}));
    QVector<double> queued;
    ASSERT_TRUE(WaitUntil([&] {
        b.driver.TakeSamples(queued);
        return queued.size() == 3;
    }));
    EXPECT_EQ(queued, QVector<double>({12.5, 12.5, 12.5}));

    // The print due at 6 s is 3 s late: it goes at once, and so does the one due at 8 s.
    clock.AdvanceMs(5000);
    // The clock went from 4 s to 9 s in one step. Both overdue prints are made up for instead of
    // being dropped, which brings the total to five.
    ASSERT_TRUE(WaitUntil([&] { return prints().size() == 5; }));
    EXPECT_EQ(prints()[3].clockMs - start, 9000.0);
    EXPECT_EQ(prints()[4].clockMs - start, 9000.0);
    EXPECT_TRUE(b.driver.StopAutoPrint());
}

TEST(BalanceAutoPrint, AFailedOrUnreadablePrintQueuesNothing)
{
    BalanceTestClock clock;
    BalanceOnPort b(false, &clock);
    // The first line has no number and the second no unit, so neither is a weight. The third is
    // 250 g, and the fourth print, with the queue used up, gets the usual 12.5 g.
    b.balance.QueuePrintLines({"abc g", "12.5", "    0.250 kg"});
    ASSERT_TRUE(b.driver.Connect(QStringLiteral("ttyUSB7")));
    ASSERT_TRUE(b.driver.StartAutoPrint(1));
    const auto prints = [&] { return b.balance.GetCommands(QStringLiteral("P")).size(); };
    for (int n = 1; n <= 4; ++n) {
        ASSERT_TRUE(WaitUntil([&] { return prints() == n; })) << n;
        // The clock stays put after the fourth print, so that no fifth one falls due.
        if (n < 4)
            clock.AdvanceMs(1000);
    }
    QVector<double> weights;
    ASSERT_TRUE(WaitUntil([&] {
        b.driver.TakeSamples(weights);
        // Waits for two or more, so that a wrongly queued extra weight would show in the
        // comparison instead of hanging the test.
        return weights.size() >= 2;
    }));
    EXPECT_EQ(weights, QVector<double>({250.0, 12.5})) << "no 0 g for the two unreadable prints";
}

TEST(BalanceLifecycle, DisconnectEndsTheSamplingThreadWhileItWaitsForAReply)
{
    BalanceTestClock clock;
    BalanceOnPort b(false, &clock);
    b.balance.SetSilent(true);
    ASSERT_TRUE(b.driver.Connect(QStringLiteral("ttyUSB7")));
    ASSERT_TRUE(b.driver.StartAutoPrint(1));
    // Once the print command has arrived, the thread is waiting for a reply that will not come,
    // which is the state Disconnect has to interrupt.
    ASSERT_TRUE(WaitUntil([&] { return b.balance.GetCommands(QStringLiteral("P")).size() == 1; }));
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(b.driver.Disconnect());
    EXPECT_FALSE(b.driver.isRunning());
    EXPECT_LT(timer.elapsed(), OhausBalanceDriver::kReplyTimeoutMs) << "the reply wait ends with the driver";
}

TEST(BalanceLifecycle, APortFailureReachesTheHandler)
{
    BalanceOnPort b(false);
    RecordingBalanceEvents events;
    b.driver.SetEventHandler(&events);
    ASSERT_TRUE(b.driver.Connect(QStringLiteral("ttyUSB7")));
    b.port.Unplug();
    // The error is reported from the driver's thread, so it may arrive some time after the
    // unplugging.
    ASSERT_TRUE(WaitUntil([&] { return !events.Errors().isEmpty(); }));
    EXPECT_EQ(events.Errors().first(), 1);
}

TEST(BalanceBle, ABalanceFoundByNameIsConnectedSubscribedAndReleased)
{
    BalanceEmulator balance;
    std::unique_ptr<IBalanceBleDevice> device = balance.CreateBleDevice();
    OhausBalanceDriver driver;
    RecordingBalanceEvents events;
    driver.SetEventHandler(&events);
    QString asked;
    // The finder records the name and gives the device away. It can do so only once; a second call
    // would return an empty pointer.
    driver.SetBleFinder([&](const QString& name) {
        asked = name;
        return std::move(device);
    });
    ASSERT_TRUE(driver.Connect(QStringLiteral("OHBT_12")));
    EXPECT_EQ(asked, QStringLiteral("OHBT_12"));
    EXPECT_FALSE(driver.IsOldProtocol());
    // Replies come as notifications, so the driver must have subscribed to its characteristic
    // during Connect.
    EXPECT_EQ(balance.GetNotifiedCharacteristics(), QVector<quint32>{OhausBalanceDriver::kCharacteristic});
    EXPECT_FALSE(balance.IsBleInUse()) << "a connected device is never pruned";
    ASSERT_TRUE(WaitUntil([&] { return !balance.GetCommands().isEmpty(); }));
    double grams = 0.0;
    EXPECT_TRUE(driver.ReadWeight(&grams));
    EXPECT_DOUBLE_EQ(grams, 12.5);
    // A BLE balance uses the new protocol, hence 0P as first command.
    EXPECT_EQ(balance.GetCommands().first().text, QStringLiteral("0P"));

    balance.DropBleConnection(19);
    // Read without waiting: the handler has been called by the time DropBleConnection returns, and
    // it gets the code unchanged.
    EXPECT_EQ(events.Disconnections(), QVector<int>{19});
    EXPECT_FALSE(driver.IsConnected());
    // After a lost link a read fails, yet Disconnect must still succeed, as it has the thread to
    // end.
    EXPECT_FALSE(driver.ReadWeight(&grams));
    EXPECT_TRUE(driver.Disconnect());
}

TEST(BalanceBle, TheProgramsFinderLooksOnlyOnScannersAlreadyMade)
{
    // Making a scanner to look would start the bridge program or open the
    // dongle; with none made there is simply no such balance.
    const bool bridgeMade = BLESocketScanner::HasInstance();
    const bool dongleMade = BLEDScanner::HasInstance();
    EXPECT_EQ(OhausBleLink::ProcessFinder()(QStringLiteral("OHBT_5")), nullptr);
    // Compared with the state before the call, so the check holds even if an earlier test in the
    // same process made a scanner.
    EXPECT_EQ(BLESocketScanner::HasInstance(), bridgeMade);
    EXPECT_EQ(BLEDScanner::HasInstance(), dongleMade);
}

TEST(BalanceBle, AMissingOrRefusingBalanceFailsWithItsLogLine)
{
    MessageCapture messages;
    // No finder is set here, so the default one runs and finds no balance of that name.
    OhausBalanceDriver lost;
    EXPECT_FALSE(lost.Connect(QStringLiteral("OHBT_1")));
    EXPECT_TRUE(messages.GetLines().contains(
        QStringLiteral("OhausBalanceDriver failed to find BLE device for OHBT_1")));

    BalanceEmulator balance;
    // The device is found but turns the connection down, which takes Connect past the search and
    // into its second failure path.
    balance.SetRefuseBleConnect(true);
    std::unique_ptr<IBalanceBleDevice> device = balance.CreateBleDevice();
    OhausBalanceDriver refused;
    refused.SetBleFinder([&](const QString&) { return std::move(device); });
    EXPECT_FALSE(refused.Connect(QStringLiteral("OHBT_2")));
    EXPECT_TRUE(
        messages.GetLines().contains(QStringLiteral("OhausBalanceDriver failed to connect to OHBT_2")));
    // The failed connect must let go of the device and leave no thread running.
    EXPECT_FALSE(balance.IsBleInUse());
    EXPECT_FALSE(refused.isRunning());
}

} // namespace
