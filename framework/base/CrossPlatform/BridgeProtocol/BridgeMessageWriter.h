#pragma once

#include "BridgeProtocol/BridgeDeviceRecord.h"

#include <QByteArray>
#include <QString>

// Builds whole frames of the local bridge protocol: a 32-bit big-endian byte
// count, the 16-bit message type, then the message's fields in Qt's data
// stream form (version 17, big-endian). Characteristic ids travel as 32-bit
// integers. Pure functions; safe on any thread.
class BridgeMessageWriter
{
public:
    BridgeMessageWriter() = delete;

    static QByteArray StartScan();
    static QByteArray StopScan();
    static QByteArray Reply(bool result);
    static QByteArray DeviceRecord(const BridgeDeviceRecord& record);
    static QByteArray Connect(const QString& name);
    static QByteArray Disconnect(const QString& name);
    static QByteArray DisconnectedEvent(const QString& name, qint32 code);
    static QByteArray SetNotify(const QString& name, quint32 characteristicId, bool on);
    // The length field repeats the data's byte count.
    static QByteArray SendData(const QString& name, quint32 characteristicId, const QByteArray& data,
                               bool replyWanted);
    static QByteArray DataEvent(const QString& name, quint32 characteristicId, const QByteArray& data);
    static QByteArray ErrorEvent(const QString& name, qint32 a, qint32 b);
    static QByteArray RequestFailedEvent(const QString& name, qint32 code);
    static QByteArray SetResources(const QString& resourceFolder, const QString& language);
};
