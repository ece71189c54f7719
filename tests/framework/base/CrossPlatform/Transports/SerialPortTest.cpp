/*
 * Exercises SerialPort over a pseudo-terminal, the termios values that SerialLineSettings fills
 * in, and the port list that SerialPortDirectory reads from an emulated sysfs tree. The test
 * writes and reads at the master end while the port works on the slave end, so no hardware is
 * needed. A port is opened first, then given its line parameters, and then read directly or
 * through a receive thread that reports to a sink. The sink has to outlive that thread, and
 * closing the master stands in for a line that hangs up.
 */
#include "Transports/SerialPort.h"
#include "Transports/ISerialPortEvents.h"
#include "Transports/SerialLineSettings.h"
#include "Transports/SerialPortDirectory.h"
#include "emulators/EmulatedSysfsTree.h"
#include "support/MessageCapture.h"
#include "support/TestTimeScale.h"
#include "support/WaitUntil.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QMutexLocker>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

// A pseudo-terminal pair: the port under test opens the slave by its path;
// the test plays the far end on the master and keeps a slave handle of its
// own to read the line settings back.
class PtyPair
{
public:
    // A constructor cannot report failure, so any step that fails leaves m_slave at -1 and IsValid
    // returns false; tests check it before using the pair.
    PtyPair()
    {
        // O_NOCTTY keeps the terminal from becoming the controlling one of the test process, where
        // a hang-up could signal the whole process.
        m_master = posix_openpt(O_RDWR | O_NOCTTY);
        // The slave cannot be opened until grantpt and unlockpt have succeeded on the master.
        if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0)
            return;
        m_path = QString::fromLocal8Bit(ptsname(m_master));
        // Opened before the port under test takes the line. It also keeps the slave side in use
        // while that port closes and reopens; with no slave open, reads at the master would fail.
        m_slave = ::open(ptsname(m_master), O_RDWR | O_NOCTTY);
    }
    ~PtyPair()
    {
        CloseMaster();
        if (m_slave >= 0)
            ::close(m_slave);
    }
    bool IsValid() const { return m_master >= 0 && m_slave >= 0; }
    QString GetPath() const { return m_path; }
    // ASSERT_EQ compiles only in a function returning void. A short write ends this function
    // alone, and the calling test goes on with its failure recorded.
    void WriteFromFarEnd(const QByteArray& bytes)
    {
        ASSERT_EQ(::write(m_master, bytes.constData(), size_t(bytes.size())), bytes.size());
    }
    // Polls until the wanted count has arrived or about two seconds have passed. The result may be
    // shorter on a timeout, or longer when one read brings more than asked, so callers compare the
    // whole content.
    QByteArray ReadAtFarEnd(int wanted)
    {
        QByteArray got;
        QElapsedTimer clock;
        clock.start();
        // Without this a read with nothing pending would block and the deadline would never be
        // looked at. The master stays non-blocking afterwards.
        fcntl(m_master, F_SETFL, O_NONBLOCK);
        while (got.size() < wanted && clock.elapsed() < ScaledMs(2000)) {
            char chunk[256];
            const ssize_t n = ::read(m_master, chunk, sizeof chunk);
            if (n > 0)
                got.append(chunk, int(n));
            else
                QThread::msleep(1);
        }
        return got;
    }
    // Line settings belong to the terminal and not to one handle, so this shows what the port
    // under test set through its own. Should the query fail, the zeroed structure is returned.
    termios GetLine() const
    {
        termios line{};
        tcgetattr(m_slave, &line);
        return line;
    }
    // Hangs up the slave end. Resetting the handle to -1 makes a second call harmless, which the
    // destructor relies on after a test has closed it early.
    void CloseMaster()
    {
        if (m_master >= 0)
            ::close(m_master);
        m_master = -1;
    }

private:
    int m_master = -1;
    int m_slave = -1;
    QString m_path;
};

