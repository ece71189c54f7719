/*
 * Plays a Bluetooth module's serial side by answering 0xFB requests of the device emulator and
 * passing sub-commands it does not know to the handler installed earlier. Bytes written to the
 * module are taken as text lines or, in boot mode, as BCSP packets carrying DFU requests; replies
 * gather in m_out until serial reads drain it. Boot mode takes the line BOOT 0001, then parity 2,
 * then the sync and conf exchange; an empty download block stores the image, after which parity 0
 * or a restart leads back to text. The mutex guards this state, and methods ending in Locked
 * expect it to be held already.
 */
#include "emulators/BluetoothModuleEmulator.h"

#include "emulators/DetachedCopy.h"

#include "Transports/TrellisDriver.h"
#include "emulators/EmulatedBytes.h"
#include "emulators/TrellisEmulator.h"

#include <QMutexLocker>
#include <QtEndian>

namespace {

constexpr int kDfuChannel = 12;
constexpr int kLinkChannel = 1;

} // namespace

// The earlier handler is fetched before this one replaces it, so requests can fall through to it.
// The installed lambda captures this, so the device must outlive this object.
BluetoothModuleEmulator::BluetoothModuleEmulator(TrellisEmulator& device)
    : m_device(device), m_previous(device.GetRequestHandler(0xFB))
{
    // The device's own 0xFB sub-commands (its memories, restarts, ids) are
    // answered by the handler that was there before.
    m_device.SetRequestHandler(0xFB, [this](const EmulatedRequest& request, bool* ok, QByteArray* answer) {
        if (HandleRequest(request, ok, answer))
            return true;
        // HandleRequest has released m_mutex by now, so the earlier handler runs without it.
        return m_previous && m_previous(request, ok, answer);
    });
}

BluetoothModuleEmulator::~BluetoothModuleEmulator()
{
    // Puts back the handler saved at construction, whatever is installed now; emulators stacked on
    // 0xFB therefore have to be destroyed in reverse order.
    m_device.SetRequestHandler(0xFB, m_previous);
}

void BluetoothModuleEmulator::SetVersionLine(const QString& line)
{
    QMutexLocker lock(&m_mutex);
    m_versionLine = line;
}

void BluetoothModuleEmulator::SetAddress(const QString& text)
{
    QMutexLocker lock(&m_mutex);
    m_address = text;
}

void BluetoothModuleEmulator::SetName(const QString& name)
{
    QMutexLocker lock(&m_mutex);
    m_name = name;
}

void BluetoothModuleEmulator::SetPairingLines(const QStringList& lines)
{
    QMutexLocker lock(&m_mutex);
    m_pairings = lines;
}

// Baud lines are not among these, as they update m_baud instead. A later line with the same first
// three words replaces the earlier one.
QStringList BluetoothModuleEmulator::GetSettingLines() const
{
    QMutexLocker lock(&m_mutex);
    return m_settings.values();
}

QStringList BluetoothModuleEmulator::GetReceivedLines() const
{
    QMutexLocker lock(&m_mutex);
    return DetachedCopy(m_received);
}

// A value other than 0 is what SET CONTROL reports in place of the real baud; the full SET listing
// keeps showing m_baud.
void BluetoothModuleEmulator::SetReportedBaud(int baud)
{
    QMutexLocker lock(&m_mutex);
    m_reportedBaud = baud;
}

// The rate set by the device's UART sub-command, kept apart from the one the module takes from a
// SET CONTROL BAUD line.
int BluetoothModuleEmulator::GetControllerBaud() const
{
    QMutexLocker lock(&m_mutex);
    return m_controllerBaud;
}

bool BluetoothModuleEmulator::IsIapOn() const
{
    QMutexLocker lock(&m_mutex);
    return m_iap;
}

bool BluetoothModuleEmulator::IsInBootMode() const
{
    QMutexLocker lock(&m_mutex);
    return m_boot;
}

