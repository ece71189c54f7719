#pragma once

#include "FakeBleBackend.h"

#include "BridgeProtocol/BridgeFrameExtractor.h"
#include "BridgeProtocol/BridgeMessageReader.h"
#include "Transports/BLEShortId.h"

#include "support/TestTimeScale.h"
#include "support/WaitUntil.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

// What the bridge server's tests share: one scripted sensor, and the main
// program's end of the two loopback connections.
namespace BridgeServerKit {

constexpr quint64 kSensorAddress = 0x00A1B2C3D4E5ull;
constexpr quint64 kNotifyHandle = 5;
constexpr quint64 kWriteHandle = 6;

inline QString SensorName()
{
    return QStringLiteral("Motion 123-456");
}

// The name the sensor advertises: a motion sensor (kind 1024 + 1).
inline QString AdvertisedSensorName()
{
    return QStringLiteral("Motion 123-456>1");
}

inline quint32 ShortIdOf(quint16 shortUuid)
{
    const QByteArray uuid = FakeBleBackend::BaseUuid(shortUuid);
    return GetShortId(reinterpret_cast<const quint8*>(uuid.constData()), uuid.size());
}

// Heart-rate service with 0x2A37 (notifies) and 0x2A39 (written).
inline quint32 NotifyId()
{
    return ShortIdOf(0x2A37);
}
inline quint32 WriteId()
{
    return ShortIdOf(0x2A39);
}

inline FakeBleBackend::Profile ServedProfile(const QString& name)
{
    FakeBleBackend::Profile profile;
    profile.name = name;
    FakeBleBackend::Characteristic notify;
    notify.uuid = FakeBleBackend::BaseUuid(0x2A37);
    notify.handle = kNotifyHandle;
    FakeBleBackend::Characteristic write;
    write.uuid = FakeBleBackend::BaseUuid(0x2A39);
    write.handle = kWriteHandle;
    profile.services.append({FakeBleBackend::BaseUuid(0x180D), {notify, write}, false});
    return profile;
}

inline IBleBackend::Advertisement SensorAdvert(quint64 address, const QString& name)
{
    IBleBackend::Advertisement advertisement;
    advertisement.address = address;
    advertisement.localName = name;
    advertisement.rssi = -60;
    return advertisement;
}

inline BridgeMessageType TypeOf(const QByteArray& frame)
{
    BridgeMessageType type = BridgeMessageType(0);
    BridgeMessageReader::ReadType(frame, type);
    return type;
}

// The main program's end: it listens for the command connection and
// connects to the server's listener, where replies and events come in.
// Runs on the test's thread; waiting runs its event loop.
class MainProgramEnd
{
public:
    MainProgramEnd() { m_commandListener.listen(QHostAddress::LocalHost, 0); }

    quint16 GetCommandPort() const { return m_commandListener.serverPort(); }

    // Connects to the server and waits for its connection back.
    bool Connect(quint16 serverPort)
    {
        m_reply = std::make_unique<QTcpSocket>();
        m_extractor = BridgeFrameExtractor();
        m_frames.clear();
        m_reply->connectToHost(QHostAddress::LocalHost, serverPort);
        if (!WaitUntil([this] { return m_commandListener.hasPendingConnections(); }, 3000))
            return false;
        m_command.reset(m_commandListener.nextPendingConnection());
        m_command->setParent(nullptr);
        return m_reply->state() == QAbstractSocket::ConnectedState;
    }

    void Write(const QByteArray& bytes)
    {
        m_command->write(bytes);
        m_command->flush();
    }

    // Every frame received so far (and not yet taken).
    QVector<QByteArray>& Frames()
    {
        Pump();
        return m_frames;
    }

    // Waits for the next reply, taking every frame up to it; false when
    // none came.
    bool NextReply(bool& result, int timeoutMs = 3000)
    {
        QByteArray reply;
        const bool came = WaitUntil(
            [&] {
                Pump();
                while (!m_frames.isEmpty()) {
                    const QByteArray frame = m_frames.takeFirst();
                    m_taken.append(frame);
                    if (TypeOf(frame) == BridgeMessageType::Reply) {
                        reply = frame;
                        return true;
                    }
                }
                return false;
            },
            timeoutMs);
        return came && BridgeMessageReader::ReadReply(reply, result);
    }

    // Sends a command and waits for its reply; false also when none came.
    bool Command(const QByteArray& frame, bool* replied = nullptr)
    {
        Write(frame);
        bool result = false;
        const bool came = NextReply(result);
        if (replied)
            *replied = came;
        return came && result;
    }

    // Frames taken on the way to a reply, oldest first.
    QVector<QByteArray> TakeTaken()
    {
        QVector<QByteArray> taken = m_taken;
        m_taken.clear();
        return taken;
    }

    bool WaitForServerToClose(int timeoutMs = 3000)
    {
        return WaitUntil(
            [this] {
                return m_reply->state() == QAbstractSocket::UnconnectedState &&
                       (!m_command || m_command->state() == QAbstractSocket::UnconnectedState);
            },
            timeoutMs);
    }

    void Close()
    {
        if (m_command)
            m_command->abort();
        if (m_reply)
            m_reply->abort();
    }

    QTcpSocket& ReplySocket() { return *m_reply; }
    QTcpServer& CommandListener() { return m_commandListener; }

private:
    void Pump()
    {
        if (!m_reply)
            return;
        m_extractor.Append(m_reply->readAll());
        QByteArray frame;
        while (m_extractor.TakeFrame(frame))
            m_frames.append(frame);
    }

    QTcpServer m_commandListener;
    std::unique_ptr<QTcpSocket> m_reply;
    std::unique_ptr<QTcpSocket> m_command;
    BridgeFrameExtractor m_extractor;
    QVector<QByteArray> m_frames;
    QVector<QByteArray> m_taken;
};

} // namespace BridgeServerKit