// Collects what the receive thread reports. The callbacks run on that thread while the test polls
// the getters, so both sides take the mutex and the getters return copies.
class RecordingSink : public ISerialPortEvents
{
public:
    void OnRecvData(const char* bytes, int length) override
    {
        QMutexLocker lock(&m_mutex);
        m_data.append(bytes, length);
    }
    void OnPortError(int code) override
    {
        QMutexLocker lock(&m_mutex);
        m_errors.append(code);
    }
    QByteArray GetData() const
    {
        QMutexLocker lock(&m_mutex);
        return m_data;
    }
    QList<int> GetErrors() const
    {
        QMutexLocker lock(&m_mutex);
        return m_errors;
    }

private:
    // Mutable because the const getters have to lock it too.
    mutable QMutex m_mutex;
    QByteArray m_data;
    QList<int> m_errors;
};

class SerialPortTest : public ::testing::Test
{
protected:
    // Opens the port but sets no line parameters; tests that need them call SetParams. A failed
    // assertion here makes GoogleTest skip the test body.
    void SetUp() override
    {
        ASSERT_TRUE(m_pty.IsValid());
        ASSERT_TRUE(m_port.OpenPort(m_pty.GetPath()));
    }
    // Declared before m_port, so the port is destroyed while its terminal still exists.
    PtyPair m_pty;
    SerialPort m_port;
};

TEST_F(SerialPortTest, ATimeOutOfZeroOnAnIdlePortAnswersAtOnceWithNothing)
{
    ASSERT_TRUE(m_port.SetParams(9600, 0, 8, 1));
    char buffer[16];
    // Starts at -1 so that the 0 below must have been written by ReadData.
    int received = -1;
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(m_port.ReadData(buffer, sizeof buffer, &received, 0));
    EXPECT_EQ(received, 0);
    EXPECT_LT(clock.elapsed(), ScaledMs(100));
}

TEST_F(SerialPortTest, BytesTravelBothWaysAndAReadWaitsForTheFirstOnes)
{
    ASSERT_TRUE(m_port.SetParams(115200, 0, 8, 1));
    ASSERT_TRUE(m_port.WriteData("ping\r\n", 6));
    // Raw mode has to pass the bytes unchanged; with output processing on, the line feed would
    // arrive as another carriage return and line feed.
    EXPECT_EQ(m_pty.ReadAtFarEnd(6), QByteArray("ping\r\n"));

    // The delay makes it likely that ReadData is already waiting when the bytes come, which is the
    // case under test.
    std::thread farEnd([this] {
        QThread::msleep(30);
        // The length is given because the text contains a zero byte. The carriage return would
        // turn into a line feed if input translation were left on.
        m_pty.WriteFromFarEnd(QByteArray("po\r\x00\xff", 5));
    });
    char buffer[16] = {};
    int received = 0;
    // Returns once something has arrived, which need not be all five bytes; the loop below gathers
    // the rest.
    EXPECT_TRUE(m_port.ReadData(buffer, sizeof buffer, &received, ScaledMs(5000)));
    // Joined before anything can leave the test, since destroying a joinable std::thread
    // terminates the program.
    farEnd.join();
    QByteArray got(buffer, received);
    // Anything that came after the first bytes.
    while (got.size() < 5 && m_port.ReadData(buffer, sizeof buffer, &received, ScaledMs(1000)) &&
           received > 0)
        got.append(buffer, received);
    EXPECT_EQ(got, QByteArray("po\r\x00\xff", 5));
}

struct LineCase
{
    int baud;
    // 0 is none, 1 even and 2 odd.
    int parity;
    int dataBits;
    int stopBits;
    tcflag_t expectedFlags; // among CSIZE | PARENB | PARODD | CSTOPB
    speed_t expectedSpeed;
};

class SerialLineSettingsTest : public ::testing::TestWithParam<LineCase>
{
};