int BluetoothModuleEmulator::GetDfuState() const
{
    QMutexLocker lock(&m_mutex);
    return m_dfuState;
}

QByteArray BluetoothModuleEmulator::GetStoredImage() const
{
    QMutexLocker lock(&m_mutex);
    return DetachedCopy(m_stored);
}

QVector<int> BluetoothModuleEmulator::GetDownloadBlocks() const
{
    QMutexLocker lock(&m_mutex);
    return DetachedCopy(m_blocks);
}

QVector<int> BluetoothModuleEmulator::GetDownloadLengths() const
{
    QMutexLocker lock(&m_mutex);
    return DetachedCopy(m_lengths);
}

int BluetoothModuleEmulator::GetAcksReceived() const
{
    QMutexLocker lock(&m_mutex);
    return m_acks;
}

int BluetoothModuleEmulator::GetDfuRequestsHandled() const
{
    QMutexLocker lock(&m_mutex);
    return m_handled;
}

void BluetoothModuleEmulator::SetDfuState(int state)
{
    QMutexLocker lock(&m_mutex);
    m_dfuState = state;
}

// The next DFU answer is queued twice with the same sequence number, as a retransmission would be.
void BluetoothModuleEmulator::RepeatNextAnswer()
{
    QMutexLocker lock(&m_mutex);
    m_repeatNext = true;
}

// Counts the data bytes of the status answer. The state sits at byte 4, so a length of 4 or less
// leaves it out.
void BluetoothModuleEmulator::SetStatusLength(int length)
{
    QMutexLocker lock(&m_mutex);
    m_statusLength = length;
}

// Changes just the length field of answers to type 0xA1, not the bytes that follow; a negative
// value announces the true size.
void BluetoothModuleEmulator::SetAnnouncedStatusLength(int length)
{
    QMutexLocker lock(&m_mutex);
    m_announcedLength = length;
}

// Holds back sync messages and the reply to the host's sync. A conf is still answered while the
// link is down, and so are DFU requests once it is up.
void BluetoothModuleEmulator::SetSilent(bool silent)
{
    QMutexLocker lock(&m_mutex);
    m_silent = silent;
}

void BluetoothModuleEmulator::SetNoise(const QByteArray& noise)
{
    QMutexLocker lock(&m_mutex);
    m_noise = noise;
}

void BluetoothModuleEmulator::CorruptNextFrame()
{
    QMutexLocker lock(&m_mutex);
    m_corruptNext = true;
}

