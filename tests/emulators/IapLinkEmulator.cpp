/*
 * Decodes host packets, runs the requests they carry on a device and queues framed replies. Bytes
 * come from an in-memory Port or from the pseudo-terminal thread; both feed HandleHostBytes, which
 * cuts out packets and passes each request to HandleRequest. Replies and unasked blocks gather in
 * one toHost queue, drained by port reads or by ServePty. The state shared by the two ends sits in
 * Link, under its mutex, and a shared_ptr keeps it alive for ports that outlast the emulator. The
 * mutex is not recursive, so it is released before HandleHostBytes, HandleRequest or the device is
 * called.
 */
#include "emulators/IapLinkEmulator.h"

#include "emulators/DetachedCopy.h"

#include "Transports/ISerialPort.h"
#include "emulators/TrellisEmulator.h"

#include <QMutexLocker>
#include <QThread>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

constexpr uchar kLinkSignature[3] = {0xAF, 0x78, 0xE6};

QByteArray FinishPacket(QByteArray body)
{
    // body: everything from the length field's first byte on, without the
    // checksum; the packet is 0x55, body, checksum.
    uchar sum = 0;
    for (char c : body)
        sum = uchar(sum + uchar(c));
    QByteArray packet(1, char(0x55));
    packet.append(body);
    // The negated sum makes body and checksum add up to 0 modulo 256: a body sum of 0xF0 gives
    // 0x10. The leading 0x55 is left out.
    packet.append(char(uchar(-sum)));
    return packet;
}

QByteArray LinkPacket(int flags, int request, int value, int index, const QByteArray& data, int claimedLength,
                      int transaction)
{
    QByteArray header;
    header.append(reinterpret_cast<const char*>(kLinkSignature), 3);
    header.append(char(flags));
    header.append(char(request));
    // A claimed length changes only this field. The header sum below includes it and n comes from
    // the real data, so the packet stays well framed and only the length is false.
    const int length = claimedLength >= 0 ? claimedLength : int(data.size());
    header.append(char(length & 0xFF)).append(char((length >> 8) & 0xFF));
    header.append(char(value & 0xFF)).append(char((value >> 8) & 0xFF));
    header.append(char(index & 0xFF)).append(char((index >> 8) & 0xFF));
    uchar headerSum = 0;
    for (int i = 3; i < header.size(); ++i)
        headerSum = uchar(headerSum + uchar(header[i]));
    header.append(char(headerSum));
    uchar dataSum = 0;
    for (char c : data)
        dataSum = uchar(dataSum + uchar(c));
    const QByteArray payload = header + data + QByteArray(1, char(dataSum));
    // n counts what follows the length field up to the checksum: 6 fixed bytes, 12 of header, the
    // data and its sum. Four data bytes give n = 23 and a packet of n + 5 = 28 bytes. Numbers go
    // high byte first here, but low byte first in the header above.
    const int n = 6 + int(payload.size());
    QByteArray body;
    body.append(char(0)).append(char(n >> 8)).append(char(n & 0xFF));
    body.append(char(0x00)).append(char(0x42));
    body.append(char(transaction >> 8)).append(char(transaction & 0xFF));
    body.append(char(0x00)).append(char(0x01));
    body.append(payload);
    return FinishPacket(body);
}

} // namespace

// owner is null once the emulator is destroyed; a claimNext below 0 and a splitSize of 0 mean no
// override.
struct IapLinkEmulator::Link
{
    mutable QMutex mutex;
    QString name;
    QByteArray toHost;
    QByteArray fromHost; // an unfinished packet
    bool plugged = true;
    bool older = false;
    bool silent = false;
    bool corruptNext = false;
    int claimNext = -1;
    int splitSize = 0;
    int opens = 0;
    QVector<HostRequest> requests;
    QVector<QByteArray> packets;
    IapLinkEmulator* owner = nullptr;
};

// The host's end of the in-memory link.
class IapLinkEmulator::Port : public ISerialPort
{
public:
    explicit Port(std::shared_ptr<Link> link) : m_link(std::move(link)) {}