TEST_P(SerialLineSettingsTest, TheFrameAndSpeedAreWhatWasAskedInRawMode)
{
    const LineCase& c = GetParam();
    termios line{};
    // The structure starts with flags that Fill has to clear. Beginning from zeros, a Fill that
    // only sets bits would pass too; here a leftover PARODD or CSTOPB would spoil the 8N1 cases.
    line.c_lflag = ECHO | ICANON | ISIG;
    line.c_iflag = ICRNL | IXON;
    line.c_cflag = CRTSCTS | HUPCL | PARODD | CSTOPB;
    ASSERT_TRUE(SerialLineSettings::IsValid(c.baud, c.dataBits, c.stopBits));
    EXPECT_TRUE(SerialLineSettings::Fill(&line, c.baud, c.parity, c.dataBits, c.stopBits));
    EXPECT_EQ(line.c_cflag & (CSIZE | PARENB | PARODD | CSTOPB), c.expectedFlags);
    EXPECT_EQ(cfgetospeed(&line), c.expectedSpeed);
    EXPECT_EQ(cfgetispeed(&line), c.expectedSpeed);
    EXPECT_EQ(line.c_cflag & (CRTSCTS | HUPCL), 0u);
    // CLOCAL makes the line ignore the modem control signals and CREAD enables the receiver;
    // without them a cable lacking carrier detect could block or deliver nothing.
    EXPECT_EQ(line.c_cflag & (CLOCAL | CREAD), tcflag_t(CLOCAL | CREAD));
    EXPECT_EQ(line.c_lflag & (ECHO | ICANON | ISIG), 0u);
    EXPECT_EQ(line.c_iflag & (ICRNL | IXON), 0u);
    // With a minimum of 0, a read may return empty-handed instead of blocking until a byte
    // arrives.
    EXPECT_EQ(line.c_cc[VMIN], 0);
}

INSTANTIATE_TEST_SUITE_P(Settings, SerialLineSettingsTest,
                         ::testing::Values(LineCase{9600, 0, 8, 1, CS8, B9600},
                                           LineCase{19200, 1, 8, 1, CS8 | PARENB, B19200},
                                           LineCase{38400, 2, 8, 1, CS8 | PARENB | PARODD, B38400},
                                           // Any other code is no parity.
                                           LineCase{9600, 3, 8, 1, CS8, B9600},
                                           LineCase{9600, -1, 8, 1, CS8, B9600},
                                           LineCase{4800, 1, 7, 2, CS7 | PARENB | CSTOPB, B4800},
                                           LineCase{1200, 0, 5, 1, CS5, B1200}));

TEST(SerialLineSettings, ARateWithoutAStandardCodeIsLeftToTheFreeRateCall)
{
    termios line{};
    // False here does not mean a bad setting: 125000 has no B constant, but the frame is filled in
    // all the same, as the CS8 check shows. The caller then has to set the rate another way.
    EXPECT_FALSE(SerialLineSettings::Fill(&line, 125000, 0, 8, 1));
    EXPECT_EQ(line.c_cflag & CSIZE, tcflag_t(CS8));
    for (const int refused : {0, -9600})
        EXPECT_FALSE(SerialLineSettings::IsValid(refused, 8, 1));
    EXPECT_FALSE(SerialLineSettings::IsValid(9600, 9, 1));
    EXPECT_FALSE(SerialLineSettings::IsValid(9600, 8, 0));
}

TEST_F(SerialPortTest, TheLineReadsBackTheSpeedStopBitsAndRawModeItWasGiven)
{
    // A pseudo terminal keeps the speed and the stop bits (it forces 8 data
    // bits and no parity whatever it is told).
    ASSERT_TRUE(m_port.SetParams(4800, 1, 7, 2));
    // Read through the pair's own slave handle, so the values come from the terminal and not from
    // anything the port remembers.
    const termios line = m_pty.GetLine();
    EXPECT_EQ(cfgetospeed(&line), speed_t(B4800));
    EXPECT_NE(line.c_cflag & CSTOPB, 0u);
    EXPECT_EQ(line.c_lflag & (ECHO | ICANON | ISIG), 0u);
    EXPECT_TRUE(m_port.IsOpen());
}

