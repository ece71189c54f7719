#pragma once

#include "Transports/IBLEDevice.h"

#include <QByteArray>
#include <QMap>
#include <QMutex>
#include <QVector>

#include <deque>
#include <functional>
#include <utility>

// A wireless sensor from the device's side, as the Bluetooth LE device its
// driver talks to: it records what the host sends, answers generic commands
// with 192 responses (scripted per command: error and payload, silence, or a
// response held back until the test releases it), sends the unsolicited
// responses tests ask for, and streams sample packets of a channel with
// loss, reordering, duplicates and resends of what an acknowledgement says
// is missing (a start command begins every channel at sequence 0 again). A
// compressor turns 16-bit samples into the packets' delta codes. Safe on any thread; deliveries run on the
// calling thread.
class WirelessSensorEmulator : public IBLEDevice
{
public:
    struct Reply
    {
        int error = 0;
        QByteArray payload;
        bool silent = false;
        // Kept until ReleaseHeld.
        bool held = false;
    };

    struct Sent
    {
        quint32 id = 0;
        QByteArray bytes;
    };

    // A probe behind command 53: given what the host has written since the
    // probe last answered, the probe's answer (empty: not yet).
    using ProbeResponder = std::function<QByteArray(const QByteArray& written)>;

    // Answers a generic command before the scripted replies: true when it
    // took the command (its reply in *reply), with frames to deliver after
    // the reply on the channel's response characteristic in *after. Runs
    // under the emulator's lock.
    using CommandHandler =
        std::function<bool(int channel, const QByteArray& command, Reply* reply, QVector<QByteArray>* after)>;

    explicit WirelessSensorEmulator(const QString& name = QStringLiteral("WSN 123"), int deviceTypeId = 1024);
    void SetCommandHandler(CommandHandler handler);

    // Scripting.
    void SetConnectResult(bool ok);
    // SetNotify fails for this id and every later call.
    void FailNotifyFrom(quint32 id);
    void SetSendFails(bool fails);
    // The link is lost after this many more writes succeed: every later
    // write fails (until SetSendFails(false)).
    void FailSendsAfter(int writes);
    void SetReply(int command, const Reply& reply);
    void SetProbe(ProbeResponder probe);
    // Everything written to the probe line.
    QByteArray GetProbeWritten() const;
    // An ODO probe's Modbus reply (from slave 1 to function 3 unless told)
    // with its CRC.
    static QByteArray OdoReply(const QByteArray& registerBytes, int slave = 1, int function = 3);

    // Burst memory: location 4 holds the log image (addressed by offset),
    // location 3 the records of tags (addressed by tag); command 14 moves
    // them to and from the burst RAM, commands 9-11 the burst RAM to and
    // from the host. Command 33 empties the log image, command 38 (Delete
    // NVR) takes a tag's record away.
    void SetLogImage(const QByteArray& image);
    QByteArray GetLogImage() const;
    void SetRecord(int tag, const QByteArray& bytes);
    QByteArray GetRecord(int tag) const;
    bool HasRecord(int tag) const;
    // Indexes of the next burst read's packets lost on their first send.
    void DropBurstPackets(const QVector<int>& indexes);

    // What the host did.
    QVector<quint32> GetNotifyIds() const;
    QVector<Sent> GetSent() const;
    QVector<Sent> GetSentOn(quint32 id) const;
    // The 5-byte acknowledgements of a channel (1-4) as (missing mask, last).
    QVector<std::pair<quint32, int>> GetAcks(int channel) const;
    int GetConnectCount() const;

    // The device speaks.
    void Respond(int channel, const QByteArray& bytes);
    // The held responses, in order.
    void ReleaseHeld();
    // One sample packet of a channel (1-4).
    void SendPacket(int channel, const QByteArray& packet);
    // Sample packets with sequence numbers following the channel's last; the
    // indexes in drop are lost on the first send (a later acknowledgement
    // asks for them again).
    void StreamPayloads(int channel, const QVector<QByteArray>& payloads, const QVector<int>& drop = {});
    // Resends what the latest acknowledgement of each channel since the
    // last call asked for; answers how many packets went out.
    int ResendRequested();

    // Compressed payloads of 16-bit samples, each packet at most
    // packetPayload bytes; a delta may run across a packet boundary when
    // split is true. The first sample is taken relative to previous.
    static QVector<QByteArray> Compress(const QVector<qint32>& samples, qint32 previous, int packetPayload,
                                        bool split);

    // IBLEDevice.
    bool Connect(int timeoutMs) override;
    bool Disconnect() override;
    bool IsConnected() const override;
    bool SetNotify(quint32 characteristicId, bool on) override;
    bool SendData(quint32 characteristicId, const quint8* bytes, int length, bool responseWanted) override;
    bool DeliverData(quint32 characteristicId, const quint8* bytes, int length, int unused) override;
    void DeliverFailure(int code) override;
    void DeliverError(int a, int b) override;

private:
    void Deliver(quint32 id, const QByteArray& bytes);
    // The answers of a burst command, under the mutex; delivered after.
    bool HandleBurst(const quint8* bytes, int length, QVector<QByteArray>& answers);
    void AppendBurstRead(QVector<QByteArray>& answers, bool firstSend);

    mutable QMutex m_mutex;
    bool m_connectResult = true;
    bool m_connected = false;
    int m_connectCount = 0;
    quint32 m_failNotifyFrom = 0;
    bool m_notifyFailing = false;
    bool m_sendFails = false;
    int m_sendsLeft = -1; // -1: no limit
    QMap<int, Reply> m_replies;
    CommandHandler m_commandHandler;
    QVector<quint32> m_notifyIds;
    QVector<Sent> m_sent;
    std::deque<std::pair<int, QByteArray>> m_held;
    ProbeResponder m_probe;
    QByteArray m_probeInput;
    QByteArray m_probeWritten;
    QByteArray m_probeOutput;
    // Per channel 1-4: the next sequence and the last packet of each sequence.
    int m_nextSequence[5] = {};
    QByteArray m_history[5][32];
    QByteArray m_logImage;
    QMap<int, QByteArray> m_records;
    QByteArray m_burstRam;
    QByteArray m_burstIn;
    quint32 m_burstReceived = 0;
    int m_burstPacket = 16;
    int m_burstTotal = 0;
    bool m_burstWriting = false;
    QVector<int> m_burstDrops;
    // Per channel 1-4: the missing mask of the latest acknowledgement.
    quint32 m_resendMask[5] = {};
};
