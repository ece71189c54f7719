/*
 * Plays the dongle's end of a BGAPI serial link for tests, including the attribute traffic of
 * emulated sensors. Host bytes enter through the in-memory port or the pty loop, are cut into
 * packets, recorded and answered in the shared Link, and the answers wait in toHost until the port
 * or the loop drains them. The emulator, its ports and its sensor sinks hold that Link by
 * shared_ptr, so it outlives whichever goes first. Writes for a sensor are queued under the Link's
 * mutex and delivered after its release, since a sensor may notify from inside the call and need
 * the same mutex.
 */
#include "emulators/BgapiDongleEmulator.h"

#include "emulators/DetachedCopy.h"

#include "Transports/IBLEDevice.h"
#include "Transports/IBLEDeviceEvents.h"
#include "Transports/ISerialPort.h"

#include <QMutexLocker>
#include <QThread>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

// Least significant byte first: 500 is 0x01F4 and becomes F4 01. Bits above the low 16 are
// dropped.
QByteArray Le16(int value)
{
    QByteArray out;
    out.append(char(value & 0xFF)).append(char((value >> 8) & 0xFF));
    return out;
}

int ReadLe16(const QByteArray& bytes, int at)
{
    // The quint8 casts keep a byte of 0x80 or more from being sign-extended over the high bits.
    // The caller makes sure that at + 1 lies inside the array.
    return quint8(bytes[at]) | quint8(bytes[at + 1]) << 8;
}

// The sensor's attribute layout: the device's service from handle 1 with
// channel 0's roles 1-3, the channels' service from handle 0x10 with the
// roles 2-5 of channels 1-4; after each service's own declaration, each
// characteristic is a declaration, its value and its client configuration
// descriptor.
constexpr int kDeviceServiceFirst = 1;
constexpr int kChannelServiceFirst = 0x10;
constexpr int kChannelRoles = 4;

// A characteristic UUID of the maker, least significant byte first as BGAPI
// carries it: written 4A 5C 00 CC 00 RR ...
QByteArray MakerUuid(int channel, int role)
{
    // Channel 2, role 3 is written 4A 5C 00 02 00 03, nine zero bytes and 4E. After the reversal
    // the written bytes 0, 1, 3 and 5 sit at 15, 14, 12 and 10, which is where MakerIdOf looks for
    // them.
    QByteArray written = QByteArray::fromHex("4A5C0000000000000000000000000000");
    written[3] = char(channel);
    written[5] = char(role);
    written[15] = char(0x4E);
    std::reverse(written.begin(), written.end());
    return written;
}

// The short id of a maker characteristic UUID as BGAPI carries it; 0 for
// any other UUID.
quint32 MakerIdOf(const QByteArray& onAir)
{
    // Declarations and configuration descriptors have two-byte UUIDs, so the size test sorts them
    // out before any index is touched.
    if (onAir.size() != 16 || quint8(onAir[15]) != 0x4A || quint8(onAir[14]) != 0x5C)
        return 0;
    // Channel 02 at index 12 and role 03 at index 10 give 0x4A000203, the form SensorHandle takes.
    return 0x4A000000u | quint32(quint8(onAir[12])) << 8 | quint32(quint8(onAir[10]));
}

} // namespace

// The state shared by the emulator, its ports and its sensor sinks. Methods without a lock of
// their own (WriteToSensor, Queue, ByAddress, ByConnection, TakeHostBytes, Answer) expect the
// caller to hold the mutex; DeliverSensorCalls and Notify take it themselves and must be called
// without it.
struct BgapiDongleEmulator::Link
{
    mutable QMutex mutex;
    QString name;
    bool plugged = true;
    bool silent = false;
    // Result code for the next read by handle; 0 means success. Answer resets it after one use.
    int failNextRead = 0;
    int openCount = 0;
    int baud = 0;
    // The number the next successful connect gets. It only rises, so a number is not handed out
    // again after a disconnection.
    int nextConnection = 0;
    // Bytes that do not yet make a whole packet; they stay here until the rest arrives.
    QByteArray fromHost;
    QByteArray toHost;
    QVector<Command> commands;
    QVector<Peripheral> peripherals;
    // Events held back, each as class * 256 + id, the same key Queue computes.
    QVector<int> muted;
    int droppedNotifications = 0;

