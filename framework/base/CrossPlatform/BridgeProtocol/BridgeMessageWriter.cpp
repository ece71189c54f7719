/*
 * Serialises bridge messages into frames ready to send. Each public function hands its type and
 * fields to Frame, which builds the payload first and then wraps it with its byte count. The order
 * and types of the arguments fix the layout, so a change here needs the same change in the
 * BridgeMessageReader function of that message.
 */
#include "BridgeProtocol/BridgeMessageWriter.h"

#include "BridgeProtocol/BridgeMessageType.h"

#include <QDataStream>
#include <QIODevice>

#include <utility>

namespace {

// Streams twice because the count is known only once the payload is complete. Reply(true) gives
// the payload 00 03 01 and the frame 00 00 00 03 00 03 01.
template <class... Fields> QByteArray Frame(BridgeMessageType type, const Fields&... fields)
{
    QByteArray payload;
    {
        QDataStream stream(&payload, QIODevice::WriteOnly);
        // Qt's encoding of a type can depend on the version, so both ends set the same one.
        stream.setVersion(kBridgeStreamVersion);
        stream << quint16(type);
        (void)std::initializer_list<int>{((stream << fields), 0)...};
    }
    QByteArray frame;
    QDataStream stream(&frame, QIODevice::WriteOnly);
    stream.setVersion(kBridgeStreamVersion);
    // A QByteArray streams as a 32-bit count followed by its bytes, which is just the frame's
    // form. The payload holds at least the type, so Qt's special count for a null array cannot
    // appear here.
    stream << payload;
    return frame;
}

} // namespace

QByteArray BridgeMessageWriter::StartScan()
{
    return Frame(BridgeMessageType::StartScan);
}

QByteArray BridgeMessageWriter::StopScan()
{
    return Frame(BridgeMessageType::StopScan);
}

QByteArray BridgeMessageWriter::Reply(bool result)
{
    return Frame(BridgeMessageType::Reply, result);
}

QByteArray BridgeMessageWriter::DeviceRecord(const BridgeDeviceRecord& record)
{
    return Frame(BridgeMessageType::DeviceRecord, record.deviceTypeId, record.qualifierColour,
                 record.averageRssi, record.relativeDistance, record.connected, record.attached,
                 record.qualifierFlagA, record.name);
}

QByteArray BridgeMessageWriter::Connect(const QString& name)
{
    return Frame(BridgeMessageType::Connect, name);
}

QByteArray BridgeMessageWriter::Disconnect(const QString& name)
{
    return Frame(BridgeMessageType::Disconnect, name);
}

QByteArray BridgeMessageWriter::DisconnectedEvent(const QString& name, qint32 code)
{
    return Frame(BridgeMessageType::DisconnectedEvent, name, code);
}

QByteArray BridgeMessageWriter::SetNotify(const QString& name, quint32 characteristicId, bool on)
{
    // The cast changes only how the id is viewed, not its four bytes: 3000000000 travels as
    // -1294967296 and the reader turns it back.
    return Frame(BridgeMessageType::SetNotify, name, qint32(characteristicId), on);
}

QByteArray BridgeMessageWriter::SendData(const QString& name, quint32 characteristicId,
                                         const QByteArray& data, bool replyWanted)
{
    // Three bytes of data go out as count 3, the bytes, then length 3; ReadSendData refuses the
    // message when the two differ.
    return Frame(BridgeMessageType::SendData, name, qint32(characteristicId), data, qint32(data.size()),
                 replyWanted);
}

QByteArray BridgeMessageWriter::DataEvent(const QString& name, quint32 characteristicId,
                                          const QByteArray& data)
{
    return Frame(BridgeMessageType::DataEvent, name, qint32(characteristicId), data, qint32(data.size()));
}

QByteArray BridgeMessageWriter::ErrorEvent(const QString& name, qint32 a, qint32 b)
{
    return Frame(BridgeMessageType::ErrorEvent, name, a, b);
}

QByteArray BridgeMessageWriter::RequestFailedEvent(const QString& name, qint32 code)
{
    return Frame(BridgeMessageType::RequestFailedEvent, name, code);
}

QByteArray BridgeMessageWriter::SetResources(const QString& resourceFolder, const QString& language)
{
    return Frame(BridgeMessageType::SetResources, resourceFolder, language);
}