// The kernel's free-rate line settings, read back as the port wrote them.
struct TestKernelTermios
{
    tcflag_t c_iflag, c_oflag, c_cflag, c_lflag;
    cc_t c_line;
    // The kernel's array has 19 entries, unlike the longer one in the C library's termios. The
    // total of 44 bytes matters because _IOR encodes the size in the request number, so a
    // different layout would ask for an unknown call.
    cc_t c_cc[19];
    speed_t c_ispeed, c_ospeed;
};

TEST_F(SerialPortTest, ARateWithoutAStandardCodeGoesThroughTheFreeRateCall)
{
    ASSERT_TRUE(m_port.SetParams(125000, 0, 8, 1));
    TestKernelTermios line{};
    // Non-blocking, so the open does not wait for a carrier.
    const int fd = ::open(m_pty.GetPath().toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0); // root passes the exclusive mark; the test runs as root in CI
    ASSERT_EQ(ioctl(fd, _IOR('T', 0x2A, TestKernelTermios), &line), 0);
    ::close(fd);
    EXPECT_EQ(line.c_ospeed, 125000u);
    EXPECT_EQ(line.c_ispeed, 125000u);
}

TEST_F(SerialPortTest, ASettingTheLineCannotTakeClosesThePort)
{
    struct Refused
    {
        int baud, parity, dataBits, stopBits;
    };
    // One setting is out of range in each case: a rate of 0, nine data bits, four data bits, three
    // stop bits.
    for (const Refused& r :
         {Refused{0, 0, 8, 1}, Refused{9600, 0, 9, 1}, Refused{9600, 0, 4, 1}, Refused{9600, 0, 8, 3}}) {
        // Needed on each pass because the refusal before it closed the port. On the first pass the
        // port is still open from SetUp, so opening an open port has to work as well.
        ASSERT_TRUE(m_port.OpenPort(m_pty.GetPath()));
        EXPECT_FALSE(m_port.SetParams(r.baud, r.parity, r.dataBits, r.stopBits))
            << r.baud << r.dataBits << r.stopBits;
        EXPECT_FALSE(m_port.IsOpen());
        // The name is cleared too, so Open cannot bring the port back and the caller has to name
        // it again through OpenPort.
        EXPECT_TRUE(m_port.GetPortName().isEmpty());
    }
}

TEST(SerialPort, ANodeThatIsNoLineRefusesItsSettingsAndCloses)
{
    SerialPort port;
    // Opening succeeds for any node that can be opened; that it is no terminal comes out only when
    // the line settings are applied.
    ASSERT_TRUE(port.OpenPort("/dev/null"));
    EXPECT_FALSE(port.SetParams(9600, 0, 8, 1));
    EXPECT_FALSE(port.IsOpen());
}

TEST(SerialPort, OpeningAndClosingKeepTheNameOnlyWhileOpen)
{
    SerialPort missing;
    EXPECT_FALSE(missing.OpenPort("ttyKinetraNoSuchPort"));
    EXPECT_FALSE(missing.IsOpen());
    EXPECT_TRUE(missing.GetPortName().isEmpty());
    // With no name stored there is nothing to reopen, and the calls that follow must fail cleanly
    // on a port that was never opened.
    EXPECT_FALSE(missing.Open());
    EXPECT_FALSE(missing.SetParams(9600, 0, 8, 1));
    int received = -1;
    char byte;
    EXPECT_FALSE(missing.ReadData(&byte, 1, &received, 0));
    EXPECT_FALSE(missing.WriteData("x", 1));

    PtyPair pty;
    ASSERT_TRUE(pty.IsValid());
    SerialPort port(QStringLiteral("cable"), QString());
    EXPECT_EQ(port.GetDescription(), QStringLiteral("cable"));
    ASSERT_TRUE(port.OpenPort(pty.GetPath()));
    EXPECT_EQ(port.GetPortName(), pty.GetPath());
    EXPECT_TRUE(port.Open()); // reopens under the same name
    EXPECT_TRUE(port.IsOpen());

    // A second opener of the same line is refused while the first holds it.
    SerialPort second;
    // The pair's own slave handle is open as well and disturbs nobody, so the refusal comes from
    // the hold that the first port has on the line.
    EXPECT_FALSE(second.OpenPort(pty.GetPath()));

    port.ClosePort();
    EXPECT_FALSE(port.IsOpen());
    EXPECT_TRUE(port.GetPortName().isEmpty());
    EXPECT_FALSE(port.Open()); // the name went with the close
    // The earlier refusal leaves no trace in the second port, which gets the line as soon as the
    // first lets go.
    EXPECT_TRUE(second.OpenPort(pty.GetPath()));
}

