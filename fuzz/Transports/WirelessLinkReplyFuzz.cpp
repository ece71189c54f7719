// The wireless link's replies from arbitrary bytes, through the real driver
// and its receive thread over a scripted Bluetooth serial port. Every request
// the driver writes is answered with the script's next replies: a count byte,
// then for each a kind byte (bit 7: raw wire bytes of the next length byte;
// else a packet the port frames: bit 0 from the device, bit 1 a broken iAP
// checksum, bit 2 the short form, bit 3 a data length that says more than the
// packet holds), the request it answers, a length and the data. After the
// link is opened, the rest of the script picks requests: vendor requests in
// and out, stream reads and reopening. Whatever the link answers (stray
// bytes, cut or broken packets, replies to other requests, stream blocks at
// any time): no reply is copied past the caller's buffer or reports more than
// was asked, and the driver, its thread and its port go cleanly.
#include "Transports/ISerialPort.h"
#include "Transports/IapPacket.h"
#include "Transports/SkytetherUsbDriver.h"
#include "support/ByteScript.h"

#include <QCoreApplication>
#include <QMutex>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

void Quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

constexpr uchar kSignature[3] = {0xAF, 0x78, 0xE6};

// One reply as the link would send it, framed from the script's record.
QByteArray FramedReply(int kind, int request, const QByteArray& data, int extraLength)
{
    QByteArray payload(reinterpret_cast<const char*>(kSignature), 3);
    payload.append(char((kind & 1) ? 0x40 : 0x00)); // flags: no setup words
    payload.append(char(request));
    const int claimed = data.size() + extraLength;
    payload.append(char(claimed & 0xFF));
    payload.append(char((claimed >> 8) & 0xFF));
    payload.append('\0'); // the header sum, which the driver does not check
    payload.append(data);
    const bool shortForm = (kind & 4) && payload.size() + 6 <= 255;
    QByteArray packet(1, char(0x55));
    const int n = 6 + payload.size();
    if (shortForm) {
        packet.append(char(n));
    } else {
        packet.append('\0');
        packet.append(char((n >> 8) & 0xFF));
        packet.append(char(n & 0xFF));
    }
    packet.append('\0');       // lingo
    packet.append(char(0x42)); // from the link
    packet.append(QByteArray("\x00\x01\x00\x01", 4));
    packet.append(payload);
    uchar sum = 0;
    for (int i = 1; i < packet.size(); ++i)
        sum = uchar(sum + uchar(packet[i]));
    packet.append(char(uchar(-sum) ^ ((kind & 2) ? 0x5A : 0x00)));
    return packet;
}

// The link's serial port: what a request writes is answered through reads.
class ScriptedLinkPort : public ISerialPort
{
public:
    explicit ScriptedLinkPort(FuzzSupport::ByteScript* script) : m_script(script) {}
    bool OpenPort(const QString&) override
    {
        QMutexLocker lock(&m_mutex);
        m_open = true;
        return true;
    }
    bool IsOpen() const override
    {
        QMutexLocker lock(&m_mutex);
        return m_open;
    }
    void ClosePort() override
    {
        QMutexLocker lock(&m_mutex);
        m_open = false;
    }
    bool ReadData(void* buffer, int length, int* received, int) override
    {
        QMutexLocker lock(&m_mutex);
        Require(length > 0);
        const int n = std::min(length, int(m_incoming.size()));
        std::memcpy(buffer, m_incoming.constData(), size_t(n));
        m_incoming.remove(0, n);
        if (received)
            *received = n;
        return true;
    }
    bool WriteData(const void*, int length) override
    {
        QMutexLocker lock(&m_mutex);
        Require(length > 0 && length <= IapPacket::kMaxOutData + 64);
        const int replies = std::max(0, m_script->Byte()) & 3;
        for (int i = 0; i < replies; ++i) {
            const int kind = std::max(0, m_script->Byte());
            if (kind & 0x80) {
                m_incoming.append(m_script->Take(std::max(0, m_script->Byte())));
                continue;
            }
            const int request = std::max(0, m_script->Byte());
            const QByteArray data = m_script->Take(std::max(0, m_script->Byte()) * 2);
            const int extra = (kind & 8) ? std::max(0, m_script->Byte()) * 16 : 0;
            m_incoming.append(FramedReply(kind, request, data, extra));
        }
        return true;
    }

private:
    mutable QMutex m_mutex;
    FuzzSupport::ByteScript* m_script;
    QByteArray m_incoming;
    bool m_open = false;
};

// A caller's buffer with guard bytes behind it.
struct GuardedBuffer
{
    explicit GuardedBuffer(int size) : bytes(size_t(size) + kGuard, 0xA5), size(size) {}
    void CheckGuard() const
    {
        for (size_t i = size_t(size); i < bytes.size(); ++i)
            Require(bytes[i] == 0xA5);
    }
    static constexpr int kGuard = 32;
    std::vector<uchar> bytes;
    int size;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        static int argc = 1;
        static char name[] = "fuzz";
        static char* argv[] = {name, nullptr};
        static QCoreApplication application(argc, argv);
        qInstallMessageHandler(&Quiet);
        return true;
    }();
    (void)ready;
    FuzzSupport::ByteScript script{data, size};
    {
        SkytetherUsbDriver driver([&script] { return std::make_unique<ScriptedLinkPort>(&script); }, 30);
        if (driver.Open(QStringLiteral("Skytether-0001"))) {
            for (int step = 0; step < 16 && script.at < script.size; ++step) {
                const int op = std::max(0, script.Byte());
                const int request = std::max(0, script.Byte());
                const int length = std::max(0, script.Byte()) * 4;
                GuardedBuffer buffer(length);
                int transferred = -1;
                switch (op & 3) {
                case 0:
                    if (driver.VendorRequestIn(request, 1, 2, buffer.bytes.data(), length, &transferred))
                        Require(transferred >= 0 && transferred <= length);
                    break;
                case 1:
                    driver.VendorRequestOut(request, 3, 4, buffer.bytes.data(), length);
                    break;
                case 2:
                    if (driver.BulkReadRequest(0x82, buffer.bytes.data(), length, &transferred))
                        Require(transferred >= 0 && transferred <= length);
                    break;
                default:
                    driver.Open(QStringLiteral("Skytether-0001"));
                    break;
                }
                buffer.CheckGuard();
            }
        }
    }
    return 0;
}
