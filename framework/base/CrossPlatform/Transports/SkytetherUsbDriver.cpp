/*
 * Carries USB-style vendor requests and a data stream over a serial port, wrapped in packets. A
 * caller's request goes through Request, which notes what it waits for, sends the packet and
 * sleeps until the receive thread wakes it. That thread reads the port, feeds the assembler and
 * passes finished packets to HandlePacket, which completes the waiting request or stores stream
 * bytes for BulkReadRequest. Packet handling runs under the receive mutex and takes the port, wait
 * or stream mutex inside it, so code holding one of those must not then take the receive mutex.
 */
#include "Transports/SkytetherUsbDriver.h"

#include "Transports/BTScannerAccess.h"
#include "Transports/IBTScanner.h"
#include "Transports/ISerialPort.h"
#include "Transports/UsbTransportConfig.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QMutexLocker>
#include <QThread>

#include <algorithm>
#include <cstring>

namespace {

// Shared by every link of the process, as the link expects one running
// transaction count from its host.
std::atomic<quint16> g_transactionId{0};
// Flipped with fetch_xor, which returns the value before, so successive packets carry 0, the
// toggle bit, 0 and so on.
std::atomic<uchar> g_toggle{0};
std::atomic<quint16> g_dataSequence{0};

constexpr int kReadChunk = 8192;
constexpr int kIdleSleepMs = 10;
constexpr int kIdentityLength = 64;

// Gives null when there is no scanner, which makes Open fail; the next Open tries again.
std::unique_ptr<ISerialPort> PortFromScanner()
{
    IBTScanner* scanner = GetBTScanner();
    return scanner ? std::unique_ptr<ISerialPort>(scanner->CreatePort()) : nullptr;
}

} // namespace

SkytetherUsbDriver::SkytetherUsbDriver() : SkytetherUsbDriver(&PortFromScanner, kReplyTimeoutMs) {}

SkytetherUsbDriver::SkytetherUsbDriver(PortCreator portCreator, int replyTimeoutMs)
    : m_portCreator(std::move(portCreator)), m_replyTimeoutMs(replyTimeoutMs)
{
    // Started in the constructor, before there is a port, so the loop has to cope with a null
    // m_port.
    m_recvThread.reset(QThread::create([this] { RecvThread(); }));
    m_recvThread->start(QThread::HighPriority);
}

SkytetherUsbDriver::~SkytetherUsbDriver()
{
    // Set before the port goes, so that the thread ends instead of idling on. The port mutex is
    // released before the wait below, because the loop needs it to finish its round.
    m_stop = true;
    {
        QMutexLocker lock(&m_portMutex);
        ClosePortLocked();
        m_port.reset();
    }
    // The loop never blocks longer than one idle nap, so this ends soon.
    m_recvThread->wait();
}

// Opens the port, then asks the link who it is; a link that does not identify itself is closed
// again. The port object is created on the first call and reused after that.
bool SkytetherUsbDriver::Open(const QString& deviceName)
{
    {
        QMutexLocker lock(&m_portMutex);
        if (!m_port && m_portCreator)
            m_port = m_portCreator();
        if (!m_port)
            return false;
        ClosePortLocked();
        // Kept even if opening fails, so GetDeviceName can still name the link.
        m_openedName = deviceName;
        if (!m_port->OpenPort(deviceName) || !m_port->IsOpen())
            return false;
    }
    {
        // Nothing of a packet from before reaches the new connection.
        QMutexLocker receive(&m_receiveMutex);
        // Done after the port mutex is released, since packet handling takes the two in the
        // opposite order and nesting them here could deadlock.
        m_assembler.Reset();
    }
    int productId = ReadProductIdByRequest();
    if (productId < 0) {
        uchar identity[kIdentityLength] = {};
        int got = 0;
        // A link without a product id is asked for its identity instead, and a reply of at least
        // one byte marks it as the older kind, which BulkReadRequest treats differently. A request
        // that times out closes the port, so this one goes out only if the port is still open.
        if (VendorRequestIn(kLinkIdentityRequest, 0, 0, identity, kIdentityLength, &got) && got >= 1)
            productId = kOlderLinkProductId;
    }
    if (productId < 0)
        ClosePort();
    else
        m_productId = productId;
    // Asks the port again, because the receive thread may have closed it in the meantime.
    return IsPortOpen();
}

bool SkytetherUsbDriver::IsPortOpen() const
{
    QMutexLocker lock(&m_portMutex);
    return m_port && m_port->IsOpen();
}

int SkytetherUsbDriver::GetVendorId() const
{
    return UsbTransportConfig::GetMakerVendorId();
}

int SkytetherUsbDriver::GetProductId() const
{
    return m_productId;
}

QString SkytetherUsbDriver::GetDeviceName() const
{
    QMutexLocker lock(&m_portMutex);
    if (!m_port)
        return QString();
    // A closed port forgets its name; the link is still known by it, so that
    // connecting by name reopens it.
    const QString name = m_port->GetPortName();
    return name.isEmpty() ? m_openedName : name;
}