    bool OpenPort(const QString& name) override
    {
        QMutexLocker lock(&m_link->mutex);
        // A wrong name or an unplugged link also closes a port that was open. Only successes add
        // to opens.
        m_open = m_link->plugged && name == m_link->name;
        m_name = m_open ? name : QString();
        m_link->opens += m_open;
        return m_open;
    }
    bool IsOpen() const override
    {
        QMutexLocker lock(&m_link->mutex);
        // Unplugging does not clear m_open, so the port still reports open while its reads and
        // writes fail.
        return m_open;
    }
    void ClosePort() override
    {
        QMutexLocker lock(&m_link->mutex);
        m_open = false;
        m_name.clear();
    }
    QString GetPortName() const override
    {
        QMutexLocker lock(&m_link->mutex);
        return m_name;
    }
    bool SetParams(int, int, int, int) override { return true; }
    // The time-out is ignored: with nothing queued the read succeeds at once with 0 bytes. A
    // splitSize of 3 hands out 8 queued bytes as 3, 3 and 2.
    bool ReadData(void* buffer, int length, int* received, int) override
    {
        QMutexLocker lock(&m_link->mutex);
        if (received)
            *received = 0;
        if (!m_open || !m_link->plugged)
            return false;
        int n = std::min(length, int(m_link->toHost.size()));
        if (m_link->splitSize > 0)
            n = std::min(n, m_link->splitSize);
        std::memcpy(buffer, m_link->toHost.constData(), size_t(n));
        m_link->toHost.remove(0, n);
        if (received)
            *received = n;
        return true;
    }
    bool WriteData(const void* buffer, int length) override
    {
        IapLinkEmulator* owner = nullptr;
        {
            QMutexLocker lock(&m_link->mutex);
            if (!m_open || !m_link->plugged)
                return false;
            owner = m_link->owner;
        }
        // Runs in the writer's thread, so the replies are queued before WriteData returns.
        // HandleHostBytes takes the same mutex, hence the copied pointer and the closed scope.
        if (owner)
            owner->HandleHostBytes(QByteArray(static_cast<const char*>(buffer), length));
        return true;
    }

private:
    std::shared_ptr<Link> m_link;
    bool m_open = false;
    QString m_name;
};

IapLinkEmulator::IapLinkEmulator(TrellisEmulator* device, const QString& linkName)
    : m_device(device), m_link(std::make_shared<Link>())
{
    m_link->name = linkName;
    m_link->owner = this;
}

IapLinkEmulator::~IapLinkEmulator()
{
    {
        QMutexLocker lock(&m_link->mutex);
        m_link->owner = nullptr;
        m_link->plugged = false;
    }
    // The thread is joined before the descriptor is closed, as it reads and writes it. If it saw
    // the unplugged link first, it has closed the descriptor itself and left -1.
    m_stopPty = true;
    if (m_ptyThread.joinable())
        m_ptyThread.join();
    if (m_ptyMaster >= 0)
        ::close(m_ptyMaster);
}

QString IapLinkEmulator::GetLinkName() const
{
    QMutexLocker lock(&m_link->mutex);
    return DetachedCopy(m_link->name);
}

std::unique_ptr<ISerialPort> IapLinkEmulator::CreatePort()
{
    return std::make_unique<Port>(m_link);
}

QString IapLinkEmulator::ServeOnPty()
{
    // Non-blocking, because ServePty reads after each poll whether or not bytes came. If a later
    // step fails, the descriptor is kept for the destructor to close.
    m_ptyMaster = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_ptyMaster < 0 || grantpt(m_ptyMaster) != 0 || unlockpt(m_ptyMaster) != 0)
        return QString();
    const QString path = QString::fromLocal8Bit(ptsname(m_ptyMaster));
    {
        QMutexLocker lock(&m_link->mutex);
        m_link->name = path;
    }
    m_ptyThread = std::thread([this] { ServePty(); });
    return path;
}