    // What the host wrote to a sensor, handed to it outside the mutex.
    struct SensorCall
    {
        IBLEDevice* sensor = nullptr;
        quint32 id = 0;
        QByteArray data;
        // A write to the characteristic's configuration descriptor.
        bool configuration = false;
        bool on = false;
    };
    QVector<SensorCall> sensorCalls;

    // Hands the host's sensor writes to their sensors; caller holds no lock.
    void DeliverSensorCalls()
    {
        // The queue is swapped out under the lock and walked without it. QMutex is not recursive
        // by default, so a sensor that notifies from within SendData would block for good in
        // Notify if the mutex were still held. The calls of one batch keep the order in which the
        // host wrote them.
        QVector<SensorCall> calls;
        {
            QMutexLocker lock(&mutex);
            calls.swap(sensorCalls);
        }
        for (const SensorCall& call : calls) {
            if (call.configuration)
                call.sensor->SetNotify(call.id, call.on);
            else
                call.sensor->SendData(call.id, reinterpret_cast<const quint8*>(call.data.constData()),
                                      call.data.size(), false);
        }
    }

    // A sensor's notification, as an attribute value event when the host
    // listens for it.
    void Notify(IBLEDevice* sensor, quint32 id, const QByteArray& value)
    {
        QMutexLocker lock(&mutex);
        const Peripheral* peripheral = nullptr;
        for (const Peripheral& p : peripherals)
            if (p.sensor == sensor)
                peripheral = &p;
        int handle = 0;
        if (peripheral) {
            for (const Peripheral::Characteristic& c : peripheral->characteristics)
                if (MakerIdOf(c.uuid) == id)
                    handle = c.handle;
        }
        // A value is dropped and counted when the sensor has no peripheral or connection, when the
        // characteristic is unknown or not switched on, or when it is too long. The event puts 5
        // bytes before the value, and 5 + 250 = 255 is the most the packet's one-byte length can
        // hold.
        if (!peripheral || peripheral->connection < 0 || handle == 0 ||
            !peripheral->notifying.contains(handle) || value.size() > 250) {
            ++droppedNotifications;
            return;
        }
        QByteArray event(1, char(peripheral->connection));
        event.append(Le16(handle)).append(char(1)).append(char(value.size())).append(value);
        // An event muted by the test is discarded inside Queue and does not count as dropped.
        Queue(true, 4, 5, event);
    }

    // A write command to one of a sensor's handles: its value goes to the
    // sensor, a descriptor write switches the notifications.
    void WriteToSensor(Peripheral& peripheral, int handle, const QByteArray& data)
    {
        for (const Peripheral::Characteristic& c : peripheral.characteristics) {
            const quint32 id = MakerIdOf(c.uuid);
            // Declarations and descriptors yield id 0 and are passed over; a descriptor is reached
            // through its value's handle + 1 instead.
            if (id == 0)
                continue;
            if (handle == c.handle) {
                sensorCalls.append({peripheral.sensor, id, data, false, false});
                return;
            }
            if (handle == c.handle + 1) {
                // Either of the two low bits of the first byte switches the value on: 01 00 turns
                // it on, 00 00 turns it off, and so does an empty write.
                const bool on = data.size() >= 1 && (quint8(data[0]) & 0x03) != 0;
                // Removing before appending keeps a handle in the list at most once, however often
                // the host switches it on.
                peripheral.notifying.removeAll(c.handle);
                if (on)
                    peripheral.notifying.append(c.handle);
                sensorCalls.append({peripheral.sensor, id, QByteArray(), true, on});
                return;
            }
        }
    }

    void Queue(bool event, int messageClass, int id, const QByteArray& payload)
    {
        // Only events can be muted; a response passes even if its class and id equal a muted
        // event's.
        if (event && muted.contains(messageClass * 256 + id))
            return;
        toHost.append(Packet(event, messageClass, id, payload));
    }

    // The pointer leads into the QVector, so it is good only while the mutex is held and no
    // peripheral is added. The first match wins if two share an address.
    Peripheral* ByAddress(const QByteArray& address)
    {
        for (Peripheral& p : peripherals)
            if (p.address == address)
                return &p;
        return nullptr;
    }

    Peripheral* ByConnection(int connection)
    {
        for (Peripheral& p : peripherals)
            if (p.connection == connection)
                return &p;
        return nullptr;
    }