void SkytetherUsbDriver::ClosePortLocked()
{
    if (m_port)
        m_port->ClosePort();
}

void SkytetherUsbDriver::ClosePort()
{
    QMutexLocker lock(&m_portMutex);
    ClosePortLocked();
}

// Builds and writes one packet without waiting for the reply; true means it was written, not that
// the link accepted it. The tunnel request and data above the packet limit are refused before a
// transaction number is used up.
bool SkytetherUsbDriver::SendVendorRequest(bool isIn, int request, int value, int index, const void* data,
                                           int length)
{
    if (length < 0 || length > IapPacket::kMaxOutData || request == kTunnelRequest ||
        (!isIn && length > 0 && !data))
        return false;
    if (!IsPortOpen())
        return false;
    // Held from numbering to writing, so this link's packets leave in the order of their numbers.
    QMutexLocker lock(&m_writeMutex);
    // fetch_add returns the old count, so the first packet gets 1; after 65535 the number wraps to
    // 0.
    const quint16 transaction = quint16(g_transactionId.fetch_add(1) + 1);
    const uchar toggle = g_toggle.fetch_xor(IapPacket::kToggleBit);
    const QByteArray packet =
        IapPacket::BuildRequest(isIn, request, value, index, data, length, transaction, toggle);
    bool written = false;
    {
        QMutexLocker port(&m_portMutex);
        written = m_port && m_port->WriteData(packet.constData(), int(packet.size()));
        if (!written) {
            qDebug("Serial Write failed: Closing serial port.");
            ClosePortLocked();
        }
    }
    return written;
}

// Sends one request and waits for its reply; m_requestMutex lets one caller through at a time,
// since there is a single slot for the pending request. The slot is filled before sending because
// the reply can arrive before this thread starts to wait.
bool SkytetherUsbDriver::Request(bool isIn, int request, int value, int index, const void* data, void* buffer,
                                 int length, int* delivered)
{
    QMutexLocker requestLock(&m_requestMutex);
    {
        QMutexLocker wait(&m_waitMutex);
        // 0 stands for nothing pending, and HandlePacket sets it to report the reply, so a request
        // code of 0 cannot be waited for.
        m_pendingRequest = request;
        m_destination = static_cast<uchar*>(buffer);
        m_capacity = buffer ? length : 0;
        m_delivered = 0;
        m_linkLost = false;
    }
    if (!isIn && request == kStartStreamRequest) {
        QMutexLocker stream(&m_streamMutex);
        // Old stream bytes go before the start request is sent; clearing later could drop the
        // first bytes of the new stream.
        m_stream.Clear();
    }
    const bool sent = SendVendorRequest(isIn, request, value, index, data, length);
    bool replied = false;
    bool lost = false;
    {
        QMutexLocker wait(&m_waitMutex);
        if (sent) {
            QDeadlineTimer deadline(m_replyTimeoutMs);
            // Loops because a wake-up alone proves nothing: the reply, a lost link or the deadline
            // ends the wait.
            while (m_pendingRequest != 0 && !m_linkLost && !deadline.hasExpired())
                m_replyCondition.wait(&m_waitMutex, deadline);
        }
        replied = sent && m_pendingRequest == 0;
        lost = m_linkLost;
        if (replied && delivered)
            *delivered = m_delivered;
        // A reply that comes after this must not reach a caller that has returned.
        m_pendingRequest = 0;
        m_destination = nullptr;
        m_capacity = 0;
    }
    // Only a silent link is closed here. A failed write has closed the port itself, and a lost
    // link was closed before LinkLost was called.
    if (sent && !replied && !lost) {
        qDebug(isIn ? "VendorRequestIn timed out: Closing serial port."
                    : "VendorRequestOut timed out: Closing serial port.");
        ClosePort();
    }
    return replied;
}

// Wakes a waiting request at once, so that it fails without sitting out the reply time-out.
void SkytetherUsbDriver::LinkLost()
{
    QMutexLocker wait(&m_waitMutex);
    m_linkLost = true;
    m_replyCondition.wakeAll();
}

bool SkytetherUsbDriver::VendorRequestIn(int request, int value, int index, void* buffer, int length,
                                         int* transferred)
{
    if (transferred)
        *transferred = 0;
    if (!buffer || length < 0)
        return false;
    // A larger buffer is not an error: one packet's worth is asked for, and transferred tells how
    // much came.
    const int asked = std::min(length, IapPacket::kMaxInData);
    int delivered = 0;
    const bool ok = Request(true, request, value, index, nullptr, buffer, asked, &delivered);
    if (ok && transferred)
        *transferred = delivered;
    return ok;
}

bool SkytetherUsbDriver::VendorRequestOut(int request, int value, int index, const void* data, int length)
{
    return Request(false, request, value, index, data, nullptr, length, nullptr);
}