void IapLinkEmulator::ServePty()
{
    while (!m_stopPty) {
        pollfd wait{m_ptyMaster, POLLIN, 0};
        // The wait ends after 5 ms at the latest, so queued replies and m_stopPty are looked at
        // even when the host is quiet.
        poll(&wait, 1, 5);
        char chunk[4096];
        const ssize_t n = ::read(m_ptyMaster, chunk, sizeof chunk);
        if (n > 0)
            HandleHostBytes(QByteArray(chunk, int(n)));
        QByteArray out;
        bool plugged = true;
        {
            QMutexLocker lock(&m_link->mutex);
            plugged = m_link->plugged;
            int size = int(m_link->toHost.size());
            if (m_link->splitSize > 0)
                size = std::min(size, m_link->splitSize);
            // Taken out under the lock and written after it, so a slow host does not hold up other
            // threads. On unplugging these bytes are dropped.
            out = m_link->toHost.left(size);
            m_link->toHost.remove(0, size);
        }
        if (!plugged) {
            // The far end is gone: the host's line hangs up.
            ::close(m_ptyMaster);
            m_ptyMaster = -1;
            return;
        }
        // A full terminal buffer may accept part of out or nothing; the loop continues at the
        // first unwritten byte, so order is kept.
        for (int at = 0; at < out.size();) {
            const ssize_t put = ::write(m_ptyMaster, out.constData() + at, size_t(out.size() - at));
            if (put > 0)
                at += int(put);
            else
                QThread::msleep(1);
        }
    }
}

void IapLinkEmulator::SetOlderLink(bool older)
{
    QMutexLocker lock(&m_link->mutex);
    m_link->older = older;
}

void IapLinkEmulator::SetSilent(bool silent)
{
    QMutexLocker lock(&m_link->mutex);
    m_link->silent = silent;
}

void IapLinkEmulator::CorruptNextReply()
{
    QMutexLocker lock(&m_link->mutex);
    m_link->corruptNext = true;
}

void IapLinkEmulator::SetSplitSize(int bytes)
{
    QMutexLocker lock(&m_link->mutex);
    m_link->splitSize = bytes;
}

void IapLinkEmulator::ClaimNextReplyLength(int length)
{
    QMutexLocker lock(&m_link->mutex);
    m_link->claimNext = length;
}

void IapLinkEmulator::SendToHost(const QByteArray& bytes)
{
    QMutexLocker lock(&m_link->mutex);
    m_link->toHost.append(bytes);
}

void IapLinkEmulator::SendReply(int request, const QByteArray& data)
{
    SendToHost(BuildReply(request, 0, 0, true, data));
}

void IapLinkEmulator::SendStreamBlock(const QByteArray& data)
{
    SendToHost(BuildDeviceRequest(8, data));
}

int IapLinkEmulator::PumpStream()
{
    QByteArray block(4096, '\0');
    int transferred = 0;
    // One read of up to 4096 bytes, sent as one block; 0 tells the caller that nothing came, the
    // read failed or there is no device.
    if (!m_device ||
        !m_device->BulkReadRequest(TrellisEmulator::kStreamEndpoint, block.data(), int(block.size()),
                                   &transferred) ||
        transferred <= 0)
        return 0;
    SendStreamBlock(block.left(transferred));
    return transferred;
}

void IapLinkEmulator::Unplug()
{
    QMutexLocker lock(&m_link->mutex);
    m_link->plugged = false;
}

QVector<IapLinkEmulator::HostRequest> IapLinkEmulator::GetRequests() const
{
    QMutexLocker lock(&m_link->mutex);
    return DetachedCopy(m_link->requests);
}

QVector<QByteArray> IapLinkEmulator::GetHostPackets() const
{
    QMutexLocker lock(&m_link->mutex);
    return DetachedCopy(m_link->packets);
}

int IapLinkEmulator::GetPortOpenCount() const
{
    QMutexLocker lock(&m_link->mutex);
    return m_link->opens;
}

QByteArray IapLinkEmulator::BuildReply(int request, int value, int index, bool in, const QByteArray& data,
                                       int claimedLength, int transaction)
{
    return LinkPacket(0x02 | (in ? 0x80 : 0), request, value, index, data, claimedLength, transaction);
}

QByteArray IapLinkEmulator::BuildDeviceRequest(int request, const QByteArray& data)
{
    return LinkPacket(0x42, request, 0, 0, data, -1, 0);
}