// The return value tells whether the request was dealt with here, and *ok whether it succeeded. A
// refused request thus returns true with *ok false and does not reach the earlier handler.
bool BluetoothModuleEmulator::HandleRequest(const EmulatedRequest& r, bool* ok, QByteArray* answer)
{
    const int sub = (r.index >> 8) & 0xFF;
    QMutexLocker lock(&m_mutex);
    *ok = true;
    switch (sub) {
    case TrellisDriver::kModuleSerial:
        // With the link down and nothing queued, the 3rd, 6th, 9th such read queues another sync,
        // and that same read already returns it. This repeats the sync by counting reads, without
        // a timer.
        if (r.in) {
            if (m_boot && !m_linkUp && !m_silent && m_out.isEmpty() && ++m_idleReads % 3 == 0)
                QueueLinkLocked(BcspCodec::kSync);
            *answer = m_out.left(r.length);
            // What did not fit stays for the next read: of 70 queued bytes, a 64-byte read takes
            // 64 and leaves 6.
            m_out.remove(0, int(answer->size()));
        } else if (m_boot) {
            TakeBootBytesLocked(r.data);
        } else {
            TakeTextLocked(r.data);
        }
        return true;
    case TrellisDriver::kModuleIapState:
        m_iap = r.value != 0;
        *ok = !r.in;
        return true;
    case TrellisDriver::kModuleSerialParity:
        m_parity = r.value;
        // Parity 2 means boot mode only after BOOT 0001 or when already booted; otherwise it is
        // just recorded.
        if (r.value == 2 && (m_bootPending || m_boot)) {
            // Boot mode, or its boot loader started afresh on a second run.
            const bool wasBoot = m_boot;
            m_boot = true;
            m_bootPending = false;
            // A second start goes straight to state 2, while the first keeps the state it had, so
            // the host may still have to detach and restart into DFU mode.
            m_dfuState = wasBoot ? 2 : m_dfuState;
            StartBootLinkLocked();
        } else if (r.value == 0 && m_boot && m_manifested) {
            // Reached once an image has been stored; before that, parity 0 leaves the module in
            // boot mode.
            m_boot = false;
            m_dfuState = 0;
            m_out.clear();
        }
        *ok = !r.in;
        return true;
    case TrellisDriver::kModuleRestart:
        // Boot mode survives a restart until an image has been stored, but a BOOT 0001 still
        // waiting for its parity change is forgotten.
        m_boot = m_boot && !m_manifested;
        m_bootPending = false;
        m_out.clear();
        *ok = !r.in;
        return true;
    case TrellisDriver::kModuleUartBaud:
        if (r.in || r.data.size() != 4) {
            *ok = false;
            return true;
        }
        // Four bytes, low byte first: 00 C2 01 00 gives 115200.
        m_controllerBaud = int(qFromLittleEndian<quint32>(r.data.constData()));
        return true;
    case 0x30:
    case 0x31:
        *ok = HandleLocalTableLocked(r, answer);
        return true;
    default:
        return false;
    }
}

// Makes every slot 32 bytes of 0xFF. A count of 0 leaves no table, and its requests are then
// refused.
void BluetoothModuleEmulator::SetLocalTable(int slotCount, quint16 signature)
{
    QMutexLocker lock(&m_mutex);
    m_localSlots = QVector<QByteArray>(slotCount, QByteArray(32, '\xFF'));
    m_localSignature = signature;
}

// A slot number outside the table gives an empty array.
QByteArray BluetoothModuleEmulator::GetLocalSlot(int slot) const
{
    QMutexLocker lock(&m_mutex);
    return m_localSlots.value(slot);
}

int BluetoothModuleEmulator::GetLocalSlotsInUse() const
{
    QMutexLocker lock(&m_mutex);
    int used = 0;
    // A slot is in use when its first two bytes, low byte first, equal the signature: 34 12
    // matches 0x1234. Slots are created and stored at 32 bytes, so these two bytes exist.
    for (const QByteArray& slot : m_localSlots)
        used += qFromLittleEndian<quint16>(slot.constData()) == m_localSignature ? 1 : 0;
    return used;
}

bool BluetoothModuleEmulator::HandleLocalTableLocked(const EmulatedRequest& r, QByteArray* answer)
{
    if (m_localSlots.isEmpty())
        return false;
    int used = 0;
    // Starting at the slot count makes that value mean a full table. With 4 slots and the first
    // two in use, nextFree ends at 2; with all in use it stays 4.
    int nextFree = m_localSlots.size();
    for (int i = 0; i < m_localSlots.size(); ++i) {
        const bool inUse = qFromLittleEndian<quint16>(m_localSlots[i].constData()) == m_localSignature;
        used += inUse ? 1 : 0;
        if (!inUse && nextFree == m_localSlots.size())
            nextFree = i;
    }
    // Tested ahead of the slot arithmetic, which would take this index for slot 256.
    if (r.index == 0x3100) {
        if (!r.in)
            return false;
        *answer = EmulatedBytes::Word16(m_localSignature) + EmulatedBytes::Word16(m_localSlots.size()) +
                  EmulatedBytes::Word16(used) + EmulatedBytes::Word16(m_localSequence) +
                  EmulatedBytes::Word16(nextFree) + QByteArray(6, '\0');
        return true;
    }
    const int slot = r.index - 0x3000;
    if (slot < 0 || slot >= m_localSlots.size())
        return false;
    if (r.in) {
        *answer = m_localSlots[slot];
        return true;
    }
    // Storing needs this value and exactly 32 bytes, which keeps the slot size fixed for the
    // signature checks. It also raises the sequence number reported by index 0x3100.
    if (r.value == 0xA7F3 && r.data.size() == 32) {
        m_localSlots[slot] = r.data;
        ++m_localSequence;
        return true;
    }
    // Erasing has its own value and must carry no data.
    if (r.value == 0x580C && r.data.isEmpty()) {
        m_localSlots[slot] = QByteArray(32, '\xFF');
        return true;
    }
    return false;
}