    void TakeHostBytes(const QByteArray& bytes)
    {
        fromHost.append(bytes);
        // The second header byte is the payload length, so a packet is 4 bytes more. A packet with
        // length 7 needs 11 bytes; if only 6 have come, the loop stops and the next write
        // completes it. One write may also bring several packets.
        while (fromHost.size() >= 4 && fromHost.size() >= 4 + quint8(fromHost[1])) {
            const int length = 4 + quint8(fromHost[1]);
            Command command;
            command.packet = fromHost.left(length);
            command.messageClass = quint8(fromHost[2]);
            command.id = quint8(fromHost[3]);
            command.payload = command.packet.mid(4);
            fromHost.remove(0, length);
            // The command is recorded before the silence check, so a test can see what the host
            // sent to a dongle that does not answer.
            commands.append(command);
            if (!silent)
                Answer(command);
        }
    }

    // Queues the response first and any events after it, the order in which the host expects to
    // read them. The key is class and id in one number, so 0x0603 is class 6, id 3. Since a silent
    // dongle skips this method, it also passes no writes on to sensors.
    void Answer(const Command& command)
    {
        const QByteArray& p = command.payload;
        const int key = command.messageClass * 256 + command.id;
        switch (key) {
        case 0x0603: { // connect direct: address, type, intervals, time-out, latency
            Peripheral* peripheral = p.size() >= 6 ? ByAddress(p.left(6)) : nullptr;
            const int connection = nextConnection;
            // The response names the number even when the address is unknown or the peripheral is
            // not connectable. In that case no status event follows and the number is not used up,
            // so the next attempt is offered the same one.
            Queue(false, 6, 3, Le16(0) + QByteArray(1, char(connection)));
            if (peripheral && peripheral->connectable) {
                peripheral->connection = connection;
                ++nextConnection;
                QByteArray status;
                status.append(char(connection)).append(char(0x05)).append(peripheral->address);
                status.append(char(0)).append(Le16(40)).append(Le16(500)).append(Le16(0)).append(char(0xFF));
                Queue(true, 3, 0, status);
            }
            break;
        }
        case 0x0401: { // read by group type
            const int connection = p.isEmpty() ? -1 : quint8(p[0]);
            Queue(false, 4, 1, QByteArray(1, char(connection)) + Le16(0));
            if (Peripheral* peripheral = ByConnection(connection)) {
                for (const Peripheral::Service& service : peripheral->services) {
                    QByteArray found(1, char(connection));
                    found.append(Le16(service.first)).append(Le16(service.last));
                    found.append(char(service.uuid.size())).append(service.uuid);
                    Queue(true, 4, 2, found);
                }
                // The finished-procedure event closes the search after the last service; a known
                // connection without services gets it at once.
                Queue(true, 4, 1, QByteArray(1, char(connection)) + Le16(0) + Le16(0));
            }
            break;
        }
        case 0x0403: { // find information
            const int connection = p.isEmpty() ? -1 : quint8(p[0]);
            Queue(false, 4, 3, QByteArray(1, char(connection)) + Le16(0));
            Peripheral* peripheral = ByConnection(connection);
            if (peripheral && p.size() >= 5) {
                const int first = quint8(p[1]) | quint8(p[2]) << 8;
                const int last = quint8(p[3]) | quint8(p[4]) << 8;
                for (const Peripheral::Characteristic& c : peripheral->characteristics) {
                    // Both ends of the range count. A search from 17 to 19 on a sensor reports its
                    // first channel characteristic's declaration, value and descriptor.
                    if (c.handle < first || c.handle > last)
                        continue;
                    QByteArray found(1, char(connection));
                    found.append(Le16(c.handle)).append(char(c.uuid.size())).append(c.uuid);
                    Queue(true, 4, 4, found);
                }
                // With endSearches off the host gets the findings but no end, which leaves its own
                // time-out to finish the search.
                if (peripheral->endSearches)
                    Queue(true, 4, 1, QByteArray(1, char(connection)) + Le16(0) + Le16(0));
            }
            break;
        }
        case 0x0404: { // read by handle
            const int connection = p.isEmpty() ? -1 : quint8(p[0]);
            const int result = failNextRead;
            // Cleared on every read by handle, so a failure set by FailNextRead hits exactly one.
            // A failed read gets the response with its result and no value event.
            failNextRead = 0;
            Queue(false, 4, 4, QByteArray(1, char(connection)) + Le16(result));
            Peripheral* peripheral = ByConnection(connection);
            if (result == 0 && peripheral && p.size() >= 3) {
                QByteArray value(1, char(connection));
                // The two handle bytes are copied from the command as they came, so the value is
                // reported for whatever handle was asked, without checking that it exists.
                value.append(p.mid(1, 2)).append(char(0)).append(char(peripheral->value.size()));
                value.append(peripheral->value);
                Queue(true, 4, 5, value);
            }
            break;
        }
        case 0x0406: { // write command: connection, handle, value
            Queue(false, command.messageClass, command.id,
                  QByteArray(1, p.isEmpty() ? char(0) : p[0]) + Le16(0));
            Peripheral* peripheral = p.isEmpty() ? nullptr : ByConnection(quint8(p[0]));
            // The payload is connection, handle, length and value: 00 12 00 02 AA BB writes AA BB
            // to handle 18. Scripted peripherals without a sensor get the response and nothing
            // more. The sensor pointer is also null once the emulator is being destroyed.
            if (peripheral && peripheral->sensor && p.size() >= 4)
                WriteToSensor(*peripheral, ReadLe16(p, 1), p.mid(4, quint8(p[3])));
            break;
        }
        // The link stays up in the peripheral's state; SendDisconnected is what clears it and
        // tells the host.
        case 0x0300: // disconnect
            Queue(false, command.messageClass, command.id,
                  QByteArray(1, p.isEmpty() ? char(0) : p[0]) + Le16(0));
            break;
        default:
            // Any other command is answered as a success, with a 16-bit result of 0 as its whole
            // payload.
            Queue(false, command.messageClass, command.id, Le16(0));
            break;
        }
    }
};