void IapLinkEmulator::HandleHostBytes(const QByteArray& bytes)
{
    QVector<HostRequest> complete;
    {
        QMutexLocker lock(&m_link->mutex);
        m_link->fromHost.append(bytes);
        QByteArray& pending = m_link->fromHost;
        for (;;) {
            const int start = int(pending.indexOf(char(0x55)));
            if (start < 0) {
                pending.clear();
                break;
            }
            pending.remove(0, start);
            if (pending.size() < 4)
                break;
            const auto* p = reinterpret_cast<const uchar*>(pending.constData());
            // The length field counts neither the 0x55, the three bytes after it nor the checksum,
            // hence + 5. A packet without data is 24 bytes, so anything shorter is a false start:
            // one byte is dropped and the search resumes behind it.
            const int total = (p[2] << 8 | p[3]) + 5;
            if (p[1] != 0 || total < 24) {
                pending.remove(0, 1);
                continue;
            }
            if (pending.size() < total)
                break;
            const QByteArray packet = pending.left(total);
            pending.remove(0, total);
            m_link->packets.append(packet);
            // p pointed into pending, which has just changed, so the fields are read from the
            // packet's own copy.
            const auto* q = reinterpret_cast<const uchar*>(packet.constData());
            HostRequest request;
            request.flags = q[13];
            request.in = (q[13] & 0x80) != 0;
            request.request = q[14];
            request.length = q[15] | q[16] << 8;
            request.value = q[17] | q[18] << 8;
            request.index = q[19] | q[20] << 8;
            request.transaction = q[6] << 8 | q[7];
            const int dataLength = total - 24;
            request.data = packet.mid(22, dataLength);
            uchar sum = 0;
            for (int i = 1; i < total; ++i)
                sum = uchar(sum + q[i]);
            uchar headerSum = 0;
            for (int i = 13; i <= 20; ++i)
                headerSum = uchar(headerSum + q[i]);
            uchar dataSum = 0;
            for (char c : request.data)
                dataSum = uchar(dataSum + uchar(c));
            // The sum runs over the checksum byte too, so a good packet gives 0. A packet that
            // fails is still recorded, but HandleRequest leaves it unanswered.
            request.checksumsOk = sum == 0 && headerSum == q[21] && dataSum == q[22 + dataLength] &&
                                  std::equal(kLinkSignature, kLinkSignature + 3, q + 10) && q[5] == 0x43;
            m_link->requests.append(request);
            complete.append(request);
        }
    }
    for (const HostRequest& request : complete)
        HandleRequest(request);
}

void IapLinkEmulator::HandleRequest(const HostRequest& request)
{
    bool older = false;
    {
        QMutexLocker lock(&m_link->mutex);
        // Returns before the device is called, so it sees nothing of silenced or damaged requests.
        if (m_link->silent || !request.checksumsOk)
            return;
        older = m_link->older;
    }
    bool ok = false;
    QByteArray answer;
    if (request.in) {
        if (older && request.request == 0xED) {
            ok = false;
        } else if (older && request.request == 0xF2) {
            ok = true;
            answer = QByteArray("SKYTETHER LINK 1.0");
        } else if (older && request.request == 8) {
            answer.resize(request.length);
            int transferred = 0;
            ok = m_device && m_device->BulkReadRequest(TrellisEmulator::kStreamEndpoint, answer.data(),
                                                       request.length, &transferred);
            answer.resize(ok ? transferred : 0);
        } else if (m_device) {
            // Sized for the full request, as the device writes straight into it, then cut to what
            // was transferred.
            answer.resize(request.length);
            int transferred = 0;
            ok = m_device->VendorRequestIn(request.request, request.value, request.index, answer.data(),
                                           request.length, &transferred);
            answer.resize(ok ? transferred : 0);
        }
    } else if (m_device) {
        ok = m_device->VendorRequestOut(request.request, request.value, request.index,
                                        request.data.constData(), int(request.data.size()));
    }
    // The link cannot pass a stall on: a refused request is answered with no data.
    if (!ok)
        answer.clear();
    QMutexLocker lock(&m_link->mutex);
    QByteArray reply = BuildReply(request.request, request.value, request.index, request.in, answer,
                                  m_link->claimNext, request.transaction);
    // Both one-shot faults are used up here; a request that got no reply leaves them for the next
    // one.
    m_link->claimNext = -1;
    if (m_link->corruptNext) {
        m_link->corruptNext = false;
        // XOR with 0x5A changes any byte, so the packet checksum is bound to be wrong while the
        // header and data sums stay right.
        reply[reply.size() - 1] = char(reply[reply.size() - 1] ^ 0x5A);
    }
    m_link->toHost.append(reply);
}
