// The maker's USB-to-serial bridge from arbitrary bulk reads: the input is a
// list of records, each a length byte (in steps of 16 bytes) and a claim byte
// (0xFE: the transport claims a byte more than was asked; 0xFF: the read
// fails), then the bytes. The driver's data thread reads them into its ring
// as it would from the bridge; the caller then empties the ring in reads of
// the sizes the next bytes give, and asks the bridge's status. Whatever the
// transport reports: no bulk read is copied past its buffer (the sanitizers
// watch), a read gives at most what was asked, and the bytes come out in the
// order they came in, each read as much as the transport delivered of it.
#include "Transports/USBToSerialDriver.h"
#include "Transports/UsbDriver.h"
#include "support/ByteScript.h"

#include <QDeadlineTimer>
#include <QMutex>
#include <QThread>
#include <QVector>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

void Quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

struct BulkRead
{
    QByteArray bytes;
    int claim = 0; // 0: the bytes; 0xFE: one past the request; 0xFF: failed
};

// The bridge's USB side: bulk reads from the list, then nothing.
class ScriptedBridge : public UsbDriver
{
public:
    explicit ScriptedBridge(QVector<BulkRead> reads) : m_reads(std::move(reads)) {}
    bool BulkReadRequest(int endpoint, void* buffer, int length, int* transferred) override
    {
        Require(endpoint == USBToSerialDriver::kDataIn && length > 0);
        QMutexLocker lock(&m_mutex);
        *transferred = 0;
        if (m_next >= m_reads.size()) {
            m_exhausted = true;
            return true;
        }
        const BulkRead& read = m_reads[m_next++];
        if (read.claim == 0xFF)
            return false;
        // A claim past the request comes with the whole buffer filled.
        QByteArray bytes = read.bytes.left(length);
        if (read.claim == 0xFE)
            bytes.append(length - bytes.size(), char(0x5A));
        std::memcpy(buffer, bytes.constData(), size_t(bytes.size()));
        m_expected.append(bytes);
        *transferred = read.claim == 0xFE ? length + 1 : int(bytes.size());
        return true;
    }
    bool BulkWriteRequest(int, const void*, int length, int* transferred) override
    {
        *transferred = length;
        return true;
    }
    bool VendorRequestIn(int, int, int, void* buffer, int length, int* transferred) override
    {
        std::memset(buffer, 0, size_t(length));
        *transferred = length;
        return true;
    }
    bool VendorRequestOut(int, int, int, const void*, int) override { return true; }
    bool ResetPipe(int) override { return true; }
    bool IsExhausted() const
    {
        QMutexLocker lock(&m_mutex);
        return m_exhausted;
    }
    QByteArray Expected() const
    {
        QMutexLocker lock(&m_mutex);
        return m_expected;
    }

private:
    mutable QMutex m_mutex;
    QVector<BulkRead> m_reads;
    int m_next = 0;
    bool m_exhausted = false;
    QByteArray m_expected;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        qInstallMessageHandler(&Quiet);
        return true;
    }();
    (void)quiet;
    FuzzSupport::ByteScript script{data, size};
    const int records = std::max(0, script.Byte()) % 16;
    QVector<BulkRead> reads;
    for (int i = 0; i < records && script.at < script.size; ++i) {
        BulkRead read;
        const int length = std::max(0, script.Byte()) * 16;
        read.claim = std::max(0, script.Byte());
        if (read.claim != 0xFE && read.claim != 0xFF)
            read.claim = 0;
        read.bytes = script.Take(length);
        reads.append(read);
    }
    ScriptedBridge bridge(reads);
    QByteArray received;
    bool overflowed = false;
    {
        USBToSerialDriver driver(true);
        driver.SetUsbDriver(&bridge);
        driver.Flush();
        // Every record has been read into the ring once the list is asked past.
        QDeadlineTimer deadline(5000);
        while (!bridge.IsExhausted() && !deadline.hasExpired())
            QThread::usleep(200);
        Require(bridge.IsExhausted());
        for (int step = 0; step < 256; ++step) {
            const int length = 1 + std::max(0, script.Byte()) * 8;
            QByteArray buffer(length + 32, char(0xA5));
            int got = -1;
            if (!driver.ReadData(buffer.data(), length, &got, 0)) {
                overflowed = true;
                continue;
            }
            Require(got >= 0 && got <= length);
            for (int i = length; i < buffer.size(); ++i)
                Require(buffer[i] == char(0xA5));
            received.append(buffer.left(got));
            if (got == 0 && script.at >= script.size)
                break;
        }
    }
    if (!overflowed)
        Require(received == bridge.Expected().left(received.size()));
    return 0;
}
