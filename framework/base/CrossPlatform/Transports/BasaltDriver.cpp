/*
 * Brings a device on a serial port into its RAM mode and then sends it measurement commands.
 * Connect asks for the identity and, unless the mode is already RAM, loads the patch if needed and
 * then the main firmware; each goes through Download, Execute and a start-up wait before the
 * device is identified again. Measurement commands are written without waiting for an answer. All
 * of them share m_port, so the baud rate Connect ends with stays in force for the commands and
 * sample reads that follow.
 */
#include "Transports/BasaltDriver.h"

#include "Datasheets/ZHWResourceInfo.h"
#include "Foundation/Timers/SleepMilliseconds.h"
#include "Transports/ISerialPort.h"
#include "Transports/IUSBToSerialDriver.h"
#include "Transports/SRecordReader.h"
#include "Transports/SerialReadLoop.h"

#include <QDebug>
#include <QFile>

#include <algorithm>

namespace {

constexpr int kBasaltBridgeBaud = 125000;
constexpr int kBasaltComBaud = 19200;
constexpr quint8 kBasaltBridgeLink = 3;
constexpr quint8 kBasaltComLink = 25;
constexpr int kBasaltIdentifyAttempts = 2;
constexpr int kBasaltMinimumReply = 12;

// A configured path wins. Otherwise the name is joined to the resource folder without adding a
// separator, so the folder string must bring its own; with no folder the result is empty.
QString BasaltFirmwareFile(const QString& configured, const QString& name)
{
    if (!configured.isEmpty())
        return configured;
    const ZHWResourceInfo* resources = ZHWResourceInfo::Instance();
    const QString folder = resources ? resources->GetFirmwareDir() : QString();
    return folder.isEmpty() ? QString() : folder + name;
}

void BasaltBigEndian(QByteArray& bytes, quint32 value, int count)
{
    // Highest byte first: value 512 with count 3 gives 00 02 00. Bits above count bytes are
    // dropped.
    for (int i = count - 1; i >= 0; --i)
        bytes.append(char((value >> (8 * i)) & 0xFF));
}

} // namespace

// The fallback keeps m_reader non-null, which LoadFirmware relies on when it calls the reader
// unchecked.
BasaltDriver::BasaltDriver(ISerialPort* port, std::unique_ptr<IFirmwareImageReader> reader)
    : m_port(port), m_reader(reader ? std::move(reader) : std::make_unique<SRecordReader>())
{
}

BasaltDriver::~BasaltDriver() = default;

QString BasaltDriver::GetPatchPath() const
{
    return BasaltFirmwareFile(m_setup.patchPath, QStringLiteral("BasaltPatch.bin"));
}

QString BasaltDriver::GetFirmwarePath() const
{
    return BasaltFirmwareFile(m_setup.firmwarePath, QStringLiteral("BasaltRam.S28"));
}

bool BasaltDriver::IsBridge() const
{
    // The port's runtime type decides between the two baud rates and patch link bytes; a null port
    // counts as no bridge.
    return dynamic_cast<IUSBToSerialDriver*>(m_port) != nullptr;
}

bool BasaltDriver::SetLine(int baud)
{
    return m_port && m_port->SetParams(baud, 0, 8, 1);
}

bool BasaltDriver::Connect()
{
    qDebug("Connecting to Basalt...");
    if (!m_port)
        return false;
    const bool bridge = IsBridge();
    bool isRam = false;
    // On the bridge a device answers at the working rate once the patch runs;
    // only "RAM" there means its firmware runs too, else the firmware follows.
    bool patched = false;
    if (bridge && SetLine(kBasaltBridgeBaud) && Identify(&isRam, nullptr)) {
        if (isRam) {
            qDebug("Basalt successfully connected.");
            return true;
        }
        patched = true;
    }
    if (!patched) {
        // A plain COM port starts here. A bridge that did not answer comes here too and must be
        // switched back from 125000 to 19200 before it is asked again.
        if (!SetLine(kBasaltComBaud) || !Identify(&isRam, nullptr))
            return false;
        if (isRam) {
            qDebug("Basalt successfully connected.");
            return true;
        }
        if (!LoadPatch(bridge))
            return false;
    }
    if (!LoadFirmware())
        return false;
    // An answer alone is not enough: a device still reporting another mode means the main firmware
    // did not start.
    if (!Identify(&isRam, nullptr) || !isRam) {
        qDebug("Failed to detect Basalt after loading main firmware");
        return false;
    }
    qDebug("Basalt successfully connected.");
    return true;
}