// ---- Text mode ---------------------------------------------------------------------------------

void BluetoothModuleEmulator::TakeTextLocked(const QByteArray& bytes)
{
    // Lines may arrive in pieces or several at once: "SE" followed by "T\r\nINFO\n" yields SET and
    // INFO. An unfinished tail waits here for its newline.
    m_lineBuffer += bytes;
    for (int end = m_lineBuffer.indexOf('\n'); end >= 0; end = m_lineBuffer.indexOf('\n')) {
        const QString line = QString::fromUtf8(m_lineBuffer.left(end)).trimmed();
        m_lineBuffer.remove(0, end + 1);
        if (!line.isEmpty()) {
            m_received.append(line);
            AnswerLineLocked(line);
        }
    }
}

QString BluetoothModuleEmulator::ListingLocked() const
{
    QString text = QStringLiteral("SET BT BDADDR %1\r\n").arg(m_address);
    if (!m_name.isEmpty())
        text += QStringLiteral("SET BT NAME %1\r\n").arg(m_name);
    // The name was already listed from m_name, which SetName can change without a setting line, so
    // a stored name line is skipped here.
    for (const QString& setting : m_settings)
        if (!setting.startsWith(QLatin1String("SET BT NAME ")))
            text += setting + QStringLiteral("\r\n");
    for (const QString& pairing : m_pairings)
        text += pairing + QStringLiteral("\r\n");
    text += QStringLiteral("SET CONTROL BAUD %1,8n1\r\nSET\r\n").arg(m_baud);
    return text;
}

void BluetoothModuleEmulator::AnswerLineLocked(const QString& line)
{
    // The order of the tests matters: the particular SET forms come before the general one, which
    // would otherwise store them as plain settings.
    const QStringList words = line.split(QLatin1Char(' '), QString::SkipEmptyParts);
    QString reply;
    if (line == QLatin1String("INFO")) {
        reply = m_versionLine + QStringLiteral("\r\nCopyright (c) the module's maker\r\nREADY.\r\n");
    } else if (line == QLatin1String("SET")) {
        reply = ListingLocked();
    } else if (line == QLatin1String("SET BT PAIR") || line == QLatin1String("SET BT PAIR KEYTYPE")) {
        for (const QString& pairing : m_pairings)
            reply += pairing + QStringLiteral("\r\n");
    } else if (line == QLatin1String("SET BT PAIR *")) {
        m_pairings.clear();
    } else if (line == QLatin1String("SET CONTROL")) {
        reply = QStringLiteral("SET CONTROL BAUD %1,8n1\r\nSET CONTROL ECHO 3\r\n")
                    .arg(m_reportedBaud ? m_reportedBaud : m_baud);
    } else if (words.size() >= 4 && words[0] == QLatin1String("SET") &&
               words[1] == QLatin1String("CONTROL") && words[2] == QLatin1String("BAUD")) {
        // For "SET CONTROL BAUD 9600,8n1" the fourth word is cut at the comma, giving 9600.
        m_baud = words[3].section(QLatin1Char(','), 0, 0).toInt();
    } else if (line == QLatin1String("BOOT 0001")) {
        // Text mode goes on until the host switches the parity to 2.
        m_bootPending = true;
    } else if (words.size() >= 3 && words[0] == QLatin1String("SET")) {
        if (words[1] == QLatin1String("BT") && words[2] == QLatin1String("NAME"))
            m_name = line.mid(12);
        m_settings[words.mid(0, 3).join(QLatin1Char(' '))] = line;
    } else {
        reply = QStringLiteral("SYNTAX ERROR\r\n");
    }
    // Accepted settings leave the reply empty, so the host reads nothing back for them.
    m_out += reply.toUtf8();
}

