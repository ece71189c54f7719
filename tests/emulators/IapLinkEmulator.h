#pragma once

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QVector>

#include <atomic>
#include <memory>
#include <thread>

class ISerialPort;
class TrellisEmulator;

// The maker's wireless link from the device's side: it takes the iAP packets
// the host writes to its Bluetooth serial port, answers each vendor request
// through the Trellis-line device behind it (a TrellisEmulator) with a 0x42
// reply, and sends stream blocks as the device's own request 8. It serves an
// in-memory port (CreatePort) or a pseudo terminal the host opens as a real
// serial port (ServeOnPty). The older link (SetOlderLink) does not answer the
// product-id request, answers 0xF2 instead and serves stream data as the
// reply to request 8. Faults: silence, a broken checksum, replies split over
// several reads, raw bytes, replies for another request, oversize lengths,
// unplugging. Safe on any thread.
class IapLinkEmulator
{
public:
    // A request as the link decoded it from the host's packet.
    struct HostRequest
    {
        bool in = false;
        int flags = 0;
        int request = 0;
        int value = 0;
        int index = 0;
        int length = 0;
        int transaction = 0;
        QByteArray data;
        bool checksumsOk = false;
    };

    explicit IapLinkEmulator(TrellisEmulator* device,
                             const QString& linkName = QStringLiteral("SKYLINK-A12345"));
    ~IapLinkEmulator();

    QString GetLinkName() const;
    // A closed port that opens only under the link's name; any number may exist.
    std::unique_ptr<ISerialPort> CreatePort();
    // Serves the link on a pseudo terminal; answers the slave's path (empty on failure).
    QString ServeOnPty();

    void SetOlderLink(bool older);
    // No reply to anything (the host's requests time out).
    void SetSilent(bool silent);
    // The next reply's iAP checksum is wrong.
    void CorruptNextReply();
    // Each read of the in-memory port takes at most this many bytes (0: all).
    void SetSplitSize(int bytes);
    // The next reply's header claims this many data bytes, whatever it holds.
    void ClaimNextReplyLength(int length);
    void SendToHost(const QByteArray& bytes);
    // A reply packet for the request code, sent unasked.
    void SendReply(int request, const QByteArray& data);
    // A stream block as the device's request 8.
    void SendStreamBlock(const QByteArray& data);
    // Reads the device's stream endpoint and sends what it gives as blocks.
    int PumpStream();
    // Reads and writes of the port fail from now on; the pty hangs up.
    void Unplug();

    QVector<HostRequest> GetRequests() const;
    QVector<QByteArray> GetHostPackets() const;
    int GetPortOpenCount() const;

    // A reply packet as the link builds it (also for tests that feed bytes).
    static QByteArray BuildReply(int request, int value, int index, bool in, const QByteArray& data,
                                 int claimedLength = -1, int transaction = 0);
    static QByteArray BuildDeviceRequest(int request, const QByteArray& data);

private:
    struct Link;
    class Port;
    void HandleHostBytes(const QByteArray& bytes);
    void HandleRequest(const HostRequest& request);
    void ServePty();

    TrellisEmulator* m_device;
    std::shared_ptr<Link> m_link;
    std::thread m_ptyThread;
    std::atomic<bool> m_stopPty{false};
    int m_ptyMaster = -1;
};
