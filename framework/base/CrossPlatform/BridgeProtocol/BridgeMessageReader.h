#pragma once

#include "BridgeProtocol/BridgeDeviceRecord.h"
#include "BridgeProtocol/BridgeMessageType.h"

#include <QByteArray>
#include <QString>

// Reads whole frames of the local bridge protocol (as BridgeMessageWriter
// builds them and BridgeFrameExtractor hands them on). Each reader checks
// that the byte count matches the frame and the type is its own, then reads
// the fields in order; it answers false, leaving its outputs unspecified,
// when a field runs past the frame, and for data messages whose length field
// differs from the data's own count. Bytes after the last field are allowed.
// Pure functions; safe on any thread.
class BridgeMessageReader
{
public:
    BridgeMessageReader() = delete;

    // The type of a frame whose count matches its size; false for anything else.
    static bool ReadType(const QByteArray& frame, BridgeMessageType& type);

    static bool ReadStartScan(const QByteArray& frame);
    static bool ReadStopScan(const QByteArray& frame);
    static bool ReadReply(const QByteArray& frame, bool& result);
    static bool ReadDeviceRecord(const QByteArray& frame, BridgeDeviceRecord& record);
    static bool ReadConnect(const QByteArray& frame, QString& name);
    static bool ReadDisconnect(const QByteArray& frame, QString& name);
    static bool ReadDisconnectedEvent(const QByteArray& frame, QString& name, qint32& code);
    static bool ReadSetNotify(const QByteArray& frame, QString& name, quint32& characteristicId, bool& on);
    static bool ReadSendData(const QByteArray& frame, QString& name, quint32& characteristicId,
                             QByteArray& data, bool& replyWanted);
    static bool ReadDataEvent(const QByteArray& frame, QString& name, quint32& characteristicId,
                              QByteArray& data);
    static bool ReadErrorEvent(const QByteArray& frame, QString& name, qint32& a, qint32& b);
    static bool ReadRequestFailedEvent(const QByteArray& frame, QString& name, qint32& code);
    static bool ReadSetResources(const QByteArray& frame, QString& resourceFolder, QString& language);
};