TEST(SerialPort, ABareNameOpensUnderDev)
{
    EXPECT_EQ(SerialPort::DevicePath("ttyUSB0"), QStringLiteral("/dev/ttyUSB0"));
    // A full path is taken as it stands, so nested nodes such as those under /dev/pts remain
    // reachable.
    EXPECT_EQ(SerialPort::DevicePath("/dev/pts/4"), QStringLiteral("/dev/pts/4"));
}

TEST_F(SerialPortTest, TheReceiveThreadHandsBytesToItsSinkAndAHangUpClosesThePort)
{
    ASSERT_TRUE(m_port.SetParams(9600, 0, 8, 1));
    // A local, destroyed before the fixture's m_port, so the thread has to be finished before the
    // test body ends.
    RecordingSink sink;
    MessageCapture messages;
    ASSERT_TRUE(m_port.StartRecvThread(&sink));
    m_pty.WriteFromFarEnd("hello");
    EXPECT_TRUE(WaitUntil([&] { return sink.GetData() == "hello"; }));

    m_pty.CloseMaster();
    ASSERT_TRUE(WaitUntil([&] { return !sink.GetErrors().isEmpty(); }));
    EXPECT_EQ(sink.GetErrors(), QList<int>{ISerialPortEvents::kReceiveFailed});
    // Checked without waiting once the error is seen, so the port must be closed before the sink
    // is told.
    EXPECT_FALSE(m_port.IsOpen());
    EXPECT_TRUE(WaitUntil([&] { return m_port.isFinished(); }));
    EXPECT_TRUE(messages.GetLines().filter("Serial thread recv failed: err=").size() == 1);
    // Stopping a thread that has already ended by itself still succeeds.
    EXPECT_TRUE(m_port.StopRecvThread());
}

TEST_F(SerialPortTest, DestroyingAPortStopsItsReceiveThreadFirst)
{
    // Declared before the port so that it outlives the receive thread.
    RecordingSink sink;
    auto port = std::make_unique<SerialPort>();
    PtyPair pty;
    ASSERT_TRUE(pty.IsValid());
    ASSERT_TRUE(port->OpenPort(pty.GetPath()));
    ASSERT_TRUE(port->StartRecvThread(&sink));
    EXPECT_TRUE(WaitUntil([&] { return port->isRunning(); }));
    port.reset(); // a running QThread destroyed would abort the program
    // A deliberate stop must not reach the sink as a receive error.
    EXPECT_TRUE(sink.GetErrors().isEmpty());
}

// ---- the port list

TEST(SerialPortDirectory, ListsUsbModemBluetoothAndDeviceBackedBuiltInPortsSorted)
{
    EmulatedSysfsTree sys;
    // A ttyS port counts only when a device backs it, which is what sets this one apart from ttyS1
    // below. The rfcomm0 entry is listed without one.
    sys.AddTty("ttyS0", "devices/platform/serial8250/tty/ttyS0");
    sys.AddTty("ttyS1"); // a possible port nothing backs
    sys.AddTty("ttyUSB10", "devices/usb/a");
    sys.AddTty("ttyUSB2", "devices/usb/b");
    sys.AddTty("ttyACM0", "devices/usb/c");
    sys.AddTty("rfcomm0");
    sys.AddTty("tty1");
    sys.AddTty("console");
    sys.AddTty("ptmx");
    // An entry already in the list has to survive, since the ports are added to what the caller
    // passes in.
    QStringList names{"kept"};
    SerialPortDirectory(sys.GetRoot()).EnumerateComPorts(names);
    // Sorting compares text and not numbers, so ttyUSB10 comes before ttyUSB2.
    EXPECT_EQ(names, (QStringList{"kept", "rfcomm0", "ttyACM0", "ttyS0", "ttyUSB10", "ttyUSB2"}));
}

