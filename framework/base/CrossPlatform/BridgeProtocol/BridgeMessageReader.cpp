/*
 * Turns whole frames back into typed values, one public reader for each message type. A reader
 * passes its type and its output variables, in wire order, to ReadFields, which lets ReadType
 * check the header and then streams the fields. The functions share no state, so readers may be
 * called in any order. The argument order and types are the wire format: they must mirror the
 * matching Frame call in BridgeMessageWriter.
 */
#include "BridgeProtocol/BridgeMessageReader.h"

#include <QDataStream>
#include <QIODevice>

namespace {

// Four bytes of count plus two of message type; the first field starts at offset 6.
constexpr int kHeaderSize = 6;

// Needs at least four bytes, which ReadType checks first. The bytes are read as unsigned so that
// one above 0x7F is not sign-extended over its neighbours.
quint32 BigEndian32(const QByteArray& bytes)
{
    const auto* b = reinterpret_cast<const uchar*>(bytes.constData());
    return quint32(b[0]) << 24 | quint32(b[1]) << 16 | quint32(b[2]) << 8 | quint32(b[3]);
}

// Reads the fields of one message type after checking the frame's count and type.
template <class... Fields>
bool ReadFields(const QByteArray& frame, BridgeMessageType expected, Fields&... fields)
{
    // Stays unset when ReadType fails; the short-circuit below keeps it from being compared then.
    BridgeMessageType type;
    if (!BridgeMessageReader::ReadType(frame, type) || type != expected)
        return false;
    QDataStream stream(frame);
    stream.setVersion(kBridgeStreamVersion);
    stream.skipRawData(kHeaderSize);
    (void)std::initializer_list<int>{((stream >> fields), 0)...};
    // QDataStream keeps its first error, so one test after the last field catches a shortage in an
    // earlier one. Without fields the header check alone decides.
    return stream.status() == QDataStream::Ok;
}

} // namespace

bool BridgeMessageReader::ReadType(const QByteArray& frame, BridgeMessageType& type)
{
    // The count leaves out its own four bytes: the smallest frame, a bare type, is 6 bytes long
    // with a count of 2.
    if (frame.size() < kHeaderSize || BigEndian32(frame) != quint32(frame.size() - 4))
        return false;
    const auto* b = reinterpret_cast<const uchar*>(frame.constData());
    // The code is not matched against the enumerators, so an unlisted number comes out as it is
    // and callers must expect one. Bytes 00 0A give 10, DataEvent.
    type = BridgeMessageType(quint16(b[4]) << 8 | quint16(b[5]));
    return true;
}

bool BridgeMessageReader::ReadStartScan(const QByteArray& frame)
{
    return ReadFields(frame, BridgeMessageType::StartScan);
}

bool BridgeMessageReader::ReadStopScan(const QByteArray& frame)
{
    return ReadFields(frame, BridgeMessageType::StopScan);
}

bool BridgeMessageReader::ReadReply(const QByteArray& frame, bool& result)
{
    return ReadFields(frame, BridgeMessageType::Reply, result);
}

bool BridgeMessageReader::ReadDeviceRecord(const QByteArray& frame, BridgeDeviceRecord& record)
{
    // The members' own types decide how many bytes each takes, so changing one in the record
    // changes the message.
    return ReadFields(frame, BridgeMessageType::DeviceRecord, record.deviceTypeId, record.qualifierColour,
                      record.averageRssi, record.relativeDistance, record.connected, record.attached,
                      record.qualifierFlagA, record.name);
}

bool BridgeMessageReader::ReadConnect(const QByteArray& frame, QString& name)
{
    return ReadFields(frame, BridgeMessageType::Connect, name);
}

bool BridgeMessageReader::ReadDisconnect(const QByteArray& frame, QString& name)
{
    return ReadFields(frame, BridgeMessageType::Disconnect, name);
}

bool BridgeMessageReader::ReadDisconnectedEvent(const QByteArray& frame, QString& name, qint32& code)
{
    return ReadFields(frame, BridgeMessageType::DisconnectedEvent, name, code);
}

bool BridgeMessageReader::ReadSetNotify(const QByteArray& frame, QString& name, quint32& characteristicId,
                                        bool& on)
{
    // Read as signed, as the writer sends it; the cast back restores ids from 0x80000000 up, which
    // arrive negative.
    qint32 id = 0;
    const bool ok = ReadFields(frame, BridgeMessageType::SetNotify, name, id, on);
    characteristicId = quint32(id);
    return ok;
}

bool BridgeMessageReader::ReadSendData(const QByteArray& frame, QString& name, quint32& characteristicId,
                                       QByteArray& data, bool& replyWanted)
{
    qint32 id = 0;
    qint32 length = -1;
    const bool ok = ReadFields(frame, BridgeMessageType::SendData, name, id, data, length, replyWanted);
    characteristicId = quint32(id);
    // The data brings its own count, so the separate length must agree with it. The outputs are
    // already filled when this test fails.
    return ok && length == data.size();
}

bool BridgeMessageReader::ReadDataEvent(const QByteArray& frame, QString& name, quint32& characteristicId,
                                        QByteArray& data)
{
    qint32 id = 0;
    qint32 length = -1;
    const bool ok = ReadFields(frame, BridgeMessageType::DataEvent, name, id, data, length);
    characteristicId = quint32(id);
    return ok && length == data.size();
}

bool BridgeMessageReader::ReadErrorEvent(const QByteArray& frame, QString& name, qint32& a, qint32& b)
{
    return ReadFields(frame, BridgeMessageType::ErrorEvent, name, a, b);
}

bool BridgeMessageReader::ReadRequestFailedEvent(const QByteArray& frame, QString& name, qint32& code)
{
    return ReadFields(frame, BridgeMessageType::RequestFailedEvent, name, code);
}

bool BridgeMessageReader::ReadSetResources(const QByteArray& frame, QString& resourceFolder,
                                           QString& language)
{
    return ReadFields(frame, BridgeMessageType::SetResources, resourceFolder, language);
}
