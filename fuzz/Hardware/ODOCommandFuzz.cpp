// The optical dissolved-oxygen sensor's cap text and command answers from
// arbitrary bytes. The first byte chooses: even, the rest is a cap text;
// odd, the rest is what the sensor answers a read command of the length the
// second byte gives. Checks: no crash, a block of 25 bytes ending in a serial
// text of digits and a month letter exactly on success, nothing copied beyond
// the caller's buffer or the answer.
#include "Hardware/INorvaSensorDevice.h"
#include "Hardware/NorvaODOCommands.h"

#include <QByteArray>
#include <QtGlobal>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void Quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

// A sensor whose answers come from the fuzzer's bytes, in the sizes asked.
class StreamSensor : public INorvaSensorDevice
{
public:
    explicit StreamSensor(const QByteArray& stream) : m_stream(stream) {}
    int GetInterfaceType() const override { return 3; }
    bool WriteSensorMemory(int, const QByteArray&) override { return true; }
    bool ReadSensorMemory(int, int length, QByteArray& bytes) override
    {
        if (length < 0 || m_at >= m_stream.size())
            return false;
        bytes = m_stream.mid(m_at, length);
        m_at += int(bytes.size());
        return true;
    }
    bool WriteStoredValue(int, double) override { return true; }
    bool EraseStoredValue(int) override { return true; }
    bool SendChannelCommand(int) override { return true; }
    bool WriteRawUserCalDataToSensor(int, const QByteArray&) override { return true; }
    bool ReadRawUserCalDataFromSensor(int, int, QByteArray&) override { return false; }

private:
    QByteArray m_stream;
    int m_at = 0;
};

void CheckCapText(const QByteArray& text)
{
    QByteArray block;
    const Zuzer::ODOCapCoeffErrorCode error = NorvaODOCommands::ParseCapText(text, block);
    if (error != Zuzer::ODOCapSuccess) {
        if (!block.isEmpty() || error < Zuzer::ODOCapBadSerialDate || error > Zuzer::ODOCapBadHexDigit)
            std::abort();
        return;
    }
    if (block.size() != NorvaODOCommands::kBlockBytes)
        std::abort();
    const QByteArray serial = block.mid(16);
    for (int i : {0, 1, 3, 4, 5, 6, 7, 8}) {
        if (serial[i] < '0' || serial[i] > '9')
            std::abort();
    }
    if (!QByteArray("ABCDEFGHJKLM").contains(serial[2]))
        std::abort();
}

void CheckAnswer(int length, const QByteArray& stream)
{
    StreamSensor sensor(stream);
    // Guard bytes around the caller's buffer catch a copy past its end.
    char buffer[64];
    std::memset(buffer, 0x5A, sizeof buffer);
    int received = -1;
    const bool ok = NorvaODOCommands::Execute(&sensor, 1, 0x0102, buffer + 16, length, &received);
    if (length > NorvaODOCommands::kMaxDataLength && ok)
        std::abort();
    if (ok && (received < 0 || received > length || received > NorvaODOCommands::kMaxDataLength))
        std::abort();
    // Only what was received is written, and only on success.
    for (int i = 16 + (ok ? received : 0); i < 64; ++i) {
        if (buffer[i] != 0x5A)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qInstallMessageHandler(Quiet);
    if (size == 0)
        return 0;
    const QByteArray rest(reinterpret_cast<const char*>(data) + 1, int(size - 1));
    if (data[0] % 2 == 0)
        CheckCapText(rest);
    else if (!rest.isEmpty())
        CheckAnswer(uchar(rest[0]) % 48, rest.mid(1));
    return 0;
}