bool BasaltDriver::LoadPatch(bool bridge)
{
    QByteArray patch;
    QFile file(GetPatchPath());
    // Asking for one byte more than the patch size exposes a file that is too long: it yields 119
    // bytes, not 118, and is refused just like a short one.
    if (file.open(QIODevice::ReadOnly))
        patch = file.read(kPatchSize + 1);
    if (patch.size() != kPatchSize) {
        qDebug("Failed to read Basalt patch code at %s", qUtf8Printable(GetPatchPath()));
        return false;
    }
    // The patch is adapted in memory before the download: byte 35 becomes 3 for the bridge or 25
    // for a COM port, matching the rate selected after Execute.
    patch[kPatchLinkByte] = char(bridge ? kBasaltBridgeLink : kBasaltComLink);
    if (!Download(kLoadAddress, patch.constData(), patch.size())) {
        qDebug("Failed to download Basalt patch code");
        return false;
    }
    if (!Execute()) {
        qDebug("Failed to execute Basalt patch code");
        return false;
    }
    SleepMilliseconds(m_setup.patchStartMs);
    // The patch was sent at the old rate, so the line may change only after it has started.
    // Identify gets null outputs because any valid answer at the new rate is proof enough.
    if (!SetLine(bridge ? kBasaltBridgeBaud : kBasaltComBaud) || !Identify(nullptr, nullptr)) {
        qDebug("Failed to detect Basalt after patch code was loaded");
        return false;
    }
    return true;
}

bool BasaltDriver::LoadFirmware()
{
    const QString path = GetFirmwarePath();
    QByteArray image;
    int length = 0;
    const int error = m_reader->ReadImage(path, kLoadAddress, kImageSize, &image, &length);
    if (error != 0) {
        qDebug("Failed to read Basalt firmware at %s: err=%d", qUtf8Printable(path), error);
        return false;
    }
    if (length <= 0) {
        qDebug("Failed: Basalt firmware contains no data");
        return false;
    }
    // The smaller of the two lengths keeps Download from reading past the image's bytes, should
    // the reader report more than it delivered.
    if (!Download(kLoadAddress, image.constData(), std::min(length, int(image.size())))) {
        qDebug("Failed to download Basalt firmware");
        return false;
    }
    if (!Execute()) {
        qDebug("Failed to execute Basalt firmware");
        return false;
    }
    SleepMilliseconds(m_setup.firmwareStartMs);
    return true;
}

BasaltDriver::Identity BasaltDriver::ParseIdentity(const QByteArray& reply)
{
    Identity identity;
    // Fixed columns: 8 characters of model, 4 of version, the rest mode. "Basalti 1.1 RAM" splits
    // into "Basalti", "1.1" and "RAM" once the padding is trimmed. A 12-byte reply gives an empty
    // mode.
    identity.model = QString::fromLatin1(reply.left(8)).trimmed();
    identity.version = QString::fromLatin1(reply.mid(8, 4)).trimmed();
    identity.mode = QString::fromLatin1(reply.mid(12)).trimmed();
    return identity;
}

bool BasaltDriver::Identify(bool* isRam, bool* versionNot11, Identity* identity)
{
    if (!m_port)
        return false;
    for (int attempt = 0; attempt < kBasaltIdentifyAttempts; ++attempt) {
        // Purged on each attempt, so a late reply to the previous attempt is not mixed into this
        // one.
        m_port->PurgeRx();
        if (!SendByte(0x01))
            continue;
        char reply[kIdentifyLength] = {};
        int received = 0;
        const bool read =
            SerialReadLoop::ReadUpTo(*m_port, reply, kIdentifyLength, &received, kReplyTimeoutMs);
        // A read that falls short of 31 bytes still counts once 12 have come, enough for model and
        // version. Without a mode text isRam then becomes false.
        if (!read && received < kBasaltMinimumReply)
            continue;
        const Identity found = ParseIdentity(QByteArray(reply, received));
        if (found.model != QLatin1String("Basalti"))
            continue;
        // The outputs are written only for a matching model, so after a failure the caller's
        // variables keep their old values.
        if (versionNot11)
            *versionNot11 = found.version != QLatin1String("1.1");
        if (isRam)
            *isRam = found.mode == QLatin1String("RAM");
        if (identity)
            *identity = found;
        return true;
    }
    return false;
}

