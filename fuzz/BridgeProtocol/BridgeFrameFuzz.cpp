// Bytes from an arbitrary bridge connection, split into reads of varying
// size: frame extraction and every message reader. A frame handed on must
// carry its own count and stay within the frame limit; a message a reader
// accepts must write back into a frame that reads the same again.
#include "BridgeProtocol/BridgeFrameExtractor.h"
#include "BridgeProtocol/BridgeMessageReader.h"
#include "BridgeProtocol/BridgeMessageWriter.h"

#include <QByteArray>

#include <cstdlib>
#include <cstring>

namespace {

// Drives the frame extractor and the message readers with arbitrary bytes and aborts as soon as a
// Check fails, which the fuzzer reports as a crash. One extractor lives for the whole input, so a
// frame cut by a read boundary is completed by later reads. Each frame it yields goes to
// ReadEveryWay, which tries the readers in turn whatever the frame's type.
void Check(bool condition)
{
    if (!condition)
        abort();
}

void ReadEveryWay(const QByteArray& frame)
{
    BridgeMessageType type;
    Check(BridgeMessageReader::ReadType(frame, type));
    // Results are ignored here, since a reader may refuse a frame; the call just has to survive
    // it.
    BridgeMessageReader::ReadStartScan(frame);
    BridgeMessageReader::ReadStopScan(frame);
    bool flag = false;
    if (BridgeMessageReader::ReadReply(frame, flag)) {
        // Starts as the opposite value, so a reader that reports success without setting it is
        // caught.
        bool again = !flag;
        Check(BridgeMessageReader::ReadReply(BridgeMessageWriter::Reply(flag), again) && again == flag);
    }
    BridgeDeviceRecord record;
    if (BridgeMessageReader::ReadDeviceRecord(frame, record)) {
        BridgeDeviceRecord again;
        Check(BridgeMessageReader::ReadDeviceRecord(BridgeMessageWriter::DeviceRecord(record), again));
        // The distance is compared bit by bit, because a NaN from the input would not equal itself
        // under ==.
        Check(again.name == record.name && again.averageRssi == record.averageRssi &&
              std::memcmp(&again.relativeDistance, &record.relativeDistance, sizeof(double)) == 0);
    }
    QString name;
    QString other;
    BridgeMessageReader::ReadConnect(frame, name);
    BridgeMessageReader::ReadDisconnect(frame, name);
    qint32 a = 0;
    qint32 b = 0;
    BridgeMessageReader::ReadDisconnectedEvent(frame, name, a);
    BridgeMessageReader::ReadErrorEvent(frame, name, a, b);
    BridgeMessageReader::ReadRequestFailedEvent(frame, name, a);
    BridgeMessageReader::ReadSetResources(frame, name, other);
    quint32 id = 0;
    BridgeMessageReader::ReadSetNotify(frame, name, id, flag);
    QByteArray data;
    if (BridgeMessageReader::ReadSendData(frame, name, id, data, flag)) {
        QByteArray again;
        QString againName;
        quint32 againId = 0;
        bool againFlag = false;
        Check(BridgeMessageReader::ReadSendData(BridgeMessageWriter::SendData(name, id, data, flag),
                                                againName, againId, again, againFlag));
        Check(again == data && againName == name && againId == id && againFlag == flag);
    }
    if (BridgeMessageReader::ReadDataEvent(frame, name, id, data)) {
        QByteArray again;
        QString againName;
        quint32 againId = 0;
        Check(BridgeMessageReader::ReadDataEvent(BridgeMessageWriter::DataEvent(name, id, data), againName,
                                                 againId, again));
        Check(again == data && againName == name && againId == id);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // Gives reads of 1 to 64 bytes: a first byte of 0 gives 1, 63 gives 64, and 64 wraps back to
    // 1.
    const int split = 1 + data[0] % 64;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), int(size - 1));
    BridgeFrameExtractor extractor;
    int handedOn = 0;
    for (int from = 0; from < bytes.size(); from += split) {
        extractor.Append(bytes.mid(from, split));
        QByteArray frame;
        // One read can complete several frames, so the extractor is drained before more bytes are
        // appended.
        while (extractor.TakeFrame(frame)) {
            Check(frame.size() >= 6 && frame.size() <= BridgeFrameExtractor::kMaxPayload + 4);
            handedOn += frame.size();
            ReadEveryWay(frame);
        }
    }
    // Never more handed on than arrived.
    Check(handedOn <= bytes.size());
    return 0;
}