// ---- Boot mode ---------------------------------------------------------------------------------------

void BluetoothModuleEmulator::StartBootLinkLocked()
{
    // Drops half-received packets, unread replies and the unfinished download. The stored image,
    // the block lists and the counters are kept, so they span several boot runs.
    m_receiver = BcspReceiver();
    m_linkUp = false;
    m_idleReads = 0;
    m_expectedSequence = 0;
    m_transmitSequence = 0;
    m_nextBlock = 0;
    m_download.clear();
    m_manifested = false;
    m_out.clear();
    if (!m_silent)
        QueueLinkLocked(BcspCodec::kSync);
}

void BluetoothModuleEmulator::QueueLocked(const BcspPacket& packet)
{
    QByteArray frame = BcspCodec::Encode(packet);
    if (m_corruptNext && packet.crcPresent && frame.size() > 3) {
        // The request is used up by the first frame that has a CRC, even when the escape test
        // below leaves that frame unchanged.
        m_corruptNext = false;
        // The CRC's low byte, unless it is escaped: flip one bit of it.
        const int at = int(frame.size()) - 2;
        if (uchar(frame[at]) != 0xDC && uchar(frame[at]) != 0xDD && uchar(frame[at - 1]) != 0xDB)
            frame[at] = char(frame[at] ^ 0x01);
    }
    m_out += m_noise + frame;
}

void BluetoothModuleEmulator::QueueLinkLocked(quint32 message)
{
    BcspPacket packet;
    packet.channel = kLinkChannel;
    packet.crcPresent = true;
    qToLittleEndian<quint32>(message, packet.payload);
    packet.length = 4;
    QueueLocked(packet);
}

void BluetoothModuleEmulator::TakeBootBytesLocked(const QByteArray& bytes)
{
    // The receiver keeps its state between calls, so a packet may be spread over several writes,
    // and one write may complete several packets.
    for (const char byte : bytes) {
        if (m_receiver.Take(uchar(byte), m_incoming))
            TakePacketLocked(m_incoming);
    }
}

void BluetoothModuleEmulator::TakePacketLocked(const BcspPacket& packet)
{
    if (packet.channel == kLinkChannel) {
        const quint32 word = packet.LeadingWord();
        if (word == BcspCodec::kSync && !m_linkUp && !m_silent) {
            QueueLinkLocked(BcspCodec::kSyncResponse);
            QueueLinkLocked(BcspCodec::kConf);
        } else if (word == BcspCodec::kConf && !m_linkUp) {
            // The host's conf brings the link up, and both directions restart at sequence 0. Later
            // sync and conf messages are ignored until the link is taken down again.
            QueueLinkLocked(BcspCodec::kConfResponse);
            m_linkUp = true;
            m_expectedSequence = 0;
            m_transmitSequence = 0;
        }
        return;
    }
    if (packet.channel == 0) {
        ++m_acks;
        return;
    }
    if (!m_linkUp || packet.channel != kDfuChannel || !packet.reliable)
        return;
    // m_expectedSequence is the next number wanted. If it is 3 and packet 2 comes again, the
    // answer acknowledges 3 and the request is not carried out twice.
    if (packet.sequence != m_expectedSequence) {
        BcspPacket ack; // a repeat: acknowledged again, not handled
        ack.crcPresent = true;
        ack.acknowledge = m_expectedSequence;
        QueueLocked(ack);
        return;
    }
    // Sequence numbers have three bits, so 7 is followed by 0. Advancing before the handling lets
    // the DFU answer acknowledge this very packet.
    m_expectedSequence = (m_expectedSequence + 1) % 8;
    HandleDfuLocked(packet);
}

