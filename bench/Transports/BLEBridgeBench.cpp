// The local bridge protocol and the two Bluetooth LE transports, each beside
// the least the same work can cost:
// - one data event written, cut out of the byte stream and read back, beside
//   hand-written big-endian framing of the same bytes with memcpy;
// - one request and its reply through the bridge client over loopback TCP
//   (a bridge on its own thread answers every frame), beside a bare
//   QTcpSocket ping-pong of the same frames between the same two threads;
// - the process CPU time the dongle's receive thread takes while the line is
//   idle (it polls the port about every millisecond), beside a thread
//   blocked in poll() on the same kind of line, both over 200 ms (wall clock).
#include "BridgeProtocol/BridgeFrameExtractor.h"
#include "BridgeProtocol/BridgeMessageReader.h"
#include "BridgeProtocol/BridgeMessageWriter.h"
#include "Transports/BLEDScanner.h"
#include "Transports/BLESocketScanner.h"
#include "Transports/WinBLEClient.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <thread>
#include <unistd.h>

namespace {

const QString kName = QStringLiteral("Motion Cart, blue 123-456");

void BM_BridgeDataEventWriteCutRead(benchmark::State& state)
{
    const QByteArray data(20, '\x5A');
    BridgeFrameExtractor extractor;
    for (auto _ : state) {
        extractor.Append(BridgeMessageWriter::DataEvent(kName, 0x4A000102, data));
        QByteArray frame;
        extractor.TakeFrame(frame);
        QString name;
        quint32 id = 0;
        QByteArray back;
        benchmark::DoNotOptimize(BridgeMessageReader::ReadDataEvent(frame, name, id, back));
    }
}
BENCHMARK(BM_BridgeDataEventWriteCutRead);

void PutBigEndian(char* at, quint32 value)
{
    at[0] = char(value >> 24);
    at[1] = char(value >> 16);
    at[2] = char(value >> 8);
    at[3] = char(value);
}

// Reference: the same frame's bytes laid out and copied back by hand.
void BM_HandFramedDataEvent(benchmark::State& state)
{
    const QByteArray data(20, '\x5A');
    const int nameBytes = kName.size() * 2;
    char frame[256];
    char out[256];
    for (auto _ : state) {
        int at = 4;
        frame[at++] = 0;
        frame[at++] = 10;
        PutBigEndian(frame + at, quint32(nameBytes));
        at += 4;
        for (QChar c : kName) {
            frame[at++] = char(c.unicode() >> 8);
            frame[at++] = char(c.unicode());
        }
        PutBigEndian(frame + at, 0x4A000102);
        at += 4;
        PutBigEndian(frame + at, quint32(data.size()));
        at += 4;
        std::memcpy(frame + at, data.constData(), size_t(data.size()));
        at += data.size();
        PutBigEndian(frame + at, quint32(data.size()));
        at += 4;
        PutBigEndian(frame, quint32(at - 4));
        std::memcpy(out, frame, size_t(at));
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_HandFramedDataEvent);

// A bridge that answers every frame it is sent with a true reply, on a
// thread of its own: it listens for the client and connects back.
class AnsweringBridge
{
public:
    AnsweringBridge()
    {
        m_context.moveToThread(&m_thread);
        m_thread.start();
        QMetaObject::invokeMethod(
            &m_context,
            [this] {
                m_listener = new QTcpServer(&m_context);
                m_listener->listen(QHostAddress::LocalHost, 0);
                QObject::connect(m_listener, &QTcpServer::newConnection, &m_context, [this] {
                    m_replies = m_listener->nextPendingConnection();
                    m_replies->setSocketOption(QAbstractSocket::LowDelayOption, 1);
                    ConnectBack();
                });
            },
            Qt::BlockingQueuedConnection);
    }
    ~AnsweringBridge()
    {
        QMetaObject::invokeMethod(
            &m_context,
            [this] {
                delete m_listener;
                delete m_commands;
            },
            Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    quint16 GetPort() const { return m_listener->serverPort(); }
    void SetCommandPort(quint16 port)
    {
        QMetaObject::invokeMethod(
            &m_context,
            [this, port] {
                m_commandPort = port;
                ConnectBack();
            },
            Qt::BlockingQueuedConnection);
    }

private:
    void ConnectBack()
    {
        if (!m_replies || m_commandPort == 0 || m_commands)
            return;
        m_commands = new QTcpSocket;
        m_commands->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        QObject::connect(m_commands, &QTcpSocket::readyRead, &m_context, [this] {
            m_extractor.Append(m_commands->readAll());
            QByteArray frame;
            while (m_extractor.TakeFrame(frame))
                m_replies->write(BridgeMessageWriter::Reply(true));
        });
        m_commands->connectToHost(QHostAddress::LocalHost, m_commandPort);
    }

    QThread m_thread;
    QObject m_context;
    QTcpServer* m_listener = nullptr;
    QTcpSocket* m_replies = nullptr;
    QTcpSocket* m_commands = nullptr;
    BridgeFrameExtractor m_extractor;
    quint16 m_commandPort = 0;
};

void BM_BridgeClientRequestReply(benchmark::State& state)
{
    AnsweringBridge bridge;
    WinBLEClient client(nullptr, bridge.GetPort(), 0);
    bridge.SetCommandPort(client.GetListenPort());
    while (!client.IsLinkUp())
        QThread::msleep(1);
    const QByteArray frame = BridgeMessageWriter::SetNotify(kName, 0x4A000102, true);
    for (auto _ : state)
        benchmark::DoNotOptimize(client.SendData(frame, true, 5000));
}
BENCHMARK(BM_BridgeClientRequestReply)->UseRealTime();

// Reference: a bare socket pair, the request written on the caller's thread
// and answered by an echo thread, the caller blocking for the reply.
void BM_BareSocketPingPong(benchmark::State& state)
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    QTcpSocket caller;
    caller.connectToHost(QHostAddress::LocalHost, server.serverPort());
    caller.waitForConnected();
    server.waitForNewConnection(5000);
    QTcpSocket* accepted = server.nextPendingConnection();
    const int fd = int(accepted->socketDescriptor());
    caller.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    const QByteArray request = BridgeMessageWriter::SetNotify(kName, 0x4A000102, true);
    const QByteArray reply = BridgeMessageWriter::Reply(true);
    std::atomic<bool> stop{false};
    std::thread echo([&] {
        char buffer[256];
        int have = 0;
        while (!stop) {
            pollfd wait{fd, POLLIN, 0};
            if (poll(&wait, 1, 10) <= 0)
                continue;
            const ssize_t n = ::read(fd, buffer + have, sizeof(buffer) - size_t(have));
            if (n <= 0)
                break;
            have += int(n);
            if (have >= request.size()) {
                have -= request.size();
                (void)!::write(fd, reply.constData(), size_t(reply.size()));
            }
        }
    });
    for (auto _ : state) {
        caller.write(request);
        caller.flush();
        while (caller.bytesAvailable() < reply.size())
            caller.waitForReadyRead(5000);
        benchmark::DoNotOptimize(caller.read(reply.size()));
    }
    stop = true;
    echo.join();
}
BENCHMARK(BM_BareSocketPingPong)->UseRealTime();

double ProcessCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

int OpenPty(QString* path)
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
        return -1;
    *path = QString::fromLocal8Bit(ptsname(master));
    return master;
}

void BM_DongleIdlePolling200ms(benchmark::State& state)
{
    QString path;
    const int master = OpenPty(&path);
    BLEDScanner::Settings settings;
    settings.findPort = [&] { return path; };
    settings.commandWaitMs = 1;
    BLEDScanner scanner(settings);
    scanner.StartScan();
    double cpu = 0;
    for (auto _ : state) {
        const double before = ProcessCpuSeconds();
        QThread::msleep(200);
        cpu += ProcessCpuSeconds() - before;
    }
    state.counters["cpu_ms_per_200ms"] = benchmark::Counter(cpu * 1000.0 / double(state.iterations()));
    ::close(master);
}
BENCHMARK(BM_DongleIdlePolling200ms)->UseRealTime()->Iterations(5);

// Reference: a thread blocked in poll() on an idle pty over the same time.
void BM_BlockingPollIdle200ms(benchmark::State& state)
{
    QString path;
    const int master = OpenPty(&path);
    const int slave = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    std::atomic<bool> stop{false};
    std::thread waiter([&] {
        while (!stop) {
            pollfd wait{slave, POLLIN, 0};
            poll(&wait, 1, 100);
        }
    });
    double cpu = 0;
    for (auto _ : state) {
        const double before = ProcessCpuSeconds();
        QThread::msleep(200);
        cpu += ProcessCpuSeconds() - before;
    }
    state.counters["cpu_ms_per_200ms"] = benchmark::Counter(cpu * 1000.0 / double(state.iterations()));
    stop = true;
    waiter.join();
    ::close(slave);
    ::close(master);
}
BENCHMARK(BM_BlockingPollIdle200ms)->UseRealTime()->Iterations(5);

} // namespace