// The dongle as a sensor's event sink: what the sensor says goes to the host.
class BgapiDongleEmulator::SensorLink : public IBLEDeviceEvents
{
public:
    SensorLink(std::shared_ptr<Link> link, IBLEDevice* sensor) : m_link(std::move(link)), m_sensor(sensor)
    {
        m_sensor->SetEventHandler(this);
    }
    ~SensorLink() override
    {
        // A sink installed by someone else in the meantime is left in place. The sensor is used
        // here, so it must still exist when the emulator goes.
        if (m_sensor->GetEventHandler() == this)
            m_sensor->SetEventHandler(nullptr);
    }
    void OnRecvData(int id, const quint8* bytes, int length) override
    {
        // A negative length is raised to 0, because QByteArray would take it as a request to read
        // up to a terminating zero byte.
        m_link->Notify(m_sensor, quint32(id),
                       QByteArray(reinterpret_cast<const char*>(bytes), qMax(length, 0)));
    }

private:
    std::shared_ptr<Link> m_link;
    IBLEDevice* const m_sensor;
};

// The in-memory end of the link. It shares the Link, so it can outlive the emulator; several ports
// would draw from the same toHost, each byte going to one of them.
class BgapiDongleEmulator::Port : public ISerialPort
{
public:
    explicit Port(std::shared_ptr<Link> link) : m_link(std::move(link)) {}

    bool OpenPort(const QString& name) override
    {
        QMutexLocker lock(&m_link->mutex);
        // Fails for an unplugged dongle or a wrong name, and such attempts are not counted in
        // openCount.
        if (!m_link->plugged || name != m_link->name)
            return false;
        m_open = true;
        ++m_link->openCount;
        return true;
    }
    bool Open() override { return OpenPort(m_link->name); }
    bool IsOpen() const override { return m_open; }
    bool SetParams(int baud, int, int, int) override
    {
        QMutexLocker lock(&m_link->mutex);
        // The rate is noted even on a closed port, where the call still answers false.
        m_link->baud = baud;
        return m_open;
    }
    void ClosePort() override { m_open = false; }
    QString GetPortName() const override { return m_link->name; }
    bool ReadData(void* buffer, int length, int* received, int timeoutMs) override
    {
        Q_UNUSED(timeoutMs);
        QMutexLocker lock(&m_link->mutex);
        if (!m_link->plugged || !m_open)
            return false;
        // Hands over what is there, up to length, without waiting. With nothing queued the read
        // succeeds with 0 bytes, so false is left for a closed port or an unplugged dongle.
        const int n = std::min(length, int(m_link->toHost.size()));
        std::memcpy(buffer, m_link->toHost.constData(), size_t(n));
        m_link->toHost.remove(0, n);
        if (received)
            *received = n;
        return true;
    }
    bool WriteData(const void* buffer, int length) override
    {
        {
            QMutexLocker lock(&m_link->mutex);
            if (!m_link->plugged || !m_open)
                return false;
            m_link->TakeHostBytes(QByteArray(static_cast<const char*>(buffer), length));
        }
        // Runs after the inner block has released the mutex. A sensor that answers at once has its
        // notification in toHost before this write returns.
        m_link->DeliverSensorCalls();
        return true;
    }

private:
    std::shared_ptr<Link> m_link;
    std::atomic<bool> m_open{false};
};