void BluetoothModuleEmulator::HandleDfuLocked(const BcspPacket& packet)
{
    // A request starts with 8 bytes laid out like a USB setup packet: type, request, then value,
    // index and length, each low byte first. Anything shorter gets no answer, though its sequence
    // number is spent.
    if (packet.length < 8)
        return;
    ++m_handled;
    const uchar* setup = packet.payload;
    const int type = setup[0];
    const int request = setup[1];
    const int value = setup[2] | setup[3] << 8;
    const int length = setup[6] | setup[7] << 8;
    const QByteArray data(reinterpret_cast<const char*>(setup + 8), packet.length - 8);
    QByteArray answerData;
    bool restart = false;

    if (type == 0xA1 && request == 3) {
        answerData = QByteArray(m_statusLength, '\0');
        if (m_statusLength > 4)
            answerData[4] = char(m_dfuState);
    } else if (type == 0x21 && request == 0) {
        if (m_dfuState == 0)
            m_dfuState = 1;
    } else if (type == 0x41 && request == 7) {
        // The restart takes effect only from state 1, so request 0 has to come first. It is
        // carried out at the end, after the answer has been queued.
        restart = m_dfuState == 1;
    } else if (type == 0x21 && request == 4) {
        if (m_dfuState == 10)
            m_dfuState = 2;
    } else if (type == 0x21 && request == 6) {
        m_dfuState = 2;
    } else if (type == 0x21 && request == 1) {
        // A block is taken in state 2 or 5, with the next number in turn and a length that matches
        // its data. After blocks 0 and 1, block 3 leads to state 10 and changes nothing gathered
        // so far; request 4 then leads back to state 2.
        if ((m_dfuState != 2 && m_dfuState != 5) || value != m_nextBlock || length != data.size()) {
            m_dfuState = 10;
        } else if (length == 0) {
            // An empty block ends the download: the gathered bytes become the stored image, and
            // m_manifested allows the return to text mode.
            m_stored = m_download;
            m_manifested = true;
            m_dfuState = 2;
        } else {
            m_blocks.append(value);
            m_lengths.append(length);
            m_download += data;
            ++m_nextBlock;
            m_dfuState = 5;
        }
    }

    // Requests that matched no case are answered too, with no data, so the host's exchange
    // continues.
    BcspPacket answer;
    answer.reliable = true;
    answer.crcPresent = true;
    answer.channel = kDfuChannel;
    answer.sequence = m_transmitSequence;
    answer.acknowledge = m_expectedSequence;
    answer.payload[0] = uchar(type);
    answer.payload[1] = uchar(request);
    // The announced length can differ from the data actually sent, while the packet's own length
    // below stays true. A size of 6 is written as 06 00.
    const int announced = type == 0xA1 && m_announcedLength >= 0 ? m_announcedLength : int(answerData.size());
    answer.payload[2] = uchar(announced);
    answer.payload[3] = uchar(announced >> 8);
    for (int i = 0; i < answerData.size(); ++i)
        answer.payload[4 + i] = uchar(answerData[i]);
    answer.length = 4 + int(answerData.size());
    m_transmitSequence = (m_transmitSequence + 1) % 8;
    QueueLocked(answer);
    if (m_repeatNext) {
        m_repeatNext = false;
        QueueLocked(answer);
    }
    if (restart) {
        // Into DFU mode: the link is established anew.
        m_dfuState = 2;
        // The host must go through sync and conf again before further DFU requests are taken;
        // until then they are dropped without an acknowledgement.
        m_linkUp = false;
        m_idleReads = 0;
        if (!m_silent)
            QueueLinkLocked(BcspCodec::kSync);
    }
}