QByteArray BasaltDriver::MakeFrame(quint32 address, const void* data, int length, quint8* checksum)
{
    // Clamping keeps the length byte in range: at most 240 + 4 = 244. The 4 covers three address
    // bytes and the checksum.
    const int n = std::max(0, std::min(length, kMaxFrameData));
    QByteArray frame;
    frame.append(char(0x02));
    frame.append(char(n + 4));
    BasaltBigEndian(frame, address & 0xFFFFFF, 3);
    frame.append(static_cast<const char*>(data), n);
    int sum = 0;
    // The sum skips the leading 0x02 and is then inverted. One data byte 0x10 at address 512 gives
    // 05 00 02 00 10, sum 0x17, checksum 0xE8.
    for (int i = 1; i < frame.size(); ++i)
        sum += uchar(frame[i]);
    const quint8 check = quint8(~sum & 0xFF);
    frame.append(char(check));
    if (checksum)
        *checksum = check;
    return frame;
}

bool BasaltDriver::Download(quint32 address, const void* data, int length)
{
    if (!m_port || length < 0 || (length > 0 && !data))
        return false;
    if (length == 0)
        return true;
    // A stale byte left in the receive buffer would be taken for the first frame's echo.
    m_port->PurgeRx();
    const char* bytes = static_cast<const char*>(data);
    // A full 16384-byte image takes 69 frames: 68 of 240 bytes and a last one of 64. The 118-byte
    // patch fits in one.
    for (int at = 0; at < length; at += kMaxFrameData) {
        const int n = std::min(kMaxFrameData, length - at);
        quint8 checksum = 0;
        const QByteArray frame = MakeFrame(address + quint32(at), bytes + at, n, &checksum);
        if (!m_port->WriteData(frame.constData(), frame.size()))
            return false;
        quint8 echo = 0;
        int received = 0;
        // The next frame waits for this echo. A missing or different byte ends the download with
        // no retry, leaving the earlier frames already sent.
        if (!SerialReadLoop::ReadExactly(*m_port, &echo, 1, &received, kReplyTimeoutMs) || echo != checksum)
            return false;
    }
    return true;
}

bool BasaltDriver::Execute()
{
    return SendByte(0x03);
}

bool BasaltDriver::StartSampling()
{
    if (!m_port)
        return false;
    // Drops bytes received earlier, so the caller's reads after the start do not begin with old
    // data. The purge uses the port directly, hence the null check above.
    m_port->PurgeRx();
    return SendByte(0x21);
}

bool BasaltDriver::StopSampling()
{
    return SendByte(0x22);
}

bool BasaltDriver::RequestSample()
{
    return SendByte(0x27);
}

bool BasaltDriver::SetChannelConfig(int gain, int flags)
{
    // Both values are cut to their low 8 bits; the range is not checked here.
    const char frame[3] = {0x11, char(gain), char(flags)};
    return WriteData(frame, 3);
}

bool BasaltDriver::SetTiming(quint32 a, quint32 b, quint16 c, quint8 d)
{
    // Twelve bytes in all: the command, two 4-byte values, one 2-byte value and one single byte,
    // with the multi-byte values highest byte first.
    QByteArray frame(1, char(0x12));
    BasaltBigEndian(frame, a, 4);
    BasaltBigEndian(frame, b, 4);
    BasaltBigEndian(frame, c, 2);
    frame.append(char(d));
    return WriteData(frame.constData(), frame.size());
}

bool BasaltDriver::SetTrigger(int a, int b, quint16 level)
{
    QByteArray frame(1, char(0x13));
    frame.append(char(a));
    frame.append(char(b));
    BasaltBigEndian(frame, level, 2);
    return WriteData(frame.constData(), frame.size());
}

bool BasaltDriver::SetRotaryResolution(int code)
{
    const char frame[2] = {0x14, char(code)};
    return WriteData(frame, 2);
}

bool BasaltDriver::ReadData(void* buffer, int length, int* transferred, int timeoutMs)
{
    // Cleared before the port check, so the count is zero even when there is no port.
    if (transferred)
        *transferred = 0;
    return m_port && m_port->ReadData(buffer, length, transferred, timeoutMs);
}

bool BasaltDriver::WriteData(const void* data, int length)
{
    // Commands pass through here, directly or by SendByte, so a null port makes them return false
    // instead of crashing.
    return m_port && m_port->WriteData(data, length);
}

bool BasaltDriver::SendByte(quint8 byte)
{
    return WriteData(&byte, 1);
}