BgapiDongleEmulator::BgapiDongleEmulator(const QString& portName) : m_link(std::make_shared<Link>())
{
    m_link->name = portName;
}

// Sensors are cut off first, then their sinks are removed, then the pty thread is stopped. The
// descriptor is closed only after the join, because ServePty works on it until then, or has
// already closed it after an unplug and left -1.
BgapiDongleEmulator::~BgapiDongleEmulator()
{
    {
        // A host still holding a port reaches no sensor from now on.
        QMutexLocker lock(&m_link->mutex);
        for (Peripheral& peripheral : m_link->peripherals)
            peripheral.sensor = nullptr;
        m_link->sensorCalls.clear();
    }
    m_sensors.clear();
    m_stopPty = true;
    if (m_ptyThread.joinable())
        m_ptyThread.join();
    if (m_ptyMaster >= 0)
        ::close(m_ptyMaster);
}

QString BgapiDongleEmulator::GetPortName() const
{
    QMutexLocker lock(&m_link->mutex);
    return DetachedCopy(m_link->name);
}

std::unique_ptr<ISerialPort> BgapiDongleEmulator::CreatePort()
{
    return std::make_unique<Port>(m_link);
}

// Answers an empty string if the terminal cannot be set up. Call it once per emulator: assigning
// over a thread that is still joinable ends the program.
QString BgapiDongleEmulator::ServePtyPath()
{
    // Non-blocking, so the read in ServePty comes back at once when the host has sent nothing and
    // the loop goes on to its output.
    m_ptyMaster = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_ptyMaster < 0 || grantpt(m_ptyMaster) != 0 || unlockpt(m_ptyMaster) != 0)
        return QString();
    const QString path = QString::fromLocal8Bit(ptsname(m_ptyMaster));
    {
        QMutexLocker lock(&m_link->mutex);
        // The dongle now goes by the slave's path, so a port from CreatePort also opens only under
        // that name.
        m_link->name = path;
    }
    m_ptyThread = std::thread([this] { ServePty(); });
    return path;
}

void BgapiDongleEmulator::ServePty()
{
    while (!m_stopPty) {
        pollfd wait{m_ptyMaster, POLLIN, 0};
        // Waits at most 5 ms for input, so output queued by a test and a stop request are noticed
        // soon even if the host is quiet. The result is not needed: the read that follows finds
        // out by itself.
        poll(&wait, 1, 5);
        char chunk[4096];
        const ssize_t n = ::read(m_ptyMaster, chunk, sizeof chunk);
        if (n > 0) {
            {
                QMutexLocker lock(&m_link->mutex);
                m_link->TakeHostBytes(QByteArray(chunk, int(n)));
            }
            m_link->DeliverSensorCalls();
        }
        QByteArray out;
        bool plugged = true;
        {
            QMutexLocker lock(&m_link->mutex);
            plugged = m_link->plugged;
            // The output is taken whole and cleared under the lock, then written without it, so
            // tests and sensors can queue more meanwhile.
            out = m_link->toHost;
            m_link->toHost.clear();
        }
        // Closing the master is what the host sees as a hang-up. Output taken in this round is
        // discarded, and -1 tells the destructor that nothing is left to close.
        if (!plugged) {
            ::close(m_ptyMaster);
            m_ptyMaster = -1;
            return;
        }
        for (int at = 0; at < out.size();) {
            // The terminal may take part of the data: if 4 of 10 bytes go, the next turn offers
            // the other 6. When it takes none, a short sleep lets the host read.
            const ssize_t put = ::write(m_ptyMaster, out.constData() + at, size_t(out.size() - at));
            if (put > 0)
                at += int(put);
            else
                QThread::msleep(1);
        }
    }
}

void BgapiDongleEmulator::AddPeripheral(const Peripheral& peripheral)
{
    QMutexLocker lock(&m_link->mutex);
    m_link->peripherals.append(peripheral);
}