// The older link is polled with a request for stream data, each with a new sequence number; other
// links send the stream unasked, and this takes what has been stored without waiting. There, true
// with 0 bytes means nothing has come yet.
bool SkytetherUsbDriver::BulkReadRequest(int, void* buffer, int length, int* transferred)
{
    if (transferred)
        *transferred = 0;
    if (!buffer || length < 0)
        return false;
    if (m_productId == kOlderLinkProductId) {
        const quint16 sequence = quint16(g_dataSequence.fetch_add(1) + 1);
        return VendorRequestIn(kStreamRequest, sequence, 0, buffer, length, transferred);
    }
    int moved = 0;
    {
        QMutexLocker stream(&m_streamMutex);
        m_stream.Read(buffer, length, &moved);
    }
    if (transferred)
        *transferred = moved;
    // Bytes stored before the port closed are still handed out as successes; failure starts once
    // the store gives nothing more.
    return IsPortOpen() || moved > 0;
}

void SkytetherUsbDriver::RecvThread()
{
    auto buffer = std::make_unique<uchar[]>(kReadChunk);
    while (!m_stop) {
        int received = 0;
        {
            QMutexLocker lock(&m_portMutex);
            // A time-out of 0 keeps the hold on the port mutex short, so that writers can get in
            // between reads.
            if (m_port && m_port->IsOpen() && !m_port->ReadData(buffer.get(), kReadChunk, &received, 0)) {
                qDebug("Serial Read failed: Closing serial port.");
                ClosePortLocked();
                received = -1;
            }
        }
        if (received < 0) {
            // The thread stays: a link reopened by name reads again, from a
            // fresh packet.
            {
                // Taken only after the port mutex is released, to keep to the lock order of
                // HandlePacket, which closes the port from under this mutex.
                QMutexLocker receive(&m_receiveMutex);
                m_assembler.Reset();
            }
            LinkLost();
        }
        if (received <= 0) {
            // Naps without a lock, both when the line is quiet and while no port is open.
            QThread::msleep(kIdleSleepMs);
            continue;
        }
        ProcessReceived(buffer.get(), received);
    }
}

// Bytes may end in the middle of a packet; the assembler keeps the rest for the next call and runs
// the handler for each finished one, with the receive mutex held.
void SkytetherUsbDriver::ProcessReceived(const uchar* bytes, int count)
{
    QMutexLocker lock(&m_receiveMutex);
    m_assembler.Feed(bytes, count, [this](const uchar* packet, int size) { HandlePacket(packet, size); });
}

// Sorts a packet by checksum, command and header. Stream data sent by the device goes to the
// store, a reply goes to the waiting request, and anything else is logged and dropped.
void SkytetherUsbDriver::HandlePacket(const uchar* packet, int size)
{
    const IapPacket::Message message = IapPacket::ParseMessage(packet, size);
    if (!message.checksumOk) {
        qDebug("Recv IAP Checksum Failed\r\n");
        ClosePort();
        // Has to be called here, because the receive loop skips a closed port and so would not
        // notice a failure that wakes the waiting caller.
        LinkLost();
        return;
    }
    if (message.command == IapPacket::kCommandIgnored)
        return;
    if (message.command != IapPacket::kCommandFromLink) {
        qDebug("Unexpected iAP packet: %02x", message.command & 0xFF);
        return;
    }
    const IapPacket::NorvaHeader header = IapPacket::ParseNorvaHeader(message.payload, message.payloadLength);
    if (!header.valid) {
        qDebug("Invalid Norva packet header");
        return;
    }
    if (header.flags & IapPacket::kFlagFromDevice) {
        if (header.request != kStreamRequest) {
            qDebug("Unexpected Norva request packet: %02x", header.request);
            return;
        }
        QMutexLocker stream(&m_streamMutex);
        m_stream.Write(header.data, header.dataAvailable);
        return;
    }
    int pending = 0;
    {
        QMutexLocker wait(&m_waitMutex);
        pending = m_pendingRequest;
        // Replies are matched by request code, which is enough to find the caller because one
        // request is pending at a time. One that comes after the caller gave up finds 0 and is
        // dropped.
        if (pending != 0 && pending == header.request) {
            // Cut to the caller's buffer: 80 bytes for a capacity of 64 copy 64. An outgoing
            // request has no destination and counts 0. Copying under the wait mutex keeps the
            // buffer valid, as the caller clears m_destination under the same mutex before it
            // returns.
            const int count = m_destination ? std::min(m_capacity, header.dataAvailable) : 0;
            if (count > 0)
                std::memcpy(m_destination, header.data, size_t(count));
            m_delivered = count;
            m_pendingRequest = 0;
            m_destination = nullptr;
            m_replyCondition.wakeAll();
            return;
        }
    }
    qDebug("Invalid Norva packet response:L %02x|%02x", pending, header.request);
}