TEST(SerialPortDirectory, NoPortsGiveAnEmptyListAndNoDongle)
{
    EmulatedSysfsTree sys;
    sys.AddTty("tty0");
    QStringList names;
    SerialPortDirectory(sys.GetRoot()).EnumerateComPorts(names);
    EXPECT_TRUE(names.isEmpty());
    EXPECT_TRUE(SerialPortDirectory(sys.GetRoot()).FindBgapiDonglePort().isEmpty());
    // Nor does a root without a tty class at all.
    SerialPortDirectory("/nonexistent-kinetra-sysfs").EnumerateComPorts(names);
    EXPECT_TRUE(names.isEmpty());
}

TEST(SerialPortDirectory, TheDongleIsFoundByItsProductTextOrItsIds)
{
    struct Case
    {
        const char* vendor;
        const char* product;
        const char* text;
        bool found;
    };
    // The first case matches by text with unknown ids, the second by ids 2458:0001 although its
    // text differs. The third shows that the vendor alone is not enough, and the fourth matches
    // neither way.
    const Case cases[] = {{"0001", "0002", "Bluegiga Bluetooth Low Energy", true},
                          {"2458", "0001", "Low Energy Dongle", true},
                          {"2458", "0002", "Other", false},
                          {"0403", "6001", "FT232R USB UART", false}};
    for (const Case& c : cases) {
        EmulatedSysfsTree sys;
        // The tty sits below the USB device, so the ids and text have to be found further up the
        // path than the tty itself.
        sys.AddTty("ttyACM0",
                   sys.AddUsbDevice("devices/pci/usb1/1-1", c.vendor, c.product, c.text) + "/tty/ttyACM0");
        sys.AddTty("ttyS0", "devices/platform/serial8250");
        EXPECT_EQ(SerialPortDirectory(sys.GetRoot()).FindBgapiDonglePort(), c.found ? "ttyACM0" : "")
            << c.text;
    }
}

TEST(SerialPortDirectory, AnFtdiCableDescribesItselfAsTheBalanceExpects)
{
    EmulatedSysfsTree sys;
    sys.AddTty("ttyUSB0", sys.AddUsbDevice("devices/usb1/1-2", "0403", "6001", "FT232R") + "/ttyUSB0");
    sys.AddTty("ttyUSB1", sys.AddUsbDevice("devices/usb1/1-3", "067b", "2303", "PL2303") + "/ttyUSB1");
    sys.AddTty("ttyS0", "devices/platform/serial8250");
    const SerialPortDirectory directory(sys.GetRoot());
    // Vendor 0403 gets the FTDIBUS\COMPORT prefix, while other USB adapters get plain USB. The ids
    // are written in upper case, so 067b from sysfs becomes 067B below.
    EXPECT_EQ(directory.GetPortDescription("ttyUSB0"), QStringLiteral("FTDIBUS\\COMPORT&VID_0403&PID_6001"));
    EXPECT_EQ(directory.GetPortDescription("ttyUSB1"), QStringLiteral("USB\\VID_067B&PID_2303"));
    // A port without a USB device above it has no description, and neither has a name that is not
    // in the tree.
    EXPECT_TRUE(directory.GetPortDescription("ttyS0").isEmpty());
    EXPECT_TRUE(directory.GetPortDescription("ttyUSB9").isEmpty());
}

} // namespace