void BgapiDongleEmulator::AddSensor(const QByteArray& address, IBLEDevice* sensor)
{
    Peripheral peripheral = SensorAttributes(address);
    peripheral.sensor = sensor;
    // The sink is installed before the peripheral is known, so a notification in between finds no
    // peripheral and counts as dropped.
    m_sensors.push_back(std::make_unique<SensorLink>(m_link, sensor));
    AddPeripheral(peripheral);
}

// A characteristic takes three handles and its service declaration one, so the first value is two
// past the service's start. 0x4A000001 gives 1 + 0 + 2 = 3; 0x4A000203 gives 16 + 3 * (4 + 3 - 2)
// + 2 = 33.
int BgapiDongleEmulator::SensorHandle(quint32 characteristicId)
{
    if ((characteristicId & 0xFFFF0000u) != 0x4A000000u)
        return 0;
    const int channel = int((characteristicId >> 8) & 0xFF);
    const int role = int(characteristicId & 0xFF);
    if (channel == 0 && role >= 1 && role <= 3)
        return kDeviceServiceFirst + 3 * (role - 1) + 2;
    if (channel >= 1 && channel <= 4 && role >= 2 && role <= 5)
        return kChannelServiceFirst + 3 * ((channel - 1) * kChannelRoles + role - 2) + 2;
    return 0;
}

BgapiDongleEmulator::Peripheral BgapiDongleEmulator::SensorAttributes(const QByteArray& address)
{
    Peripheral p;
    p.address = address;
    const QByteArray declaration = QByteArray::fromHex("0328");
    const QByteArray configuration = QByteArray::fromHex("0229");
    // Adds the three handles of one characteristic; 0x4A000102 gets its declaration at 17, its
    // value at 18 and its descriptor at 19. WriteToSensor relies on the descriptor following the
    // value directly.
    auto add = [&](int channel, int role) {
        const int handle = SensorHandle(0x4A000000u | quint32(channel) << 8 | quint32(role));
        p.characteristics.append({handle - 1, declaration});
        p.characteristics.append({handle, MakerUuid(channel, role)});
        p.characteristics.append({handle + 1, configuration});
    };
    for (int role = 1; role <= 3; ++role)
        add(0, role);
    for (int channel = 1; channel <= 4; ++channel)
        for (int role = 2; role <= 5; ++role)
            add(channel, role);
    QByteArray device = MakerUuid(0, 0);
    QByteArray channels = MakerUuid(1, 0);
    // A service ends with the descriptor of its last characteristic: the device's spans 1 to 10,
    // the channels' 16 to 64.
    p.services = {{kDeviceServiceFirst, SensorHandle(0x4A000003u) + 1, device},
                  {kChannelServiceFirst, SensorHandle(0x4A000405u) + 1, channels}};
    p.value = QByteArray::fromHex("0000");
    return p;
}

int BgapiDongleEmulator::GetDroppedNotifications() const
{
    QMutexLocker lock(&m_link->mutex);
    return m_link->droppedNotifications;
}

void BgapiDongleEmulator::SetSilent(bool silent)
{
    QMutexLocker lock(&m_link->mutex);
    m_link->silent = silent;
}

void BgapiDongleEmulator::MuteEvents(int messageClass, int id)
{
    QMutexLocker lock(&m_link->mutex);
    m_link->muted.append(messageClass * 256 + id);
}

void BgapiDongleEmulator::FailNextRead(int result)
{
    QMutexLocker lock(&m_link->mutex);
    m_link->failNextRead = result;
}

void BgapiDongleEmulator::SendToHost(const QByteArray& bytes)
{
    QMutexLocker lock(&m_link->mutex);
    m_link->toHost.append(bytes);
}

// Goes straight to toHost and not through Queue, so neither MuteEvents nor SetSilent holds back
// what a test sends itself.
void BgapiDongleEmulator::SendEvent(int messageClass, int id, const QByteArray& payload)
{
    SendToHost(Packet(true, messageClass, id, payload));
}

void BgapiDongleEmulator::SendBoot()
{
    SendEvent(0, 0,
              Le16(1) + Le16(3) + Le16(2) + Le16(122) + Le16(6) + QByteArray(1, char(1)) +
                  QByteArray(1, char(1)));
}

void BgapiDongleEmulator::SendScanResponse(int rssi, const QByteArray& address, int addressType,
                                           const QByteArray& adData)
{
    QByteArray payload;
    // The signal strength travels as a signed byte: -60 becomes C4. With a 6-byte address 11 bytes
    // precede the data, so up to 244 bytes of it fit the packet's one-byte length.
    payload.append(char(qint8(rssi)))
        .append(char(0))
        .append(address)
        .append(char(addressType))
        .append(char(0xFF));
    payload.append(char(adData.size())).append(adData);
    SendEvent(6, 0, payload);
}

void BgapiDongleEmulator::SendDisconnected(int connection, int reason)
{
    {
        // The lock ends with this block because SendEvent takes the same mutex again. The state is
        // cleared first, so a host that reconnects on seeing the event finds the notifications
        // already off.
        QMutexLocker lock(&m_link->mutex);
        // A new connection starts with every notification off.
        if (Peripheral* peripheral = m_link->ByConnection(connection)) {
            peripheral->connection = -1;
            peripheral->notifying.clear();
        }
    }
    SendEvent(3, 4, QByteArray(1, char(connection)) + Le16(reason));
}

void BgapiDongleEmulator::SendAttributeValue(int connection, int handle, const QByteArray& value)
{
    // Sent without checking the connection or whether the host switched the handle on, unlike a
    // sensor's own notification. The value may have up to 250 bytes.
    SendEvent(4, 5,
              QByteArray(1, char(connection)) + Le16(handle) + QByteArray(1, char(1)) +
                  QByteArray(1, char(value.size())) + value);
}

void BgapiDongleEmulator::Unplug()
{
    QMutexLocker lock(&m_link->mutex);
    // Nothing plugs the dongle in again, and bytes still waiting in toHost can no longer be read.
    m_link->plugged = false;
}

QVector<BgapiDongleEmulator::Command> BgapiDongleEmulator::GetCommands() const
{
    QMutexLocker lock(&m_link->mutex);
    return DetachedCopy(m_link->commands);
}

QVector<BgapiDongleEmulator::Command> BgapiDongleEmulator::GetCommands(int messageClass, int id) const
{
    QVector<Command> matching;
    // Works on the copy returned by the other overload, so the mutex is not held while filtering;
    // the order of arrival is kept.
    for (const Command& command : GetCommands())
        if (command.messageClass == messageClass && command.id == id)
            matching.append(command);
    return matching;
}

void BgapiDongleEmulator::ClearCommands()
{
    QMutexLocker lock(&m_link->mutex);
    // A packet still incomplete in fromHost is untouched and is recorded once its rest arrives.
    m_link->commands.clear();
}

int BgapiDongleEmulator::GetOpenCount() const
{
    QMutexLocker lock(&m_link->mutex);
    // Counts successful opens of in-memory ports; a host opening the pty is not seen here.
    return m_link->openCount;
}

int BgapiDongleEmulator::GetBaudRate() const
{
    QMutexLocker lock(&m_link->mutex);
    return m_link->baud;
}

QByteArray BgapiDongleEmulator::Packet(bool event, int messageClass, int id, const QByteArray& payload)
{
    QByteArray packet;
    // The length is one byte, so the payload must not exceed 255 bytes. Class 3, id 0 with the
    // payload 05 as a command gives 00 01 03 00 05; as an event it starts with 80.
    packet.append(char(event ? 0x80 : 0x00))
        .append(char(payload.size()))
        .append(char(messageClass))
        .append(char(id));
    return packet + payload;
}

QByteArray BgapiDongleEmulator::AdName(const QByteArray& utf8)
{
    // The length of an AD structure counts its type byte but not itself: "AB" becomes 03 09 41 42.
    return QByteArray(1, char(utf8.size() + 1)) + QByteArray(1, char(9)) + utf8;
}

QByteArray BgapiDongleEmulator::AdTxPower(int dbm)
{
    // Signed, so -4 dBm becomes 02 0A FC.
    return QByteArray(1, char(2)) + QByteArray(1, char(10)) + QByteArray(1, char(qint8(dbm)));
}

QByteArray BgapiDongleEmulator::AdManufacturer(int company, const QByteArray& data)
{
    // The company id goes least significant byte first: 0x1234 with the data 01 becomes 04 FF 34
    // 12 01.
    const QByteArray value = Le16(company) + data;
    return QByteArray(1, char(value.size() + 1)) + QByteArray(1, char(char(0xFF))) + value;
}
